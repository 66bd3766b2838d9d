// Shared steps of the sphere and disc queries over one block map: carrying
// points into the map's frame and back, the inclusive cell range of a box,
// the cell's floor anchor, quarter turns about the vertical axis and the
// broken-part rule of block parts. Internal to the collision folder.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "foundation/vec3_ops.h"
#include "world/block_map.h"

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
