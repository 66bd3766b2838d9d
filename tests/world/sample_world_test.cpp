// The sample map's world files, written by the sample data generator's own
// writer function, must read back through the game's loaders. The
// generator's source is compiled into this test so that exactly that code
// writes the files here.
#include "../../tools/sample_data/world_files.cpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "world/block_type_setup.h"
#include "world/block_types.h"
#include "world/build_blocks.h"
#include "world_files_fixture.h"

namespace {

class SampleWorldTest : public WorldFilesTest {
protected:
    void TearDown() override
    {
        CloseWorldArchive(0);
        WorldFilesTest::TearDown();
    }
};

}  // namespace

TEST_F(SampleWorldTest, TheWrittenMapLoadsThroughTheGameLoaders)
{
    ASSERT_EQ(WriteSampleWorld((dir.path() + "/sample").c_str()), 1);
    // Start from nothing: only the files carry the map now.
    ResetBlockWorld();
    ASSERT_EQ(InitBlockWorldMemory(), 1);
    ResetMeshTables();
    ResetBuildingRecords();
    ResetCityFileTables();
    ResetWorldFileProblems();
    ASSERT_EQ(chdir("sample"), 0);

    LoadBuildBlocks();
    EXPECT_STREQ(buildBlocks[0].name, "plain");
    EXPECT_STREQ(buildBlocks[1].name, "shopfront");
    EXPECT_STREQ(buildBlocks[2].name, "windowed");
    EXPECT_EQ(buildBlocks[2].panels[3].quadCount, 1);

    ASSERT_EQ(OpenWorldArchiveAt(0, WORLD_ARCHIVE_FILE_NAME, 0), 1);
    EXPECT_EQ(worldArchives[0].header.entryCount, 20);  // 4 blocks, 13 buildings (VIZ's office among them), 3 city textures
    SetupBlockTypes();
    EXPECT_EQ(blockSectionCount, 4);
    EXPECT_EQ(safeType, blockSectionTypes[0][0]);
    EXPECT_EQ(baseTableType, blockSectionTypes[1][0]);
    EXPECT_EQ(garageDoorTypes[0], blockSectionTypes[2][0]);
    EXPECT_GT(blockTypes[safeType].polygonCount, 0);
    EXPECT_GT(blockTypes[blockSectionTypes[3][0]].polygonCount, 0);  // the arch's patch
    EXPECT_EQ(blockTypes[garageDoorTypes[0]].sizeX, 2);

    const int entry = SeekWorldArchiveEntry(0, "house01", ARCHIVE_TAG_BUILDING);
    ASSERT_GE(entry, 0);
    BinaryStream s;
    ASSERT_EQ(BeginWorldArchiveSection(&s, 0, entry), 1);
    ASSERT_EQ(SerializeBuildingSection(&loadedBuilding, &s), 1);
    EXPECT_EQ(loadedBuilding.sizeX, 7);
    EXPECT_EQ(loadedBuilding.floors, 2);
    EXPECT_EQ(loadedBuilding.pointGroups[0].pointCount, 2);
    CloseWorldArchive(0);

    // Preparation resolves the building's names against what was loaded.
    PrepareBuilding();
    EXPECT_EQ(loadedBuilding.buildBlockIndex[0], 2);  // "windowed"
    EXPECT_EQ(loadedBuilding.buildBlockIndex[1], 0);  // "plain"
    EXPECT_EQ((uint32_t)workingBuilding.cells[0][1][1].prop, 0x80000000u | (uint32_t)safeType);
    EXPECT_EQ((uint32_t)workingBuilding.cells[0][3][4].prop, 0x80000000u | (uint32_t)(baseTableType + 1));
    EXPECT_EQ(workingBuilding.cells[0][0][0].prop, BUILDING_COMPOSITE_PROP);

    static BuildingAsset fromFile;
    ASSERT_EQ(LoadBuildingFile(&fromFile, "house01", 0), 1);
    EXPECT_EQ(0, std::memcmp(fromFile.cells, loadedBuilding.cells, sizeof(fromFile.cells)));

    ASSERT_EQ(LoadCityFile(), 1);
    EXPECT_EQ(cityNodeCount, 28);
    EXPECT_EQ(cityEdgeCount, 25);
    EXPECT_EQ(buildingPlacementCount, 13);
    EXPECT_EQ(buildingPlacements[2].turns, 1);
    EXPECT_EQ(buildingPlacements[0].extentX, 7);
    EXPECT_EQ(buildingPlacements[0].extentZ, 7);
    EXPECT_EQ(buildingPlacements[0].extentY, 2);
    EXPECT_EQ(cityTextureSetCount, 2);  // the pavement and the practice square
    EXPECT_EQ(cityItemSetNameCount, 2);
    EXPECT_GE(cityChunkCount, 2);
    EXPECT_EQ(cityPointCount, 2);
    EXPECT_EQ(GetCityChunkCell(0, 300, 11, 280), 0);  // item-set cells are not cell values

    EXPECT_EQ(worldFileProblemCount, 0) << lastWorldFileProblem;
    ASSERT_EQ(chdir(".."), 0);
}
