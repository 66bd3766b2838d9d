// Stand-alone geometry of the physics, collision and vehicle code. Pure
// functions: no state, no tables.
#pragma once

#include "foundation/math.h"

// out = sum over k of s_k (R_k . v) R_k (R_k the rows of R). The third
// argument is not read.
void ScaleAlongAxes(Vec3* out, const Vec3* v, const void* unused, const Mat3* R, const Vec3* s);

// The same on four-float vectors; the fourth lane carries nothing (written
// as 0).
void ScaleAlongAxesWide(float out[4], const float v[4], const void* unused, const Mat3* R, const float s[4]);

// The rotation that carries orientation B to A: writes the unit axis (zero
// when there is no turn) and returns the angle, 0..pi up to rounding.
float GetRotationDelta(Vec3* axis, const Mat3* A, const Mat3* B);

// Barycentric weights of p in the triangle A, B, C. A degenerate triangle
// gives (0, 0, 0).
void ComputeBarycentric(float weights[3], const Vec3* p, const Vec3* A, const Vec3* B, const Vec3* C);

// Mean barycentric weights of q over every non-degenerate tetrahedron of
// the n points. A set without one (fewer than four points, or all in one
// plane) gives all weights 0.
void ComputePointSetWeights(float* weights, int n, const Vec3* points, const Vec3* query);

// Limits the tangential part of v (against unit n) to mu times its normal
// part; returns the excess x |N| x 480 (the slide amount).
float ClampToFrictionCone(Vec3* v, const Vec3* n, float mu);

// As above with the kept tangential part also capped at cap; the capped
// excess adds to the slide amount.
float ClampToFrictionConeCapped(Vec3* v, const Vec3* n, float mu, float cap);
