#include "records/vehicle.h"
#include "rules/escort_mode.h"
#include "rules/escort_spawn.h"
#include "rules/mode_services.h"
#include "rules_fixture.h"
#include "sim/player.h"

// Without streets nothing can be escorted: the lists stay empty and no
// player gets a body, and nothing indexes a street that does not exist.
TEST_F(RulesTest, EscortWithoutStreetsSpawnsNothing)
{
    escortResult = ESCORT_FAILURE;
    escortCrew[3] = 7;
    escortDriver = 5;   // the last game's
    const int p = CreatePlayer();
    SpawnEscort();
    for (int i = 0; i < ESCORT_SLOTS; i++) {
        EXPECT_EQ(escortCrew[i], -1);
        EXPECT_EQ(escortHostiles[i], -1);
    }
    EXPECT_EQ(escortResult, ESCORT_UNDECIDED);
    EXPECT_EQ(escortDriver, -1);
    EXPECT_EQ(players[p].humanIndex, -1);
    EXPECT_EQ(escortCarType, 0);
    EXPECT_EQ(escortVanCrew, 0);
}
