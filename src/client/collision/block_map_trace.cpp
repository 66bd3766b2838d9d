// The block-map ray walk.
#include "collision/block_map_trace.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

#include "collision/cell_traces.h"
#include "collision/hull_traces.h"
#include "collision/mesh_traces.h"
#include "collision/trace.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "models/item_sets.h"
#include "records/item.h"
#include "world/hull_shape.h"

constexpr int32_t ITEM_SET_CELL_SET_MASK = 0x3FF;
constexpr int ITEM_SET_CELL_TURNS_SHIFT = 24;
constexpr int32_t FIXTURE_SHAPE_MASK = 0x7F;
constexpr int32_t FIXTURE_TURNS_MASK = 0xC00;
constexpr int FIXTURE_TURNS_SHIFT = 10;

// The angles of one, two and three quarter turns as the float constants the
// placement has always used.
static const float QUARTER_TURN_ANGLES[4] = {0.0f, 1.5707964f, 3.1415927f, 4.712389f};
static const Vec3 UP_AXIS{0.0f, 1.0f, 0.0f};

void TurnQuarterTurns(Vec3* v, int q)
{
    if (q & 3)
        ZDRotateVec3(v, &UP_AXIS, QUARTER_TURN_ANGLES[q & 3]);
}

static void TurnMatrixQuarterTurns(Mat3* m, int q)
{
    if (q & 3)
        ZDRotateAndNormalizeMat3(m, &UP_AXIS, QUARTER_TURN_ANGLES[q & 3]);
}

// The brick coordinate of no cell: cells are pulled in to within 2^30 of
// zero, so their bricks lie well within 2^27, and the walk's first cell
// always looks its brick up.
constexpr int32_t NO_BRICK_KEY = INT32_MIN;

namespace {

// The walk's state: the map-local segment and the best hit of the current
// cell, in map-local units.
struct CellWalk
{
    int map;
    const BlockMap* m;
    Vec3 l0, l1;
    float cellSize;
    Vec3 point, normal;
    float fraction;
    BlockMapHit detail;
    // The brick of the last cell visited, by its brick coordinates (x, y,
    // z shifted down by 3): the cells of one brick share it, and a walk
    // mostly stays in a brick for several cells.
    int32_t brickKey[3];
    int32_t brick;
};

}  // namespace

// Keeps (point, normal, t) when strictly nearer than the walk's best.
static int TakeIfNearer(CellWalk* w, const Vec3& point, const Vec3& normal, float t)
{
    if (!(t < w->fraction))
        return 0;
    w->point = point;
    w->normal = normal;
    w->fraction = t;
    return 1;
}

static void TraceItemSetLayer(CellWalk* w, const int32_t c[3], const Vec3& base, int32_t value, int32_t presence)
{
    const int32_t s = value & ITEM_SET_CELL_SET_MASK;
    const int q = (value >> ITEM_SET_CELL_TURNS_SHIFT) & 3;
    if (s >= MAX_ITEM_SETS)
        return;
    const ItemSet& set = itemSets[s];
    const int32_t count = set.entryCount < ITEM_SET_MAX_ENTRIES ? set.entryCount : ITEM_SET_MAX_ENTRIES;
    for (int32_t k = 0; k < count; k++) {
        if ((presence >> k) & 1)
            continue;  // taken out as a real item: no longer standing here
        const ItemSetEntry& e = set.entries[k];
        // An entry whose type name did not resolve names no type.
        if (e.typeIndex < 0 || e.typeIndex >= MAX_ITEM_TYPES)
            continue;
        const ItemMesh& shape = itemTypes[e.typeIndex].collisionMesh;
        if (shape.vertexCount <= 0 || !shape.vertices)
            continue;
        Vec3 offset = e.position;
        TurnQuarterTurns(&offset, q);
        const Vec3 position = VecAdd(base, offset);
        Mat3 orientation = e.orientation;
        TurnMatrixQuarterTurns(&orientation, q);
        SegmentHit hit;
        if (TraceTransformedMesh(&hit, &shape, &position, &orientation, &w->l0, &w->l1) &&
            TakeIfNearer(w, hit.point, hit.normal, hit.fraction)) {
            w->detail = BlockMapHit{{c[0], c[1], c[2]}, 0, -1, -1, s, q, k};
        }
    }
}

static void TraceFixtureLayer(CellWalk* w, const int32_t c[3], const Vec3& base, int32_t value)
{
    const int32_t h = value & FIXTURE_SHAPE_MASK;
    const int q = (value & FIXTURE_TURNS_MASK) >> FIXTURE_TURNS_SHIFT;
    Vec3 offset = hullShapes[h].referencePoint;
    TurnQuarterTurns(&offset, q);
    const Vec3 position = VecAdd(base, offset);
    Mat3 orientation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    TurnMatrixQuarterTurns(&orientation, q);
    Vec3 point, normal;
    float t;
    if (TraceHullShape(&point, &normal, &t, h, &position, &orientation, &w->l0, &w->l1) &&
        TakeIfNearer(w, point, normal, t)) {
        w->detail = BlockMapHit{{c[0], c[1], c[2]}, 0, -1, h, 0, 0, -1};
    }
}

// The cell or prop layer word v of cell c; prop selects the layer an
// extension cell's origin is read from.
static void TraceSolidLayer(CellWalk* w, const int32_t c[3], CellValue v, int prop)
{
    Vec3 point, normal;
    float t;
    switch (CellKind(v)) {
    case CELL_KIND_CUBE:
        if (TraceCubeCell(&point, &normal, &t, &w->l0, &w->l1, c, v, w->cellSize) &&
            TakeIfNearer(w, point, normal, t))
            w->detail = BlockMapHit{{c[0], c[1], c[2]}, v, -1, -1, 0, 0, -1};
        break;
    case CELL_KIND_BLOCK: {
        int32_t part = -1;
        if (TraceBlockTypeCell(&point, &normal, &t, &part, &w->l0, &w->l1, c, v, w->cellSize) &&
            TakeIfNearer(w, point, normal, t))
            w->detail = BlockMapHit{{c[0], c[1], c[2]}, v, part, -1, 0, 0, -1};
        break;
    }
    case CELL_KIND_EXTENSION: {
        const int32_t o[3] = {c[0] - ExtensionDx(v), c[1] - ExtensionDy(v), c[2] - ExtensionDz(v)};
        const CellValue origin = prop ? GetPropCell(w->map, o[0], o[1], o[2]) : GetCell(w->map, o[0], o[1], o[2]);
        // An extension whose origin holds no block (outside the map, emptied
        // or overwritten) holds nothing: its word is not a block type.
        if (CellKind(origin) != CELL_KIND_BLOCK)
            break;
        int32_t part = -1;
        if (TraceBlockTypeCell(&point, &normal, &t, &part, &w->l0, &w->l1, o, origin, w->cellSize) &&
            TakeIfNearer(w, point, normal, t))
            w->detail = BlockMapHit{{o[0], o[1], o[2]}, origin, part, -1, 0, 0, -1};
        break;
    }
    default:
        break;
    }
}

// TraceSolidLayer with its commonest case, a cube, worked in place: the
// walk's ground probes mostly end on one.
[[gnu::always_inline]] static inline void TraceSolidWord(CellWalk* w, const int32_t c[3], CellValue v, int prop)
{
    if (CellKind(v) != CELL_KIND_CUBE) {
        TraceSolidLayer(w, c, v, prop);
        return;
    }
    Vec3 point, normal;
    float t;
    if (TraceCubeCell(&point, &normal, &t, &w->l0, &w->l1, c, v, w->cellSize) && TakeIfNearer(w, point, normal, t))
        w->detail = BlockMapHit{{c[0], c[1], c[2]}, v, -1, -1, 0, 0, -1};
}

// The middle of the cell's floor, map-local units.
static Vec3 CellBase(const CellWalk* w, const int32_t c[3])
{
    return Vec3{((float)c[0] + 0.5f) * w->cellSize, (float)c[1] * w->cellSize, ((float)c[2] + 0.5f) * w->cellSize};
}

// Worked into both walks: called per cell, it would cost more than the
// brick look-up it saves.
[[gnu::always_inline]] static inline void TraceCell(CellWalk* w, const int32_t c[3])
{
    // Every cell of a brick has the brick's number, so a cell in the brick
    // of the last one needs no look-up.
    const int32_t key[3] = {c[0] >> 3, c[1] >> 3, c[2] >> 3};
    if (key[0] != w->brickKey[0] || key[1] != w->brickKey[1] || key[2] != w->brickKey[2]) {
        w->brick = BrickIndexInMap(*w->m, c[0], c[1], c[2]);
        w->brickKey[0] = key[0];
        w->brickKey[1] = key[1];
        w->brickKey[2] = key[2];
    }
    if (w->brick < 0)
        return;
    const Brick& b = bricks[w->brick];
    const int32_t slot = BrickSlot(c[0], c[1], c[2]);
    if (b.itemSets[slot] != 0)
        TraceItemSetLayer(w, c, CellBase(w, c), b.itemSets[slot], b.spawnMasks[slot]);
    if (b.fixtures[slot] > 0)
        TraceFixtureLayer(w, c, CellBase(w, c), b.fixtures[slot]);
    if (b.cells[slot] != 0)
        TraceSolidWord(w, c, b.cells[slot], 0);
    if (b.props[slot] != 0)
        TraceSolidWord(w, c, b.props[slot], 1);
}

// A cell coordinate far outside any map is pulled in to where an int holds
// it and every step count; such cells are skipped anyway.
constexpr double CELL_REACH = 1073741824.0;

static int32_t CellOf(float v)
{
    const double reach = CELL_REACH;
    // Within the reach the integer part is exact and a negative fraction
    // rounds down by one: the floor without the library call. The integer
    // part converts back to float exactly (below 2^24 every integer does,
    // and a float beyond it is an integer already, its own integer part),
    // so the comparison needs no double.
    if (v > -(float)CELL_REACH && v < (float)CELL_REACH) {
        const int32_t i = (int32_t)v;
        return (float)i > v ? i - 1 : i;
    }
    const double f = std::floor((double)v);
    return (int32_t)(f < -reach ? -reach : f > reach ? reach : f);
}

// The frame products of the walk, worked on all three components at once.
// Each lane does in order the multiplications and additions that the
// component's own expression (VecDot with a row, or VecFromFrame) does,
// in single precision with nothing fused, so each lane's value is that
// expression's to the bit.
static Vec3 FromLanes(__m128 v)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return Vec3{f[0], f[1], f[2]};
}

// The rotation's rows in lanes 0-2 (lane 3 holds a neighbouring value,
// whose lane is never read).
struct FrameRows
{
    __m128 r0, r1, r2;
};

static FrameRows RowsOf(const Mat3& m)
{
    const __m128 tail = _mm_loadu_ps(&m.m[5]);  // m5 m6 m7 m8
    return FrameRows{_mm_loadu_ps(&m.m[0]), _mm_loadu_ps(&m.m[3]), _mm_shuffle_ps(tail, tail, _MM_SHUFFLE(3, 3, 2, 1))};
}

// (VecDot(v, row 0), VecDot(v, row 1), VecDot(v, row 2)): lane K is
// (v.x m[3K] + v.y m[3K+1]) + v.z m[3K+2], with the rows' columns as the
// lanes' factors.
static Vec3 IntoFrame(const FrameRows& rows, const Vec3& v)
{
    const __m128 lo = _mm_unpacklo_ps(rows.r0, rows.r1);  // m0 m3 m1 m4
    const __m128 hi = _mm_unpackhi_ps(rows.r0, rows.r1);  // m2 m5 .. ..
    const __m128 c0 = _mm_movelh_ps(lo, rows.r2);          // m0 m3 m6 ..
    const __m128 c1 = _mm_shuffle_ps(lo, rows.r2, _MM_SHUFFLE(1, 1, 3, 2));  // m1 m4 m7 ..
    const __m128 c2 = _mm_shuffle_ps(hi, rows.r2, _MM_SHUFFLE(2, 2, 1, 0));  // m2 m5 m8 ..
    const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(v.x), c0), _mm_mul_ps(_mm_set1_ps(v.y), c1));
    return FromLanes(_mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(v.z), c2)));
}

// VecFromFrame(m, v): (row 0 v.x + row 1 v.y) + row 2 v.z, lane by lane.
static Vec3 OutOfFrame(const FrameRows& rows, const Vec3& v)
{
    const __m128 sum = _mm_add_ps(_mm_mul_ps(rows.r0, _mm_set1_ps(v.x)), _mm_mul_ps(rows.r1, _mm_set1_ps(v.y)));
    return FromLanes(_mm_add_ps(sum, _mm_mul_ps(rows.r2, _mm_set1_ps(v.z))));
}

// The walk's hit carried back into the world.
static int FinishBlockMapHit(Vec3* point, Vec3* normal, float* fraction, BlockMapHit* detail, const BlockMap& m,
                             const CellWalk& w)
{
    const FrameRows rows = RowsOf(m.rotation);
    *point = VecAdd(OutOfFrame(rows, w.point), m.origin);
    *normal = OutOfFrame(rows, w.normal);
    *fraction = w.fraction;
    *detail = w.detail;
    return 1;
}

// The walk of TraceBlockMap; with columns set, a segment within one cell
// traces just that cell, and a segment along the map's vertical axis takes
// the walk down (or up) its one column of cells.
// ENDS_FINITE: the caller has found every coordinate of p0 and p1 finite.
// Each entry below has its own copy, with its settings fixed.
template <int COLUMNS, int ENDS_FINITE>
static int WalkBlockMap(Vec3* point, Vec3* normal, float* fraction, BlockMapHit* detail, int map, const Vec3* p0,
                        const Vec3* p1)
{
    constexpr int columns = COLUMNS, endsFinite = ENDS_FINITE;
    VL_ASSERT_INDEX(map, MAX_BLOCK_MAPS);
    const BlockMap& m = blockMaps[map];
    if ((p0->x < m.boxMin.x && p1->x < m.boxMin.x) || (p0->y < m.boxMin.y && p1->y < m.boxMin.y) ||
        (p0->z < m.boxMin.z && p1->z < m.boxMin.z) || (p0->x > m.boxMax.x && p1->x > m.boxMax.x) ||
        (p0->y > m.boxMax.y && p1->y > m.boxMax.y) || (p0->z > m.boxMax.z && p1->z > m.boxMax.z))
        return 0;
    *fraction = TRACE_NO_HIT;
    if (!endsFinite && (!std::isfinite(p0->x) || !std::isfinite(p0->y) || !std::isfinite(p0->z) || !std::isfinite(p1->x) ||
        !std::isfinite(p1->y) || !std::isfinite(p1->z)))
        return 0;

    CellWalk w;
    w.map = map;
    w.m = &m;
    w.cellSize = m.cellSize;
    w.fraction = TRACE_NO_HIT;
    w.brick = -1;
    w.brickKey[0] = w.brickKey[1] = w.brickKey[2] = NO_BRICK_KEY;
    const Vec3 r0 = VecSub(*p0, m.origin), r1 = VecSub(*p1, m.origin);
    const FrameRows rows = RowsOf(m.rotation);
    w.l0 = IntoFrame(rows, r0);
    w.l1 = IntoFrame(rows, r1);
    const float L0[3] = {w.l0.x * m.cellsPerUnit, w.l0.y * m.cellsPerUnit, w.l0.z * m.cellsPerUnit};
    const float L1[3] = {w.l1.x * m.cellsPerUnit, w.l1.y * m.cellsPerUnit, w.l1.z * m.cellsPerUnit};

    // Cells are found by flooring, so that a segment starting at a negative
    // map-local coordinate (a shot from the terrain beside the city) starts
    // in the cell it is in; truncation would put it one cell ahead and the
    // walk would skip a cell the segment crosses.
    int32_t c[3], e[3], step[3];
    double next[3], delta[3];
    int64_t limit = 0;
    if (columns && (double)L1[0] - (double)L0[0] == 0.0 && (double)L1[2] - (double)L0[2] == 0.0) {
        // A segment that moves along neither x nor z stays in the column of
        // its start: the general walk below would never take those axes
        // (their boundaries lie at infinity), so the column's cells from
        // the start's to the end's are all it visits, in this order, and
        // the first with a hit ends it as there.
        c[0] = e[0] = CellOf(L0[0]);
        c[2] = e[2] = CellOf(L0[2]);
        c[1] = CellOf(L0[1]);
        e[1] = CellOf(L1[1]);
        const double d = (double)L1[1] - (double)L0[1];
        const int32_t up = d > 0.0 ? 1 : -1;
        limit = std::llabs((int64_t)e[1] - c[1]);
        if (limit > BLOCK_MAP_TRACE_MAX_STEPS)
            limit = BLOCK_MAP_TRACE_MAX_STEPS;
        for (int64_t steps = 0;;) {
            TraceCell(&w, c);
            if (w.fraction < TRACE_NO_HIT)
                break;
            // A segment of no height ends in its start cell (its boundary
            // lies at infinity too).
            if (c[1] == e[1] || d == 0.0)
                return 0;
            c[1] += up;
            if (++steps > limit)
                return 0;
        }
        return FinishBlockMapHit(point, normal, fraction, detail, m, w);
    }
    for (int a = 0; a < 3; a++) {
        c[a] = CellOf(L0[a]);
        e[a] = CellOf(L1[a]);
    }
    if (columns && c[0] == e[0] && c[1] == e[1] && c[2] == e[2]) {
        // A segment that starts and ends in one cell: the walk below traces
        // that cell and, finding nothing, stops there, as it is its end
        // cell; its stepping values are never read.
        TraceCell(&w, c);
        if (w.fraction < TRACE_NO_HIT)
            return FinishBlockMapHit(point, normal, fraction, detail, m, w);
        return 0;
    }
    for (int a = 0; a < 3; a++) {
        const double d = (double)L1[a] - (double)L0[a];
        step[a] = d > 0.0 ? 1 : -1;
        limit += std::llabs((int64_t)e[a] - c[a]);
        if (d == 0.0) {
            next[a] = INFINITY;  // an axis the segment does not move along is never taken
            delta[a] = INFINITY;
        } else {
            // c[a] is the floor itself where it was not pulled in.
            const double l = (double)L0[a];
            const double lower = l > -CELL_REACH && l < CELL_REACH ? (double)c[a] : std::floor(l);
            const double boundary = step[a] > 0 ? lower + 1.0 : lower;
            next[a] = (boundary - (double)L0[a]) / d;
            delta[a] = 1.0 / std::fabs(d);
        }
    }
    if (limit > BLOCK_MAP_TRACE_MAX_STEPS)
        limit = BLOCK_MAP_TRACE_MAX_STEPS;

    for (int64_t steps = 0;;) {
        TraceCell(&w, c);
        if (w.fraction < TRACE_NO_HIT)
            break;
        if (c[0] == e[0] && c[1] == e[1] && c[2] == e[2])
            return 0;
        // The axis whose boundary comes first; on a tie y goes before z and
        // z before x.
        int a;
        if (next[0] < next[1] && next[0] < next[2])
            a = 0;
        else if (next[2] < next[1])
            a = 2;
        else
            a = 1;
        if (next[a] == INFINITY)
            return 0;
        c[a] += step[a];
        next[a] += delta[a];
        if (++steps > limit)
            return 0;
    }
    return FinishBlockMapHit(point, normal, fraction, detail, m, w);
}

int TraceBlockMap(Vec3* point, Vec3* normal, float* fraction, BlockMapHit* detail, int map, const Vec3* p0,
                  const Vec3* p1)
{
    return WalkBlockMap<1, 0>(point, normal, fraction, detail, map, p0, p1);
}

int TraceBlockMapFiniteEnds(Vec3* point, Vec3* normal, float* fraction, BlockMapHit* detail, int map, const Vec3* p0,
                            const Vec3* p1)
{
    return WalkBlockMap<1, 1>(point, normal, fraction, detail, map, p0, p1);
}

int TraceBlockMapByGeneralWalk(Vec3* point, Vec3* normal, float* fraction, BlockMapHit* detail, int map,
                               const Vec3* p0, const Vec3* p1)
{
    return WalkBlockMap<0, 0>(point, normal, fraction, detail, map, p0, p1);
}
