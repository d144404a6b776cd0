// vec4.cpp - see vec4.h. Each result is stored once per component; the build turns off
// floating-point contraction so that every compiler rounds these formulas the same way.
#include "geometry/vec4.h"

#include <cmath>
#include <cstring>

void AddVec(Vec4& out, const Vec4& a, const Vec4& b) {
    for (int k = 0; k < 4; ++k) out.c[k] = a.c[k] + b.c[k];
}

void ScaleVec(Vec4& out, const Vec4& a, double s) {
    for (int k = 0; k < 4; ++k) out.c[k] = a.c[k] * s;
}

namespace {

// A frame rotates all sixteen vertices by the same four angles: remembering the last few
// angles' cosine and sine saves recomputing them 64 times a frame. Angles are matched bit for
// bit, so the values used are exactly those that would be computed.
struct Turn {
    double theta = 0.0;
    double c = 1.0;
    double s = 0.0;
};

Turn recentTurns[4];
int nextTurn = 0;

const Turn& TurnFor(double theta) {
    for (const Turn& turn : recentTurns) {
        if (std::memcmp(&turn.theta, &theta, sizeof theta) == 0) return turn;
    }
    Turn& turn = recentTurns[nextTurn];
    nextTurn = (nextTurn + 1) % 4;
    turn = Turn{theta, std::cos(theta), std::sin(theta)};
    return turn;
}

}  // namespace

void RotatePlane(Vec4& out, const Vec4& in, int i, int j, int k, int l, double theta) {
    const Turn& turn = TurnFor(theta);
    const double c = turn.c;
    const double s = turn.s;
    const Vec4 source = in;  // out may be the same vector as in
    out.c[i] = c * source.c[i] - s * source.c[j];
    out.c[j] = s * source.c[i] + c * source.c[j];
    out.c[k] = source.c[k];
    out.c[l] = source.c[l];
}
