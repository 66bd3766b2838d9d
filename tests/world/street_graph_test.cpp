// The street graph: names by position, extents, boxes and traffic lanes.
#include <gtest/gtest.h>

#include <cstring>

#include "world/street_graph.h"

namespace {

// Tests that build small street graphs through AddIntersection, CreateStreet and AddCityBlock,
// then read the results straight from the global tables intersections, streets and cityBlocks.
// Intersections go in first because streets and blocks name them by index; street extents then
// feed the intersection boxes, lane geometry and block sizes. The tables and their counts are
// shared by the whole process, so the fixture resets them before and after each test, and the
// tests rely on the first record added getting index 0. Several tests write extents or counts
// directly to reach one state without building the streets behind it.
class StreetGraphTest : public ::testing::Test {
protected:
    void SetUp() override { ResetStreetGraph(); }
    void TearDown() override { ResetStreetGraph(); }
};

// The checks are non-fatal, so one call can report all three components. A failure shows this
// helper's line, not the caller's.
void ExpectVec(const Vec3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

}  // namespace

TEST_F(StreetGraphTest, IntersectionsTakeTheRoadRowButTheNodeHeight)
{
    ASSERT_EQ(AddIntersection(300, 10, 256), 0);
    const Intersection& n = intersections[0];
    EXPECT_EQ(n.x, 300);
    EXPECT_EQ(n.y, 9);
    EXPECT_EQ(n.z, 256);
    // A cell is 4 units: 300 * 4 = 1200 and 256 * 4 = 1024. The height uses the y passed in, 10 *
    // 4 = 40, while the stored row is one lower, 9.
    ExpectVec(n.position, 1200.0f, 40.0f, 1024.0f);
    for (int s = 0; s < INTERSECTION_SIDES; ++s) {
        EXPECT_EQ(n.streets[s], -1);
        EXPECT_EQ(n.extents[s], 0);
    }
    // Setting the count stands in for filling the table; the next add must return -1.
    intersectionCount = MAX_INTERSECTIONS;
    EXPECT_EQ(AddIntersection(0, 0, 0), -1);
}

TEST_F(StreetGraphTest, StreetsAreNamedByTheBandOfTheirFirstEnd)
{
    // The expected numbers fit (z - 256) / 32 for streets along x and 9 + (x - 256) / 56 for those
    // along z, with integer division. Truncation makes the first band nearly twice as wide: x 201
    // gives -55 / 56 = 0 and x 311 gives 55 / 56 = 0, both row 9, while 200 gives -1 and has no
    // name. Unnamed streets also carry number 0, so only the empty name tells them from First
    // Street.
    struct Case {
        int32_t ax, az, bx, bz;
        const char* name;
        int32_t number;
    };
    const Case cases[] = {
        {300, 256, 340, 256, "First Street", 0},  // along x, first band
        {300, 225, 340, 225, "First Street", 0},  // truncation toward zero keeps 225..255 in band 0
        {300, 224, 340, 224, "", 0},              // below the first band
        {300, 288, 340, 288, "Second Street", 1},
        {300, 543, 340, 543, "Ninth Street", 8},
        {300, 544, 340, 544, "", 0},              // past the last band
        {201, 300, 201, 340, "Alder Ave", 9},     // along z, first band from x 201
        {311, 300, 311, 340, "Alder Ave", 9},
        {312, 300, 312, 340, "Birch Ave", 10},
        {200, 300, 200, 340, "", 0},
        {703, 300, 703, 340, "Hazel Ave", 16},
        {704, 300, 704, 340, "", 0},
    };
    for (const Case& c : cases) {
        // Each case needs an empty graph, so that its two nodes are 0 and 1 and its street is 0.
        ResetStreetGraph();
        AddIntersection(c.ax, 10, c.az);
        AddIntersection(c.bx, 10, c.bz);
        // An earlier level's name in the record must not survive.
        std::strcpy(streets[0].name, "Stale Street");
        // No case expects 5, so a number left over would show up in every one.
        streets[0].nameNumber = 5;
        ASSERT_EQ(CreateStreet(0, 1, 3, 3), 0) << c.ax << "," << c.az;
        EXPECT_STREQ(streets[0].name, c.name) << c.ax << "," << c.az;
        EXPECT_EQ(streets[0].nameNumber, c.number) << c.ax << "," << c.az;
    }
}

TEST_F(StreetGraphTest, EveryStreetNameFitsItsField)
{
    for (const auto& row : streetNames) {
        // Strictly less, to leave room for the terminating zero.
        EXPECT_LT(std::strlen(row), (size_t)STREET_NAME_SIZE);
        EXPECT_GT(std::strlen(row), 0u);
    }
    // The avenues' initials run A to H.
    for (int r = 9; r < STREET_NAME_ROWS; ++r)
        EXPECT_EQ(streetNames[r][0], 'A' + (r - 9));
}

TEST_F(StreetGraphTest, ExtentsGrowToTheWidestStreetOnEachSide)
{
    AddIntersection(300, 10, 256);
    AddIntersection(340, 10, 256);
    AddIntersection(300, 10, 300);
    ASSERT_EQ(CreateStreet(0, 1, 2, 3), 0);  // along x
    EXPECT_EQ(streets[0].axis, STREET_AXIS_X);
    // Both ends take the widths across the street, widthB on +z and widthA on -z; the sides along
    // the street stay 0.
    for (int i : {0, 1}) {
        EXPECT_EQ(intersections[i].extents[SIDE_POS_Z], 3);
        EXPECT_EQ(intersections[i].extents[SIDE_NEG_Z], 2);
        EXPECT_EQ(intersections[i].extents[SIDE_POS_X], 0);
        EXPECT_EQ(intersections[i].extents[SIDE_NEG_X], 0);
    }
    EXPECT_EQ(intersections[0].streets[SIDE_POS_X], 0);
    EXPECT_EQ(intersections[1].streets[SIDE_NEG_X], 0);

    ASSERT_EQ(CreateStreet(0, 1, 1, 1), 1);  // narrower: nothing shrinks
    EXPECT_EQ(intersections[0].extents[SIDE_POS_Z], 3);
    EXPECT_EQ(intersections[0].extents[SIDE_NEG_Z], 2);

    ASSERT_EQ(CreateStreet(0, 2, 4, 1), 2);  // along z: widthA to +x, widthB to -x
    EXPECT_EQ(streets[2].axis, STREET_AXIS_Z);
    EXPECT_EQ(intersections[0].extents[SIDE_POS_X], 4);
    EXPECT_EQ(intersections[0].extents[SIDE_NEG_X], 1);
    EXPECT_EQ(intersections[0].streets[SIDE_POS_Z], 2);
    EXPECT_EQ(intersections[2].streets[SIDE_NEG_Z], 2);
    ExpectVec(streets[2].direction, 0.0f, 0.0f, 1.0f);
    // The normal is the direction turned from +x towards +z, so +z turns to -x. widthB lies on the
    // normal's side.
    ExpectVec(streets[2].normal, -1.0f, 0.0f, 0.0f);
}

TEST_F(StreetGraphTest, UnusableEdgesAreRefused)
{
    AddIntersection(300, 10, 256);
    AddIntersection(340, 10, 256);
    AddIntersection(340, 10, 300);  // diagonal from node 0
    struct Case {
        int32_t a, b, wA, wB;
    };
    // Each row breaks one rule, and a refused edge must leave the street count and the extents
    // untouched.
    const Case refused[] = {
        {0, 3, 3, 3},   // node out of range
        {-1, 1, 3, 3},
        {0, 0, 3, 3},   // both ends the same
        {0, 2, 3, 3},   // neither x nor z shared
        {0, 1, -1, 3},  // negative width
        {0, 1, 9, 8},   // 17 lanes
    };
    for (const Case& c : refused) {
        EXPECT_EQ(CreateStreet(c.a, c.b, c.wA, c.wB), -1) << c.a << "-" << c.b;
        EXPECT_EQ(streetCount, 0);
    }
    // Checked before the valid street below, which does write extents.
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < INTERSECTION_SIDES; ++s)
            EXPECT_EQ(intersections[i].extents[s], 0);
    EXPECT_EQ(CreateStreet(0, 1, 8, 8), 0);  // 16 lanes fit
    streetCount = MAX_STREETS;
    EXPECT_EQ(CreateStreet(0, 1, 3, 3), -1);
}

// Turning the direction round also flips the normal, so the widths must swap to stay on the same
// side of the road. Given as 1 to 0, widthB = 2 lies on -z; after the turn -z belongs to widthA,
// which becomes 2.
TEST_F(StreetGraphTest, AnEdgeGivenUpperEndFirstIsTurnedRoundWithItsWidths)
{
    AddIntersection(300, 10, 256);
    AddIntersection(340, 10, 256);
    ASSERT_EQ(CreateStreet(1, 0, 1, 2), 0);
    EXPECT_EQ(streets[0].intersectionA, 0);
    EXPECT_EQ(streets[0].intersectionB, 1);
    EXPECT_EQ(streets[0].widthA, 2);
    EXPECT_EQ(streets[0].widthB, 1);
    ExpectVec(streets[0].direction, 1.0f, 0.0f, 0.0f);
}

// Each non-zero extent grows by one cell before the box is taken; a zero one stays, so that side
// of the box ends at the node. In z that gives 256 - 2 = 254 to 256 + 3 = 259, and in x 300 to
// 304.
TEST_F(StreetGraphTest, WideningKeepsZeroExtentsAndSetsTheBox)
{
    AddIntersection(300, 10, 256);
    intersections[0].extents[SIDE_POS_X] = 3;
    intersections[0].extents[SIDE_POS_Z] = 2;
    intersections[0].extents[SIDE_NEG_Z] = 1;
    SetIntersectionBox(0);
    EXPECT_EQ(intersections[0].extents[SIDE_POS_X], 4);
    EXPECT_EQ(intersections[0].extents[SIDE_POS_Z], 3);
    EXPECT_EQ(intersections[0].extents[SIDE_NEG_X], 0);
    EXPECT_EQ(intersections[0].extents[SIDE_NEG_Z], 2);
    ExpectVec(intersections[0].boxMin, 1200.0f, 0.0f, 4.0f * 254);
    ExpectVec(intersections[0].boxMax, 4.0f * 304, 0.0f, 4.0f * 259);
}

TEST_F(StreetGraphTest, LanesRunFromAreaEdgeToAreaEdgeOutermostWidthALaneFirst)
{
    AddIntersection(300, 10, 256);
    AddIntersection(340, 12, 256);
    ASSERT_EQ(CreateStreet(0, 1, 2, 3), 0);
    // Set after CreateStreet, because the geometry reads the extents when it is built. The street
    // itself leaves the sides along it at 0.
    intersections[0].extents[SIDE_POS_X] = 2;  // a crossing street's area
    intersections[1].extents[SIDE_NEG_X] = 3;
    ASSERT_EQ(BuildStreetGeometry(0), 5);
    const Street& s = streets[0];
    ASSERT_EQ(s.laneCount, 5);
    // Lane i is centred at 4 * (i - widthA) + 2 along the normal: i = 0 gives -6 and i = 4 gives
    // 10.
    const float offsets[5] = {-6.0f, -2.0f, 2.0f, 6.0f, 10.0f};
    const int sides[5] = {0, 0, 1, 1, 1};
    // Free length: (340 - 3) - (300 + 2) = 35 cells.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.lanes[i].side, sides[i]);
        ExpectVec(s.lanes[i].start, 4.0f * 302, 40.125f, 1024.0f + offsets[i]);
        // The far node is at height 48, yet the lane stays level at the lower end's 40 plus 0.125.
        ExpectVec(s.lanes[i].end, 4.0f * 302 + 140.0f, 40.125f, 1024.0f + offsets[i]);
    }
    // The box: both widths across, from the lower end's road surface to one
    // cell above the higher end's.
    ExpectVec(s.boxMin, 4.0f * 302, 40.0f, 1024.0f - 8.0f);
    // The higher end's stored row is 12 - 1 = 11, so the top is 44 + 8 = 52, one cell above its
    // surface at 48.
    ExpectVec(s.boxMax, 4.0f * 337, 4.0f * 11 + 8.0f, 1024.0f + 12.0f);
    EXPECT_EQ(BuildStreetGeometry(1), 0);  // no such street
}

TEST_F(StreetGraphTest, AvenueBoxesPutWidthBOnTheNormalSide)
{
    AddIntersection(300, 10, 256);
    AddIntersection(300, 10, 300);
    ASSERT_EQ(CreateStreet(0, 1, 1, 2), 0);
    // No crossing street has set a z extent here, so the lanes run from node to node, z 1024 to
    // 1200.
    ASSERT_EQ(BuildStreetGeometry(0), 3);
    const Street& s = streets[0];
    // Normal -x: widthB lanes at x = 1200 - 2, 1200 - 6; the widthA lane at +2.
    ExpectVec(s.lanes[0].start, 1202.0f, 40.125f, 1024.0f);
    ExpectVec(s.lanes[1].start, 1198.0f, 40.125f, 1024.0f);
    ExpectVec(s.lanes[2].start, 1194.0f, 40.125f, 1024.0f);
    ExpectVec(s.lanes[2].end, 1194.0f, 40.125f, 1200.0f);
    ExpectVec(s.boxMin, 1200.0f - 8.0f, 40.0f, 1024.0f);
    ExpectVec(s.boxMax, 1200.0f + 4.0f, 44.0f, 1200.0f);
}

// The two nodes are opposite corners and need no street between them. The block starts at the
// first node plus its positive extents, 300 + 3 and 256 + 4, and ends at the second minus its
// negative ones, 340 - 2 and 300 - 1.
TEST_F(StreetGraphTest, CityBlocksSpanTheLandBetweenTwoAreas)
{
    AddIntersection(300, 10, 256);
    AddIntersection(340, 8, 300);
    intersections[0].extents[SIDE_POS_X] = 3;
    intersections[0].extents[SIDE_POS_Z] = 4;
    intersections[1].extents[SIDE_NEG_X] = 2;
    intersections[1].extents[SIDE_NEG_Z] = 1;
    ASSERT_EQ(AddCityBlock(0, 1, 7, 8), 0);
    const CityBlock& b = cityBlocks[0];
    EXPECT_EQ(b.valueA, 7);
    EXPECT_EQ(b.valueB, 8);
    EXPECT_EQ(b.x, 303);
    EXPECT_EQ(b.z, 260);
    // The stored rows are 9 and 7; the block takes 7, the lower one, which here is the second
    // node's.
    EXPECT_EQ(b.y, 7);
    EXPECT_EQ(b.sizeX, 338 - 303);
    EXPECT_EQ(b.sizeZ, 299 - 260);
    EXPECT_EQ(b.flags, 0);
    EXPECT_EQ(AddCityBlock(0, 5, 0, 0), -1);
}
