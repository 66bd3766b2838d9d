// The quarter mesher: builds the mesh of one quarter of a Brick (cell rows
// 2q and 2q + 1) from its prop, fixture and item-set layers, lazily and
// under a per-frame time budget. The result is a BrickMesh record from the
// ring, whose GPU data goes to geometry pools 0 (vertices), 3 (indices by
// material) and 5 (adjacency) under the record's number.
//
// The renderer's visibility pass starts a frame with BeginQuarterMeshFrame()
// and then asks MeshBrickQuarter for every visible quarter in ascending Brick
// and quarter order. Until one non-empty quarter has been built in the frame,
// quarters are processed whatever the time; after that, a quarter is only
// started while at most MESH_BUDGET_MS milliseconds have passed since the
// frame began. Empty quarters become BRICK_MESH_EMPTY and do not count.
//
// Spawn-mask changes are applied without meshing the quarters again:
// RemeshBrick copies the Brick's spawn masks into the item entries.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr uint32_t MESH_BUDGET_MS = 15;

// The frame's meshing budget: quarters built so far and the frame's start
// (milliseconds of the replaceable clock).
extern int32_t quartersMeshedThisFrame;
extern uint32_t meshBudgetStart;

// Starts a frame's budget: no quarter built yet, the clock read now.
void BeginQuarterMeshFrame();

// Builds quarter q (0..3) of Brick `brick` when its slot is BRICK_MESH_NONE
// (or any value that is neither BRICK_MESH_EMPTY nor a record number) and
// the budget allows. A quarter whose geometry does not fit the staging is
// built without geometry (its fixtures and item sets kept); a vertex block
// that cannot be placed leaves the quarter's index and adjacency slots empty
// and no groups.
void MeshBrickQuarter(int32_t brick, int32_t quarter);

// MeshBrick (brick), then the spawn masks copied into the item entries of
// the Brick's quarter records, and `itemsChanged` cleared. Brick numbers
// outside 0..4095 and Bricks not in use do nothing.
void RemeshBrick(int32_t brick);

// Weld key of the quarter mesher from the Brick-local position (world units)
// and the vertex normal: x | y << 8 | z << 16 of the truncated position, and
// trunc(1 + n) of each normal component in bits 24-25, 26-27 and 28-29.
int32_t QuarterWeldKey(const Vec3* local, const Vec3* normal);

// Clears the budget globals to the start-up state.
void ResetQuarterMesher();
