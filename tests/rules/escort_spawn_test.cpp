#include "humans/human.h"
#include "records/vehicle.h"
#include "reset_fixture.h"
#include "rules/escort_mode.h"
#include "rules/escort_spawn.h"
#include "rules/mode_services.h"
#include "rules_fixture.h"
#include "sim/player.h"
#include "vehicles/traffic.h"
#include "vehicles/vehicle.h"
#include "records/vehicle_type_names.h"
#include "vehicles/vehicle_type_setup.h"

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

// On the round map: one player drives the escort car with the gunner beside
// him, and the van carries its driver bot. Each vehicle is tied to its AI
// driver both ways, so the traffic update makes no second car for the
// escort's driver and the van's bot steers the van.
TEST_F(ResetTest, TheEscortCarAndVanAreTiedToTheirDrivers)
{
    vl_SetupVehicleTypes();
    gameMode = GAME_MODE_ESCORT;
    vl_ResetGame();
    ASSERT_EQ(worldReady, 1);
    const int p = CreatePlayer();
    ASSERT_GE(p, 0);
    SpawnEscort();

    const int h = players[p].humanIndex;
    ASSERT_GE(h, 0);
    const int car = humans[h].vehicleIndex;
    ASSERT_GE(car, 0);
    EXPECT_EQ(humans[h].seat, 0);
    const int carDriver = vehicles[car].aiDriver;
    ASSERT_GE(carDriver, 0);
    EXPECT_EQ(aiDrivers[carDriver].vehicleIndex, car);
    EXPECT_EQ(escortCrew[0], p);
    ASSERT_GE(escortCrew[1], 0);
    const int gunner = players[escortCrew[1]].humanIndex;
    ASSERT_GE(gunner, 0);
    EXPECT_EQ(humans[gunner].vehicleIndex, car);
    EXPECT_EQ(humans[gunner].seat, 1);

    ASSERT_GE(escortHostiles[0], 0);
    EXPECT_EQ(escortHostiles[1], -1);
    const int vanHuman = players[escortHostiles[0]].humanIndex;
    ASSERT_GE(vanHuman, 0);
    const int van = humans[vanHuman].vehicleIndex;
    ASSERT_GE(van, 0);
    EXPECT_EQ(vehicles[van].type, VEHICLE_VAN);
    EXPECT_EQ(vehicles[van].aiDriver, debugDriver);
    EXPECT_EQ(aiDrivers[debugDriver].vehicleIndex, van);
    EXPECT_EQ(vehicles[van].enginePower, 319.5f);

    UpdateTraffic();
    EXPECT_EQ(aiDrivers[carDriver].vehicleIndex, car);
    EXPECT_EQ(aiDrivers[debugDriver].vehicleIndex, van);
}
