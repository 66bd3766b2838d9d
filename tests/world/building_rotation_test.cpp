// Building quarter turns and tiles: where cells, walls, faces, ids, item
// sets and boxes go; which tiles are open above; wall texture layers.
#include <gtest/gtest.h>

#include <cstring>

#include "city_fixture.h"
#include "world/block_types.h"
#include "world/mesh_tables.h"

namespace {

class BuildingRotationTest : public CityGenerationTest {
protected:
    void SetUp() override
    {
        CityGenerationTest::SetUp();
        std::memset(&workingBuilding, 0, sizeof(workingBuilding));
    }
    static BuildingCell& G(int f, int r, int c) { return workingBuilding.cells[f][r][c]; }
    static void SetGrid(int sizeX, int sizeY, int floors)
    {
        workingBuilding.sizeX = sizeX;
        workingBuilding.sizeY = sizeY;
        workingBuilding.floors = floors;
    }
    static int32_t Ref(int32_t id) { return (int32_t)(0x80000000u | (uint32_t)id); }
};

// Ids outside the turnable range that the set-up leaves without geometry.
constexpr int32_t PLAIN_TYPE = 40;
constexpr int32_t DEEP_TYPE = 41;
constexpr int32_t DOOR_TYPE = 42;

}  // namespace

TEST_F(BuildingRotationTest, ATurnMovesCellsWallsFacesAndItemSets)
{
    SetGrid(10, 6, 2);
    BuildingCell& c = G(1, 2, 7);
    c.block = 0x40000000;
    for (int k = 0; k < 8; ++k)
        c.faceData[k] = (int16_t)(10 + k);
    c.prop = Ref(PLAIN_TYPE);
    for (int k = 0; k < 8; ++k)
        c.propFaceData[k] = (int16_t)(20 + k);
    c.buildBlock = 3;
    c.wallZ = 5;
    c.wallX = 6;
    c.openBelow = 1;
    c.itemSet = (int32_t)(0x40000000u | (3u << 24) | 17u);
    G(1, 6, 4).wallZ = 9;   // the wall row gives only its walls
    G(1, 6, 4).block = 0x40000000;

    RotateBuildingQuarterTurn();
    EXPECT_EQ(workingBuilding.sizeX, 6);
    EXPECT_EQ(workingBuilding.sizeY, 10);
    EXPECT_EQ(workingBuilding.floors, 2);

    // (r, c) = (2, 7) lands at (7, 6 - 1 - 2) = (7, 3).
    const BuildingCell& d = G(1, 7, 3);
    EXPECT_EQ(d.block, 0x40000000);
    const int16_t faces[8] = {10, 14, 11, 12, 13, 15, 16, 17};  // +z to -x, -x to -z, -z to +x, +x to +z
    const int16_t props[8] = {20, 24, 21, 22, 23, 25, 26, 27};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(d.faceData[k], faces[k]) << k;
        EXPECT_EQ(d.propFaceData[k], props[k]) << k;
    }
    EXPECT_EQ(d.prop, Ref(PLAIN_TYPE));
    EXPECT_EQ(d.buildBlock, 3);
    EXPECT_EQ(d.openBelow, 1);
    EXPECT_EQ(d.wallZ, 6);                                        // the old -x wall is now on -z
    EXPECT_EQ(G(1, 7, 4).wallX, 5);                               // the old -z wall on column line 6 - 2
    EXPECT_EQ((uint32_t)d.itemSet, 0x40000000u | (0u << 24) | 17u);  // turns 3 -> 0
    // The wall row: its wallZ on row line 6 becomes wallX of column line 0.
    EXPECT_EQ(G(1, 4, 0).wallX, 9);
    EXPECT_EQ(G(1, 4, 0).block, 0);
    EXPECT_EQ(G(1, 2, 7).block, 0);  // the old place is cleared
}

TEST_F(BuildingRotationTest, TurnableIdsStepThroughTheirGroupOfFour)
{
    SetGrid(4, 4, 1);
    const int32_t first = rotatableTypesFirst;
    ASSERT_EQ(first % 4, 0);
    G(0, 0, 0).block = Ref(first);
    G(0, 1, 0).block = Ref(first + 3);  // 3 mod 4: back to the group's first
    G(0, 2, 0).block = (int32_t)(0x80000000u | 0x00050000u | (uint32_t)(first + 1));  // other bits dropped
    G(0, 3, 0).block = Ref(PLAIN_TYPE);
    RotateBuildingQuarterTurn();
    EXPECT_EQ(G(0, 0, 3).block, Ref(first + 1));
    EXPECT_EQ(G(0, 0, 2).block, Ref(first));
    EXPECT_EQ(G(0, 0, 1).block, Ref(first + 2));
    EXPECT_EQ(G(0, 0, 0).block, Ref(PLAIN_TYPE));
}

TEST_F(BuildingRotationTest, DeepPropsMoveTheirOriginAndLeaveAMarker)
{
    SetBlockTypeSize(DEEP_TYPE, 1, 1, 3);
    SetGrid(8, 8, 1);
    G(0, 2, 5).prop = Ref(DEEP_TYPE);
    RotateBuildingQuarterTurn();
    EXPECT_EQ(G(0, 5, 8 - 2 - 3).prop, Ref(DEEP_TYPE));
    EXPECT_EQ((uint32_t)G(0, 5, 8 - 2 - 1).prop, 0xC0000000u);
    EXPECT_EQ(G(0, 5, 8 - 2 - 2).prop, 0);
}

TEST_F(BuildingRotationTest, ADeepBlockThatWouldLandBeforeColumnZeroIsDropped)
{
    SetBlockTypeSize(DEEP_TYPE, 1, 1, 3);
    SetGrid(8, 8, 1);
    G(0, 7, 4).block = Ref(DEEP_TYPE);  // n = 8 - 7 - 3 = -2
    G(0, 7, 4).prop = Ref(DEEP_TYPE);
    RotateBuildingQuarterTurn();
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            EXPECT_NE(G(0, r, c).block, Ref(DEEP_TYPE)) << r << "," << c;
            EXPECT_NE(G(0, r, c).prop, Ref(DEEP_TYPE)) << r << "," << c;
        }
    // The marker still goes where the prop started.
    EXPECT_EQ((uint32_t)G(0, 4, 0).prop, 0xC0000000u);
}

TEST_F(BuildingRotationTest, OnCollisionTheFirstBlockStaysAndTheLastWriterGivesTheWalls)
{
    SetBlockTypeSize(DEEP_TYPE, 1, 1, 2);
    SetGrid(6, 6, 1);
    G(0, 1, 2).block = Ref(DEEP_TYPE);  // lands at column 6 - 1 - 2 = 3
    G(0, 1, 2).buildBlock = 1;
    G(0, 2, 2).block = 0x40000000;      // lands at column 6 - 2 - 1 = 3 as well
    G(0, 2, 2).buildBlock = 2;
    G(0, 2, 2).wallX = 7;
    RotateBuildingQuarterTurn();
    EXPECT_EQ(G(0, 2, 3).block, Ref(DEEP_TYPE));
    EXPECT_EQ(G(0, 2, 3).buildBlock, 2);
    EXPECT_EQ(G(0, 2, 3).wallZ, 7);
}

TEST_F(BuildingRotationTest, FourTurnsRestoreTheGridAndBoxes)
{
    SetGrid(9, 5, 3);
    const int32_t first = rotatableTypesFirst;
    for (int f = 0; f < 3; ++f)
        for (int r = 0; r <= 5; ++r)
            for (int c = 0; c <= 9; ++c) {
                BuildingCell& x = G(f, r, c);
                const int n = f * 100 + r * 10 + c;
                if (c < 9)
                    x.wallZ = 3 + n % 13;
                if (r < 5)
                    x.wallX = n % 16;
                if (r == 5 || c == 9)
                    continue;
                x.block = n % 3 == 0 ? 0x40000000 : Ref(first + n % 8);
                x.prop = n % 4 == 0 ? Ref(PLAIN_TYPE) : 0;
                x.buildBlock = n % 5;
                x.openBelow = n % 2;
                x.itemSet = n % 7 == 0 ? (int32_t)(0x40000000u | ((uint32_t)(n % 4) << 24) | 3u) : 0;
                for (int k = 0; k < 8; ++k) {
                    x.faceData[k] = (int16_t)(n + k);
                    x.propFaceData[k] = (int16_t)(n - k);
                }
            }
    buildingBoxes[0] = BuildingBox{1, 0, 2, 5, 3, 2};
    buildingBoxes[1] = BuildingBox{0, 1, 0, 9, 1, 5};
    static BuildingGrid before;
    before = workingBuilding;
    BuildingBox boxesBefore[MAX_BUILDING_BOXES];
    std::memcpy(boxesBefore, buildingBoxes, sizeof(boxesBefore));

    RotateBuildingQuarterTurn();
    // One turn: box {x, y, z, w, h, d} -> {S - z - d, y, x, d, h, w} with S = 5.
    EXPECT_EQ(buildingBoxes[0].x, 5 - 2 - 2);
    EXPECT_EQ(buildingBoxes[0].z, 1);
    EXPECT_EQ(buildingBoxes[0].w, 2);
    EXPECT_EQ(buildingBoxes[0].d, 5);
    EXPECT_EQ(buildingBoxes[0].h, 3);
    for (int t = 1; t < 4; ++t)
        RotateBuildingQuarterTurn();

    EXPECT_EQ(workingBuilding.sizeX, 9);
    EXPECT_EQ(workingBuilding.sizeY, 5);
    for (int f = 0; f < 3; ++f)
        for (int r = 0; r <= 5; ++r)
            for (int c = 0; c <= 9; ++c)
                ASSERT_EQ(0, std::memcmp(&G(f, r, c), &before.cells[f][r][c], sizeof(BuildingCell)))
                    << f << "," << r << "," << c;
    EXPECT_EQ(0, std::memcmp(boxesBefore, buildingBoxes, sizeof(boxesBefore)));
}

TEST_F(BuildingRotationTest, TilesAreOpenAboveUnlessTheCellAboveIsFull)
{
    SetGrid(3, 3, 3);
    // Column 0: a full cell above. Column 1: above has a block but no prop.
    // Column 2: above is full but open below.
    for (int c = 0; c < 3; ++c) {
        G(1, 0, c).block = 0x40000000;
        G(1, 0, c).prop = Ref(PLAIN_TYPE);
    }
    G(1, 0, 1).prop = 0;
    G(1, 0, 2).openBelow = 1;
    BuildBuildingTiles();
    EXPECT_EQ(buildingTiles[0][0][0].openAbove, 0);
    EXPECT_EQ(buildingTiles[0][0][1].openAbove, 1);
    EXPECT_EQ(buildingTiles[0][0][2].openAbove, 1);
    EXPECT_EQ(buildingTiles[0][1][0].openAbove, 1);  // empty above
    for (int r = 0; r <= 3; ++r)
        for (int c = 0; c <= 3; ++c)
            EXPECT_EQ(buildingTiles[2][r][c].openAbove, 1);  // the top floor
    EXPECT_EQ(buildingTiles[1][0][0].prop, Ref(PLAIN_TYPE));
}

TEST_F(BuildingRotationTest, WallsOfPlainCubesBecomeSharedLayers)
{
    blockTypes[DOOR_TYPE].garageDoor = 1;
    SetGrid(8, 4, 1);
    // Cubes at columns 0, 2 (walls on all four sides) and 4 (a door prop),
    // each with walls of its own.
    for (int c : {0, 2, 4}) {
        BuildingCell& x = G(0, 0, c);
        x.block = 0x40000000;
        x.buildBlock = 2;
        for (int k = 0; k < 8; ++k)
            x.faceData[k] = (int16_t)(0x100 + k);
        x.wallZ = 4;               // -z, piece 1
        x.wallX = 5;               // -x, piece 2
        G(0, 1, c).wallZ = 6;      // +z, piece 3
        G(0, 0, c + 1).wallX = 7;  // +x, piece 4
    }
    G(0, 0, 4).prop = Ref(DOOR_TYPE);
    G(0, 0, 4).wallZ = 2;  // a post is no wall piece
    G(0, 2, 0).block = Ref(PLAIN_TYPE);  // not a cube: untouched
    G(0, 2, 0).wallZ = 4;
    G(0, 2, 0).faceData[3] = 0x55;
    G(0, 2, 2).block = 0x40000000;  // a cube with an ordinary prop: untouched
    G(0, 2, 2).prop = Ref(PLAIN_TYPE);
    G(0, 2, 2).wallZ = 4;
    G(0, 2, 2).faceData[3] = 0x66;
    wallTextureLayerCount = 0;
    BuildBuildingTiles();

    // First cube: sides +z, -x, -z, +x in that order make layers 0..3.
    const BuildingTile& t0 = buildingTiles[0][0][0];
    EXPECT_EQ((uint16_t)t0.faceData[1], 0x8000u);
    EXPECT_EQ((uint16_t)t0.faceData[2], 0x8001u);
    EXPECT_EQ((uint16_t)t0.faceData[3], 0x8002u);
    EXPECT_EQ((uint16_t)t0.faceData[4], 0x8003u);
    EXPECT_EQ(t0.faceData[0], 0x100);
    EXPECT_EQ(t0.faceData[5], 0x105);
    ASSERT_EQ(wallTextureLayerCount, 4);
    EXPECT_EQ(wallTextureLayers[0].texture, 0x101);
    EXPECT_EQ(wallTextureLayers[0].buildBlock, 2);
    EXPECT_EQ(wallTextureLayers[0].part, 3);
    EXPECT_EQ(wallTextureLayers[1].part, 2);
    EXPECT_EQ(wallTextureLayers[2].part, 1);
    EXPECT_EQ(wallTextureLayers[3].part, 4);
    // The same combinations again reuse the layers.
    const BuildingTile& t2 = buildingTiles[0][0][2];
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(t2.faceData[k], t0.faceData[k]) << k;
    // The door cube takes part; its -z post (2) leaves the face as it was.
    const BuildingTile& t4 = buildingTiles[0][0][4];
    EXPECT_EQ(t4.faceData[3], 0x103);
    EXPECT_EQ((uint16_t)t4.faceData[2], 0x8001u);
    EXPECT_EQ(buildingTiles[0][2][0].faceData[3], 0x55);
    EXPECT_EQ(buildingTiles[0][2][2].faceData[3], 0x66);
}

TEST_F(BuildingRotationTest, WallLayersBeyondTheMeshersReachAllShareLayerZero)
{
    SetGrid(1, 1, 1);
    G(0, 0, 0).block = 0x40000000;
    G(0, 0, 0).wallZ = 3;
    G(0, 0, 0).faceData[3] = 0x77;
    wallTextureLayerCount = WALL_LAYER_REFERENCE_LIMIT;
    BuildBuildingTiles();
    EXPECT_EQ((uint16_t)buildingTiles[0][0][0].faceData[3], 0x8000u);
    EXPECT_EQ(wallTextureLayerCount, WALL_LAYER_REFERENCE_LIMIT);
}

TEST_F(BuildingRotationTest, NeighboursBeyondTheWallRowAndColumnHaveNoWall)
{
    // A first, larger building leaves tiles beyond this one's wall row.
    SetGrid(4, 4, 1);
    for (int r = 0; r <= 4; ++r)
        for (int c = 0; c <= 4; ++c) {
            G(0, r, c).wallZ = 9;
            G(0, r, c).wallX = 9;
        }
    BuildBuildingTiles();
    std::memset(&workingBuilding, 0, sizeof(workingBuilding));
    SetGrid(2, 2, 1);
    // A cube in the wall row and one in the wall column.
    G(0, 2, 0).block = 0x40000000;
    G(0, 2, 0).faceData[1] = 0x11;
    G(0, 0, 2).block = 0x40000000;
    G(0, 0, 2).faceData[4] = 0x22;
    wallTextureLayerCount = 0;
    BuildBuildingTiles();
    EXPECT_EQ(buildingTiles[0][2][0].faceData[1], 0x11);
    EXPECT_EQ(buildingTiles[0][0][2].faceData[4], 0x22);
    EXPECT_EQ(wallTextureLayerCount, 0);
}
