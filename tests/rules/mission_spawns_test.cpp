// The targets of the corporate missions: the guards and the disk of a
// building mission, and the mission car with its crew on the sample city's
// streets.
#include <cstdlib>
#include <set>

#include "foundation/kept_tables.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/item_types.h"
#include "records/file_system.h"
#include "records/vehicle_type_names.h"
#include "reset_fixture.h"
#include "rules/corporation.h"
#include "rules/mission_spawns.h"
#include "rules_fixture.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/building_placement.h"
#include "world/street_graph.h"

namespace {

class BuildingMissionTest : public RulesTest
{
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        vl_SetupItemTypes();
        placedBuildings = (PlacedBuilding*)ZDTakeTable(MAX_PLACED_BUILDINGS * sizeof(PlacedBuilding));
        placedBuildingCount = 3;
    }

    // Building b with `spots` guard spots, spot k at (10 k + 1, 2, -3 k) facing
    // code k mod 4, and its item spot.
    static void Spots(int b, int spots)
    {
        PlacedBuilding* p = &placedBuildings[b];
        p->pointGroupCount = spots;
        for (int k = 0; k < spots; k++) {
            p->pointGroups[k].origin = Vec3{10.0f * (float)k + 1.0f, 2.0f, -3.0f * (float)k};
            p->pointGroups[k].turns = k % 4;
        }
        p->objectivePoint = Vec3{7.5f, 1.25f, -9.0f};
    }

    static int SlotsInUse()
    {
        int n = 0;
        for (const BotSpawnSlot& s : botSpawnSlots)
            n += s.inUse != 0;
        return n;
    }
};

} // namespace

// One guard spot: one guard there, facing by the spot's code; the item lies
// at the item spot with a disk drive of its own and is the mission's target.
TEST_F(BuildingMissionTest, ASingleSpotGetsOneGuardAndTheItemLiesAtTheItemSpot)
{
    Spots(2, 2);
    placedBuildings[2].pointGroupCount = 1;
    SpawnBuildingMission(2, ITEM_GOLD_DISK);
    ASSERT_EQ(SlotsInUse(), 1);
    const BotSpawnSlot& guard = botSpawnSlots[0];
    EXPECT_EQ(guard.home.x, 1.0f);
    EXPECT_EQ(guard.home.y, 2.0f);
    EXPECT_EQ(guard.home.z, 0.0f);
    EXPECT_EQ(guard.heading, 0.0f);
    EXPECT_EQ(guard.playerIndex, -1);
    ASSERT_NE(missionTargetItem, -1);
    const Item& disk = items[missionTargetItem];
    EXPECT_EQ(disk.type, ITEM_GOLD_DISK);
    EXPECT_EQ(disk.position.x, 7.5f);
    EXPECT_EQ(disk.position.y, 1.25f);
    EXPECT_EQ(disk.position.z, -9.0f);
    ASSERT_GE(disk.fileSystem, 0);
    EXPECT_EQ(fileSystems[disk.fileSystem].capacity, FILE_SYSTEM_CAPACITY_DISK);
    EXPECT_EQ(missionTargetBuilding, 2);
}

// With five spots or more a building gets two to five guards, each on a spot
// of its own, turned by the spot's facing code; without spots nothing spawns.
TEST_F(BuildingMissionTest, FiveSpotsGetTwoToFiveGuardsOnSpotsOfTheirOwn)
{
    Spots(1, 6);
    std::set<int> counts;
    for (uint32_t seed = 1; seed <= 40; seed++) {
        ResetMissionSpawns();
        for (BotSpawnSlot& s : botSpawnSlots)
            s.inUse = 0;
        vl_srand(seed);
        SpawnBuildingMission(1, ITEM_RED_DISK);
        const int n = SlotsInUse();
        counts.insert(n);
        std::set<int> spots;
        for (int s = 0; s < n; s++) {
            const BotSpawnSlot& guard = botSpawnSlots[s];
            const int k = (int)((guard.home.x - 1.0f) / 10.0f);
            ASSERT_GE(k, 0);
            ASSERT_LT(k, 6);
            spots.insert(k);
            const float headings[4] = {0.0f, 1.5707964f, 3.1415927f, -1.5707964f};
            EXPECT_EQ(guard.heading, headings[k % 4]) << k;
            EXPECT_EQ(guard.home.z, -3.0f * (float)k);
        }
        EXPECT_EQ((int)spots.size(), n) << "two guards on one spot";
    }
    EXPECT_EQ(*counts.begin(), 2);
    EXPECT_EQ(*counts.rbegin(), 5);

    ResetMissionSpawns();
    for (BotSpawnSlot& s : botSpawnSlots)
        s.inUse = 0;
    SpawnBuildingMission(0, ITEM_RED_DISK);   // building 0 has no spots
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_EQ(missionTargetItem, -1);
    SpawnBuildingMission(3, ITEM_RED_DISK);   // not a building of the level
    EXPECT_EQ(missionTargetItem, -1);
}

// On the sample city's streets: a town car driven by a bot of the bots'
// corporation with the car's key in slot 4 and, in slot 3, a closed
// briefcase holding the disk; one to three gunners, each with a 9mm.
TEST_F(ResetTest, TheMissionCarsDriverCarriesTheDiskInAClosedBriefcase)
{
    vl_SetupVehicleTypes();   // the town car needs its type
    vl_SetupItemTypes();      // and the briefcase what fits into it
    ASSERT_TRUE(StartPracticeOnSample(5000));
    ASSERT_GT(streetCount, 0);
    int vehiclesBefore = 0;
    for (const Vehicle& v : vehicles)
        vehiclesBefore += v.inUse != 0;
    SpawnMissionCar(ITEM_BLUE_DISK, 123456);

    ASSERT_GE(missionCarDriver, 0);
    const int car = aiDrivers[missionCarDriver].vehicleIndex;
    ASSERT_GE(car, 0);
    EXPECT_EQ(vehicles[car].type, VEHICLE_TOWN_CAR);
    EXPECT_EQ(vehicles[car].aiDriver, missionCarDriver);
    int vehiclesAfter = 0;
    for (const Vehicle& v : vehicles)
        vehiclesAfter += v.inUse != 0;
    EXPECT_EQ(vehiclesAfter, vehiclesBefore + 1);

    int driver = -1, gunners = 0;
    for (int h = 0; h < MAX_HUMANS; h++) {
        if (!humans[h].inUse || humans[h].vehicleIndex != car)
            continue;
        const int p = humans[h].playerIndex;
        ASSERT_GE(p, 0);
        EXPECT_EQ(players[p].isBot, 1);
        EXPECT_EQ(players[p].corporation, CORPORATION_BOTS);
        EXPECT_EQ(players[p].missionExpiry, 123456);
        if (humans[h].seat == 0) {
            driver = h;
            continue;
        }
        gunners++;
        ASSERT_GE(humans[h].slots[SLOT_RIGHT_HAND].count, 1) << "a gunner holds his gun";
        EXPECT_EQ(items[humans[h].slots[SLOT_RIGHT_HAND].items[0]].type, ITEM_9MM);
    }
    ASSERT_NE(driver, -1);
    EXPECT_GE(gunners, 1);
    EXPECT_LE(gunners, 3);
    ASSERT_EQ(humans[driver].slots[4].count, 1);
    const Item& key = items[humans[driver].slots[4].items[0]];
    EXPECT_EQ(key.type, ITEM_KEY);
    EXPECT_EQ(key.keyVehicle, car);
    ASSERT_EQ(humans[driver].slots[3].count, 1);
    const int bag = humans[driver].slots[3].items[0];
    EXPECT_EQ(items[bag].type, ITEM_BRIEFCASE);
    ASSERT_EQ(items[bag].childCount, 1);
    EXPECT_EQ(items[bag].children[0], missionTargetItem);
    EXPECT_EQ(items[missionTargetItem].type, ITEM_BLUE_DISK);
    EXPECT_EQ(items[missionTargetItem].parentItem, bag);
    EXPECT_EQ(missionTargetBuilding, MISSION_CAR_BUILDING);
}
