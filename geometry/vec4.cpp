// vec4.cpp - see vec4.h. Each result is stored once per component; the build turns off
// floating-point contraction so that every compiler rounds these formulas the same way.
#include "geometry/vec4.h"

#include <cmath>

void AddVec(Vec4& out, const Vec4& a, const Vec4& b) {
    for (int k = 0; k < 4; ++k) out.c[k] = a.c[k] + b.c[k];
}

void ScaleVec(Vec4& out, const Vec4& a, double s) {
    for (int k = 0; k < 4; ++k) out.c[k] = a.c[k] * s;
}

PlaneTurn TurnOf(double theta) { return PlaneTurn{std::cos(theta), std::sin(theta)}; }

void RotatePlane(Vec4& out, const Vec4& in, int i, int j, int k, int l, const PlaneTurn& turn) {
    const double c = turn.c;
    const double s = turn.s;
    const Vec4 source = in;  // out may be the same vector as in
    out.c[i] = c * source.c[i] - s * source.c[j];
    out.c[j] = s * source.c[i] + c * source.c[j];
    out.c[k] = source.c[k];
    out.c[l] = source.c[l];
}
