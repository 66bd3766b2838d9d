#include "collision_fixture.h"

#include <cmath>

#include "collision/hull_traces.h"
#include "collision/trace_ray.h"
#include "world/hull_shape.h"
#include "world/land.h"
#include "world/track_store.h"
#include "world/world_memory.h"

namespace {

class TraceRayTest : public CollisionTest {
protected:
    void TearDown() override
    {
        ResetTrackPieces();
        ResetWorldMemory();
        CollisionTest::TearDown();
    }

    // Flat terrain at height 0 over the whole land.
    static void FlatTerrain()
    {
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
    }

    // Moves map 0 so that its cell (2, 0, 2) spans y from y0 to y0 + 4.
    static void LowerMap(int map, float y0)
    {
        const Vec3 origin{0, y0, 0};
        InitBlockMap(map, &origin, 1, 1, 1, 4.0f);
    }

    // A square of track at height y over x0..x0+size, z0..z0+size as piece n
    // (group 2, two triangles facing up), filed in the grid.
    static void TrackSquare(int n, float x0, float z0, float size, float y)
    {
        MakeQuadTrackPiece(n, {Vec3{x0, y, z0}, Vec3{x0 + size, y, z0}, Vec3{x0 + size, y, z0 + size},
                               Vec3{x0, y, z0 + size}});
    }

    static void MovingBox(int index, Vec3 position, Vec3 velocity)
    {
        const int shape = 21;
        if (hullShapes[shape].faceCount == 0) {
            AddBoxToHull(shape, 0, 0, 0, 2, 2, 2);
            hullShapes[shape].bound = 2;
        }
        UseMovingHull(index);
        MovingHull& m = movingHulls[index];
        m.shape = shape;
        m.position = position;
        m.velocity = velocity;
        m.rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
};

const Vec3 DOWN_FROM{10, 10, 10}, DOWN_TO{10, -10, 10};

TEST_F(TraceRayTest, TerrainHitBeforeABlockReportsNoMap)
{
    FlatTerrain();
    LowerMap(0, -8);  // the cube below the ground, y -8..-4
    StoreCell(0, 2, 0, 2, SOLID_CUBE);
    ASSERT_EQ(TraceRay(&DOWN_FROM, &DOWN_TO, 0), 1);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.5f);
    EXPECT_EQ(traceHit.blockMap, -1);
    EXPECT_EQ(traceHit.itemSetEntry, -1);
    EXPECT_EQ(traceHit.fixtureShape, -1);
    ExpectVecNear(traceHit.velocity, {0, 0, 0}, 0);
    ExpectVecNear(traceHit.normal, {0, 1, 0});
    EXPECT_EQ(traceHit.distance, 7.0f);  // never written by a segment trace
}

TEST_F(TraceRayTest, BlockHitBeforeTheTerrainReportsTheMapAndItsCell)
{
    FlatTerrain();
    StoreCell(0, 2, 0, 2, SOLID_CUBE);  // y 0..4, on the ground
    ASSERT_EQ(TraceRay(&DOWN_FROM, &DOWN_TO, 0), 1);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.3f);
    EXPECT_EQ(traceHit.blockMap, 0);
    EXPECT_EQ(traceHit.cell[0], 2);
    EXPECT_EQ(traceHit.cell[1], 0);
    EXPECT_EQ(traceHit.cell[2], 2);
    EXPECT_EQ(traceHit.cellValue, SOLID_CUBE);
    EXPECT_EQ(traceHit.itemSetEntry, -1);
    EXPECT_EQ(traceHit.fixtureShape, -1);
    ExpectVecNear(traceHit.velocity, {0, 0, 0}, 0);
}

TEST_F(TraceRayTest, TiesGoToTheEarlierPass)
{
    // Terrain against map 0: the cube's top lies exactly on the ground.
    FlatTerrain();
    LowerMap(0, -4);
    StoreCell(0, 2, 0, 2, SOLID_CUBE);
    ASSERT_EQ(TraceRay(&DOWN_FROM, &DOWN_TO, 0), 1);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.5f);
    EXPECT_EQ(traceHit.blockMap, -1);
    // Map 0 against map 1 with the same cube, without terrain.
    ResetWorldMemory();
    LowerMap(1, -4);
    StoreCell(1, 2, 0, 2, SOLID_CUBE);
    ASSERT_EQ(TraceRay(&DOWN_FROM, &DOWN_TO, 1), 1);
    EXPECT_EQ(traceHit.blockMap, 0);
    // Map 1 alone when it is nearer.
    LowerMap(1, -2);
    StoreCell(1, 2, 0, 2, SOLID_CUBE);
    ASSERT_EQ(TraceRay(&DOWN_FROM, &DOWN_TO, 1), 1);
    EXPECT_EQ(traceHit.blockMap, 1);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.4f);
    // A moving hull whose top is level with map 0's cube loses to the map.
    blockMaps[1].inUse = 0;
    MovingBox(5, {10, -1, 10}, {1, 2, 3});
    ASSERT_EQ(TraceRay(&DOWN_FROM, &DOWN_TO, 1), 1);
    EXPECT_EQ(traceHit.blockMap, 0);
    ExpectVecNear(traceHit.velocity, {0, 0, 0}, 0);
    // A track square at the same height loses to the map as well.
    TrackSquare(0, 0, 0, 20, 0);
    ASSERT_EQ(TraceRay(&DOWN_FROM, &DOWN_TO, 0), 1);
    EXPECT_EQ(traceHit.blockMap, 0);
}

TEST_F(TraceRayTest, MovingHullsOnlyOnRequestWithTheirVelocity)
{
    StoreCell(0, 2, 0, 2, SOLID_CUBE);  // top at y 4
    MovingBox(9, {10, 6, 10}, {0.5f, 0, -0.25f});  // y 5..7
    ASSERT_EQ(TraceRay(&DOWN_FROM, &DOWN_TO, 0), 1);
    EXPECT_EQ(traceHit.blockMap, 0);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.3f);
    ASSERT_EQ(TraceRay(&DOWN_FROM, &DOWN_TO, 1), 1);
    EXPECT_EQ(traceHit.blockMap, -1);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.15f);
    ExpectVecNear(traceHit.velocity, {0.5f, 0, -0.25f}, 0);
    // A record not in use is not traced.
    movingHulls[9].inUse = 0;
    ASSERT_EQ(TraceRay(&DOWN_FROM, &DOWN_TO, 1), 1);
    EXPECT_EQ(traceHit.blockMap, 0);
}

// The walk over the moving hulls reaches the last record and a record put
// in use after a higher one.
TEST_F(TraceRayTest, MovingHullsAtTheTableEndAndBelowTheMarkAreTraced)
{
    MovingBox(MAX_MOVING_HULLS - 1, {10, 2, 10}, {0.25f, 0, 0});  // y 1..3
    ASSERT_EQ(TraceRay(&DOWN_FROM, &DOWN_TO, 1), 1);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.35f);
    ExpectVecNear(traceHit.velocity, {0.25f, 0, 0}, 0);
    MovingBox(4, {10, 5, 10}, {0, 0, 0.75f});  // y 4..6
    ASSERT_EQ(TraceRay(&DOWN_FROM, &DOWN_TO, 1), 1);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.2f);
    ExpectVecNear(traceHit.velocity, {0, 0, 0.75f}, 0);
}

TEST_F(TraceRayTest, TrackBetweenMinus64AndZeroIsFoundInTheFirstSquare)
{
    TrackSquare(0, -10, 10, 20, 1);
    const Vec3 p0{-5, 5, 15}, p1{-5, -5, 15};
    ASSERT_EQ(TraceRay(&p0, &p1, 0), 1);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.4f);
    EXPECT_EQ(traceHit.blockMap, -1);
    ExpectVecNear(traceHit.normal, {0, 1, 0});
    ExpectVecNear(traceHit.point, {-5, 1, 15});
}

TEST_F(TraceRayTest, TrackCandidatesStopAtSixtyFour)
{
    // The square that can be hit is filed in grid square (row 0, column 8);
    // the squares before it in row-then-column order hold entries of a
    // piece far above.
    TrackSquare(0, 512, 0, 64, 0);
    TrackSquare(1, 0, 0, 8, 1000);
    const Vec3 p0{0, 1, 10}, p1{560, -0.04f, 10};
    auto fill = [](int entries) {
        for (int col = 0; col < 8; col++) {
            trackGrid[0][col].count = 0;
            for (int i = 0; i < 8 && col * 8 + i < entries; i++)
                trackGrid[0][col].pieces[trackGrid[0][col].count++] = 1;
        }
    };
    fill(63);
    ASSERT_EQ(TraceRay(&p0, &p1, 0), 1);
    EXPECT_NEAR(traceHit.fraction, 1.0f / 1.04f, 1e-5f);
    fill(64);
    EXPECT_EQ(TraceRay(&p0, &p1, 0), 0);
    EXPECT_EQ(traceHit.fraction, 1.0f);
}

TEST_F(TraceRayTest, MissingLeavesOnlyTheResetFields)
{
    const Vec3 p0{10, 100, 10}, p1{10, 90, 10};
    traceHit.point = Vec3{1, 2, 3};
    EXPECT_EQ(TraceRay(&p0, &p1, 1), 0);
    EXPECT_EQ(traceHit.fraction, 1.0f);
    EXPECT_EQ(traceHit.blockMap, -1);
    EXPECT_EQ(traceHit.fixtureShape, -1);
    EXPECT_EQ(traceHit.itemSetEntry, -1);
    ExpectVecNear(traceHit.point, {1, 2, 3}, 0);
    EXPECT_EQ(traceHit.itemSet, 77);
    // A segment ending exactly on a surface is no hit, and nor is a
    // zero-length one or one with non-finite ends.
    StoreCell(0, 2, 0, 2, SOLID_CUBE);
    const Vec3 top{10, 4, 10}, nan{10, std::nanf(""), 10}, inf{10, -INFINITY, 10};
    EXPECT_EQ(TraceRay(&DOWN_FROM, &top, 0), 0);
    EXPECT_EQ(TraceRay(&top, &top, 0), 0);
    EXPECT_EQ(TraceRay(&DOWN_FROM, &nan, 0), 0);
    EXPECT_EQ(TraceRay(&DOWN_FROM, &inf, 0), 0);
    EXPECT_EQ(traceHit.fraction, 1.0f);
}

TEST_F(TraceRayTest, TraceWithinReachTracesUpTo128Units)
{
    StoreCell(0, 2, 0, 2, SOLID_CUBE);
    const Vec3 from{10, 124, 10}, to{10, -4, 10};  // 128 long
    TraceWithinReach(&from, &to);
    EXPECT_EQ(traceHit.blockMap, 0);
    EXPECT_FLOAT_EQ(traceHit.fraction, 120.0f / 128.0f);
    PoisonTraceHit();
    const Vec3 farther{10, 124.5f, 10};
    TraceWithinReach(&farther, &to);
    EXPECT_EQ(traceHit.fraction, 0.3f);  // nothing ran
    EXPECT_EQ(traceHit.blockMap, 77);
}

}  // namespace
