// A small city for the chunk visibility and city drawing tests: block map 0
// (cell size 4, origin 0) with Bricks placed by brick coordinates, the real
// geometry pools at a few chunks each, and the camera placed by position and
// viewing direction.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/reset_everything.h"
#include "foundation/clock.h"
#include "gpu/geometry_pool.h"
#include "render/chunk_visibility.h"
#include "render/world_frame.h"
#include "rules/map_choice.h"
#include "support/gl_context.h"
#include "world/block_map.h"
#include "world/brick_mesh.h"
#include "world/mesh_tables.h"
#include "world/world_reset.h"

constexpr int32_t FIXTURE_POOL_CHUNKS = 4;
constexpr float FIXTURE_CELL_SIZE = 4.0f;

class CityFixture : public GLTestBase {
protected:
    int FramebufferWidth() const override { return 64; }
    int FramebufferHeight() const override { return 64; }
    void SetUp() override
    {
        GLTestBase::SetUp();
        ResetEverything();
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        const Vec3 origin{0, 0, 0};
        InitBlockMap(0, &origin, 2, 1, 2, FIXTURE_CELL_SIZE);
        SetGeometryPoolChunks(FIXTURE_POOL_CHUNKS, FIXTURE_POOL_CHUNKS);
        CreateGeometryPools();
        ASSERT_TRUE(IsGeometryPoolUsable(GEOMETRY_POOL_CELL_INDICES));
        LookAlong(Vec3{0, 0, 0}, 0);
    }
    void TearDown() override
    {
        ResetEverything();
        vl_ResetClock();
    }

    // The Brick at brick coordinates (bx, by, bz) of map 0, taken when new.
    static int32_t AddBrick(int32_t bx, int32_t by, int32_t bz)
    {
        const int32_t b = GetOrAllocBrickIndex(0, 8 * bx, 8 * by, 8 * bz);
        EXPECT_GE(b, 0);
        return b;
    }

    // Centre of a Brick's chunk in world units.
    static Vec3 Centre(int32_t bx, int32_t by, int32_t bz)
    {
        return Vec3{(8.0f * (float)bx + 4.0f) * FIXTURE_CELL_SIZE, (8.0f * (float)by + 4.0f) * FIXTURE_CELL_SIZE,
                    (8.0f * (float)bz + 4.0f) * FIXTURE_CELL_SIZE};
    }

    // Camera at p looking along -z (heading 0), +x (1), +z (2) or -x (3),
    // up being +y. Rows are right, up, backward.
    static void LookAlong(Vec3 p, int heading)
    {
        static const float backs[4][3] = {{0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}};
        const float* k = backs[heading & 3];
        // right = up x back for a right-handed frame whose right x up = back.
        const Vec3 back{k[0], k[1], k[2]};
        const Vec3 right{back.z, 0.0f, -back.x};
        worldCameraPosition = p;
        worldCameraBasis = Mat3{{right.x, right.y, right.z, 0, 1, 0, back.x, back.y, back.z}};
    }

    // A cell-mesh group of Brick b.
    static void AddGroup(int32_t b, int32_t material, int32_t count, int32_t first)
    {
        Brick& br = bricks[b];
        BrickMeshGroup& g = br.groups[br.groupCount++];
        g.material = (uint8_t)material;
        g.count = count;
        g.first = first;
    }

    // Places `bytes` bytes of filler under slot `slot` of pool `pool`.
    static void Place(int32_t pool, int32_t slot, int32_t bytes)
    {
        std::vector<uint8_t> data((size_t)bytes, 0);
        ASSERT_EQ(UploadGeometrySlot(pool, slot, data.data(), bytes), 1);
    }

    // Gives every quarter of Brick b something to mesh (a fixture in its
    // first row), so each quarter takes a BrickMesh record.
    static void FillQuarters(int32_t b)
    {
        for (int32_t q = 0; q < BRICK_QUARTERS; ++q)
            bricks[b].fixtures[BrickSlot(0, 2 * q, 0)] = FIXTURE_SHAPE_TRAFFIC_LIGHT;
    }

    // Marks every quarter of Brick b built and empty.
    static void MarkQuartersEmpty(int32_t b)
    {
        for (int32_t q = 0; q < BRICK_QUARTERS; ++q)
            bricks[b].meshSlots[q] = BRICK_MESH_EMPTY;
    }

    static std::vector<int32_t> Order()
    {
        return std::vector<int32_t>(visibleChunkList.order, visibleChunkList.order + visibleChunkList.count);
    }
};
