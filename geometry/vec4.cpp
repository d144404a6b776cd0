// vec4.cpp - see vec4.h. Each result is stored once per component; the build turns off
// floating-point contraction so that every compiler rounds these formulas the same way.
#include "vec4.h"

#include <cmath>

void AddVec(Vec4& out, const Vec4& a, const Vec4& b) {
    for (int k = 0; k < 4; ++k) out.c[k] = a.c[k] + b.c[k];
}

void ScaleVec(Vec4& out, const Vec4& a, double s) {
    for (int k = 0; k < 4; ++k) out.c[k] = a.c[k] * s;
}

void RotatePlane(Vec4& out, const Vec4& in, int i, int j, int k, int l, double theta) {
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const Vec4 source = in;  // out may be the same vector as in
    out.c[i] = c * source.c[i] - s * source.c[j];
    out.c[j] = s * source.c[i] + c * source.c[j];
    out.c[k] = source.c[k];
    out.c[l] = source.c[l];
}
