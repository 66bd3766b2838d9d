// Shared test fixture of the block world: every test starts from the
// start-up state and sets up a small map 0 (cell size 4, origin 0).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "app/reset_everything.h"
#include "sim/game_state.h"
#include "world/block_map.h"
#include "world/block_staging.h"
#include "world/block_types.h"
#include "world/brick_mesh.h"
#include "world/world_reset.h"

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEverything();
        ASSERT_EQ(InitBlockWorldMemory(), 1);
    }
    void TearDown() override
    {
        ResetBlockWorld();
        isHost = 0;
    }

    // Map `map` of sx x sy x sz chunks at the origin, cell size 4.
    static void MakeMap(int32_t map, int32_t sx, int32_t sy, int32_t sz)
    {
        const Vec3 origin{0, 0, 0};
        InitBlockMap(map, &origin, sx, sy, sz, 4.0f);
    }

    static int CountBricksInUse()
    {
        int n = 0;
        for (int b = 0; b < MAX_BRICKS; ++b)
            n += bricks[b].inUse ? 1 : 0;
        return n;
    }

    static int CountChunksInUse(int32_t map)
    {
        int n = 0;
        for (int c = 0; c < MAX_MAP_CHUNKS; ++c)
            n += blockMaps[map].chunks[c].inUse ? 1 : 0;
        return n;
    }
};

// Stages one quad through four new vertices (normal and tangent zero).
inline int StageTestQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, int32_t material)
{
    const Vec3 zero{0, 0, 0};
    const int v0 = StageVertex(&a, &zero, &zero, 0, 0);
    const int v1 = StageVertex(&b, &zero, &zero, 0, 0);
    const int v2 = StageVertex(&c, &zero, &zero, 0, 0);
    const int v3 = StageVertex(&d, &zero, &zero, 0, 0);
    return StagePolygon(v0, v1, v2, v3, material, 0);
}

// Builds type t as a unit cube: one face polygon per side of the cell.
inline void BuildUnitCubeType(int32_t t)
{
    ResetStaging();
    // -x, -y, -z, +z, +y, +x faces (BlockType face order).
    StageTestQuad({0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {0, 0, 0}, 0);
    StageTestQuad({0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}, 0);
    StageTestQuad({1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, 0);
    StageTestQuad({0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {0, 0, 1}, 0);
    StageTestQuad({0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, 0);
    StageTestQuad({1, 1, 1}, {1, 1, 0}, {1, 0, 0}, {1, 0, 1}, 0);
    SetBlockTypeSize(t, 1, 1, 1);
    FinishBlockType(t);
}
