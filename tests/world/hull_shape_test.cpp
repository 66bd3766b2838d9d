/*
 * Checks how boxes are turned into hull shapes, first one box at a time and then as the shapes
 * built at startup. AddBoxToHull appends eight points and six four-cornered faces to an entry of
 * the global hullShapes table, and the tests read that table back directly. Because boxes
 * accumulate in an entry, the table has to be reset before a shape is built again. The last test
 * reaches the same table through world memory setup, along with the terrain grid and texture
 * slots.
 */
#include <gtest/gtest.h>

#include "world/hull_shape.h"
#include "world/world_memory.h"

namespace {

// hullShapes is global, so it is reset on both sides of each test: leftover boxes would shift the
// point and face numbers expected here, and would leak into other tests in the binary.
class HullShapeTest : public ::testing::Test {
protected:
    void SetUp() override { ResetHullShapes(); }
    void TearDown() override { ResetHullShapes(); }
};

// Exact comparison works because the expected coordinates are sums of powers of two, such as
// 0.15625 = 5/32, which a float holds without rounding.
void ExpectPoint(const Vec3& p, float x, float y, float z)
{
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.z, z);
}

TEST_F(HullShapeTest, OneBoxPointsAndFaces)
{
    AddBoxToHull(1, 0, 0, 0, 2, 2, 2);
    const HullShape& s = hullShapes[1];
    ASSERT_EQ(s.pointCount, 8);
    ASSERT_EQ(s.faceCount, 6);
    // The last three arguments are full sizes, so size 2 around centre 0 gives -1 to 1. Points 0
    // to 3 circle the low-y side and 4 to 7 repeat them at high y, which makes 0 the lowest corner
    // and 6 the highest.
    const float expected[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
                                  {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; i++)
        ExpectPoint(s.points[i], expected[i][0], expected[i][1], expected[i][2]);
    // In order: low y, high z, low x, low z, high x, high y.
    const int faces[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    for (int f = 0; f < 6; f++) {
        EXPECT_EQ(s.faces[f].cornerCount, 4);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(s.faces[f].corners[k], faces[f][k]) << "face " << f;
    }
    // The builder sets neither bound nor reference point.
    EXPECT_EQ(s.bound, 0.0f);
    EXPECT_EQ(s.referencePoint.y, 0.0f);
}

TEST_F(HullShapeTest, EveryFaceTurnsTheSameWayInward)
{
    AddBoxToHull(2, 1, 2, 3, 2, 4, 6);
    const HullShape& s = hullShapes[2];
    const Vec3 centre{1, 2, 3};
    for (int f = 0; f < s.faceCount; f++) {
        const Vec3& a = s.points[s.faces[f].corners[0]];
        const Vec3& b = s.points[s.faces[f].corners[1]];
        const Vec3& c = s.points[s.faces[f].corners[2]];
        const Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
        // Cross product of two edges from corner a. For face 5, u = (2, 0, 0) and v = (2, 0, 6)
        // give n = (0, -12, 0); with in = (1, -2, 3) the dot product is 24, so the winding faces
        // the centre.
        const Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const Vec3 in{centre.x - a.x, centre.y - a.y, centre.z - a.z};
        EXPECT_GT(n.x * in.x + n.y * in.y + n.z * in.z, 0.0f) << "face " << f;
    }
}

TEST_F(HullShapeTest, SecondBoxNumbersItsPointsAfterTheFirst)
{
    AddBoxToHull(3, 0, 0, 0, 1, 1, 1);
    AddBoxToHull(3, 5, 0, 0, 1, 1, 1);
    const HullShape& s = hullShapes[3];
    EXPECT_EQ(s.pointCount, 16);
    EXPECT_EQ(s.faceCount, 12);
    ExpectPoint(s.points[8], 4.5f, -0.5f, -0.5f);
    for (int f = 6; f < 12; f++)
        for (int k = 0; k < 4; k++)
            EXPECT_GE(s.faces[f].corners[k], 8);
    // Corner 3 of the first box's face 0, moved up by the 8 points already present.
    EXPECT_EQ(s.faces[6].corners[0], 11);
}

TEST_F(HullShapeTest, ZeroSizeAxisIsKept)
{
    AddBoxToHull(5, 1, 1, 1, 0, 2, 2);
    const HullShape& s = hullShapes[5];
    // Both x sides collapse onto the centre, yet no points are merged and no faces dropped.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(s.points[i].x, 1.0f);
    EXPECT_EQ(s.faceCount, 6);
}

TEST_F(HullShapeTest, StartupShapes)
{
    BuildStartupHullShapes();
    const HullShape& door = hullShapes[HULL_SHAPE_DOOR];
    EXPECT_EQ(door.pointCount, 8);
    EXPECT_EQ(door.bound, 3.5f);
    ExpectPoint(door.points[0], -2.0f, 0.0f, -1.75f);
    ExpectPoint(door.points[6], 2.0f, 4.0f, -1.5f);

    const HullShape& light = hullShapes[HULL_SHAPE_TRAFFIC_LIGHT];
    EXPECT_EQ(light.pointCount, 32);
    EXPECT_EQ(light.faceCount, 24);
    EXPECT_EQ(light.bound, 3.0f);
    ExpectPoint(light.referencePoint, 0.0f, 3.25f, -1.0f);
    ExpectPoint(light.points[0], -0.1875f, -3.0f, -0.1875f);  // the pole
    ExpectPoint(light.points[8], -0.125f, 2.875f, -10.0f);    // the arm reaches 10 along -z
    ExpectPoint(light.points[30], 0.15625f, 3.5f, -9.75f);    // the far lamp

    const HullShape& plate = hullShapes[HULL_SHAPE_PLATE];
    EXPECT_EQ(plate.pointCount, 8);
    ExpectPoint(plate.points[6], 0.03125f, 2.875f, -7.0f);
    for (int k = 0; k < MAX_HULL_SHAPES; k++) {
        if (k != HULL_SHAPE_DOOR && k != HULL_SHAPE_TRAFFIC_LIGHT && k != HULL_SHAPE_PLATE) {
            EXPECT_EQ(hullShapes[k].pointCount, 0) << "shape " << k;
        }
    }
}

// Every box of the traffic light, by its lowest and highest corner (points
// 0 and 6 of each box): pole, arm, near lamp, far lamp.
TEST_F(HullShapeTest, EachBoxOfTheTrafficLightSpansItsOwnExtent)
{
    BuildStartupHullShapes();
    const HullShape& light = hullShapes[HULL_SHAPE_TRAFFIC_LIGHT];
    struct Box
    {
        const char* what;
        float low[3], high[3];
    };
    const Box boxes[] = {
        {"pole", {-0.1875f, -3.0f, -0.1875f}, {0.1875f, 3.0f, 0.1875f}},
        {"arm", {-0.125f, 2.875f, -10.0f}, {0.125f, 3.125f, 0.0f}},
        {"near lamp", {-0.15625f, 2.5f, -6.25f}, {0.15625f, 3.5f, -5.75f}},
        {"far lamp", {-0.15625f, 2.5f, -10.25f}, {0.15625f, 3.5f, -9.75f}},
    };
    for (int b = 0; b < 4; b++) {
        SCOPED_TRACE(boxes[b].what);
        // Box b owns points 8b to 8b + 7 and faces 6b to 6b + 5; the far lamp, b = 3, has points
        // 24 to 31 and faces 18 to 23.
        ExpectPoint(light.points[8 * b], boxes[b].low[0], boxes[b].low[1], boxes[b].low[2]);
        ExpectPoint(light.points[8 * b + 6], boxes[b].high[0], boxes[b].high[1], boxes[b].high[2]);
        for (int f = 0; f < 6; f++)
            for (int k = 0; k < 4; k++) {
                EXPECT_GE(light.faces[6 * b + f].corners[k], 8 * b);
                EXPECT_LT(light.faces[6 * b + f].corners[k], 8 * b + 8);
            }
    }
}

TEST(WorldMemory, SetUpBuildsTheHullShapesOnce)
{
    ResetWorldMemory();
    ASSERT_EQ(InitWorldMemory(), 1);
    // The repeated call must succeed without appending the boxes again, which would double the
    // traffic light's 32 points.
    ASSERT_EQ(InitWorldMemory(), 1);
    EXPECT_EQ(hullShapes[HULL_SHAPE_TRAFFIC_LIGHT].pointCount, 32);
    EXPECT_EQ(terrainOrigin.x, -4096.0f);
    EXPECT_EQ(terrainOrigin.z, -4096.0f);
    // Tiles are numbered row by row, eight to a row: 63 = 7 * 8 + 7, so its x origin is seven
    // tiles of 2048 from the terrain origin, 10240.
    EXPECT_EQ(terrainTiles[63].originX, 2048.0f * 7 - 4096.0f);
    EXPECT_EQ(terrainTiles[8].row, 1);
    // Patches run 16 to a row, so 17 = 16 + 1 is row 1, column 1.
    EXPECT_EQ(terrainTiles[8].patches[17].column, 1);
    EXPECT_EQ(terrainTiles[8].patches[17].row, 1);
    EXPECT_EQ(terrainTiles[8].patches[17].slots[6], -1);
    // Distinct texture slots for the named textures.
    EXPECT_NE(landMaskTexture, terrainNormalTexture);
    EXPECT_NE(cityTextureSlots[255][3], cityMapTexture);
    ResetWorldMemory();
    EXPECT_EQ(hullShapes[HULL_SHAPE_TRAFFIC_LIGHT].pointCount, 0);
}

}  // namespace
