// The level generation's sequence on the sample city: the navigation graph
// is built from the street graph the world's first steps made, and the game
// reset's level step keeps a level it generated without building it again.
#include <gtest/gtest.h>

#include "../vehicles/sample_city_fixture.h"
#include "game/level_generation.h"
#include "vehicles/nav_graph.h"
#include "vehicles/vehicle.h"

namespace {

class LevelGenerationTest : public SampleCityTest {};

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
