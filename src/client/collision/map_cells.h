// Shared steps of the sphere and disc queries over one block map: carrying
// points into the map's frame and back, the inclusive cell range of a box,
// the walk over the cells of that range that lie in a brick, the cell's
// floor anchor and corner points, quarter turns about the vertical axis, the
// placement of item-set entries and fixtures, and the broken-part rule of
// block parts. Internal to the collision folder.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "foundation/vec3_ops.h"
#include "models/item_sets.h"
#include "world/block_map.h"
#include "world/hull_shape.h"

// The vertical axis about which cell contents turn; one quarter turn carries
// (x, y, z) to (-z, y, x).
constexpr Vec3 UP_AXIS = {0.0f, 1.0f, 0.0f};
constexpr float QUARTER_TURN = 1.5707964f;
// Parts 0..9 of a block have a broken bit (bit 16 + k of the cell value);
// the part index is taken modulo 32 first.
constexpr int BLOCK_BREAKABLE_PARTS = 10;
constexpr int BLOCK_PART_BIT_CYCLE = 32;
constexpr int BLOCK_BROKEN_SHIFT = 16;
// Fixture value: hull shape in bits 0-6, quarter turns in bits 10-11.
constexpr int32_t FIXTURE_SHAPE_MASK = 0x7F;
constexpr int FIXTURE_TURN_SHIFT = 10;
// Item-set value: set in bits 0-9, quarter turns in bits 24-25.
constexpr int32_t ITEM_SET_INDEX_MASK = 0x3FF;
constexpr int ITEM_SET_TURN_SHIFT = 24;

// A world point into the map's frame: row_i(R) . (p - origin).
inline Vec3 MapLocalPoint(const BlockMap& map, const Vec3& p)
{
    const Vec3 d = VecSub(p, map.origin);
    return Vec3{VecDot(Mat3Row(map.rotation, 0), d), VecDot(Mat3Row(map.rotation, 1), d),
                VecDot(Mat3Row(map.rotation, 2), d)};
}

// A world direction into the map's frame.
inline Vec3 MapLocalVector(const BlockMap& map, const Vec3& v)
{
    return Vec3{VecDot(Mat3Row(map.rotation, 0), v), VecDot(Mat3Row(map.rotation, 1), v),
                VecDot(Mat3Row(map.rotation, 2), v)};
}

// A map-local point back into the world: origin + p . R.
inline Vec3 MapWorldPoint(const BlockMap& map, const Vec3& p)
{
    return VecAdd(map.origin, VecFromFrame(map.rotation, p));
}

// A map-local direction back into the world: n . R.
inline Vec3 MapWorldVector(const BlockMap& map, const Vec3& n)
{
    return VecFromFrame(map.rotation, n);
}

// Inclusive cell range [lo, hi] of the local interval [low, high] on an axis
// of `cells` cells: each end truncated toward zero, as the queries define
// it, then clamped into the map. Clamping changes no result (cells outside
// are skipped anyway) but keeps huge or non-finite coordinates from making
// an endless loop. An empty range has hi < lo.
inline void CellRange(float low, float high, float cellsPerUnit, int32_t cells, int32_t* lo, int32_t* hi)
{
    const float a = low * cellsPerUnit, b = high * cellsPerUnit;
    if (!(a == a) || !(b == b)) {  // NaN
        *lo = 0;
        *hi = -1;
        return;
    }
    *lo = a <= 0.0f ? 0 : (a >= (float)cells ? cells : (int32_t)a);
    *hi = b < 0.0f ? (b > -1.0f ? 0 : -1) : (b >= (float)cells ? cells - 1 : (int32_t)b);
}

// The inclusive cell ranges of the map-local box [low, high] on the map's
// three axes (CellRange on each).
[[gnu::always_inline]] inline void MapCellRange(const BlockMap& map, const Vec3& low, const Vec3& high, int32_t lo[3], int32_t hi[3])
{
    CellRange(low.x, high.x, map.cellsPerUnit, map.sizeX * CHUNK_CELLS_PER_AXIS, &lo[0], &hi[0]);
    CellRange(low.y, high.y, map.cellsPerUnit, map.sizeY * CHUNK_CELLS_PER_AXIS, &lo[1], &hi[1]);
    CellRange(low.z, high.z, map.cellsPerUnit, map.sizeZ * CHUNK_CELLS_PER_AXIS, &lo[2], &hi[2]);
}

// A walk over the cells [lo, hi] of a map that lie in a brick, y slowest,
// then z, then x: the order in which the queries meet the cells, which
// decides between contacts at equal distance and which fixture or item ends
// a query first.
struct BlockMapCellWalk
{
    int32_t map;
    int32_t lo[3], hi[3];
    int32_t cell[3];  // the cell reached: x, y, z
    int32_t brick;    // its brick
    int32_t slot;     // its slot in the brick
    int32_t done;
};

inline BlockMapCellWalk StartBlockMapCellWalk(int32_t map, const int32_t lo[3], const int32_t hi[3])
{
    BlockMapCellWalk w{map, {lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}, {lo[0] - 1, lo[1], lo[2]}, -1, -1, 0};
    w.done = lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2];
    return w;
}

// Steps to the next cell of the range in a brick; 0 when none is left.
inline int NextBlockMapCell(BlockMapCellWalk* w)
{
    while (!w->done) {
        if (++w->cell[0] > w->hi[0]) {
            w->cell[0] = w->lo[0];
            if (++w->cell[2] > w->hi[2]) {
                w->cell[2] = w->lo[2];
                if (++w->cell[1] > w->hi[1]) {
                    w->done = 1;
                    break;
                }
            }
        }
        w->brick = GetBrickIndex(w->map, w->cell[0], w->cell[1], w->cell[2]);
        if (w->brick >= 0) {
            w->slot = BrickSlot(w->cell[0], w->cell[1], w->cell[2]);
            return 1;
        }
    }
    return 0;
}

// A corner or point p of a cell, given in cell units (0..1 per axis), in
// map-local units.
inline Vec3 CellPoint(const int32_t cell[3], const Vec3& p, float cellSize)
{
    return Vec3{((float)cell[0] + p.x) * cellSize, ((float)cell[1] + p.y) * cellSize, ((float)cell[2] + p.z) * cellSize};
}

// The middle of the cell's floor, map-local units.
inline Vec3 CellAnchor(int32_t x, int32_t y, int32_t z, float cellSize)
{
    return Vec3{((float)x + 0.5f) * cellSize, (float)y * cellSize, ((float)z + 0.5f) * cellSize};
}

// The identity turned by n quarter turns about the vertical axis.
inline Mat3 QuarterTurnMatrix(int n)
{
    Mat3 m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    if (n != 0)
        ZDRotateAndNormalizeMat3(&m, &UP_AXIS, (float)n * QUARTER_TURN);
    return m;
}

// The item set a cell holds (its item-set value not 0): which set, turned
// by how many quarter turns (and that turn's matrix), which of its entries
// are out in the world (bit k: entry k's item was taken out and collides as
// an item), and how many entries to look at.
struct CellItemSet
{
    int32_t set;
    int turns;
    Mat3 turn;
    uint32_t spawned;
    int32_t entries;
};

inline CellItemSet ReadCellItemSet(const Brick& brick, int32_t slot)
{
    const int32_t value = brick.itemSets[slot];
    CellItemSet s;
    s.set = value & ITEM_SET_INDEX_MASK;
    s.turns = (value >> ITEM_SET_TURN_SHIFT) & 3;
    s.turn = QuarterTurnMatrix(s.turns);
    s.spawned = (uint32_t)brick.spawnMasks[slot];
    s.entries = s.set < MAX_ITEM_SETS ? itemSets[s.set].entryCount : 0;
    if (s.entries > ITEM_SET_MAX_ENTRIES)
        s.entries = ITEM_SET_MAX_ENTRIES;
    return s;
}

// Where an item-set entry stands in a cell whose set is turned by `turns`
// quarter turns (turn: that turn's matrix), anchored at the cell's floor.
inline void PlaceItemSetEntry(Vec3* origin, Mat3* rotation, const ItemSetEntry& entry, const Vec3& anchor, int turns,
                              const Mat3& turn)
{
    *origin = VecAdd(anchor, VecFromFrame(turn, entry.position));
    *rotation = entry.orientation;
    if (turns != 0)
        ZDRotateAndNormalizeMat3(rotation, &UP_AXIS, (float)turns * QUARTER_TURN);
}

// Where the hull shape of a cell's fixture value stands: its reference
// point turned with the fixture, anchored at the cell's floor.
inline void PlaceFixture(Vec3* origin, Mat3* rotation, int32_t fixture, const Vec3& anchor)
{
    const int turns = (fixture >> FIXTURE_TURN_SHIFT) & 3;
    Vec3 offset = hullShapes[fixture & FIXTURE_SHAPE_MASK].referencePoint;
    if (turns != 0)
        ZDRotateVec3(&offset, &UP_AXIS, (float)turns * QUARTER_TURN);
    *origin = VecAdd(offset, anchor);
    *rotation = QuarterTurnMatrix(turns);
}

// 1 when part k of a block with cell value v is broken.
inline int BlockPartBroken(uint32_t v, int32_t k)
{
    const int32_t j = k % BLOCK_PART_BIT_CYCLE;
    return j < BLOCK_BREAKABLE_PARTS && ((v >> BLOCK_BROKEN_SHIFT) >> j & 1u) != 0;
}

// The cell value to test for an extension cell: the value of its origin
// cell when that is a block, else 0 (nothing to test). An origin outside the
// map, empty or of another kind holds no block of this extension.
inline CellValue ExtensionOriginBlock(int32_t map, int32_t x, int32_t y, int32_t z, CellValue v, int prop,
                                      int32_t origin[3])
{
    origin[0] = x - ExtensionDx(v);
    origin[1] = y - ExtensionDy(v);
    origin[2] = z - ExtensionDz(v);
    const CellValue w = prop ? GetPropCell(map, origin[0], origin[1], origin[2])
                             : GetCell(map, origin[0], origin[1], origin[2]);
    return CellKind(w) == CELL_KIND_BLOCK ? w : 0;
}
