// Ray-cast chunk visibility.
#include "render/visibility_rays.h"

#include <cmath>

#include "foundation/math.h"
#include "render/world_frame.h"
#include "world/block_map.h"

namespace {

constexpr float RAY_X_STEP = 0.0072916667f;            // camera x per column
constexpr float RAY_Y_STEP = 0.7f * 0.010416667f;      // camera y per row
constexpr float RAY_Z = -0.35f;                        // ahead
constexpr float RAY_SPREAD = 0.00010850695f;           // of the divisor's square
constexpr float RAY_DIVISOR_BASE = 0.25f;
constexpr int32_t FIXED_ONE = 256;                     // fixed point: 1/256 cell
constexpr int32_t RAY_STEP_BASE = 248;                 // 1/256 cells, plus column & 7

// The whole Brick marked: every quarter wanted.
void MarkWholeBrick(int32_t map, int32_t x, int32_t y, int32_t z)
{
    if (!IsCellInMap(map, x, y, z))
        return;
    const int32_t b = GetBrickIndex(map, x, y, z);
    if (b < 0)
        return;
    bricks[b].visible = 1;
    for (int q = 0; q < BRICK_QUARTERS; ++q)
        bricks[b].quarterVisible[q] = 1;
}

void MarkAtStep(int step, int32_t x, int32_t y, int32_t z)
{
    if (step < VISIBILITY_RAY_NEAR_STEPS)
        MarkChunkVisible(0, x, y, z);
    else
        MarkWholeBrick(0, x, y, z);
}

// One ray from the fixed-point cell position `from` with the fixed-point
// step `step`. Returns nothing; ends early at a solid cube.
void WalkRay(const int32_t from[3], const int32_t step[3])
{
    int32_t p[3] = {from[0], from[1], from[2]};
    for (int k = 0; k < VISIBILITY_RAY_STEPS; ++k, p[0] += step[0], p[1] += step[1], p[2] += step[2]) {
        // Arithmetic shift: cells below 0 stay below 0 and are refused.
        const int32_t x = p[0] >> 8, y = p[1] >> 8, z = p[2] >> 8;
        const int32_t b = GetBrickIndex(0, x, y, z);
        if (b < 0)
            continue;
        const int32_t slot = BrickSlot(x, y, z);
        const CellValue cell = bricks[b].cells[slot];
        const CellValue prop = bricks[b].props[slot];
        MarkAtStep(k, x, y, z);
        if (k < VISIBILITY_RAY_SIDE_STEPS) {
            MarkChunkVisible(0, x + VISIBILITY_RAY_REACH, y, z);
            MarkChunkVisible(0, x - VISIBILITY_RAY_REACH, y, z);
            MarkChunkVisible(0, x, y, z + VISIBILITY_RAY_REACH);
            MarkChunkVisible(0, x, y, z - VISIBILITY_RAY_REACH);
        }
        if (k < VISIBILITY_RAY_UP_STEPS)
            MarkChunkVisible(0, x, y + VISIBILITY_RAY_REACH, z);
        // A block or prop reaching into this cell from another is drawn by
        // its origin cell's Brick.
        if (CellKind(cell) == CELL_KIND_EXTENSION)
            MarkAtStep(k, x - ExtensionDx(cell), y - ExtensionDy(cell), z - ExtensionDz(cell));
        if (CellKind(prop) == CELL_KIND_EXTENSION)
            MarkAtStep(k, x - ExtensionDx(prop), y - ExtensionDy(prop), z - ExtensionDz(prop));
        // A bare cube hides what lies behind it.
        if (CellKind(cell) == CELL_KIND_CUBE && prop == 0)
            return;
    }
}

int32_t ToFixed(float v)
{
    constexpr float LIMIT = 2.0e9f;
    if (!(v > -LIMIT))
        return (int32_t)-LIMIT;
    if (!(v < LIMIT))
        return (int32_t)LIMIT;
    return (int32_t)std::floor(v);
}

}  // namespace

void MarkChunkVisible(int32_t map, int32_t x, int32_t y, int32_t z)
{
    if (!IsCellInMap(map, x, y, z))
        return;
    const int32_t b = GetBrickIndex(map, x, y, z);
    if (b < 0)
        return;
    bricks[b].visible = 1;
    bricks[b].quarterVisible[CellQuarter(y)] = 1;
}

void CastVisibilityRays()
{
    const BlockMap& map = blockMaps[0];
    if (!bricks || !map.inUse)
        return;
    const float scale = map.cellsPerUnit * (float)FIXED_ONE;
    const int32_t from[3] = {ToFixed((worldCameraPosition.x - map.origin.x) * scale),
                             ToFixed((worldCameraPosition.y - map.origin.y) * scale),
                             ToFixed((worldCameraPosition.z - map.origin.z) * scale)};
    const float* basis = worldCameraBasis.m;
    for (int i = 0; i < VISIBILITY_RAY_ROWS; ++i) {
        for (int j = 0; j < VISIBILITY_RAY_COLUMNS; ++j) {
            const float cx = (float)(j - 48), cy = (float)(i - 30);
            const float divisor = std::sqrt(RAY_SPREAD * (cx * cx + cy * cy) + RAY_DIVISOR_BASE);
            const float r = cx * RAY_X_STEP / divisor, u = RAY_Y_STEP * cy / divisor, f = RAY_Z / divisor;
            const float length = (float)(RAY_STEP_BASE + (j & 7));
            int32_t step[3];
            for (int a = 0; a < 3; ++a)
                step[a] = (int32_t)((r * basis[a] + u * basis[3 + a] + f * basis[6 + a]) * length);
            WalkRay(from, step);
        }
    }
}
