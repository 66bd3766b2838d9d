// Upper bounds of the terrain's heights over square blocks of sample cells,
// so that a ray passing above every cell under it skips the cell walk. A
// block's bound is worked out from the tile samples when first asked for
// and kept until the heights are written again.
#pragma once

#include "world/world_memory.h"

constexpr int TERRAIN_BOUND_BLOCK = 32;   // sample cells per block side
constexpr int TERRAIN_BOUND_BLOCKS = TERRAIN_SAMPLES / TERRAIN_BOUND_BLOCK;   // blocks per terrain side
static_assert(TERRAIN_TILE_SAMPLES % TERRAIN_BOUND_BLOCK == 0, "a block lies in one tile");
// A query over more blocks than this answers +infinity (no bound) rather
// than work out bounds for a large part of the terrain.
constexpr int TERRAIN_BOUND_QUERY_BLOCKS = 64;

// Every kept bound is dropped: the heights (or the tables holding them)
// changed.
void ForgetTerrainBounds();

// No cell x0..x1, z0..z1 (clamped to the terrain) has a corner higher than
// this, in world units (the tile's height origin added as the cell queries
// add it). -infinity when the range holds no terrain cell; +infinity when it
// spans more than TERRAIN_BOUND_QUERY_BLOCKS blocks or a height is not a
// number.
float HighestTerrainInCells(int x0, int z0, int x1, int z1);
