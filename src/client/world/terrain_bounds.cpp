// Block bounds of the terrain's heights (see terrain_bounds.h).
#include "world/terrain_bounds.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "world/terrain.h"

namespace {

constexpr int TILE_BLOCKS = TERRAIN_TILE_SAMPLES / TERRAIN_BOUND_BLOCK;   // blocks per tile side

// The highest raw sample of each block (its cells' corners, the shared far
// row and column included), valid while its stamp equals boundsRevision.
float blockHighest[TERRAIN_BOUND_BLOCKS * TERRAIN_BOUND_BLOCKS];
uint32_t blockStamp[TERRAIN_BOUND_BLOCKS * TERRAIN_BOUND_BLOCKS];
uint32_t boundsRevision = 1;

// The highest sample the cells of block (bx, bz) read, each cell's corners
// through the very reads the cell queries make (a pair per corner row);
// +infinity when one is not a number.
float WorkOutBlock(int bx, int bz)
{
    const int tile = (bz / TILE_BLOCKS) * TERRAIN_TILES_PER_SIDE + bx / TILE_BLOCKS;
    const int lx0 = (bx % TILE_BLOCKS) * TERRAIN_BOUND_BLOCK, lz0 = (bz % TILE_BLOCKS) * TERRAIN_BOUND_BLOCK;
    float highest = -INFINITY;
    for (int lz = lz0; lz <= lz0 + TERRAIN_BOUND_BLOCK; lz++) {
        for (int lx = lx0; lx < lx0 + TERRAIN_BOUND_BLOCK; lx++) {
            float h0, h1;
            GetTerrainTileSamplePair(tile, lx, lz, &h0, &h1);
            if (std::isnan(h0) || std::isnan(h1))
                return INFINITY;
            highest = h0 > highest ? h0 : highest;
            highest = h1 > highest ? h1 : highest;
        }
    }
    return highest;
}

}  // namespace

void ForgetTerrainBounds()
{
    if (++boundsRevision == 0) {
        std::memset(blockStamp, 0, sizeof blockStamp);
        boundsRevision = 1;
    }
}

float HighestTerrainInCells(int x0, int z0, int x1, int z1)
{
    x0 = x0 < 0 ? 0 : x0;
    z0 = z0 < 0 ? 0 : z0;
    x1 = x1 > TERRAIN_SAMPLES - 1 ? TERRAIN_SAMPLES - 1 : x1;
    z1 = z1 > TERRAIN_SAMPLES - 1 ? TERRAIN_SAMPLES - 1 : z1;
    if (x0 > x1 || z0 > z1)
        return -INFINITY;
    const int bx0 = x0 / TERRAIN_BOUND_BLOCK, bx1 = x1 / TERRAIN_BOUND_BLOCK;
    const int bz0 = z0 / TERRAIN_BOUND_BLOCK, bz1 = z1 / TERRAIN_BOUND_BLOCK;
    if ((bx1 - bx0 + 1) * (bz1 - bz0 + 1) > TERRAIN_BOUND_QUERY_BLOCKS)
        return INFINITY;
    float highest = -INFINITY;
    for (int bz = bz0; bz <= bz1; bz++) {
        for (int bx = bx0; bx <= bx1; bx++) {
            const int b = bz * TERRAIN_BOUND_BLOCKS + bx;
            if (blockStamp[b] != boundsRevision) {
                blockHighest[b] = WorkOutBlock(bx, bz);
                blockStamp[b] = boundsRevision;
            }
            // A cell's corner is its sample plus the tile's origin, rounded;
            // rounding keeps order, so the block's highest sample plus that
            // origin bounds every corner of it.
            const int tile = (bz / TILE_BLOCKS) * TERRAIN_TILES_PER_SIDE + bx / TILE_BLOCKS;
            const float h = blockHighest[b] + terrainTiles[tile].originY;
            if (std::isnan(h))
                return INFINITY;
            highest = h > highest ? h : highest;
        }
    }
    return highest;
}
