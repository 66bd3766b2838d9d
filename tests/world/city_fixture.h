// Shared fixture of the city generation tests: the block world and world
// memory at their start-up state, block types set up without an archive
// (slab tiles, slopes, turnable groups), city map 0 made (64 x 8 x 64
// chunks), land heights 0 and the whole land mask set, and every table of
// the level generation, the game rules' corporations and the item sets
// empty. Tear-down puts everything back.
#pragma once

#include <gtest/gtest.h>

#include "models/item_sets.h"
#include "render/terrain_draw.h"
#include "rules/corporation.h"
#include "rules/map_choice.h"
#include "sim/game_state.h"
#include "world/block_map.h"
#include "world/block_type_setup.h"
#include "world/building_placement.h"
#include "world/building_prep.h"
#include "world/building_rotation.h"
#include "world/cell_edit.h"
#include "world/generate_world.h"
#include "world/land.h"
#include "world/street_graph.h"
#include "world/test_track.h"
#include "world/track_store.h"
#include "world/world_memory.h"
#include "world/world_reset.h"

class CityGenerationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAll();
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        ASSERT_EQ(InitWorldMemory(), 1);
        SetupBlockTypes();
        const Vec3 origin{0, 0, 0};
        InitBlockMap(0, &origin, 64, 8, 64, 4.0f);
        ClearLandHeights();
        SetWholeLandMask();
    }
    void TearDown() override { ResetAll(); }

    static void ResetAll()
    {
        ResetBlockWorld();
        ResetWorldMemory();
        ResetLevelGeneration();
        ResetMapChoice();
        ResetCityExtents();
        ResetCorporations();
        ResetItemSets();
        ResetTrackPieces();
        ResetTestTrack();
        ResetTerrainDrawing();
        isHost = 0;
        gameMode = 0;
    }

    // The cell word and a face value of map 0.
    static uint32_t Cell(int x, int y, int z) { return GetCell(0, x, y, z); }
    static int32_t Face(int x, int y, int z, int n) { return GetCellFaceData(0, x, y, z, n); }
    static uint32_t Block(int32_t type) { return 0x80000000u | (uint32_t)type; }
    static float LandAt(int cx, int cz) { return landHeights[cz * LAND_SIZE + cx]; }
    // The fixture word of a cell of map 0; -1 when its Brick doesn't exist.
    static int32_t Fixture(int x, int y, int z)
    {
        const int32_t b = GetBrickIndex(0, x, y, z);
        return b < 0 ? -1 : bricks[b].fixtures[BrickSlot(x, y, z)];
    }
};
