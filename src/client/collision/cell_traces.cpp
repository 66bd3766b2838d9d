// Segment traces against cube and block cells.
#include "collision/cell_traces.h"

#include <cmath>

#include <emmintrin.h>

#include "collision/trace.h"
#include "foundation/vec3_ops.h"
#include "world/block_types.h"

constexpr CellValue CUBE_FACE_TEXTURE_SHIFT = 6;
// The axis each cube face's normal lies along, in face order.
static constexpr int FACE_AXES[6] = {1, 2, 0, 2, 0, 1};

// (corner + cell) * cellSize, in map-local units.
static Vec3 CellCorner(const Vec3& corner, const int32_t cell[3], float cellSize)
{
    return Vec3{((float)cell[0] + corner.x) * cellSize, ((float)cell[1] + corner.y) * cellSize,
                ((float)cell[2] + corner.z) * cellSize};
}

// Coordinates within this size keep every product of the face test below
// finite, with room to spare.
constexpr float FACE_TEST_REACH = 1099511627776.0f;  // 2^40

// 1 when the segment's ends and the face's corners lie within the reach.
// The corners' coordinates are those of c[0] and c[2], which lie
// diagonally across the face. The twelve magnitudes are compared in three
// lanes of four; a NaN fails its comparison there as in a scalar one.
static int FaceTestInReach(const float ends[2][3], const Vec3 c[4])
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 reach = _mm_set1_ps(FACE_TEST_REACH);
    const __m128 a = _mm_and_ps(_mm_setr_ps(ends[0][0], ends[0][1], ends[0][2], ends[1][0]), magnitude);
    const __m128 b = _mm_and_ps(_mm_setr_ps(ends[1][1], ends[1][2], c[0].x, c[0].y), magnitude);
    const __m128 d = _mm_and_ps(_mm_setr_ps(c[0].z, c[2].x, c[2].y, c[2].z), magnitude);
    const __m128 within =
        _mm_and_ps(_mm_and_ps(_mm_cmple_ps(a, reach), _mm_cmple_ps(b, reach)), _mm_cmple_ps(d, reach));
    return _mm_movemask_ps(within) == 0xF;
}

// Component K of v.
template <int K>
static float Component(const Vec3& v)
{
    if constexpr (K == 0)
        return v.x;
    else if constexpr (K == 1)
        return v.y;
    else
        return v.z;
}

namespace {

// The unit cube's corners and each face's corners in face order (the
// shared unit-cube tables' values), and the sign of each face's normal
// along its axis, as constants: each face's test below is laid out for its
// own face, with the cell bound every corner coordinate takes fixed. The
// cube cell test is held to the general triangle test over the shared
// tables bit for bit, so the two cannot part.
constexpr int UNIT_CORNERS[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                    {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
constexpr int FACE_CORNERS[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0},
                                    {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
constexpr float FACE_SIGNS[6] = {-1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f};

// The cell bound (0 low, 1 high) that corner K of face F takes on axis A.
template <int F, int K, int A>
constexpr int CORNER_BOUND = UNIT_CORNERS[FACE_CORNERS[F][K]][A];

// Whether the side value of corner pair (a, b) of face F, as the one-sided
// triangle test works it out for the crossing point q, is negative:
//   S ((qi - ci[a]) (cj[b] - cj[a]) - (qj - cj[a]) (ci[b] - ci[a]))
// with S the normal's sign along the face's axis and i, j the two axes
// after it (the normal's other components are zeros that multiply finite
// values and only add a zero). A face edge runs along i or j, so one of its
// two differences is a coordinate less itself, +0: that product is a zero,
// the side value is the other product (negated for the second) or a zero,
// and its sign test is the other product's, turned by S. The diagonal takes
// the whole expression. Nothing here is a NaN: every value lies within the
// face test's reach.
template <int F, int A, int B>
bool SideIsNegative(float qi, float qj, const float ci[4], const float cj[4])
{
    constexpr int AXIS = FACE_AXES[F];
    constexpr int I = (AXIS + 1) % 3, J = (AXIS + 2) % 3;
    constexpr float S = FACE_SIGNS[F];
    if constexpr (CORNER_BOUND<F, A, J> == CORNER_BOUND<F, B, J>) {
        const float p = (qj - cj[A]) * (ci[B] - ci[A]);
        return S > 0.0f ? p > 0.0f : p < 0.0f;
    } else if constexpr (CORNER_BOUND<F, A, I> == CORNER_BOUND<F, B, I>) {
        const float p = (qi - ci[A]) * (cj[B] - cj[A]);
        return S > 0.0f ? p < 0.0f : p > 0.0f;
    } else {
        const float x = (qi - ci[A]) * (cj[B] - cj[A]) - (qj - cj[A]) * (ci[B] - ci[A]);
        return S > 0.0f ? x < 0.0f : x > 0.0f;
    }
}

// The two triangles (c0, c1, c2) and (c0, c2, c3) of cube face F with
// normal n (one component S = +-1 along its axis, the others +0), tested in
// that order as the one-sided segment-triangle test does, for a segment and
// face within reach whose ends the caller has found on the face's two sides
// (the test's first refusal, which with such a normal is the caller's plane
// test). Both triangles share their first corner, so the crossing fraction
// and point are the same for both and are worked out once. The plane
// distances and the crossing's denominator are dot products with n: a
// non-zero one is its term along the axis as it stands; a zero start
// distance takes the whole product, for the sign of the zero fraction it
// gives.
template <int F>
int SegmentHitsCubeFace(Vec3* point, float* fraction, const Vec3* p0, const Vec3* p1, const Vec3 c[4], const Vec3& n)
{
    constexpr int AXIS = FACE_AXES[F];
    constexpr float S = FACE_SIGNS[F];
    const Vec3 d = VecSub(*p1, *p0);
    const float den = S * Component<AXIS>(d);
    if (den == 0.0f)
        return 0;
    float dq0 = S * (Component<AXIS>(c[0]) - Component<AXIS>(*p0));
    if (dq0 == 0.0f)
        dq0 = VecDot(n, VecSub(c[0], *p0));
    const float t = dq0 / den;
    if (!(t >= 0.0f && t <= 1.0f))
        return 0;
    const Vec3 q = VecAdd(*p0, VecScale(d, t));
    constexpr int I = (AXIS + 1) % 3, J = (AXIS + 2) % 3;
    const float qi = Component<I>(q), qj = Component<J>(q);
    const float ci[4] = {Component<I>(c[0]), Component<I>(c[1]), Component<I>(c[2]), Component<I>(c[3])};
    const float cj[4] = {Component<J>(c[0]), Component<J>(c[1]), Component<J>(c[2]), Component<J>(c[3])};
    if ((!SideIsNegative<F, 0, 1>(qi, qj, ci, cj) && !SideIsNegative<F, 1, 2>(qi, qj, ci, cj) &&
         !SideIsNegative<F, 2, 0>(qi, qj, ci, cj)) ||
        (!SideIsNegative<F, 0, 2>(qi, qj, ci, cj) && !SideIsNegative<F, 2, 3>(qi, qj, ci, cj) &&
         !SideIsNegative<F, 3, 0>(qi, qj, ci, cj))) {
        *point = q;
        *fraction = t;
        return 1;
    }
    return 0;
}

// Corner K of face F: on each axis the cell's low or high bound.
template <int F, int K>
Vec3 FaceCorner(const float bounds[3][2])
{
    return Vec3{bounds[0][CORNER_BOUND<F, K, 0>], bounds[1][CORNER_BOUND<F, K, 1>], bounds[2][CORNER_BOUND<F, K, 2>]};
}

// 1 when the segment enters the cell through face F.
template <int F>
int SegmentEntersCubeFace(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1,
                          const float ends[2][3], const float bounds[3][2])
{
    constexpr int AXIS = FACE_AXES[F];
    constexpr float S = FACE_SIGNS[F];
    constexpr int HIGH = CORNER_BOUND<F, 0, AXIS>;
    // A face is crossed only from its front to its back or plane. Both of
    // its triangles share its first corner and its normal, which has one
    // non-zero component of size 1, so the side test of the triangle test
    // reduces to that one coordinate; a segment it refuses is left before
    // the face's corners are placed. (With a non-finite end the triangle
    // test refuses every face anyway.)
    const float plane = bounds[AXIS][HIGH];
    if (S * (plane - ends[1][AXIS]) < 0.0f || S * (plane - ends[0][AXIS]) > 0.0f)
        return 0;
    const Vec3 c[4] = {FaceCorner<F, 0>(bounds), FaceCorner<F, 1>(bounds), FaceCorner<F, 2>(bounds),
                       FaceCorner<F, 3>(bounds)};
    *normal = CUBE_FACE_NORMALS[F];
    // Segments and faces within reach take the face test that works the
    // crossing out once; anything larger takes the general triangle test.
    if (FaceTestInReach(ends, c))
        return SegmentHitsCubeFace<F>(point, fraction, p0, p1, c, *normal);
    if (SegmentHitsTriangle(point, normal, fraction, p0, p1, &c[0], &c[1], &c[2]))
        return 1;
    return SegmentHitsTriangle(point, normal, fraction, p0, p1, &c[0], &c[2], &c[3]);
}

}  // namespace

int TraceCubeCell(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1, const int32_t cell[3],
                  CellValue value, float cellSize)
{
    // A face hidden by a neighbour or carrying no texture is open to rays:
    // only faces both visible and textured are tried, in face order.
    const CellValue solid = value & (value >> CUBE_FACE_TEXTURE_SHIFT) & CUBE_FACES_VISIBLE;
    if (solid == 0)
        return 0;
    const float ends[2][3] = {{p0->x, p0->y, p0->z}, {p1->x, p1->y, p1->z}};
    // The cell's low and high coordinate on each axis, as (cell + 0) * size
    // and (cell + 1) * size give them (a converted int is never -0, so
    // adding 0 changes nothing).
    const float bounds[3][2] = {{(float)cell[0] * cellSize, ((float)cell[0] + 1.0f) * cellSize},
                                {(float)cell[1] * cellSize, ((float)cell[1] + 1.0f) * cellSize},
                                {(float)cell[2] * cellSize, ((float)cell[2] + 1.0f) * cellSize}};
    // Each face's plane test refuses most faces in a few instructions, so
    // the faces are tried one after the other rather than looked up.
    return ((solid & 1u) && SegmentEntersCubeFace<0>(point, normal, fraction, p0, p1, ends, bounds)) ||
           ((solid & 2u) && SegmentEntersCubeFace<1>(point, normal, fraction, p0, p1, ends, bounds)) ||
           ((solid & 4u) && SegmentEntersCubeFace<2>(point, normal, fraction, p0, p1, ends, bounds)) ||
           ((solid & 8u) && SegmentEntersCubeFace<3>(point, normal, fraction, p0, p1, ends, bounds)) ||
           ((solid & 16u) && SegmentEntersCubeFace<4>(point, normal, fraction, p0, p1, ends, bounds)) ||
           ((solid & 32u) && SegmentEntersCubeFace<5>(point, normal, fraction, p0, p1, ends, bounds));
}

// Tests one triangle and keeps it when strictly nearer than the best.
static void KeepNearer(Vec3* point, Vec3* normal, float* fraction, int32_t* blockPart, const Vec3* p0, const Vec3* p1,
                       const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, int32_t part)
{
    Vec3 q;
    float t;
    if (SegmentHitsTriangle(&q, &n, &t, p0, p1, &a, &b, &c) && t < *fraction) {
        *point = q;
        *normal = n;
        *fraction = t;
        *blockPart = part;
    }
}

int TraceBlockTypeCell(Vec3* point, Vec3* normal, float* fraction, int32_t* blockPart, const Vec3* p0,
                       const Vec3* p1, const int32_t cell[3], CellValue value, float cellSize)
{
    *fraction = TRACE_NO_HIT;
    const BlockType& bt = blockTypes[value & CELL_BLOCK_TYPE_MASK];
    const CellValue broken = value >> CELL_BROKEN_PARTS_SHIFT;
    for (int32_t f = 0; f < bt.polygonCount; f++) {
        const int32_t* idx = bt.polygonCorners[f];
        // Corner numbers come from build-block files: a face naming a corner
        // the type does not have is left out rather than read past the list.
        if (idx[0] < 0 || idx[0] >= bt.vertexCount || idx[1] < 0 || idx[1] >= bt.vertexCount || idx[2] < 0 ||
            idx[2] >= bt.vertexCount || idx[3] < 0 || idx[3] >= bt.vertexCount)
            continue;
        const Vec3 a = CellCorner(bt.positions[idx[0]], cell, cellSize);
        const Vec3 b = CellCorner(bt.positions[idx[1]], cell, cellSize);
        const Vec3 c = CellCorner(bt.positions[idx[2]], cell, cellSize);
        const Vec3 d = CellCorner(bt.positions[idx[3]], cell, cellSize);
        Vec3 n1, n2;
        ZDComputeTriangleNormal(&n1, &a, &b, &c);
        ZDComputeTriangleNormal(&n2, &a, &c, &d);
        KeepNearer(point, normal, fraction, blockPart, p0, p1, a, b, c, n1, f);
        KeepNearer(point, normal, fraction, blockPart, p0, p1, a, c, d, n2, f);
    }
    for (int32_t p = 0; p < bt.partCount; p++) {
        if (p < BLOCK_BREAKABLE_PARTS && ((broken >> p) & 1u))
            continue;
        const Vec3 a = CellCorner(bt.parts[p].corners[0], cell, cellSize);
        const Vec3 b = CellCorner(bt.parts[p].corners[1], cell, cellSize);
        const Vec3 c = CellCorner(bt.parts[p].corners[2], cell, cellSize);
        const Vec3 d = CellCorner(bt.parts[p].corners[3], cell, cellSize);
        Vec3 n;
        ZDComputeTriangleNormal(&n, &a, &b, &c);
        const Vec3 back = VecScale(n, -1.0f);
        const int32_t part = p | (int32_t)BLOCK_PART_FLAG;
        // Parts are thin panels: solid from both sides.
        KeepNearer(point, normal, fraction, blockPart, p0, p1, a, b, c, n, part);
        KeepNearer(point, normal, fraction, blockPart, p0, p1, a, c, d, n, part);
        KeepNearer(point, normal, fraction, blockPart, p0, p1, a, c, b, back, part);
        KeepNearer(point, normal, fraction, blockPart, p0, p1, a, d, c, back, part);
    }
    return *fraction < TRACE_NO_HIT ? 1 : 0;
}
