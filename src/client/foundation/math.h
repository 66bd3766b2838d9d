// Vector, matrix and quaternion math of the library, with rotations about an
// axis and the blend between two orientations.
//
// Conventions (every subsystem relies on them):
// - Mat3 and Mat4 are row-major: element m[3i + j] (m[4i + j]) is row i,
//   column j.
// - Row vectors: a vector v given in a frame goes to the parent as v*M =
//   v.x * row 0 + v.y * row 1 + v.z * row 2. An orientation therefore keeps
//   the frame's x, y and z axes, in parent coordinates, as its three rows.
// - A Mat4 carries a point as (p, 1)*M; the translation sits in elements
//   12, 13 and 14. The product a*b applied to a row vector does a first,
//   then b.
// - Quat is (x, y, z, w) with the scalar w last; the identity is (0,0,0,1).
// - Angles are in radians. A positive angle about the axis k turns clockwise
//   as seen from the tip of k: (1,0,0) about (0,0,1) by +pi/2 is (0,-1,0).
//
// Every operation works on caller-owned storage, allocates nothing, keeps
// no state and cannot fail. "out" is always the first argument. Which
// outputs may share storage with an input is said at each function; where
// it is allowed, the inputs are read whole before the output is written.
// All arithmetic is single-precision float unless a function says that a
// step is done in double precision; the exact order of the sums matters to
// the golden values of the tests, so keep it when editing.
#pragma once

#include <cstdint>

struct Vec3
{
    float x, y, z;
};

struct Mat3
{
    float m[9];
};

struct Mat4
{
    float m[16];
};

struct Quat
{
    float x, y, z, w;
};

// A list of points owned by whoever keeps them (a model's hull, an item
// shape); ZDTransformPoints only reads it. A count below 1 means empty.
struct PointList
{
    int32_t count;
    Vec3* points;
};

static_assert(sizeof(Vec3) == 12, "Vec3 arrays are packed at three floats per point");
static_assert(sizeof(Mat3) == 36, "Mat3 is nine packed floats");
static_assert(sizeof(Mat4) == 64, "Mat4 is sixteen packed floats");
static_assert(sizeof(Quat) == 16, "Quat is four packed floats");

// ---------------------------------------------------------------------------
// Products and transforms
// ---------------------------------------------------------------------------

// out = a*b. out may be a or b (or both).
void ZDMultiplyMat3(Mat3* out, const Mat3* a, const Mat3* b);

// out = a*b. out may be a or b.
void ZDMultiplyMat4(Mat4* out, const Mat4* a, const Mat4* b);

// out = b * transpose(a): out[i][j] = row i of b . row j of a. With both
// holding orientations, this is frame b expressed in frame a (b relative to
// a); note that the second argument is the one expressed. out may be a or b.
void ZDMultiplyMat3Transpose(Mat3* out, const Mat3* a, const Mat3* b);

// out = v*m. out may be v.
void ZDMultiplyVec3Mat3(Vec3* out, const Vec3* v, const Mat3* m);

// out[i] = row i of m . v: the COLUMN-vector product, i.e. the transpose of
// the convention every other Mat4 operation follows. out may be v.
void ZDMultiplyMat4Vec4(float out[4], const Mat4* m, const float v[4]);

// out[i] = offset + points[i]*m for each of the list's points: carries
// points given in a frame (origin offset, orientation m) into the parent.
// Nothing is written when the count is below 1. out must hold count
// points; it may be the list's own points array.
void ZDTransformPoints(Vec3* out, const PointList* list, const Vec3* offset, const Mat3* m);

// out = a + (b - a)*t per component; t is not clamped. out may be a or b.
void ZDLerpVec3(Vec3* out, const Vec3* a, const Vec3* b, float t);

// out = transpose of in. out may be in.
void ZDTransposeMat3(Mat3* out, const Mat3* in);

// ---------------------------------------------------------------------------
// Normalisation and normals
// ---------------------------------------------------------------------------

// out = v / |v| (multiplied by one reciprocal); a zero vector gives
// (0, 0, 0). A NaN length gives a NaN result. out may be v.
void ZDNormalizeVec3(Vec3* out, const Vec3* v);

// out = normalise((c - a) x (b - a)): the normal points to the side from
// which a, b, c run clockwise. A degenerate triangle gives (0, 0, 0).
// out may be any of the inputs.
void ZDComputeTriangleNormal(Vec3* out, const Vec3* a, const Vec3* b, const Vec3* c);

// ---------------------------------------------------------------------------
// Projection and inverse
// ---------------------------------------------------------------------------

// Orthographic projection of the box (left..right, bottom..top, near..far)
// onto -1..1; every element of out is written. Equal bounds give infinities.
void ZDMakeOrthoMatrix(Mat4* out, float left, float right, float bottom, float top, float nearZ, float farZ);

// out = inverse of m. When the determinant compares equal to 0, out is
// left exactly as it was (callers that care fill it first). out may be m.
void ZDInvertMat4(Mat4* out, const Mat4* m);

// ---------------------------------------------------------------------------
// Quaternions
// ---------------------------------------------------------------------------

// Hamilton product out = a*b. out may be a or b.
void ZDMultiplyQuat(Quat* out, const Quat* a, const Quat* b);

// Rotation matrix of q; q is not normalised first (a non-unit q gives a
// scaled matrix). For a unit axis k, (k sin(t/2), cos(t/2)) gives the
// identity turned about k by t in the sense of ZDRotateMat3.
void ZDMakeMat3FromQuat(Mat3* out, const Quat* q);

// Quaternion of a rotation matrix, up to sign (w >= 0 only when the trace
// is not negative); not normalised. A degenerate matrix gives zeros in
// place of infinities.
void ZDMakeQuatFromMat3(Quat* out, const Mat3* m);

// Writes the unit axis of q (zero for the identity) and returns the angle,
// in [0, 2pi]; a w a hair above 1 gives 0, not NaN.
float ZDQuatToAxisAngle(Vec3* axis, const Quat* q);

// out = unit axis of q times its angle.
void ZDQuatToRotationVector(Vec3* out, const Quat* q);

// ---------------------------------------------------------------------------
// Rotations and orientation blending (the axis k must be of unit length;
// nothing here normalises it)
// ---------------------------------------------------------------------------

// Turns each row of m about k by t, then scales each row to length 1 (a
// zero or NaN-length row becomes 0). k may be a row of m: that row keeps
// its direction and the other two turn about it.
void ZDRotateAndNormalizeMat3(Mat3* m, const Vec3* k, float t);

// Turns each row of m about k by t without rescaling. k may be a row of m.
void ZDRotateMat3(Mat3* m, const Vec3* k, float t);

// Turns v in place about k by t. k may be v.
void ZDRotateVec3(Vec3* v, const Vec3* k, float t);

// Orientation between a (t = 0) and b (t = 1) by a normalised linear blend
// of their quaternions along the shorter way. out may be a or b.
void ZDBlendRotations(Mat3* out, const Mat3* a, const Mat3* b, float t);

// Quat for a turn about v by the angle |v|; a zero vector gives the
// identity.
void ZDMakeQuatFromRotationVector(Quat* out, const Vec3* v);

// Three angles of the frame m: out[0] about z, out[1] about x (in
// [-pi/2, pi/2]), out[2] about y. With v*m the turn about z applies first,
// then x, then y.
void ZDExtractEulerAngles(float out[3], const Mat3* m);

// a - b with one side wrapped by a full turn when the two lie half a turn
// or more apart; inputs within one turn of each other give [-pi, pi), and
// exactly half a turn comes out as -pi.
float AngleDifference(float a, float b);
