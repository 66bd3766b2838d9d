// Segment traces against cube and block cells.
#include "collision/cell_traces.h"

#include <bit>
#include <cmath>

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
// diagonally across the face.
static int FaceTestInReach(const float ends[2][3], const Vec3 c[4])
{
    return std::fabs(ends[0][0]) <= FACE_TEST_REACH && std::fabs(ends[0][1]) <= FACE_TEST_REACH &&
           std::fabs(ends[0][2]) <= FACE_TEST_REACH && std::fabs(ends[1][0]) <= FACE_TEST_REACH &&
           std::fabs(ends[1][1]) <= FACE_TEST_REACH && std::fabs(ends[1][2]) <= FACE_TEST_REACH &&
           std::fabs(c[0].x) <= FACE_TEST_REACH && std::fabs(c[0].y) <= FACE_TEST_REACH &&
           std::fabs(c[0].z) <= FACE_TEST_REACH && std::fabs(c[2].x) <= FACE_TEST_REACH &&
           std::fabs(c[2].y) <= FACE_TEST_REACH && std::fabs(c[2].z) <= FACE_TEST_REACH;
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

// The two triangles (c0, c1, c2) and (c0, c2, c3) of a cube face with
// normal n (one component s = +-1 along AXIS, the others 0), tested in that
// order with the results of the one-sided segment-triangle test. Both
// triangles share their first corner, so the side values, the crossing
// fraction and the crossing point are the same for both and are worked out
// once. In each side test of a corner pair (a, b) the normal's zero
// components multiply finite values (the caller keeps every coordinate
// within FACE_TEST_REACH) and only add a zero to s times the component along
// AXIS of (q - a) x (b - a); the sign tests of that sum are the sign tests
// of that one product, worked from the two other coordinates.
template <int AXIS>
static int SegmentHitsCubeFace(Vec3* point, float* fraction, const Vec3* p0, const Vec3* p1, const Vec3 c[4],
                               const Vec3& n, float s)
{
    const float dq0 = VecDot(n, VecSub(c[0], *p0));
    const float dq1 = VecDot(n, VecSub(c[0], *p1));
    if (dq1 < 0.0f || dq0 > 0.0f)
        return 0;
    const Vec3 d = VecSub(*p1, *p0);
    const float den = VecDot(n, d);
    if (den == 0.0f)
        return 0;
    const float t = dq0 / den;
    if (!(t >= 0.0f && t <= 1.0f))
        return 0;
    const Vec3 q = VecAdd(*p0, VecScale(d, t));
    // The cross product's component along axis k is u[k+1] v[k+2] -
    // u[k+2] v[k+1] (indices taken modulo 3).
    constexpr int I = (AXIS + 1) % 3, J = (AXIS + 2) % 3;
    const float qi = Component<I>(q), qj = Component<J>(q);
    const float ci[4] = {Component<I>(c[0]), Component<I>(c[1]), Component<I>(c[2]), Component<I>(c[3])};
    const float cj[4] = {Component<J>(c[0]), Component<J>(c[1]), Component<J>(c[2]), Component<J>(c[3])};
    const auto side = [&](int a, int b) {
        return s * ((qi - ci[a]) * (cj[b] - cj[a]) - (qj - cj[a]) * (ci[b] - ci[a]));
    };
    if ((!(side(0, 1) < 0.0f) && !(side(1, 2) < 0.0f) && side(2, 0) >= 0.0f) ||
        (!(side(0, 2) < 0.0f) && !(side(2, 3) < 0.0f) && side(3, 0) >= 0.0f)) {
        *point = q;
        *fraction = t;
        return 1;
    }
    return 0;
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

// Corner K of face F: on each axis the cell's low or high bound.
template <int F, int K>
Vec3 FaceCorner(const float bounds[3][2])
{
    constexpr int X = UNIT_CORNERS[FACE_CORNERS[F][K]][0];
    constexpr int Y = UNIT_CORNERS[FACE_CORNERS[F][K]][1];
    constexpr int Z = UNIT_CORNERS[FACE_CORNERS[F][K]][2];
    return Vec3{bounds[0][X], bounds[1][Y], bounds[2][Z]};
}

// 1 when the segment enters the cell through face F.
template <int F>
int SegmentEntersCubeFace(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1,
                          const float ends[2][3], const float bounds[3][2])
{
    constexpr int AXIS = FACE_AXES[F];
    constexpr float S = FACE_SIGNS[F];
    constexpr int HIGH = UNIT_CORNERS[FACE_CORNERS[F][0]][AXIS];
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
        return SegmentHitsCubeFace<AXIS>(point, fraction, p0, p1, c, *normal, S);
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
    CellValue solid = value & (value >> CUBE_FACE_TEXTURE_SHIFT) & CUBE_FACES_VISIBLE;
    if (solid == 0)
        return 0;
    const float ends[2][3] = {{p0->x, p0->y, p0->z}, {p1->x, p1->y, p1->z}};
    // The cell's low and high coordinate on each axis, as (cell + 0) * size
    // and (cell + 1) * size give them (a converted int is never -0, so
    // adding 0 changes nothing).
    const float bounds[3][2] = {{(float)cell[0] * cellSize, ((float)cell[0] + 1.0f) * cellSize},
                                {(float)cell[1] * cellSize, ((float)cell[1] + 1.0f) * cellSize},
                                {(float)cell[2] * cellSize, ((float)cell[2] + 1.0f) * cellSize}};
    for (; solid != 0; solid &= solid - 1) {
        int entered;
        switch (std::countr_zero(solid)) {
        case 0:
            entered = SegmentEntersCubeFace<0>(point, normal, fraction, p0, p1, ends, bounds);
            break;
        case 1:
            entered = SegmentEntersCubeFace<1>(point, normal, fraction, p0, p1, ends, bounds);
            break;
        case 2:
            entered = SegmentEntersCubeFace<2>(point, normal, fraction, p0, p1, ends, bounds);
            break;
        case 3:
            entered = SegmentEntersCubeFace<3>(point, normal, fraction, p0, p1, ends, bounds);
            break;
        case 4:
            entered = SegmentEntersCubeFace<4>(point, normal, fraction, p0, p1, ends, bounds);
            break;
        default:
            entered = SegmentEntersCubeFace<5>(point, normal, fraction, p0, p1, ends, bounds);
            break;
        }
        if (entered)
            return 1;
    }
    return 0;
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
