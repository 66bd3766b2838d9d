// The level generation's sequence on the sample city: the navigation graph
// is built from the street graph the world's first steps made, and the game
// reset's level step keeps a level it generated without building it again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "../world/city_fixture.h"
#include "game/level_generation.h"
#include "vehicles/nav_graph.h"
#include "vehicles/vehicle.h"

namespace {

class LevelGenerationTest : public CityGenerationTest
{
protected:
    void SetUp() override
    {
        CityGenerationTest::SetUp();
        ResetVehicleTables();
        const char* data = std::getenv("VELMORA_DATA_DIR");
        ASSERT_NE(data, nullptr);
        ASSERT_NE(getcwd(startFolder, sizeof(startFolder)), nullptr);
        ASSERT_EQ(chdir(data), 0);
        entered = true;
        std::snprintf(mapName, sizeof(mapName), "%s", "sample");
        isRoundMap = 0;
        isHost = 1;
    }
    void TearDown() override
    {
        if (entered) {
            EXPECT_EQ(chdir(startFolder), 0);
        }
        ResetVehicleTables();
        CityGenerationTest::TearDown();
    }

    char startFolder[4096] = {};
    bool entered = false;
};

} // namespace

TEST_F(LevelGenerationTest, TheNavigationGraphFollowsTheStreetsTheWorldBuilt)
{
    ASSERT_EQ(GenerateWorld(), 0);
    ASSERT_GT(streetCount, 1);
    // Two nodes a street: built after the street graph, not before it.
    EXPECT_EQ(navNodeCount, 2 * streetCount);
    EXPECT_EQ(worldReady, 1);
}

TEST_F(LevelGenerationTest, TheResetsLevelStepGeneratesOnceThenKeeps)
{
    ASSERT_EQ(KeepOrGenerateLevel(), 1);
    const int nodes = navNodeCount;
    ASSERT_GT(nodes, 0);
    // A kept level is not generated again: the graph is left as it is.
    navNodeCount = 3;
    EXPECT_EQ(KeepOrGenerateLevel(), 0);
    EXPECT_EQ(navNodeCount, 3);
    std::snprintf(mapName, sizeof(mapName), "%s", "other");
    EXPECT_EQ(KeepOrGenerateLevel(), 1);
    std::snprintf(mapName, sizeof(mapName), "%s", "sample");
    EXPECT_EQ(KeepOrGenerateLevel(), 1);
    EXPECT_EQ(navNodeCount, nodes);
}
