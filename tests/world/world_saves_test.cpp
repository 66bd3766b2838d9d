// Saving the world files: every writer builds its file in memory and saves
// it whole, so a save that fails keeps the old file byte for byte; names the
// program sets reach the files padded with zeros; and the city's extent pass
// reads each building file once per name.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/safe_file.h"
#include "world/build_blocks.h"
#include "world_files_fixture.h"

namespace {

class WorldSavesTest : public WorldFilesTest {
protected:
    void SetUp() override
    {
        WorldFilesTest::SetUp();
        saveFailWriteAt = -1;
        ASSERT_EQ(InitCityMemory(), 1);
    }
    void TearDown() override
    {
        saveFailWriteAt = -1;
        WorldFilesTest::TearDown();
    }

    static BuildingAsset* Building()
    {
        static BuildingAsset building;
        return &building;
    }

    // A small city whose counts grow with `grow`, so that two saves differ.
    static void MakeCity(int grow)
    {
        ClearCityTables();
        cityNodeCount = 2 + grow;
        for (int i = 0; i < cityNodeCount; ++i)
            cityNodes[i] = CityNode{10 * i, 1, 5};
        buildingPlacementCount = 3 + grow;
        for (int i = 0; i < buildingPlacementCount; ++i)
            SetName(buildingPlacements[i].name, BUILDING_PLACEMENT_NAME_SIZE, i % 2 ? "hut" : "shed");
        cityPointCount = 1;
        cityPoints[0] = Vec3{1.0f + grow, 2.0f, 3.0f};
    }

    static void MakeBuilding(int grow)
    {
        BuildingAsset* b = Building();
        ClearBuildingAsset(b);
        SetName(b->name, BUILDING_NAME_SIZE, "hut");
        b->sizeX = 3 + grow;
        b->sizeY = 2;
        b->floors = 2;
        b->cells[1][2][3].prop = 77 + grow;
    }

    static std::string EdgeNameInFile(const std::string& bytes, int edge)
    {
        // version, no item-set names, nodes, then edges of 52 bytes whose
        // name starts after five words.
        const size_t nodes = 8;
        const size_t edges = nodes + 4 + 12 * (size_t)IntAt(bytes, nodes) + 4;
        return bytes.substr(edges + 52 * (size_t)edge + 20, CITY_EDGE_NAME_SIZE);
    }
};

struct Writer {
    const char* what;
    const char* path;
    std::function<void(int)> make;  // puts version n of the file in the tables
    std::function<int()> write;
};

} // namespace

TEST_F(WorldSavesTest, AFailedSaveKeepsTheOldFileOfEveryWriter)
{
    Write("building/.keep", "");
    Write("buildblock/.keep", "");
    const Writer writers[] = {
        {"city", "city2.wkc", MakeCity, [] { return WriteCityFile("city2.wkc"); }},
        {"building", "building/hut.wkb", MakeBuilding,
         [] { return WriteBuildingFile(Building(), "building/hut.wkb", BUILDING_FILE_MAX_VERSION); }},
        {"build block", "buildblock/wall.wkl",
         [](int grow) {
             buildBlocks[2] = BuildBlock{};
             buildBlocks[2].panels[1].quadCount = 1 + grow;
         },
         [] { return SaveBuildBlock("wall", 2); }},
        {"world archive", "test.qpx", MakeBuilding,
         [] {
             const int opened = OpenWorldArchiveAt(0, "test.qpx", 1);
             const int added = AddWorldArchiveEntry(0, "hut", ARCHIVE_TAG_BUILDING, Building());
             return CloseWorldArchive(0) && opened && added;
         }},
    };
    for (const Writer& w : writers) {
        w.make(0);
        ASSERT_EQ(w.write(), 1) << w.what;
        const std::string old = Read(w.path);
        ASSERT_FALSE(old.empty()) << w.what;
        w.make(1);
        saveFailWriteAt = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(w.write(), 0) << w.what;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Read(w.path) == old) << w.what;
        EXPECT_EQ(said, std::string("Couldn't save ") + w.path + " (write): " + std::strerror(ENOSPC) + "\n")
            << w.what;
        EXPECT_EQ(worldFileProblemCount, 0) << w.what << ": " << lastWorldFileProblem;
        // The next save goes through, and nothing else was left in the folders.
        ASSERT_EQ(w.write(), 1) << w.what;
        EXPECT_NE(Read(w.path), old) << w.what;
    }
    EXPECT_EQ(FolderNames(dir.path()),
              (std::vector<std::string>{"buildblock", "building", "city2.wkc", "test.qpx"}));
    EXPECT_EQ(FolderNames(dir.file("building")), (std::vector<std::string>{".keep", "hut.wkb"}));
    EXPECT_EQ(FolderNames(dir.file("buildblock")), (std::vector<std::string>{".keep", "wall.wkl"}));
}

TEST_F(WorldSavesTest, AnArchiveReplacesTheOldOneOnlyWhenClosed)
{
    MakeBuilding(0);
    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 1), 1);
    ASSERT_EQ(AddWorldArchiveEntry(0, "hut", ARCHIVE_TAG_BUILDING, Building()), 1);
    ASSERT_EQ(CloseWorldArchive(0), 1);
    const std::string old = Read("test.qpx");

    // While the new archive is built, the old one is still whole on disk.
    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 1), 1);
    EXPECT_EQ(Read("test.qpx"), old);
    ASSERT_EQ(AddWorldArchiveEntry(0, "arch", ARCHIVE_TAG_BLOCK, nullptr), 1);
    EXPECT_EQ(Read("test.qpx"), old);
    ASSERT_EQ(CloseWorldArchive(0), 1);
    const std::string fresh = Read("test.qpx");
    EXPECT_NE(fresh, old);
    EXPECT_EQ(IntAt(fresh, 8), 1);                     // one entry
    EXPECT_EQ((size_t)IntAt(fresh, 4), fresh.size() - 64);  // the directory at the end

    // A reset drops an archive being built without saving it.
    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 1), 1);
    ResetWorldArchives();
    EXPECT_EQ(worldArchives[0].writeMode, 0);
    EXPECT_EQ(worldArchives[0].output.data, nullptr);
    EXPECT_EQ(Read("test.qpx"), fresh);
    EXPECT_EQ(CloseWorldArchive(0), 1);
}

TEST_F(WorldSavesTest, NamesTheProgramSetsArePaddedWithZeros)
{
    // A new street in the slot of a deleted one with a longer name.
    cityNodeCount = 3;
    cityNodes[0] = CityNode{0, 1, 0};
    cityNodes[1] = CityNode{40, 1, 0};
    cityNodes[2] = CityNode{0, 1, 40};
    cityEdgeCount = 1;
    cityEdges[0] = CityEdge{0, 1, 0, 1, 1, {}};
    SetName(cityEdges[0].name, CITY_EDGE_NAME_SIZE, "Long Harbour Boulevard");
    DeleteCityNode(1);
    ASSERT_EQ(cityEdgeCount, 0);
    ASSERT_EQ(AddCityEdge(0, 1), 0);  // node 2 has moved to 1
    ASSERT_EQ(WriteCityFile("city2.wkc"), 1);
    EXPECT_EQ(EdgeNameInFile(Read("city2.wkc"), 0), std::string("Street") + std::string(26, '\0'));

    // A city texture renamed to a shorter name, in its archive section; and
    // a section name in the directory.
    SetName(cityTextures[5].name, CITY_TEXTURE_NAME_SIZE, "weathered granite");
    std::memcpy(cityTextures[5].name, "slate", 6);
    const int32_t texture = 5;
    const std::string section =
        WrittenBytes([&](BinaryStream* s) { EXPECT_EQ(SerializeCityTextureSection(texture, s), 1); });
    EXPECT_EQ(section.substr(4, CITY_TEXTURE_SECTION_NAME_SIZE),
              std::string("slate") + std::string(CITY_TEXTURE_SECTION_NAME_SIZE - 5, '\0'));
    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 1), 1);
    ASSERT_EQ(AddWorldArchiveEntry(0, "slate", ARCHIVE_TAG_CITY_TEXTURE, &texture), 1);
    ASSERT_EQ(CloseWorldArchive(0), 1);
    const std::string archive = Read("test.qpx");
    EXPECT_EQ(archive.substr(archive.size() - WORLD_ARCHIVE_NAME_SIZE),
              std::string("slate") + std::string(WORLD_ARCHIVE_NAME_SIZE - 5, '\0'));

    // A name block read from a file keeps its bytes after the terminator, so
    // that such a file is written back unchanged.
    std::string bytes = Read("city2.wkc");
    const size_t nameAt = bytes.find("Street");
    ASSERT_NE(nameAt, std::string::npos);
    bytes.replace(nameAt + 7, 5, "trail");
    Write("city2.wkc", bytes);
    ASSERT_EQ(LoadCityFile(), 1);
    ASSERT_EQ(WriteCityFile("again.wkc"), 1);
    EXPECT_TRUE(Read("again.wkc") == bytes);
}

TEST_F(WorldSavesTest, ExtentsReadEachBuildingFileOncePerName)
{
    Write("building/.keep", "");
    MakeBuilding(0);
    Building()->anchorX = 1;
    Building()->anchorZ = 2;
    ASSERT_EQ(WriteBuildingFile(Building(), "building/hut.wkb", 14), 1);
    MakeBuilding(4);
    ASSERT_EQ(WriteBuildingFile(Building(), "building/tower.wkb", 12), 1);
    Write("building/bad.wkb", Bytes().Int(14).data);  // ends in the header: refused

    // Five names over many placements: two files, a missing one, a refused
    // one and an unsafe one; "hut" once with other bytes after its text.
    const char* names[] = {"hut", "tower", "missing", "bad", "../hut"};
    ClearCityTables();
    buildingPlacementCount = 600;
    for (int i = 0; i < buildingPlacementCount; ++i)
        SetName(buildingPlacements[i].name, BUILDING_PLACEMENT_NAME_SIZE, names[(i * 7) % 5]);
    std::memcpy(buildingPlacements[5].name + 4, "old", 3);

    // The extents one header load per placement gives.
    struct Extent {
        int32_t x, z, y;
    };
    std::vector<Extent> expected;
    for (int i = 0; i < buildingPlacementCount; ++i) {
        LoadBuildingFile(&loadedBuilding, buildingPlacements[i].name, 1);
        expected.push_back(Extent{loadedBuilding.sizeX - loadedBuilding.anchorX,
                                  loadedBuilding.sizeY - loadedBuilding.anchorZ,
                                  loadedBuilding.floors - loadedBuilding.anchorY});
    }
    ASSERT_EQ(expected[0].x, 3 - 1);  // "hut", version 14
    ASSERT_EQ(expected[0].z, 2 - 2);
    ASSERT_EQ(expected[3].x, 7 - 4);  // "tower", version 12: anchor 4, 0, 4

    buildingFileOpenCount = 0;
    ResetWorldFileProblems();
    testing::internal::CaptureStderr();
    SetBuildingPlacementExtents();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(buildingFileOpenCount, 4);  // the unsafe name opens nothing
    EXPECT_EQ(worldFileProblemCount, 2);  // "bad" refused and "../hut" refused, once each
    for (int i = 0; i < buildingPlacementCount; ++i) {
        EXPECT_EQ(buildingPlacements[i].extentX, expected[i].x) << i;
        EXPECT_EQ(buildingPlacements[i].extentZ, expected[i].z) << i;
        EXPECT_EQ(buildingPlacements[i].extentY, expected[i].y) << i;
    }

    // Each city load reads the files again: a changed file counts.
    MakeBuilding(9);
    ASSERT_EQ(WriteBuildingFile(Building(), "building/hut.wkb", 14), 1);
    buildingFileOpenCount = 0;
    testing::internal::CaptureStderr();
    SetBuildingPlacementExtents();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(buildingFileOpenCount, 4);
    EXPECT_EQ(buildingPlacements[0].extentX, 12 - 4);
}
