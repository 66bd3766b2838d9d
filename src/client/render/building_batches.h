// Building batches and the quarter-mesh draw.
//
// BuildBuildingBatches, once per frame before the environment cube map,
// queues the cell-mesh groups of every Brick in use into CityDrawLists (no
// view test, no far-only exclusion: the water reflection shows the whole
// city) and then renders the water reflection from those lists. The
// visibility pass later in the frame empties the lists and queues them again
// for the main view.
//
// DrawBuilding draws the quarter meshes (props, fixtures, item sets) of one
// Brick, group by group with each group's textures; the frame calls it for
// every chunk of the near list, and the shadow mask's depth pre-pass calls it
// with positions only.
//
// Main thread, GL context current.
#pragma once

#include <cstdint>

constexpr int32_t DRAW_BUILDING_FULL = 0;       // positions, normals and texture coordinates
constexpr int32_t DRAW_BUILDING_POSITIONS = 1;  // positions only, no textures (any mode but 0)

// Queues every Brick's cell mesh (nothing on the round map) and renders the
// water reflection. Leaves the reflection framebuffer bound and clip
// distance 0 disabled.
void BuildBuildingBatches();

// Fills CityDrawLists with the cell-mesh groups of every Brick in use whose
// cell index and vertex slots hold data; on the round map leaves them empty.
// The first half of BuildBuildingBatches.
void QueueBuildingBatches();

// Draws the wanted, meshed quarters of Brick `brick` from the bound pool 0
// (vertices) and pool 3 (indices) buffers with the bound program; the caller
// has enabled the attribute arrays. Does nothing when pool 0 or pool 3 is not
// usable; a quarter whose vertex or index slot holds nothing is skipped, and
// so are the groups of far-only materials.
void DrawBuilding(int32_t brick, int32_t mode);

// Draw calls issued by DrawBuilding since the last reset (tests, benchmarks).
extern int32_t buildingDrawCalls;

// Counters back to zero.
void ResetBuildingBatches();
