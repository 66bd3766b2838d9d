// The editor's building list: order, names cut at the first dot, headers,
// placement links, camera and selections; the working folder is untouched.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "controls/camera_views.h"
#include "models/client_world.h"
#include "rules/map_choice.h"
#include "support/folder_scope.h"
#include "support/temp_dir.h"
#include "world/building_file.h"
#include "world/city_file.h"
#include "world/map_folder.h"

namespace {

// Runs PrepareClientWorld on building files that WriteBuilding puts on disk and checks the globals
// it fills. The tests share global state: SetUp saves mapName, sets it to "town" and empties the
// placements, and TearDown puts the name back. Paths are relative, so the tests rely on inDir
// having switched to the temporary folder, and dir must be declared before inDir, which is built
// from its path. TearDown can still check the working folder because the fixture's members outlive
// it.
class ClientWorldTest : public ::testing::Test
{
protected:
    TempDir dir;
    CwdScope inDir{dir.path()};  // the test runs in dir
    char savedMap[MAP_NAME_SIZE];

    void SetUp() override
    {
        ASSERT_TRUE(inDir.ok());
        std::memcpy(savedMap, mapName, sizeof savedMap);
        std::snprintf(mapName, sizeof mapName, "town");
        buildingPlacementCount = 0;
    }
    void TearDown() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_EQ(std::string(cwd), dir.path());
        EXPECT_STREQ(MapFolder(), "");
        std::memcpy(mapName, savedMap, sizeof savedMap);
        buildingPlacementCount = 0;
    }

    // Builds the file through the global loadedBuilding, setting the defaults first so that no
    // field carries over from the building before. The target folder must exist already. A failed
    // ASSERT leaves only this helper, not the test that called it.
    static void WriteBuilding(const char* file, int sizeX, int anchorZ)
    {
        SetBuildingHeaderDefaults(&loadedBuilding);
        loadedBuilding.sizeX = sizeX;
        loadedBuilding.sizeY = 5;
        loadedBuilding.floors = 2;
        loadedBuilding.anchorZ = anchorZ;
        const std::string path = std::string("data/town/building/") + file;
        ASSERT_EQ(WriteBuildingFile(&loadedBuilding, path.c_str(), 14), 1) << file;
    }
};

TEST_F(ClientWorldTest, ListsBuildingsInByteOrderAndLinksPlacements)
{
    ASSERT_EQ(system("mkdir -p data/town/building/sub.wkb"), 0);  // a folder is skipped
    // Written out of list order on purpose: by byte value 'A' (65) comes before 'b' (98), although
    // a listing that ignored case would agree.
    WriteBuilding("b.wkb", 7, 1);
    WriteBuilding("A.wkb", 9, 2);
    WriteBuilding("c.old.wkb", 11, 3);
    buildingPlacementCount = 3;
    const char* placed[3] = {"b", "A", "b"};
    for (int p = 0; p < 3; p++) {
        std::snprintf(buildingPlacements[p].name, sizeof buildingPlacements[p].name, "%s", placed[p]);
        // A wrong index, so that the 1, 0, 1 expected below must have been set by
        // PrepareClientWorld.
        buildingPlacements[p].buildingIndex = 77;
    }
    cameraViews[EDITOR_CAMERA_VIEW] = CameraView{};
    editorSelection[2] = 5;

    PrepareClientWorld();
    ASSERT_EQ(editorBuildingCount, 3);
    // "c.old.wkb" is listed as "c", whose file c.wkb does not exist: the
    // entry takes the header defaults.
    const struct
    {
        const char* name;
        int sizeX, anchorZ, floors;
    } expected[3] = {{"A", 9, 2, 2}, {"b", 7, 1, 2}, {"c", 24, 4, 4}};
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(editorBuildings[i].name, expected[i].name);
        EXPECT_EQ(editorBuildings[i].sizeX, expected[i].sizeX);
        EXPECT_EQ(editorBuildings[i].anchorZ, expected[i].anchorZ);
        EXPECT_EQ(editorBuildings[i].floors, expected[i].floors);
    }
    EXPECT_EQ(buildingPlacements[0].buildingIndex, 1);
    EXPECT_EQ(buildingPlacements[1].buildingIndex, 0);
    EXPECT_EQ(buildingPlacements[2].buildingIndex, 1);
    EXPECT_EQ(cameraViews[EDITOR_CAMERA_VIEW].x, 512.0f);
    EXPECT_EQ(cameraViews[EDITOR_CAMERA_VIEW].y, 64.0f);
    EXPECT_EQ(cameraViews[EDITOR_CAMERA_VIEW].z, 768.0f);
    for (int32_t s : editorSelection)
        EXPECT_EQ(s, -1);
}

TEST_F(ClientWorldTest, MissingFolderOrUnsafeMapNameGivesAnEmptyList)
{
    // A stale count, which must drop to 0 even though there is no folder to read.
    editorBuildingCount = 9;
    PrepareClientWorld();
    EXPECT_EQ(editorBuildingCount, 0);
    std::snprintf(mapName, sizeof mapName, "../town");
    editorBuildingCount = 9;
    PrepareClientWorld();
    EXPECT_EQ(editorBuildingCount, 0);
    EXPECT_EQ(cameraViews[EDITOR_CAMERA_VIEW].z, 768.0f);
}

}  // namespace
