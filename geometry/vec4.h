// vec4.h - four-component vectors of doubles and the three operations the transform chain uses.
#pragma once

struct Vec4 {
    double c[4] = {0.0, 0.0, 0.0, 0.0};  // components 0 to 3
};

// out = a + b, component by component.
void AddVec(Vec4& out, const Vec4& a, const Vec4& b);

// out = a * s.
void ScaleVec(Vec4& out, const Vec4& a, double s);

// The cosine and sine of a rotation angle.
struct PlaneTurn {
    double c = 1.0;
    double s = 0.0;
};

// {cos theta, sin theta}.
PlaneTurn TurnOf(double theta);

// Rotates the pair of components (i, j) by the turn's angle and copies components k and l:
//   out[i] = cos*in[i] - sin*in[j],  out[j] = sin*in[i] + cos*in[j],  out[k] = in[k], out[l] = in[l].
void RotatePlane(Vec4& out, const Vec4& in, int i, int j, int k, int l, const PlaneTurn& turn);
