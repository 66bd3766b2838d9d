// Shared fixture of the land and terrain tests: world memory mapped afresh
// (zeroed, nothing committed until written), an empty street graph, no map
// chosen, the city extents at their start values, the terrain drawing's
// pools at start-up and no track. Tear-down unmaps the big tables again.
#pragma once

#include <gtest/gtest.h>

#include "render/terrain_draw.h"
#include "rules/map_choice.h"
#include "world/land.h"
#include "world/street_graph.h"
#include "world/terrain.h"
#include "world/test_track.h"
#include "world/track_store.h"
#include "world/world_memory.h"

class TerrainTest : public ::testing::Test {
public:
    static void ResetAll()
    {
        ResetWorldMemory();
        ResetStreetGraph();
        ResetMapChoice();
        ResetCityExtents();
        ResetTerrainDrawing();
        ResetTrackPieces();
        ResetTestTrack();
    }

protected:
    void SetUp() override
    {
        ResetAll();
        ASSERT_EQ(InitWorldMemory(), 1);
    }
    void TearDown() override { ResetAll(); }

    // The value at local (lx, lz) of tile (tx, tz), shared edge included.
    static float TileSample(int tx, int tz, int lx, int lz)
    {
        return GetTerrainTileSample(tz * TERRAIN_TILES_PER_SIDE + tx, lx, lz);
    }
};
