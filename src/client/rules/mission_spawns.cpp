// Mission spawns. The crews are bot players of the bots' corporation whose
// humans sit in a traffic car that drives a planned route.
#include "rules/mission_spawns.h"

#include <cstring>

#include "foundation/game_random.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_types.h"
#include "records/file_system.h"
#include "rules/lab_guards.h"
#include "rules/mode_helpers.h"
#include "rules/mode_services.h"
#include "rules/offices_setup.h"
#include "sim/data_streams.h"
#include "sim/game_events.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/building_placement.h"
#include "world/street_graph.h"

// Puts mission targets into the world: a crewed town car with a disk on board, or an item in a
// building with guards around it. Both car spawns go through SpawnCrewCar, which makes the AI
// driver, its route, the vehicle, the driving bot and the car key in that order, then add their
// cargo and finally the gunners. Results are handed back through the mission globals, which keep
// their earlier values when no target item could be created. Random draws choose the streets, the
// crew size and the guard spots.
int32_t missionCarDriver = -1;
int32_t missionTargetItem = -1;
int32_t missionTargetBuilding = -1;
int32_t buildingSpotUsed[BUILDING_SPOTS];

namespace {

// Different slots let the driver hold the car key and the cargo at once.
constexpr int SLOT_KEY = 4;
constexpr int SLOT_CASE = 3;
constexpr int GUNNER_MAGAZINES = 4;

// A crew bot seated in the car; -1 when no player record was free.
int CreateCrewBot(int vehicle, int seat, int32_t expiry, bool missionCar)
{
    const int player = CreatePlayer();
    if (player < 0)
        return -1;
    Player* p = &players[player];
    p->corporation = CORPORATION_BOTS;
    p->isBot = 1;
    std::memset(p->name, 0, sizeof p->name);
    p->missionExpiry = expiry;
    // Only mission car crews carry the serial, so missionSerial must already hold this mission's
    // number when the car is spawned.
    if (missionCar)
        p->missionSerial = missionSerial;
    p->appearance[PLAYER_LOOK_GENDER] = 1;
    p->appearance[PLAYER_LOOK_UNIFORM_ON] = 2;
    p->appearance[PLAYER_LOOK_CLOTHING] = 1;
    // Seat 0 is the driver; gunners keep the bot words CreatePlayer left them.
    if (seat == 0) {
        p->botWords[0] = 1;
        p->botWords[1] = 0;
        p->botWords[2] = 0;
    }
    const Vehicle* v = &vehicles[vehicle];
    // The human index is stored before the player info event is posted.
    p->humanIndex = CreateHuman(&v->position, &v->rotation, player);
    PostPlayerInfoEvent(player);
    if (PlayerHasHuman(player)) {
        humans[p->humanIndex].vehicleIndex = vehicle;
        humans[p->humanIndex].seat = seat;
    }
    return player;
}

// Measures between the centres of the two street boxes. The result stays squared, so limits must
// be squared too: 768 units is 589824.
float StreetDistanceSq(int a, int b)
{
    const Vec3 ma = VecScale(VecAdd(streets[a].boxMin, streets[a].boxMax), 0.5f);
    const Vec3 mb = VecScale(VecAdd(streets[b].boxMin, streets[b].boxMax), 0.5f);
    const float dx = ma.x - mb.x, dy = ma.y - mb.y, dz = ma.z - mb.z;
    return dx * dx + dy * dy + dz * dz;
}

bool NarrowStreet(int s)
{
    return streets[s].widthA <= 3 && streets[s].widthB <= 3;
}

// The car and crew; returns the driver's player, -1 when the spawn stopped.
int SpawnCrewCar(bool intel, int32_t expiry, int* driverOut)
{
    *driverOut = -1;
    if (streetCount <= 0)
        return -1;
    const int side = vl_rand() & 1;
    const int start = PickRandomStreet();
    // Gives a position from 0 up to but not including 1; a draw of 128 is 0.5.
    const float place = (float)(vl_rand() & 255) / 256.0f;
    const int driver = SpawnTrafficCar(VEHICLE_TOWN_CAR, 0, start, side, 1, place);
    missionCarDriver = driver;
    if (driver < 0 || driver >= MAX_AI_DRIVERS)
        return -1;
    *driverOut = driver;
    AIDriver* d = &aiDrivers[driver];
    int destination = PickRandomStreet();
    if (intel) {
        const int from = d->street;
        // An intel car should have a long trip, so destinations closer than 768 units are drawn
        // again. The round limit ends the search in a small city, where the last draw is used even
        // if it is near.
        for (int round = 0; round < INTEL_CAR_ROUNDS && from >= 0 && from < streetCount && destination >= 0 &&
                            destination < streetCount && StreetDistanceSq(from, destination) < INTEL_CAR_MIN_DISTANCE_SQ;
             round++) {
            destination = vl_rand() % streetCount;
            // Redraws prefer narrow streets, but after the limit a wide one is accepted. The first
            // destination, drawn above, is not tested for width.
            for (int draw = 0; draw < INTEL_CAR_ROUNDS && !NarrowStreet(destination); draw++)
                destination = vl_rand() % streetCount;
        }
    }
    PlanDriverRoute(driver, d->street, side, destination, vl_rand() & 1);
    Mat3 r = TurnedAboutUp(MODE_HALF_PI);
    TurnAboutUp(&r, d->heading);
    // The quarter turn comes first and the driver's heading is added to it. The rotation is stored
    // before the vehicle is created for this driver.
    d->rotation = r;
    const int vehicle = CreateDriverVehicle(driver);
    if (vehicle < 0)
        return -1;
    d->vehicleIndex = vehicle;
    // Driver and vehicle refer to each other, so both links are set together.
    vehicles[vehicle].aiDriver = driver;
    const int crew = CreateCrewBot(vehicle, 0, expiry, !intel);
    if (crew < 0)
        return -1;
    const int human = players[crew].humanIndex;
    if (human >= 0) {
        const Vec3 at = vehicles[vehicle].position;
        const Mat3 identity = ModeIdentity();
        const int key = vl_CreateItem(ITEM_KEY, &at, nullptr, &identity);
        if (key >= 0) {
            // The key is tied to this car before it goes to the driver.
            items[key].keyVehicle = vehicle;
            PutItem(key, -1, human, SLOT_KEY);
        }
    }
    return crew;
}

void AddGunners(int vehicle, int32_t expiry, bool missionCar)
{
    // Seat 1 is always filled, and seats 2 and 3 each by an even chance. If only the second draw
    // succeeds the list is 1, 3 with count 2, so the unused last entry is not read.
    int seats[3] = {1, 0, 0};
    int count = 1;
    if ((vl_rand() & 1) == 0)
        seats[count++] = 2;
    if ((vl_rand() & 1) == 0)
        seats[count++] = 3;
    for (int g = 0; g < count; g++) {
        const int gunner = CreateCrewBot(vehicle, seats[g], expiry, missionCar);
        // A failed bot means no player record was free, so the remaining seats are not tried.
        if (gunner < 0)
            return;
        GiveWeaponWithMagazines(players[gunner].humanIndex, ITEM_9MM, GUNNER_MAGAZINES);
    }
}

}  // namespace

void SpawnMissionCar(int32_t diskType, int32_t expiry)
{
    int driver = -1;
    const int crew = SpawnCrewCar(false, expiry, &driver);
    if (crew < 0)
        return;
    const int human = players[crew].humanIndex;
    const int vehicle = aiDrivers[driver].vehicleIndex;
    const Vec3 at = vehicles[vehicle].position;
    const Mat3 identity = ModeIdentity();
    const int bag = vl_CreateItem(ITEM_BRIEFCASE, &at, nullptr, &identity);
    if (bag >= 0)
        items[bag].type = ITEM_OPEN_BRIEFCASE;
    const int disk = vl_CreateItem(diskType, &at, nullptr, &identity);
    if (disk >= 0) {
        // The targets are set only once the disk exists. Without a case the disk stays at the
        // car's position and is still the target.
        missionTargetItem = disk;
        missionTargetBuilding = MISSION_CAR_BUILDING;
        if (bag >= 0)
            PutItem(bag, disk, -1, 0);
    }
    if (bag >= 0) {
        items[bag].type = ITEM_BRIEFCASE;
        if (human >= 0)
            PutItem(bag, -1, human, SLOT_CASE);
    }
    AddGunners(vehicle, expiry, true);
}

int SpawnIntelCar(const char* fileName, int32_t content, int32_t expiry)
{
    if (streetCount <= 0)
        return -1;
    int driver = -1;
    const int crew = SpawnCrewCar(true, expiry, &driver);
    // Returns the AI driver even when its vehicle or crew failed; it is -1 only if no traffic car
    // was spawned.
    if (crew < 0)
        return driver;
    const int human = players[crew].humanIndex;
    const int vehicle = aiDrivers[driver].vehicleIndex;
    const Vec3 at = vehicles[vehicle].position;
    const Mat3 identity = ModeIdentity();
    const int disk = vl_CreateItem(ITEM_RED_DISK, &at, nullptr, &identity);
    if (disk >= 0) {
        const int fs = CreateFileSystem(FILE_SYSTEM_CAPACITY_DISK);
        items[disk].fileSystem = fs;
        AddDriveFile(fs, content, fileName, 0);
        if (human >= 0)
            PutItem(disk, -1, human, SLOT_CASE);
    }
    // Intel gunners get no mission serial, like their driver. The mission target globals are not
    // touched by this spawn.
    AddGunners(vehicle, expiry, false);
    return driver;
}

void SpawnBuildingMission(int building, int32_t itemType)
{
    if (!placedBuildings || building < 0 || building >= placedBuildingCount)
        return;
    const PlacedBuilding* b = &placedBuildings[building];
    // The cap keeps spot numbers inside buildingSpotUsed.
    const int count = b->pointGroupCount < BUILDING_SPOTS ? b->pointGroupCount : BUILDING_SPOTS;
    if (count <= 0)
        return;
    std::memset(buildingSpotUsed, 0, sizeof buildingSpotUsed);
    const int n = (vl_rand() & 1) + (vl_rand() & 1) + (vl_rand() & 1);
    // Three coin flips give n from 0 to 3, so two to five guards, limited by the spots: n = 3
    // gives 5 with ten spots but 4 with four.
    const int k = n + 1 < count ? n + 2 : count;
    for (int g = 0; g < k; g++) {
        int spot = vl_rand() % count;
        // Redraws avoid spots already taken, but only up to the limit; after that two guards may
        // share one.
        for (int d = 0; d < GUARD_POINT_REDRAWS && buildingSpotUsed[spot]; d++)
            spot = vl_rand() % count;
        buildingSpotUsed[spot] = 1;
        const PlacedPointGroup* point = &b->pointGroups[spot];
        CreateBotSpawnSlot(0, &point->origin, GuardFacing(point->turns));
    }
    const Mat3 identity = ModeIdentity();
    const int item = vl_CreateItem(itemType, &b->objectivePoint, nullptr, &identity);
    // The guards are already placed here; without the item they remain and the target globals keep
    // their old values.
    if (item < 0)
        return;
    items[item].fileSystem = CreateFileSystem(FILE_SYSTEM_CAPACITY_DISK);
    missionTargetItem = item;
    missionTargetBuilding = building;
}

// Leaves missionSerial alone; ResetMissions clears that.
void ResetMissionSpawns()
{
    missionCarDriver = -1;
    missionTargetItem = -1;
    missionTargetBuilding = -1;
    std::memset(buildingSpotUsed, 0, sizeof buildingSpotUsed);
}
