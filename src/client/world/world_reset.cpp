#include "world/world_reset.h"

#include <cstdio>
#include <cstring>

#include "world/block_map.h"
#include "world/block_shapes.h"
#include "world/block_staging.h"
#include "world/block_type_setup.h"
#include "world/block_types.h"
#include "world/brick_mesh.h"
#include "world/brick_mesher.h"
#include "world/build_block.h"
#include "world/cell_edit.h"
#include "world/city_chunks.h"
#include "world/city_file.h"
#include "world/generate_world.h"
#include "world/land.h"
#include "world/mesh_tables.h"
#include "world/quarter_mesher.h"
#include "world/test_track.h"
#include "world/world_archive.h"

void ResetBlockWorld()
{
    ResetBlockMaps();
    ResetBlockTypes();
    ResetBlockShapes();
    ResetBlockTypeSetup();
    ResetBuildBlocks();
    ResetCityTables();
    ClearStagingForTests();
    // The meshing half: texture scales, wall layers and fixture anchors back
    // to their start-up values, and the quarter mesher's frame budget and
    // gathered entries cleared.
    ResetMeshTables();
    ResetQuarterMesher();
    ResetBrickMesher();
    // The files' tables: placements, item-set names, building records,
    // city-texture pictures and block geometry.
    ResetWorldFiles();
    // The level's city extents and the test course's stops.
    ResetCityExtents();
    ResetTestTrack();
    // The generated level: street graph, turned building and its tiles,
    // placed-building records, spawn area, map folder.
    ResetLevelGeneration();
    for (WorldArchive& a : worldArchives) {
        if (a.file)
            std::fclose(a.file);
        std::memset(&a, 0, sizeof(a));
    }
}
