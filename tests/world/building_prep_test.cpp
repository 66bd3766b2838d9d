/*
 * Checks how PrepareBuilding turns loadedBuilding into workingBuilding. Loaded cells refer to
 * textures, block types, item sets and build blocks by position in the building's own name lists;
 * those names are matched against the global tables, and the copied cells carry global indices
 * instead. The fixture gives the matching names different positions on the two sides, so an
 * untranslated value shows up. Cell tests write through In(), prepare, and read through Out(). The
 * last two tests cover map point groups and the solo building loader, which work on loadedBuilding
 * without preparing it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sim/solo_rebuild.h"
#include "world/block_types.h"
#include "world/build_block.h"
#include "world/building_prep.h"
#include "world_files_fixture.h"

namespace {

class BuildingPrepTest : public WorldFilesTest {
protected:
    void SetUp() override
    {
        WorldFilesTest::SetUp();
        BuildingAsset& a = loadedBuilding;
        ClearBuildingAsset(&a);
        // A size of zero still leaves one cell per floor to copy, because the row and column at
        // index sizeY and sizeX belong to the grid as well. In() and Out() rely on that single
        // cell.
        a.sizeX = 0;
        a.sizeY = 0;
        a.floors = 1;
        // Global tables with names to resolve against.
        cityTextureCount = 20;
        SetName(cityTextures[17].name, CITY_TEXTURE_NAME_SIZE, "brick");
        blockTypeCount = 50;
        SetName(blockTypes[40].name, BLOCK_TYPE_NAME_SIZE, "bc-safe01");
        loadedItemSetCount = 12;
        SetName(loadedItemSetNames[9], ITEM_SET_NAME_SIZE, "office");
        // Building lists: positions 3, 1 and 5 name them.
        a.textureNameCount = 4;
        SetName(a.textureNames[3], 64, "brick");
        a.blockTypeNameCount = 2;
        SetName(a.blockTypeNames[0], 64, "nothing");
        SetName(a.blockTypeNames[1], 64, "bc-safe01");
        a.itemSetNameCount = 6;
        SetName(a.itemSetNames[5], 64, "office");
    }

    BuildingCell& In() { return loadedBuilding.cells[0][0][0]; }
    const BuildingCell& Out() { return workingBuilding.cells[0][0][0]; }
};

}  // namespace

TEST_F(BuildingPrepTest, TranslatesBlockTypeFaceAndItemSetReferences)
{
    // The turns held from bit 24 up are added to the resolved type and then disappear from the
    // word: 40 + 1 = 0x29 here, and 40 + 3 = 0x2B for the prop.
    In().block = (int32_t)(0x80000000u | (1u << 24) | 1u);  // list position 1, one turn
    In().prop = (int32_t)(0x80000000u | (3u << 24) | 1u);
    // Only the low byte is a texture position: 3 becomes 17 (0x11). The 2 in the high byte
    // survives for the block (0x0211) but is dropped for the prop (0x0011).
    In().faceData[2] = 0x0203;
    In().propFaceData[2] = 0x0203;
    // Unlike a block, an item set keeps its turns in place: position 5 becomes 9, the 2 stays at
    // bit 24, and 0x40000000 is added.
    In().itemSet = (2 << 24) | 5;
    PrepareBuilding();
    EXPECT_EQ((uint32_t)Out().block, 0x80000029u);  // type 40 + 1 turn
    EXPECT_EQ((uint32_t)Out().prop, 0x8000002Bu);
    EXPECT_EQ(Out().faceData[2], 0x0211);
    EXPECT_EQ(Out().propFaceData[2], 0x0011);
    EXPECT_EQ((uint32_t)Out().itemSet, 0x42000009u);
}

TEST_F(BuildingPrepTest, OtherValuesPassUnchanged)
{
    struct Case
    {
        uint32_t value;
    };
    // 0xC0010203 and 0xA0000001 also have the top bit set, so a reference must be recognised by
    // more than that bit.
    const Case cases[] = {{0}, {0x40000000u}, {0x40000003u}, {0xC0010203u}, {0xA0000001u}, {0xFFFFu}};
    for (const Case& c : cases) {
        In().block = (int32_t)c.value;
        In().prop = (int32_t)c.value;
        In().itemSet = 0;
        In().wallZ = 7;
        In().wallX = -2;
        In().openBelow = 5;
        PrepareBuilding();
        EXPECT_EQ((uint32_t)Out().block, c.value);
        EXPECT_EQ((uint32_t)Out().prop, c.value);
        EXPECT_EQ(Out().itemSet, 0);
        EXPECT_EQ(Out().wallZ, 7);
        EXPECT_EQ(Out().wallX, -2);
        EXPECT_EQ(Out().openBelow, 5);
    }
}

TEST_F(BuildingPrepTest, LastDuplicateWinsAndEmptyNamesMatchFreeRecords)
{
    SetName(cityTextures[19].name, CITY_TEXTURE_NAME_SIZE, "brick");
    SetName(loadedBuilding.textureNames[0], 64, "no such texture");
    for (BuildBlock& b : buildBlocks)
        b.name[0] = '\0';
    std::strcpy(buildBlocks[2].name, "plain");
    std::strcpy(buildBlocks[5].name, "plain");
    // Occupying the last record makes 62 the highest one with an empty name, so the empty list
    // entry resolves there by the same last-match rule.
    std::strcpy(buildBlocks[63].name, "used");
    BuildingAsset& a = loadedBuilding;
    a.buildBlockNameCount = 3;
    SetName(a.buildBlockNames[0], 64, "plain");
    SetName(a.buildBlockNames[1], 64, "");
    SetName(a.buildBlockNames[2], 64, "unknown");
    PrepareBuilding();
    EXPECT_EQ(a.textureIndex[3], 19);
    EXPECT_EQ(a.textureIndex[0], 0);
    EXPECT_EQ(a.buildBlockIndex[0], 5);
    EXPECT_EQ(a.buildBlockIndex[1], 62);  // highest free record
    EXPECT_EQ(a.buildBlockIndex[2], 0);
    EXPECT_EQ(a.blockTypeIndex[0], 0);
}

TEST_F(BuildingPrepTest, BuildBlockPositionsOutsideTheTableGiveBuildBlockZero)
{
    std::strcpy(buildBlocks[7].name, "plain");
    loadedBuilding.buildBlockNameCount = 1;
    SetName(loadedBuilding.buildBlockNames[0], 64, "plain");
    // Only position 0 has a listed name. 63 has none, and the other three lie outside the table;
    // all of them must give 0 rather than an arbitrary index.
    const int32_t positions[] = {0, 63, 64, -1, 1 << 30};
    const int32_t expected[] = {7, 0, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        In().buildBlock = positions[i];
        PrepareBuilding();
        EXPECT_EQ(Out().buildBlock, expected[i]) << positions[i];
    }
}

TEST_F(BuildingPrepTest, CopiesExactlyTheBuildingsCells)
{
    workingBuilding.cells[0][0][1].block = 55;
    workingBuilding.cells[1][0][0].block = 56;
    In().block = 0x40000000;
    PrepareBuilding();
    EXPECT_EQ(Out().block, 0x40000000);
    EXPECT_EQ(workingBuilding.cells[0][0][1].block, 55);
    EXPECT_EQ(workingBuilding.cells[1][0][0].block, 56);

    // Without floors no cell is copied, so the 1 set below never reaches Out(), yet the working
    // size is still updated.
    loadedBuilding.floors = 0;
    loadedBuilding.sizeX = 3;
    In().block = 1;
    PrepareBuilding();
    EXPECT_EQ(Out().block, 0x40000000);
    int32_t size[3];
    GetWorkingBuildingSize(size);
    EXPECT_EQ(size[0], 3);
    EXPECT_EQ(size[1], 0);
    EXPECT_EQ(size[2], 0);
}

TEST_F(BuildingPrepTest, PointGroupsRoundTripAndRefuseOtherVersions)
{
    BuildingAsset& a = loadedBuilding;
    a.pointGroupCount = 0;
    EXPECT_EQ(WrittenBytes([&](BinaryStream* w) { EXPECT_EQ(SerializeMapPointGroups(&a, w), 1); }).size(), 8u);

    a.pointGroupCount = 3;
    for (int g = 0; g < 3; ++g) {
        a.pointGroups[g].pointCount = g == 2 ? MAX_MAP_POINTS : g;
        for (int p = 0; p < a.pointGroups[g].pointCount; ++p)
            a.pointGroups[g].points[p] = MapPoint{{(float)g, (float)p, 0.5f}, g * 100 + p};
    }
    const std::string bytes =
        WrittenBytes([&](BinaryStream* w) { EXPECT_EQ(SerializeMapPointGroups(&a, w), 1); });
    // The header takes 8 bytes, each group 4 for its point count and each point 16: 8 + 12 + 65 *
    // 16 = 1060.
    EXPECT_EQ(bytes.size(), 8u + 3 * 4 + (0 + 1 + 64) * 16);

    ClearBuildingAsset(&a);
    BinaryStream s;
    BeginMemoryReader(&s, bytes.data(), (int64_t)bytes.size());
    ASSERT_EQ(SerializeMapPointGroups(&a, &s), 1);
    EXPECT_EQ(s.error, 0);
    EXPECT_EQ(a.pointGroupCount, 3);
    EXPECT_EQ(a.pointGroups[2].pointCount, 64);
    EXPECT_EQ(a.pointGroups[2].points[63].value, 263);
    EXPECT_EQ(a.pointGroups[1].points[0].position.x, 1.0f);

    std::string other = bytes;
    // The version comes first, so a refused one stops the reader after 4 bytes and the count of 3
    // from the earlier read stays.
    SetIntAt(&other, 0, 2);
    BeginMemoryReader(&s, other.data(), (int64_t)other.size());
    EXPECT_EQ(SerializeMapPointGroups(&a, &s), 0);
    EXPECT_EQ(a.pointGroupCount, 3);
    EXPECT_EQ(s.position, 4);
}

TEST_F(BuildingPrepTest, SoloBuildingAdapters)
{
    Write("building/.keep", "");
    loadedBuilding.anchorX = 6;
    loadedBuilding.anchorY = 1;
    loadedBuilding.anchorZ = 2;
    ASSERT_EQ(WriteBuildingFile(&loadedBuilding, "building/solo.wkb", 14), 1);
    // Cleared so that the anchor checked below can only come from the file.
    ClearBuildingAsset(&loadedBuilding);
    std::strcpy(soloBuildingName, "solo");
    LoadSoloBuilding();
    int32_t anchor[3];
    GetSoloBuildingAnchor(anchor);
    EXPECT_EQ(anchor[0], 6);
    EXPECT_EQ(anchor[1], 1);
    EXPECT_EQ(anchor[2], 2);
    // The name is global and would otherwise carry over into later tests.
    soloBuildingName[0] = '\0';
}
