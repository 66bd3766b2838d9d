// The numbers of the renderer's GPU geometry pools, which the meshers upload
// the brick and quarter meshes into.
#pragma once

// Pool numbers.
constexpr int GEOMETRY_POOL_QUARTER_VERTICES = 0;
constexpr int GEOMETRY_POOL_CELL_VERTICES = 1;
constexpr int GEOMETRY_POOL_CELL_INDICES = 2;
constexpr int GEOMETRY_POOL_QUARTER_INDICES = 3;
constexpr int GEOMETRY_POOL_CELL_ADJACENCY = 4;
constexpr int GEOMETRY_POOL_QUARTER_ADJACENCY = 5;
constexpr int GEOMETRY_POOL_COMPACTION = 7;  // only holds the compaction buffer's target
constexpr int GEOMETRY_POOL_COUNT = 6;       // pools 0..5 hold meshes
constexpr int GEOMETRY_POOL_RECORDS = 8;     // record 6 is never used
