/*
 * Checks the matrix, vector and quaternion routines against hand-worked values, against the same
 * formulas written out again here, and against one another, as when a quaternion product is
 * compared with the product of the two matrices. The fixed matrices at the top feed most of the
 * product and inverse tests. Where rounding may differ the tests use an absolute tolerance. The
 * aliasing tests first compute a reference into a separate output, then repeat the call in place
 * and ask for identical bits. No test changes shared data, so they can run in any order.
 */
#include "foundation/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const float PI_F = 3.14159265358979323846f;

// Non-symmetric, non-orthogonal inputs so that any swap of rows/columns or
// of argument order shows up.
const Mat3 MA = {{1, 2, 3, 4, 5, 6, 7, 8, 10}};
const Mat3 MB = {{-2, 0.5f, 1, 3, -1, 2, 0.25f, 4, -3}};
// Both 4 x 4 inputs are affine for row vectors: column 3 is (0, 0, 0, 1) and elements 12..14 hold
// the translation. Their 3 x 3 parts have determinants 25 and 11, so both can be inverted, which
// the inverse tests rely on.
const Mat4 M4A = {{1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 5, -6, 7, 1}};
const Mat4 M4B = {{2, 0, 1, 0, 1, 3, 0, 0, 0, -1, 2, 0, -3, 2, 0.5f, 1}};

template <typename T> bool SameBits(const T& a, const T& b)
{
    return memcmp(&a, &b, sizeof(T)) == 0;
}

// The tolerance is absolute, so it must suit the size of the elements. A NaN in got fails, and a
// failing element does not stop the loop, so the log shows the whole pattern of wrong elements.
void ExpectMat3Near(const Mat3& got, const Mat3& want, float eps)
{
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(got.m[i], want.m[i], eps) << "element " << i;
}

void ExpectMat4Near(const Mat4& got, const Mat4& want, float eps)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(got.m[i], want.m[i], eps) << "element " << i;
}

Mat3 Identity3()
{
    return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

Mat4 Identity4()
{
    // Clears the off-diagonal elements to +0, which matters where the result is compared by bits.
    // The diagonal of a 4 x 4 array lies 5 elements apart.
    Mat4 m = {};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
    return m;
}

// Row-vector point transform (p, 1)*M.
Vec3 TransformPoint(const Mat4& m, Vec3 p)
{
    // The fourth component is neither computed nor divided by, so this is right only for matrices
    // whose column 3 is (0, 0, 0, 1). The affine inputs and the orthographic matrices meet that.
    const float* e = m.m;
    return Vec3{p.x * e[0] + p.y * e[4] + p.z * e[8] + e[12], p.x * e[1] + p.y * e[5] + p.z * e[9] + e[13],
                p.x * e[2] + p.y * e[6] + p.z * e[10] + e[14]};
}

} // namespace

// ---------------------------------------------------------------------------
// Products
// ---------------------------------------------------------------------------

TEST(Mat3Product, RowMajorValues)
{
    Mat3 out;
    // Element 0 is -2 + 6 + 0.75 = 4.75. With the arguments swapped it would be -2 + 2 + 7 = 7, so
    // the order is pinned down.
    ZDMultiplyMat3(&out, &MA, &MB);
    // Row 0 of a times the columns of b.
    EXPECT_FLOAT_EQ(out.m[0], 1 * -2 + 2 * 3 + 3 * 0.25f);
    EXPECT_FLOAT_EQ(out.m[1], 1 * 0.5f + 2 * -1 + 3 * 4);
    // Element 5 is row 1, column 2: 4 + 10 - 18 = -4.
    EXPECT_FLOAT_EQ(out.m[5], 4 * 1 + 5 * 2 + 6 * -3);
    EXPECT_FLOAT_EQ(out.m[8], 7 * 1 + 8 * 2 + 10 * -3);
}

TEST(Mat3Product, AliasingEveryInput)
{
    Mat3 ref, squared;
    ZDMultiplyMat3(&ref, &MA, &MB);
    ZDMultiplyMat3(&squared, &MA, &MA);

    // In place, an element written too early would spoil later sums: out.m[0] overwrites a.m[0],
    // which the other two elements of row 0 still need.
    Mat3 a = MA, b = MB;
    ZDMultiplyMat3(&a, &a, &b);
    EXPECT_TRUE(SameBits(a, ref)) << "out == a";

    // The call before this one overwrote a, so the inputs are set again.
    a = MA;
    b = MB;
    ZDMultiplyMat3(&b, &a, &b);
    EXPECT_TRUE(SameBits(b, ref)) << "out == b";

    Mat3 m = MA;
    ZDMultiplyMat3(&m, &m, &m);
    EXPECT_TRUE(SameBits(m, squared)) << "out == a == b";
}

TEST(Mat4Product, AppliesFirstThenSecondToRowVectors)
{
    Mat4 ab;
    ZDMultiplyMat4(&ab, &M4A, &M4B);
    // The first matrix takes this point to (17.5, -7, 4), and the second takes that to (25, -23,
    // 26). Applying them in the other order would end elsewhere.
    const Vec3 p = {0.5f, -2, 3};
    const Vec3 viaProduct = TransformPoint(ab, p);
    const Vec3 stepwise = TransformPoint(M4B, TransformPoint(M4A, p));
    EXPECT_NEAR(viaProduct.x, stepwise.x, 1e-4f);
    EXPECT_NEAR(viaProduct.y, stepwise.y, 1e-4f);
    EXPECT_NEAR(viaProduct.z, stepwise.z, 1e-4f);
}

TEST(Mat4Product, AliasingEveryInput)
{
    Mat4 ref, squared;
    ZDMultiplyMat4(&ref, &M4A, &M4B);
    ZDMultiplyMat4(&squared, &M4A, &M4A);

    Mat4 a = M4A, b = M4B;
    ZDMultiplyMat4(&a, &a, &b);
    EXPECT_TRUE(SameBits(a, ref)) << "out == a";

    // Only a was overwritten so far; b still holds M4B.
    a = M4A;
    ZDMultiplyMat4(&b, &a, &b);
    EXPECT_TRUE(SameBits(b, ref)) << "out == b";

    Mat4 m = M4A;
    ZDMultiplyMat4(&m, &m, &m);
    EXPECT_TRUE(SameBits(m, squared)) << "out == a == b";
}

// The result is b times the transpose of a. When the rows are the axes of two frames, element (i,
// j) is the dot product of axis i of b with axis j of a, which is b expressed in a.
TEST(Mat3TransposeProduct, IsSecondRelativeToFirst)
{
    Mat3 out;
    ZDMultiplyMat3Transpose(&out, &MA, &MB);
    for (int i = 0; i < 3; i++)
    {
        for (int j = 0; j < 3; j++)
        {
            // Row i of b dotted with row j of a.
            const float want = MB.m[3 * i] * MA.m[3 * j] + MB.m[3 * i + 1] * MA.m[3 * j + 1] + MB.m[3 * i + 2] * MA.m[3 * j + 2];
            EXPECT_FLOAT_EQ(out.m[3 * i + j], want) << i << "," << j;
        }
    }

    // A frame relative to itself is the identity.
    Mat3 frame = Identity3();
    // The axis has length 1 (0.36 + 0.64), so the turned identity keeps unit, mutually
    // perpendicular rows. A matrix times its own transpose is the identity only under that
    // condition.
    const Vec3 axis = {0.6f, 0.0f, 0.8f};
    ZDRotateAndNormalizeMat3(&frame, &axis, 0.7f);
    ZDMultiplyMat3Transpose(&out, &frame, &frame);
    ExpectMat3Near(out, Identity3(), 1e-6f);
}

TEST(Mat3TransposeProduct, AliasingEveryInput)
{
    Mat3 ref, self;
    ZDMultiplyMat3Transpose(&ref, &MA, &MB);
    ZDMultiplyMat3Transpose(&self, &MA, &MA);

    Mat3 a = MA, b = MB;
    ZDMultiplyMat3Transpose(&a, &a, &b);
    EXPECT_TRUE(SameBits(a, ref)) << "out == a";

    a = MA;
    ZDMultiplyMat3Transpose(&b, &a, &b);
    EXPECT_TRUE(SameBits(b, ref)) << "out == b";

    // A matrix times its own transpose is symmetric, so this case can show an aliasing error but
    // not a swap of the arguments.
    Mat3 m = MA;
    ZDMultiplyMat3Transpose(&m, &m, &m);
    EXPECT_TRUE(SameBits(m, self)) << "out == a == b";
}

// Every element has the bits of the one-by-one product, (b_i0 a_j0 +
// b_i1 a_j1) + b_i2 a_j2, for general values whose sums round, signed zeros,
// and NaN and infinite elements.
TEST(Mat3TransposeProduct, EveryElementHasTheBitsOfTheScalarSums)
{
    // Float addition is not associative, so the grouping from left to right is part of what is
    // compared; adding the last two products first could change the lowest bit.
    const auto scalar = [](const Mat3& a, const Mat3& b) {
        Mat3 r;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                r.m[3 * i + j] =
                    b.m[3 * i] * a.m[3 * j] + b.m[3 * i + 1] * a.m[3 * j + 1] + b.m[3 * i + 2] * a.m[3 * j + 2];
        return r;
    };
    // The first pair mixes signed zeros with very large and very small factors. The second passes
    // a NaN on and also creates one, as -0 times infinity is NaN. The comparison is by bits, so
    // even the sign and payload of a NaN must agree.
    const Mat3 fixed[][2] = {
        {{{0.1f, 0.7f, -0.3f, 1e-3f, 3e7f, -2.9f, 0.33f, -0.0f, 5.5f}},
         {{-0.0f, 0.0f, -0.0f, 0.9f, -0.2f, 1.7f, 1e30f, 1e30f, -1e-30f}}},
        {{{NAN, 0.5f, 0.25f, INFINITY, -1.0f, 0.0f, 0.6f, 0.8f, -0.1f}},
         {{0.3f, -0.0f, 2.0f, -0.0f, -0.0f, -0.0f, 0.7f, 0.1f, 0.2f}}},
    };
    for (const auto& pair : fixed)
    {
        Mat3 out;
        ZDMultiplyMat3Transpose(&out, &pair[0], &pair[1]);
        const Mat3 want = scalar(pair[0], pair[1]);
        EXPECT_TRUE(SameBits(out, want));
    }
    // A fixed start value makes the draws the same in each run, so a reported draw number can be
    // reproduced. The unsigned product wraps modulo 2^32.
    uint32_t seed = 777u;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^22 gives 0 to just
        // under 4, so a shifted value of 8388608 becomes 2 - 2 = 0.
        return (float)(seed >> 8) / 4194304.0f - 2.0f;   // -2 .. 2
    };
    for (int n = 0; n < 500; n++)
    {
        Mat3 a, b;
        for (float& e : a.m)
            e = next();
        for (float& e : b.m)
            e = next();
        Mat3 out;
        ZDMultiplyMat3Transpose(&out, &a, &b);
        // Stops at the first wrong draw, so one error does not print hundreds of failures.
        ASSERT_TRUE(SameBits(out, scalar(a, b))) << "draw " << n;
    }
}

TEST(Vec3Mat3Product, RowVectorConventionAndInPlace)
{
    const Vec3 v = {1, -2, 0.5f};
    Vec3 out;
    // The result is (-3.5, -4, -4). Taking v as a column vector would give x = 1 - 4 + 1.5 = -1.5
    // instead.
    ZDMultiplyVec3Mat3(&out, &v, &MA);
    // v.x * row 0 + v.y * row 1 + v.z * row 2.
    EXPECT_FLOAT_EQ(out.x, 1 * 1 + -2 * 4 + 0.5f * 7);
    EXPECT_FLOAT_EQ(out.y, 1 * 2 + -2 * 5 + 0.5f * 8);
    EXPECT_FLOAT_EQ(out.z, 1 * 3 + -2 * 6 + 0.5f * 10);

    // In place, the old x and y must still be available when z is computed, so they have to be
    // read before the output is written.
    Vec3 w = v;
    ZDMultiplyVec3Mat3(&w, &w, &MA);
    EXPECT_TRUE(SameBits(w, out));
}

TEST(Mat4Vec4Product, IsTheColumnVectorProduct)
{
    const float v[4] = {1, 2, 3, 1};
    float out[4];
    ZDMultiplyMat4Vec4(out, &M4A, v);
    // out[i] = row i . v, NOT the row-vector v*M of the other Mat4 operations.
    EXPECT_FLOAT_EQ(out[0], 1 * 1 + 2 * 2 + 0 * 3 + 0 * 1);
    EXPECT_FLOAT_EQ(out[1], 0 * 1 + 1 * 2 + 3 * 3 + 0 * 1);
    EXPECT_FLOAT_EQ(out[2], 4 * 1 + 0 * 2 + 1 * 3 + 0 * 1);
    // Row 3 holds the translation, and here it ends up in the fourth component: 5 - 12 + 21 + 1 =
    // 15.
    EXPECT_FLOAT_EQ(out[3], 5 * 1 + -6 * 2 + 7 * 3 + 1 * 1);

    // The translation in elements 12..14 does not move a column-vector point.
    Mat4 t = Identity4();
    t.m[12] = 10;
    t.m[13] = 20;
    t.m[14] = 30;
    float p[4] = {1, 2, 3, 1};
    ZDMultiplyMat4Vec4(p, &t, p); // in place
    EXPECT_FLOAT_EQ(p[0], 1);
    EXPECT_FLOAT_EQ(p[1], 2);
    EXPECT_FLOAT_EQ(p[2], 3);
    // The translation is dotted with the point, 10 x 1 + 20 x 2 + 30 x 3 + 1 = 141, and leaves x,
    // y and z alone.
    EXPECT_FLOAT_EQ(p[3], 10 + 40 + 90 + 1);
}

TEST(TransformPoints, CarriesFramePointsToParent)
{
    Vec3 pts[2] = {{1, 0, 0}, {0.5f, 2, -1}};
    // The list refers to pts, so the in-place call further down overwrites the very points it
    // reads.
    PointList list = {2, pts};
    const Vec3 offset = {10, 20, 30};
    Vec3 out[2];
    // The first point picks row 0 of the matrix and lands on (11, 22, 33). The second gives (1.5,
    // 3, 3.5) plus the offset, which is (11.5, 23, 33.5).
    ZDTransformPoints(out, &list, &offset, &MA);
    for (int i = 0; i < 2; i++)
    {
        Vec3 rotated;
        ZDMultiplyVec3Mat3(&rotated, &pts[i], &MA);
        EXPECT_FLOAT_EQ(out[i].x, offset.x + rotated.x);
        EXPECT_FLOAT_EQ(out[i].y, offset.y + rotated.y);
        EXPECT_FLOAT_EQ(out[i].z, offset.z + rotated.z);
    }

    // In place over the list's own points.
    ZDTransformPoints(pts, &list, &offset, &MA);
    EXPECT_TRUE(SameBits(pts[0], out[0]));
    EXPECT_TRUE(SameBits(pts[1], out[1]));
}

TEST(TransformPoints, EmptyOrNegativeCountWritesNothing)
{
    Vec3 pts[1] = {{1, 2, 3}};
    const Vec3 offset = {1, 1, 1};
    for (int32_t count : {0, -1, -1000})
    {
        PointList list = {count, pts};
        // The marker -7 cannot come from a real transform here: the one point would give (31, 37,
        // 46). A negative count read as unsigned would run far past both arrays.
        Vec3 out[1] = {{-7, -7, -7}};
        ZDTransformPoints(out, &list, &offset, &MA);
        EXPECT_EQ(out[0].x, -7) << count;
        EXPECT_EQ(out[0].y, -7) << count;
        EXPECT_EQ(out[0].z, -7) << count;
    }
}

TEST(LerpVec3, UnclampedAndAliasing)
{
    const Vec3 a = {0, 10, -4}, b = {2, 20, 4};
    Vec3 out;
    ZDLerpVec3(&out, &a, &b, 0.25f);
    EXPECT_FLOAT_EQ(out.x, 0.5f);
    EXPECT_FLOAT_EQ(out.y, 12.5f);
    EXPECT_FLOAT_EQ(out.z, -2.0f);
    // With t = 2 the result lies as far beyond b as b lies from a: 0 + 2 x (2 - 0) = 4.
    ZDLerpVec3(&out, &a, &b, 2.0f);
    EXPECT_FLOAT_EQ(out.x, 4.0f); // t is not clamped

    Vec3 ref, x = a, y = b;
    // 0.3 has no exact float, so the results round, and the bit comparison also shows whether the
    // in-place calls evaluate the formula in the same way.
    ZDLerpVec3(&ref, &a, &b, 0.3f);
    ZDLerpVec3(&x, &x, &y, 0.3f);
    EXPECT_TRUE(SameBits(x, ref)) << "out == a";
    x = a;
    ZDLerpVec3(&y, &x, &y, 0.3f);
    EXPECT_TRUE(SameBits(y, ref)) << "out == b";
}

TEST(TransposeMat3, SeparateAndInPlace)
{
    Mat3 out;
    ZDTransposeMat3(&out, &MA);
    const Mat3 want = {{1, 4, 7, 2, 5, 8, 3, 6, 10}};
    EXPECT_TRUE(SameBits(out, want));
    // In place, mirrored elements have to be exchanged: writing 4 into m[1] first would lose the 2
    // that belongs in m[3].
    Mat3 m = MA;
    ZDTransposeMat3(&m, &m);
    EXPECT_TRUE(SameBits(m, want));
}

// ---------------------------------------------------------------------------
// Normalisation and normals
// ---------------------------------------------------------------------------

TEST(NormalizeVec3, Cases)
{
    // The lengths are 5, 0, 5 and 3, so the expected parts can be checked by hand.
    struct Case
    {
        Vec3 in;
        Vec3 want;
    };
    const Case cases[] = {
        {{0, 3, 4}, {0, 0.6f, 0.8f}},
        {{0, 0, 0}, {0, 0, 0}}, // no division by zero
        {{-5, 0, 0}, {-1, 0, 0}},
        {{2, 2, 1}, {2.0f / 3, 2.0f / 3, 1.0f / 3}},
    };
    for (const Case& c : cases)
    {
        // Starting from 9 shows that a zero vector is written out as zeros and not just skipped.
        Vec3 out = {9, 9, 9};
        ZDNormalizeVec3(&out, &c.in);
        EXPECT_FLOAT_EQ(out.x, c.want.x);
        EXPECT_FLOAT_EQ(out.y, c.want.y);
        EXPECT_FLOAT_EQ(out.z, c.want.z);
    }
}

TEST(NormalizeVec3, MultipliesByOneReciprocalAndWorksInPlace)
{
    const Vec3 v = {0.1f, 0.7f, -0.3f};
    // Repeats the grouping of the sum under the root, because the comparison below is exact.
    // Multiplying by a rounded reciprocal can differ in the last bit from dividing each part by
    // the length.
    const float len = sqrtf((v.x * v.x + v.y * v.y) + v.z * v.z);
    const float r = 1.0f / len;
    Vec3 w = v;
    ZDNormalizeVec3(&w, &w);
    EXPECT_EQ(w.x, r * v.x);
    EXPECT_EQ(w.y, r * v.y);
    EXPECT_EQ(w.z, r * v.z);
}

TEST(NormalizeVec3, NaNLengthGivesNaN)
{
    // One NaN part makes the length NaN, so even y, which is 1 on input, must come out as NaN. The
    // guard for zero length must therefore not catch a NaN.
    const Vec3 v = {NAN, 1, 0};
    Vec3 out;
    ZDNormalizeVec3(&out, &v);
    EXPECT_TRUE(std::isnan(out.x));
    EXPECT_TRUE(std::isnan(out.y));
}

TEST(TriangleNormal, SenseDegenerateAndAliasing)
{
    const Vec3 a = {0, 0, 0}, b = {1, 0, 0}, c = {0, 1, 0};
    Vec3 n;
    // With these points the product is (0, 1, 0) x (1, 0, 0) = (0, 0, -1). Exchanging b and c
    // would turn the normal round.
    ZDComputeTriangleNormal(&n, &a, &b, &c);
    // (c - a) x (b - a): clockwise seen from the normal's side.
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, -1.0f);

    // The three points lie on one line, so the edges (3, 3, 3) and (1, 1, 1) have a zero cross
    // product. The result must stay zero, with no division by its length.
    const Vec3 p = {0, 0, 0}, q = {1, 1, 1}, r = {3, 3, 3};
    ZDComputeTriangleNormal(&n, &p, &q, &r);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);

    Vec3 x = a, y = b, z = c;
    ZDComputeTriangleNormal(&x, &x, &y, &z);
    EXPECT_EQ(x.z, -1.0f) << "out == a";
    x = a;
    ZDComputeTriangleNormal(&z, &x, &y, &z);
    EXPECT_EQ(z.z, -1.0f) << "out == c";
}

// ---------------------------------------------------------------------------
// Projection and inverse
// ---------------------------------------------------------------------------

TEST(OrthoMatrix, VirtualScreenTopLeftOrigin)
{
    Mat4 m;
    memset(&m, 0x7F, sizeof(m)); // every element must be overwritten
    // Bottom (576) is greater than top (0), which makes y grow downwards: y = 0 maps to 1 and y =
    // 576 to -1. Depth is negated, so z = -1 maps to 1.
    ZDMakeOrthoMatrix(&m, 0, 1024, 576, 0, -1, 1);
    struct Case
    {
        Vec3 p;
        Vec3 want;
    };
    const Case cases[] = {
        {{0, 0, 0}, {-1, 1, 0}},
        {{1024, 576, 0}, {1, -1, 0}},
        {{512, 288, 0}, {0, 0, 0}},
        {{0, 0, -1}, {-1, 1, 1}},
        {{0, 0, 1}, {-1, 1, -1}},
    };
    for (const Case& c : cases)
    {
        const Vec3 got = TransformPoint(m, c.p);
        EXPECT_NEAR(got.x, c.want.x, 1e-6f);
        EXPECT_NEAR(got.y, c.want.y, 1e-6f);
        EXPECT_NEAR(got.z, c.want.z, 1e-6f);
    }
    EXPECT_EQ(m.m[15], 1.0f);
    // Elements 12..14 are left out because they hold the translation, which the points above
    // check. Zeros in 3, 7 and 11 together with the 1 in 15 are what let TransformPoint ignore the
    // fourth component.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11})
        EXPECT_EQ(m.m[i], 0.0f) << i;
}

TEST(OrthoMatrix, OffCentreBoxAndDepthRange)
{
    // A box whose every range is off centre and of a different size, with
    // near and far both in front: a sign or swap in any translation shows.
    Mat4 m;
    ZDMakeOrthoMatrix(&m, -2, 6, -1, 3, 0.5f, 4.5f);
    struct Case
    {
        Vec3 p;
        Vec3 want;
    };
    // The x range is 8 wide with its centre at 2, so x = 4 maps to 4 x 0.25 - 0.5 = 0.5. Near and
    // far are distances along -z, so z = -3.5 maps to 3.5 x 0.5 - 1.25 = 0.5.
    const Case cases[] = {
        {{-2, -1, -0.5f}, {-1, -1, -1}}, // left, bottom, near plane
        {{6, 3, -4.5f}, {1, 1, 1}},      // right, top, far plane
        {{0, 0, -1.5f}, {-0.5f, -0.5f, -0.5f}},
        {{4, 2, -3.5f}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        const Vec3 got = TransformPoint(m, c.p);
        EXPECT_NEAR(got.x, c.want.x, 1e-6f) << c.p.x;
        EXPECT_NEAR(got.y, c.want.y, 1e-6f) << c.p.y;
        EXPECT_NEAR(got.z, c.want.z, 1e-6f) << c.p.z;
    }
}

TEST(InvertMat4, IdentityAndGeneralAffine)
{
    Mat4 inv;
    const Mat4 id = Identity4();
    ZDInvertMat4(&inv, &id);
    // Asks for exact bits, so the zeros of the inverse must not come out as -0.
    EXPECT_TRUE(SameBits(inv, id));

    ZDInvertMat4(&inv, &M4A);
    Mat4 product;
    ZDMultiplyMat4(&product, &M4A, &inv);
    ExpectMat4Near(product, id, 1e-5f);
    // Multiplying from both sides also catches an error that one order of the product would hide
    // within the tolerance.
    ZDMultiplyMat4(&product, &inv, &M4A);
    ExpectMat4Near(product, id, 1e-5f);

    // Full (non-affine) matrices; the second has no zero element, so every
    // term of every cofactor counts.
    const Mat4 full = {{2, 1, 0, 1, 0, 3, 1, 0, 1, 0, 2, 1, 1, 1, 0, 3}};
    // Column 3 of this matrix is (1, 0, 1, 3), so an inverse that assumed an affine input would
    // fail here.
    ZDInvertMat4(&inv, &full);
    ZDMultiplyMat4(&product, &full, &inv);
    ExpectMat4Near(product, id, 1e-5f);
    const Mat4 dense = {{3, -1, 2, 0.5f, 1, 4, -2, 1.5f, -1, 2, 5, -0.5f, 2, -3, 1, 4}};
    ZDInvertMat4(&inv, &dense);
    ZDMultiplyMat4(&product, &dense, &inv);
    ExpectMat4Near(product, id, 1e-5f);
    ZDMultiplyMat4(&product, &inv, &dense);
    ExpectMat4Near(product, id, 1e-5f);
}

// A mirroring affine map (3 x 3 part's determinant -13, the whole -13): the
// sign of the determinant must reach every element of the inverse.
TEST(InvertMat4, AMirroringMatrixWithANegativeDeterminant)
{
    const Mat4 mirror = {{0, 2, 1, 0, 3, 1, 0, 0, 1, 0, 2, 0, 4, -5, 0.5f, 1}};
    const Mat4 id = Identity4();
    // Starts as the identity: if a negative determinant were treated as singular and nothing
    // written, the product would be the mirror matrix itself and the check would fail.
    Mat4 inv = id;
    ZDInvertMat4(&inv, &mirror);
    Mat4 product;
    ZDMultiplyMat4(&product, &mirror, &inv);
    ExpectMat4Near(product, id, 1e-5f);
    ZDMultiplyMat4(&product, &inv, &mirror);
    ExpectMat4Near(product, id, 1e-5f);
    // Element (0, 0) of the inverse: the cofactor (1 x 2 - 0 x 0) / -13.
    EXPECT_NEAR(inv.m[0], -2.0f / 13.0f, 1e-6f);
}

TEST(InvertMat4, InPlace)
{
    Mat4 ref;
    ZDInvertMat4(&ref, &M4B);
    Mat4 m = M4B;
    // The cofactors draw on elements from the whole matrix, so the input must not be overwritten
    // while they are still being computed.
    ZDInvertMat4(&m, &m);
    EXPECT_TRUE(SameBits(m, ref));
}

TEST(InvertMat4, SingularLeavesOutUntouched)
{
    Mat4 lastRowZero = M4A;
    lastRowZero.m[12] = lastRowZero.m[13] = lastRowZero.m[14] = lastRowZero.m[15] = 0;
    // Making row 1 a copy of row 0 gives a singular matrix without any zero row. The elements are
    // small whole numbers, so their products and sums carry no rounding that could hide a zero
    // determinant.
    Mat4 duplicateRows = M4A;
    memcpy(&duplicateRows.m[4], &duplicateRows.m[0], 4 * sizeof(float));
    for (const Mat4& singular : {lastRowZero, duplicateRows})
    {
        Mat4 out;
        // The fill is an arbitrary pattern; comparing it by bytes with a copy taken before the
        // call shows even a partial write.
        memset(&out, 0x5A, sizeof(out));
        Mat4 before = out;
        ZDInvertMat4(&out, &singular);
        EXPECT_TRUE(SameBits(out, before));
    }

    // In place: the singular input itself is not disturbed either.
    Mat4 m = lastRowZero;
    ZDInvertMat4(&m, &m);
    EXPECT_TRUE(SameBits(m, lastRowZero));
}

TEST(InvertMat4, NaNDeterminantIsNotSingular)
{
    Mat4 m = Identity4();
    m.m[0] = NAN;
    // A NaN compares unequal to zero, so it must not take the singular exit. The elements checked
    // start as 1, and a NaN in either proves that the output was written.
    Mat4 out = Identity4();
    ZDInvertMat4(&out, &m);
    EXPECT_TRUE(std::isnan(out.m[0]) || std::isnan(out.m[5])); // written, not skipped
}

// ---------------------------------------------------------------------------
// Quaternions
// ---------------------------------------------------------------------------

TEST(MultiplyQuat, HamiltonProductMatchesMatrixProduct)
{
    // Both quaternions have length 1. That is needed because the conversion to a matrix does not
    // normalise, and the two products agree only for unit quaternions.
    const Quat a = {0.1f, 0.7f, -0.1f, 0.7f};
    const Quat b = {-0.5f, 0.5f, 0.5f, 0.5f};
    Quat ab;
    ZDMultiplyQuat(&ab, &a, &b);
    Mat3 ma, mb, mab, product;
    ZDMakeMat3FromQuat(&ma, &a);
    ZDMakeMat3FromQuat(&mb, &b);
    ZDMakeMat3FromQuat(&mab, &ab);
    ZDMultiplyMat3(&product, &ma, &mb);
    ExpectMat3Near(mab, product, 1e-5f);

    // i * j = k with (x, y, z, w) order.
    const Quat i = {1, 0, 0, 0}, j = {0, 1, 0, 0};
    Quat k;
    // The order matters: j * i is -k, so swapped arguments would give z = -1.
    ZDMultiplyQuat(&k, &i, &j);
    EXPECT_EQ(k.x, 0.0f);
    EXPECT_EQ(k.y, 0.0f);
    EXPECT_EQ(k.z, 1.0f);
    EXPECT_EQ(k.w, 0.0f);
}

TEST(MultiplyQuat, Aliasing)
{
    const Quat a0 = {0.1f, 0.7f, -0.1f, 0.7f};
    const Quat b0 = {-0.5f, 0.5f, 0.5f, 0.5f};
    Quat ref, sq;
    ZDMultiplyQuat(&ref, &a0, &b0);
    ZDMultiplyQuat(&sq, &a0, &a0);
    Quat a = a0, b = b0;
    ZDMultiplyQuat(&a, &a, &b);
    EXPECT_TRUE(SameBits(a, ref)) << "out == a";
    a = a0;
    ZDMultiplyQuat(&b, &a, &b);
    EXPECT_TRUE(SameBits(b, ref)) << "out == b";
    a = a0;
    ZDMultiplyQuat(&a, &a, &a);
    EXPECT_TRUE(SameBits(a, sq)) << "out == a == b";
}

TEST(MakeMat3FromQuat, NotNormalised)
{
    const Quat twice = {0, 0, 0, 2};
    Mat3 m;
    // With x, y and z zero, the diagonal is 1 - 2 x 0 = 1 and the products with w are 0, whatever
    // w is.
    ZDMakeMat3FromQuat(&m, &twice);
    EXPECT_TRUE(SameBits(m, Identity3())); // w alone does not scale the diagonal

    const Quat longX = {2, 0, 0, 0};
    ZDMakeMat3FromQuat(&m, &longX);
    EXPECT_EQ(m.m[0], 1.0f);
    EXPECT_EQ(m.m[4], -7.0f); // 1 - 2*4: a scaled, non-orthonormal matrix
    EXPECT_EQ(m.m[8], -7.0f);
}

// Every branch of the matrix-to-quaternion conversion, with exact values
// for the axis-aligned half turns and the two tie rules.
TEST(MakeQuatFromMat3, EveryBranchExact)
{
    // The float nearest 1/sqrt(2). In the x/y tie the matrix is a half turn about (h, h, 0), where
    // 4y^2 = 1 + 0 - 0 + 1 = 2 and so y = h.
    const float h = 0.70710677f;
    struct Case
    {
        const char* what;
        Mat3 m;
        Quat want;
    };
    const Case cases[] = {
        {"identity, trace branch", {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, {0, 0, 0, 1}},
        {"half turn about x, x branch", {{1, 0, 0, 0, -1, 0, 0, 0, -1}}, {1, 0, 0, 0}},
        {"half turn about y, y branch", {{-1, 0, 0, 0, 1, 0, 0, 0, -1}}, {0, 1, 0, 0}},
        {"half turn about z, z branch", {{-1, 0, 0, 0, -1, 0, 0, 0, 1}}, {0, 0, 1, 0}},
        // m[0] == m[4] > m[8]: x needs strictly greater, so the y branch.
        {"tie x/y takes y", {{0, 1, 0, 1, 0, 0, 0, 0, -1}}, {h, h, 0, 0}},
        // m[4] == m[8] > m[0]: y needs strictly greater, so the z branch.
        {"tie y/z takes z", {{-1, 0, 0, 0, 0, 1, 0, 1, 0}}, {0, h, h, 0}},
    };
    for (const Case& c : cases)
    {
        Quat q;
        ZDMakeQuatFromMat3(&q, &c.m);
        EXPECT_FLOAT_EQ(q.x, c.want.x) << c.what;
        EXPECT_FLOAT_EQ(q.y, c.want.y) << c.what;
        EXPECT_FLOAT_EQ(q.z, c.want.z) << c.what;
        EXPECT_FLOAT_EQ(q.w, c.want.w) << c.what;
        // Converting back checks the parts together: a wrong relative sign between two of them
        // would change the off-diagonal elements.
        Mat3 back;
        ZDMakeMat3FromQuat(&back, &q);
        ExpectMat3Near(back, c.m, 1e-6f);
    }

    // The golden pair is exact to the bit.
    const Mat3 id = Identity3();
    // Here 4w^2 = 1 + 3 = 4, and for the half turn about y 4y^2 is also 4. These roots are exact,
    // so equal bits can be demanded, including +0 for the other parts.
    Quat q;
    ZDMakeQuatFromMat3(&q, &id);
    EXPECT_TRUE(SameBits(q, (Quat{0, 0, 0, 1})));
    const Mat3 halfY = {{-1, 0, 0, 0, 1, 0, 0, 0, -1}};
    ZDMakeQuatFromMat3(&q, &halfY);
    EXPECT_TRUE(SameBits(q, (Quat{0, 1, 0, 0})));
}

// Round trips of general rotations chosen so that each branch is taken.
TEST(MakeQuatFromMat3, RoundTripsThroughEveryBranch)
{
    const float s = 0.57735026f; // 1/sqrt(3)
    struct Case
    {
        const char* what;
        Vec3 axis;
        float angle;
    };
    // The trace is 1 + 2 cos(angle), which turns negative beyond about 2.094 radians: 0.8 gives
    // 2.39 and 2.9 gives -0.94. Below zero, the largest axis part has the largest diagonal element
    // and so decides the branch. The axes have unit length, as the formula for q needs.
    const Case cases[] = {
        {"trace >= 0", {s, s, s}, 0.8f},
        {"x largest", {0.96f, 0.28f, 0}, 2.9f},
        {"y largest", {0.28f, -0.96f, 0}, -2.7f},
        {"z largest", {0, 0.6f, 0.8f}, 3.0f},
        {"z largest, negative angle", {0.36f, 0.48f, 0.8f}, -2.8f},
    };
    for (const Case& c : cases)
    {
        const float half = 0.5f * c.angle;
        const Quat q = {c.axis.x * sinf(half), c.axis.y * sinf(half), c.axis.z * sinf(half), cosf(half)};
        Mat3 m;
        ZDMakeMat3FromQuat(&m, &q);
        Quat back;
        ZDMakeQuatFromMat3(&back, &m);
        // Same rotation up to sign.
        const float dot = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w;
        // q and -q describe the same rotation. In the last case q.z is about -0.79, so a
        // conversion that takes z from a positive root returns -q and the dot product is -1.
        EXPECT_NEAR(fabsf(dot), 1.0f, 1e-5f) << c.what;
        Mat3 again;
        ZDMakeMat3FromQuat(&again, &back);
        ExpectMat3Near(again, m, 2e-6f);
    }
}

TEST(MakeQuatFromMat3, DegenerateInputGivesNoInfinity)
{
    // A NaN trace takes the trace branch; the guarded reciprocal keeps the
    // off-diagonal parts finite instead of spreading infinities.
    Mat3 m = {};
    m.m[0] = NAN;
    Quat q;
    ZDMakeQuatFromMat3(&q, &m);
    // The off-diagonal differences are 0 here, and 0 times an infinite or NaN factor would be NaN,
    // so these zeros show that the factor stayed finite.
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
}

TEST(QuatToAxisAngle, Cases)
{
    Vec3 axis;
    const Quat id = {0, 0, 0, 1};
    // The identity has no axis; the zero vector is the agreed answer, together with angle 0.
    EXPECT_EQ(ZDQuatToAxisAngle(&axis, &id), 0.0f);
    EXPECT_EQ(axis.x, 0.0f);
    EXPECT_EQ(axis.y, 0.0f);
    EXPECT_EQ(axis.z, 0.0f);

    const Quat overOne = {0, 0, 0, 1.0000001f}; // rounding past 1
    // The arc cosine of a value above 1 is NaN, so w has to be limited to 1 first.
    const float a = ZDQuatToAxisAngle(&axis, &overOne);
    EXPECT_FALSE(std::isnan(a));
    EXPECT_EQ(a, 0.0f);

    const Quat quarterZ = {0, 0, 0.70710677f, 0.70710677f};
    EXPECT_NEAR(ZDQuatToAxisAngle(&axis, &quarterZ), PI_F / 2, 1e-6f);
    EXPECT_FLOAT_EQ(axis.z, 1.0f);

    const Quat negW = {0, 2, 0, -1}; // axis normalised, angle 2*acos(-1)
    // The angle is not folded into a half turn: w = -1 gives the full 2 pi, not 0. The axis is
    // scaled from length 2 to 1, while w is used as it stands.
    EXPECT_FLOAT_EQ(ZDQuatToAxisAngle(&axis, &negW), 2 * PI_F);
    EXPECT_FLOAT_EQ(axis.y, 1.0f);
}

TEST(QuatToRotationVector, InvertsMakeQuatFromRotationVector)
{
    // A rotation vector has the axis as its direction and the angle as its length. The longest
    // here is 2.5, below pi, so the same vector can come back and not an equivalent turn the other
    // way. The zero vector checks that a missing axis gives zeros and not NaN.
    const Vec3 vectors[] = {{0, 0, 0}, {0.3f, -0.2f, 0.9f}, {0, 2.5f, 0}, {-1, 1, 0.5f}};
    for (const Vec3& v : vectors)
    {
        Quat q;
        ZDMakeQuatFromRotationVector(&q, &v);
        Vec3 back;
        ZDQuatToRotationVector(&back, &q);
        EXPECT_NEAR(back.x, v.x, 2e-6f);
        EXPECT_NEAR(back.y, v.y, 2e-6f);
        EXPECT_NEAR(back.z, v.z, 2e-6f);
    }
}
