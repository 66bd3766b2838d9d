// Vector, matrix and quaternion operations of the library.
//
// Contents:
//   1. Products and transforms
//   2. Normalisation and normals
//   3. Projection and inverse
//   4. Quaternions
//
// Every function reads all of its inputs (into locals) before it writes the
// first output element that could overlap them, which is what makes the
// aliasing promises of math.h hold. The bracketing of each sum is the one
// the golden values were taken with; with -ffp-contract=off the compiler
// keeps it, so do not "simplify" the order.
#include "foundation/math.h"
#include "foundation/rotation_steps.h"

#include <cmath>
#include <cstring>

// ===========================================================================
// 1. Products and transforms
// ===========================================================================

void ZDMultiplyMat3(Mat3* out, const Mat3* a, const Mat3* b)
{
    // Matrices are stored row after row, so element (i, j) is row i of a times column j of b. For
    // a row vector, as in ZDMultiplyVec3Mat3, the product therefore applies a first and b second.
    const float* x = a->m;
    const float* y = b->m;
    float r[9];
    for (int i = 0; i < 3; i++)
    {
        for (int j = 0; j < 3; j++)
        {
            r[3 * i + j] = (x[3 * i + 0] * y[0 + j] + x[3 * i + 1] * y[3 + j]) + x[3 * i + 2] * y[6 + j];
        }
    }
    // out is written only here, after the last read through x and y, so it may be a or b.
    memcpy(out->m, r, sizeof(r));
}

void ZDMultiplyMat4(Mat4* out, const Mat4* a, const Mat4* b)
{
    Mat4 x = *a;
    Mat4 y = *b;
    float r[16];
    for (int i = 0; i < 4; i++)
    {
        for (int j = 0; j < 4; j++)
        {
            r[4 * i + j] = ((x.m[4 * i + 0] * y.m[0 + j] + x.m[4 * i + 1] * y.m[4 + j]) + x.m[4 * i + 2] * y.m[8 + j]) +
                           x.m[4 * i + 3] * y.m[12 + j];
        }
    }
    memcpy(out->m, r, sizeof(r));
}

void ZDMultiplyMat3Transpose(Mat3* out, const Mat3* a, const Mat3* b)
{
    *out = rotation_steps::MultiplyTranspose(*a, *b);
}

// Treats v as a row vector: the result is p.x times row 0 plus p.y times row 1 plus p.z times row
// 2. For example, v = (0, 1, 0) picks out e[3], e[4], e[5].
void ZDMultiplyVec3Mat3(Vec3* out, const Vec3* v, const Mat3* m)
{
    const Vec3 p = *v;
    const float* e = m->m;
    const float x = (e[3] * p.y + e[0] * p.x) + e[6] * p.z;
    const float y = (e[4] * p.y + e[1] * p.x) + e[7] * p.z;
    const float z = (e[5] * p.y + e[2] * p.x) + e[8] * p.z;
    out->x = x;
    out->y = y;
    out->z = z;
}

// Here v is a column vector: element i is row i of m times v. That is the opposite side from
// ZDMultiplyVec3Mat3, so a matrix made for one has to be transposed for the other.
void ZDMultiplyMat4Vec4(float out[4], const Mat4* m, const float v[4])
{
    const float* e = m->m;
    float r[4];
    for (int i = 0; i < 4; i++)
    {
        r[i] = e[4 * i] * v[0] + e[4 * i + 1] * v[1] + e[4 * i + 2] * v[2] + e[4 * i + 3] * v[3];
    }
    memcpy(out, r, sizeof(r));
}

// Applies the row-vector product of ZDMultiplyVec3Mat3 to each point and adds the offset. out
// needs room for list->count points; with a count below 1 nothing is written and neither offset
// nor m is read.
void ZDTransformPoints(Vec3* out, const PointList* list, const Vec3* offset, const Mat3* m)
{
    const int32_t count = list->count;
    if (count < 1)
        return;
    // Copies keep the offset and matrix constant through the loop even if out overlaps them.
    const Vec3 o = *offset;
    const Mat3 e = *m;
    for (int32_t i = 0; i < count; i++)
    {
        // Read the point whole first: out may be the list's own array.
        const Vec3 p = list->points[i];
        // The offset is paired with the p.y term before the other two are added. With a zero
        // offset the last bits can therefore still differ from ZDMultiplyVec3Mat3, which groups
        // p.y with p.x.
        out[i].x = (o.x + e.m[3] * p.y) + (e.m[0] * p.x + e.m[6] * p.z);
        out[i].y = (o.y + e.m[4] * p.y) + (e.m[7] * p.z + e.m[1] * p.x);
        out[i].z = (o.z + e.m[5] * p.y) + (e.m[8] * p.z + e.m[2] * p.x);
    }
}

// t is not clamped: from 2 to 10, t = 0.25 gives 4 and t = 1.5 gives 14.
void ZDLerpVec3(Vec3* out, const Vec3* a, const Vec3* b, float t)
{
    const Vec3 p = *a;
    const Vec3 q = *b;
    out->x = p.x + (q.x - p.x) * t;
    out->y = p.y + (q.y - p.y) * t;
    out->z = p.z + (q.z - p.z) * t;
}

void ZDTransposeMat3(Mat3* out, const Mat3* in)
{
    // Without the copy, a transpose in place would overwrite m[1] with m[3] and later read the new
    // m[1] back into m[3].
    const Mat3 s = *in;
    for (int i = 0; i < 3; i++)
    {
        for (int j = 0; j < 3; j++)
        {
            out->m[3 * i + j] = s.m[3 * j + i];
        }
    }
}

// ===========================================================================
// 2. Normalisation and normals
// ===========================================================================

void ZDNormalizeVec3(Vec3* out, const Vec3* v)
{
    *out = rotation_steps::Normalize(*v);
}

// The normal is (c - a) x (b - a), so the order of the corners sets its direction. With a at the
// origin, b = (1, 0, 0) and c = (0, 1, 0) it is (0, 0, -1); swapping b and c turns it round.
void ZDComputeTriangleNormal(Vec3* out, const Vec3* a, const Vec3* b, const Vec3* c)
{
    const Vec3 u = {c->x - a->x, c->y - a->y, c->z - a->z};
    const Vec3 w = {b->x - a->x, b->y - a->y, b->z - a->z};
    const Vec3 n = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
    ZDNormalizeVec3(out, &n);
}

// ===========================================================================
// 3. Projection and inverse
// ===========================================================================

void ZDMakeOrthoMatrix(Mat4* out, float left, float right, float bottom, float top, float nearZ, float farZ)
{
    // Each pair of bounds must differ, or its reciprocal is not finite. A pair may run downwards,
    // which mirrors that axis.
    const float x = 1.0f / (right - left);
    const float y = 1.0f / (top - bottom);
    const float z = 1.0f / (farZ - nearZ);
    float* m = out->m;
    for (int i = 0; i < 16; i++)
        m[i] = 0.0f;
    m[0] = x + x;
    m[5] = y + y;
    m[10] = -2.0f * z;
    // The translation sits in elements 12 to 14, the layout OpenGL reads as column-major. With
    // left = 0 and right = 800, m[0] is 0.0025 and m[12] is -1, so x = 0 maps to -1 and x = 800 to
    // 1. In depth, z = -nearZ maps to -1 and z = -farZ to 1.
    m[12] = -((left + right) * x);
    m[13] = -((bottom + top) * y);
    m[14] = -((nearZ + farZ) * z);
    m[15] = 1.0f;
}

// Inverts through the adjugate divided by the determinant. It works for row-major and column-major
// matrices alike, since the inverse of a transpose is the transpose of the inverse. No status is
// returned, so a caller that may pass a singular matrix should put its fallback into out
// beforehand.
void ZDInvertMat4(Mat4* out, const Mat4* in)
{
    const float* m = in->m;
    float adj[16];

    // adj[4 * c + r] is the cofactor of m's element (r, c): the transposed
    // cofactor matrix, i.e. the adjugate. adj[0], adj[4], adj[8], adj[12]
    // belong to m's first row, along which the determinant is expanded.
    adj[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    // Here r = 0 and c = 1, so the minor leaves out m[0] to m[3] and m[5], m[9], m[13]; the odd
    // sum r + c gives the leading minus.
    adj[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    adj[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    adj[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    // The cofactors of m's second row start here, those of the third at adj[2] and of the fourth
    // at adj[3]. The determinant does not need them.
    adj[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    adj[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    adj[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    adj[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    adj[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    adj[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    adj[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    adj[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    adj[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    adj[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    adj[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    adj[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Expansion along m's first row.
    const float det = (m[2] * adj[8] + m[3] * adj[12]) + (m[0] * adj[0] + m[1] * adj[4]);
    if (det == 0.0f)
        return; // singular: out stays as the caller left it (NaN is not 0 and goes on)

    // adj and det hold all that is needed from in, so out may be the same matrix.
    const float d = 1.0f / det;
    for (int k = 0; k < 16; k++)
        out->m[k] = adj[k] * d;
}

// ===========================================================================
// 4. Quaternions
// ===========================================================================

void ZDMultiplyQuat(Quat* out, const Quat* a, const Quat* b)
{
    *out = rotation_steps::Multiply(*a, *b);
}

// q must have unit length: the diagonal uses 1 - 2(yy + zz) and nothing here normalises. A quarter
// turn about z has z = w = 0.7071, giving the rows (0, -1, 0), (1, 0, 0), (0, 0, 1). As a column
// vector (1, 0, 0) then goes to (0, 1, 0), but through ZDMultiplyVec3Mat3 it goes to (0, -1, 0).
void ZDMakeMat3FromQuat(Mat3* out, const Quat* q)
{
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, xz = x * z, yz = y * z;
    const float xw = x * w, yw = y * w, zw = z * w;
    float* m = out->m;
    m[0] = 1.0f - ((zz + zz) + (yy + yy));
    m[1] = (xy + xy) - (zw + zw);
    m[2] = (xz + xz) + (yw + yw);
    m[3] = (xy + xy) + (zw + zw);
    m[4] = 1.0f - ((zz + zz) + (xx + xx));
    m[5] = (yz + yz) - (xw + xw);
    m[6] = (xz + xz) - (yw + yw);
    m[7] = (yz + yz) + (xw + xw);
    m[8] = 1.0f - ((yy + yy) + (xx + xx));
}

void ZDMakeQuatFromMat3(Quat* out, const Mat3* mat)
{
    *out = rotation_steps::QuatFromMat3(*mat);
}

float ZDQuatToAxisAngle(Vec3* axis, const Quat* q)
{
    // w is needed after axis has been written, so the copy protects it if axis overlaps q.
    const Quat c = *q;
    const Vec3 v = {c.x, c.y, c.z};
    ZDNormalizeVec3(axis, &v);
    // Clamp first: a w a rounding step above 1 must give 0, not NaN.
    const float w = fminf(fmaxf(c.w, -1.0f), 1.0f);
    return (float)(2.0 * acos((double)w));
}

// The result points along the axis and its length is the angle in radians: a quarter turn about z
// gives about (0, 0, 1.5708), and the identity gives zero because its angle is 0.
void ZDQuatToRotationVector(Vec3* out, const Quat* q)
{
    Vec3 axis;
    const float angle = ZDQuatToAxisAngle(&axis, q);
    out->x = axis.x * angle;
    out->y = axis.y * angle;
    out->z = axis.z * angle;
}
