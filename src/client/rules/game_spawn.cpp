// The objects each mode starts with. Only Practice and Solo create objects
// here; the team modes start empty and fill through their menus.
#include "rules/game_spawn.h"

#include <cstring>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "foundation/debug_console.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_documents.h"
#include "items/item_types.h"
#include "items/telephones.h"
#include "models/track_buffers.h"
#include "records/file_system.h"
#include "records/mode_settings.h"
#include "records/vehicle_type_names.h"
#include "rules/corporation.h"
#include "rules/corporation_events.h"
#include "rules/game_rules.h"
#include "rules/inventory_save.h"
#include "rules/map_choice.h"
#include "rules/offices_setup.h"
#include "rules/pending_calls.h"
#include "sim/data_streams.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/physics_debug.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"
#include "world/generate_world.h"
#include "world/land.h"
#include "world/street_graph.h"
#include "world/test_track.h"

// Creates the objects a game starts with, as the last part of a reset. SpawnGameObjects is the
// entry: on the host it spawns Solo or World, then the track buffers are built on host and client
// alike, and Practice follows because its trains need the track's stops. The host ends by stocking
// the shops and posting the players, once their humans and corporations are set. The spawn helpers
// pass indices into the shared players, humans, items and corporations tables and check them
// before use, so a failed creation leaves a gap and the rest goes on.
const int32_t uniformTableA[UNIFORM_TABLE_SIZE] = {6, 10, 11, 2, 1, 2};
const int32_t uniformTableB[UNIFORM_TABLE_SIZE] = {2, 9, 8, 3, 7, 1};

namespace {

constexpr int SPAWN_KIND_PLACED = 1;
constexpr int SPAWN_KIND_PRACTICE = 3;
constexpr float PRACTICE_HEIGHT = 62.0f;
constexpr float LOW_MAP_HEIGHT = 26.0f;
constexpr float TRACK_MAP_HEIGHT = 25.25f;
constexpr float OPPONENT_OFFSET_X = 32.0f;
constexpr int DOOR_OPEN = 1;
constexpr float PI_F = 3.14159265358979f;
// The practice layout is made for ground one unit under its height: the
// human's pelvis stands there and the computer, which never falls, sits at
// table height a quarter above it.
constexpr float PRACTICE_GROUND_CLEARANCE = 1.0f;
constexpr float GROUND_PROBE_ABOVE = 64.0f;   // how far above the spawn area the ground is looked for
constexpr float GROUND_PROBE_BELOW = 256.0f;  // and how far below it
constexpr float CITY_CELL_SIZE = 4.0f;  // world units per city cell
// Ten bills of three bits from the lowest: 1, 0, 0, 0, 2, 0, 0, 0, 6, 0.
constexpr uint32_t PRACTICE_CASH_BILLS = 0x6002001u;
// Ten bills take positions 0 to 9, so the top one is 9.
constexpr int32_t PRACTICE_CASH_TOP = 9;

Mat3 Identity()
{
    return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

// The range is tested before the table is read, so the result of CreateHuman can be passed in
// unchecked, even when it is negative.
bool HumanValid(int h)
{
    return h >= 0 && h < MAX_HUMANS && humans[h].inUse;
}

// Creates the kit at the human's own position and then puts it into the slots. An item that could
// not be made is skipped and the remaining ones are still tried.
void GiveKit(int human, const KitItem* kit, int count)
{
    if (!HumanValid(human))
        return;
    const Vec3 at = humans[human].position;
    const Mat3 r = Identity();
    for (int k = 0; k < count; k++) {
        const int item = SpawnItem(kit[k].type, &at, &r);
        if (item != -1)
            PutItem(item, -1, human, kit[k].slot);
    }
}

void OpenDoors(int count)
{
    // Opens corporations 0 to count - 1, so 3 opens 0, 1 and 2. The second bound keeps a larger
    // count inside the table.
    for (int c = 0; c < count && c < CORPORATION_COUNT; c++) {
        PostDoorEvent(c, DOOR_OPEN);
        corporations[c].doorOpen = 1;
    }
}

// Takes the result of SpawnItem directly: the -1 of a failed creation ends at the guard. A plain
// item falls to the default case and stays as it was created.
void SetUpPracticeItem(int item, int setup)
{
    if (item < 0 || item >= MAX_ITEMS || !items[item].inUse)
        return;
    Item* it = &items[item];
    switch (setup) {
    case PRACTICE_ITEM_COMPUTER:
        GivePracticeComputerDrive(item);
        break;
    case PRACTICE_ITEM_MEMO:
        SetDiskText(item, practiceMemoText);
        break;
    case PRACTICE_ITEM_NEWSPAPER:
        SetDiskText(item, serverInfoText);
        break;
    case PRACTICE_ITEM_RADIO_CHANNEL_1:
        it->channel = 1;
        break;
    case PRACTICE_ITEM_PHONE_1111:
        it->phoneNumber = 1111;
        break;
    case PRACTICE_ITEM_PHONE_2222:
        it->phoneNumber = 2222;
        // Of the three practice phones only this one is put into the dialling state.
        it->phoneState = PHONE_DIALLING;
        break;
    case PRACTICE_ITEM_PHONE_3333:
        it->phoneNumber = 3333;
        break;
    case PRACTICE_ITEM_CASH_BILLS:
        it->cashBills = PRACTICE_CASH_BILLS;
        it->cashTop = PRACTICE_CASH_TOP;
        break;
    default:
        break;
    }
}

// Both practice players pass through here, but the opponent returns early: the kit, the trains,
// the car and the loose items belong to player 0. Player 0 must be spawned first, because the
// opponent's route point is read from player 0's human.
void SpawnPracticePlayer(int i, const Vec3& shift)
{
    const Vec3 place = PracticePlayerPosition(i);
    const Vec3 at{place.x + shift.x, place.y + shift.y, place.z + shift.z};
    Player* p = &players[i];
    p->inUse = 1;
    if (i == PRACTICE_OPPONENT) {
        p->routeCount = 0;
        // The look that is in place while CreateHuman runs. The uniform and clothing entries are
        // set again after the call; the gender and the name stay.
        p->appearance[PLAYER_LOOK_UNIFORM_ON] = 2;
        p->appearance[PLAYER_LOOK_GENDER] = 1;
        std::memset(p->name, 0, sizeof p->name);
        std::strcpy(p->name, "test");
        p->appearance[PLAYER_LOOK_CLOTHING] = 1;
    }
    p->corporation = i == 0 ? 0 : 1;
    const Mat3 r = Identity();
    p->humanIndex = CreateHuman(&at, &r, i);
    p->appearance[PLAYER_LOOK_UNIFORM_ON] = 1;
    p->appearance[PLAYER_LOOK_CLOTHING] = 1;
    if (i == 0) {
        p->appearance[PLAYER_LOOK_UNIFORM_COLOUR] = 1;
    } else {
        // Both tables are read with the same index, so clothing and colour form a pair. Player 1
        // reads entry 0, clothing 6 with colour 2; player 7 would wrap round to entry 0 again.
        p->appearance[PLAYER_LOOK_CLOTHING] = uniformTableA[(i - 1) % UNIFORM_TABLE_SIZE];
        p->appearance[PLAYER_LOOK_UNIFORM_COLOUR] = uniformTableB[(i - 1) % UNIFORM_TABLE_SIZE];
    }
    // The human was made before the uniform was chosen: it takes it now.
    if (HumanValid(p->humanIndex)) {
        Human* h = &humans[p->humanIndex];
        h->uniform = 1;
        h->outfit = p->appearance[PLAYER_LOOK_CLOTHING];
        h->outfitColor = p->appearance[PLAYER_LOOK_UNIFORM_COLOUR];
        h->necklace = p->appearance[PLAYER_LOOK_NECKLACE];
    }
    if (i == PRACTICE_OPPONENT) {
        p->routeState = 0;
        const int leader = players[0].humanIndex;
        // The opponent's route leads to where player 0's pelvis is at this moment; it is a copy
        // and does not follow later movement. Without a valid leader the opponent's own place is
        // used.
        p->routePoint = HumanValid(leader) ? humans[leader].bones[BONE_PELVIS].position : at;
        p->routeCount = 1;
        return;
    }
    GiveKit(p->humanIndex, practiceKit, practiceKitCount);

    // The row of loose items starts two units back along z. With no shift, player 0 at (1508, 62,
    // 1480) gives row z 1478, the car at x 1518 and the items at x 1510, from the table at z 1478
    // to the bandage at z 1511.
    const Vec3 row{at.x, at.y, at.z - 2.0f};
    const Vec3 carAt{row.x + 10.0f, row.y, row.z};
    SpawnTrains();  // one at each stop of the test course; none on a city map
    practiceVehicle = vl_CreateVehicle(VEHICLE_BEAMER, &carAt, nullptr, &r, SPAWN_KIND_PRACTICE);
    for (int k = 0; k < practiceItemCount; k++) {
        const PracticeItem* e = &practiceItems[k];
        const Vec3 itemAt{row.x + 2.0f, row.y + e->height, row.z + (float)e->zOffset};
        SetUpPracticeItem(SpawnItem(e->type, &itemAt, &r), e->setup);
    }
}

void SpawnPractice()
{
    const Vec3 shift = PracticeShift();
    // Only a sideways move is logged. On a city that covers the fixed place PracticeShift changes
    // the height alone, and x and z are exactly 0.
    if (shift.x != 0.0f || shift.z != 0.0f)
        vl_debug_log("Practice place outside this city: the practice game starts at its spawn area");
    // Player 0 goes first, since the opponent's route needs a finished human to aim at.
    SpawnPracticePlayer(0, shift);
    SpawnPracticePlayer(PRACTICE_OPPONENT, shift);
    SpawnRandomTraffic(PRACTICE_TRAFFIC_CARS);
    OpenDoors(PRACTICE_OPEN_DOORS);
}

void SpawnSolo()
{
    static const KitItem soloKit[] = {
        {ITEM_M16, 0}, {ITEM_M16_MAGAZINE, 1}, {ITEM_M16_MAGAZINE, 3}, {ITEM_M16_MAGAZINE, 3},
    };
    Player* p = &players[0];
    p->inUse = 1;
    p->corporation = 0;
    Mat3 r = Identity();
    // The middle row of the identity matrix, (0, 1, 0), is the up axis. It is copied out before
    // the call that changes r.
    const Vec3 up{r.m[3], r.m[4], r.m[5]};
    ZDRotateAndNormalizeMat3(&r, &up, PI_F);
    const Vec3 at{138.0f, 26.0f, 138.0f};
    p->humanIndex = CreateHuman(&at, &r, 0);
    // The yaw is stored apart from the rotation matrix, so it is given the same half turn.
    if (HumanValid(p->humanIndex))
        humans[p->humanIndex].yaw = PI_F;
    GiveKit(p->humanIndex, soloKit, (int)(sizeof soloKit / sizeof soloKit[0]));
    const Vec3 carAt{140.0f, 26.0f, 138.0f};
    // r has been turned by now; the car takes a fresh matrix and stands unturned.
    const Mat3 identity = Identity();
    vl_CreateVehicle(VEHICLE_TOWN_CAR, &carAt, nullptr, &identity, SPAWN_KIND_PLACED);
}

Mat3 TurnedIdentity(float angle)
{
    Mat3 r = Identity();
    const Vec3 up{0.0f, 1.0f, 0.0f};
    ZDRotateAndNormalizeMat3(&r, &up, angle);
    return r;
}

// Holds the saved count within 0 to MAX_SAVED_VEHICLES, so that the loops over savedVehicles stay
// inside the table whatever number was loaded.
int SavedVehicleTotal()
{
    return savedVehicleCount < 0                   ? 0
           : savedVehicleCount > MAX_SAVED_VEHICLES ? MAX_SAVED_VEHICLES
                                                    : savedVehicleCount;
}

// Needs the cars to be created already, because it reads the newIndex that SpawnWorld stores.
// Without a valid human nothing is restored, neither the inventory nor the seat.
void RestoreWorldPlayer(int i)
{
    Player* p = &players[i];
    const Mat3 r = TurnedIdentity(p->savedHeading);
    p->humanIndex = CreateHuman(&p->savedPosition, &r, i);
    if (!HumanValid(p->humanIndex))
        return;
    Human* h = &humans[p->humanIndex];
    h->ownerAccount = p->accountIndex;
    h->yaw = p->savedHeading;
    RestorePlayerInventory(i);
    if (p->savedVehicle == -1)
        return;
    const int total = SavedVehicleTotal();
    for (int k = 0; k < total; k++) {
        if (savedVehicles[k].savedIndex != p->savedVehicle)
            continue;
        // A car may get another index than it had when it was saved, so the player's saved index
        // is translated. A car saved as 12 and created as 3 gives vehicleIndex 3 to a player whose
        // savedVehicle is 12. Without a matching entry the human is not put into a car.
        h->vehicleIndex = savedVehicles[k].newIndex;
        h->seat = p->savedSeat;
    }
}

// The World day starts as the last one ended: cars, players with what they
// carried, managers and open offices.
void SpawnWorld()
{
    const int total = SavedVehicleTotal();
    for (int k = 0; k < total; k++) {
        SavedVehicle* v = &savedVehicles[k];
        // The new index is kept beside the saved one for the players restored next; this loop must
        // therefore run before theirs.
        v->newIndex = vl_CreateVehicle(v->type, &v->position, nullptr, &v->rotation, v->spawnKind);
    }
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (players[i].inUse && players[i].savedValid)
            RestoreWorldPlayer(i);
    for (int c = 0; c < CORPORATION_COUNT; c++) {
        const int m = corporations[c].manager;
        if (m == -1)
            continue;
        // The post is emptied before the manager is appointed again through
        // MakeCorporationManager. If the saved manager's player slot is no longer in use, the post
        // stays at -1.
        corporations[c].manager = -1;
        if (m >= 0 && m < MAX_PLAYERS && players[m].inUse)
            MakeCorporationManager(c, m);
    }
    OpenDoors(CORPORATION_COUNT);
}

// The test course's fifth stop gives the level's start point on "test2";
// the track buffers are built on every map (empty without pieces).
void BuildTrackForMap()
{
    constexpr int START_STOP = 4;
    if (std::strcmp(mapName, "test2") == 0) {
        BuildTestTrack();
        // Stops count from 0, so index 4 is the fifth and at least five must exist. With fewer,
        // levelStartPoint keeps its earlier value.
        if (trackCheckpointCount > START_STOP) {
            const TrackCheckpoint* stop = &trackCheckpoints[START_STOP];
            levelStartPoint = Vec3{stop->x + 16.0f, stop->y + 1.0f, stop->z};
        } else {
            vl_debug_log("Test course has %d stops: the level start point stays", (int)trackCheckpointCount);
        }
    }
    BuildTrackBuffers();
}

} // namespace

// One entry for each item, so a slot may be named more than once: slots 3 and 4 are each given two
// magazines and slot 5 two grenades.
const KitItem practiceKit[] = {
    {ITEM_M16, 0},          {ITEM_M16_MAGAZINE, 1}, {ITEM_M16_MAGAZINE, 3}, {ITEM_M16_MAGAZINE, 3},
    {ITEM_M16_MAGAZINE, 4}, {ITEM_M16_MAGAZINE, 4}, {ITEM_GRENADE, 5},      {ITEM_GRENADE, 5},
};
const int practiceKitCount = (int)(sizeof practiceKit / sizeof practiceKit[0]);

// The second number is the distance along z from the table. Table, computer and memo share 0,
// where only the computer is raised, by 0.25; the offsets after them do not repeat.
const PracticeItem practiceItems[] = {
    {ITEM_TABLE, 0, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_COMPUTER, 0, 0.25f, PRACTICE_ITEM_COMPUTER},
    {ITEM_MEMO, 0, 0.0f, PRACTICE_ITEM_MEMO},
    {ITEM_NEWSPAPER, 1, 0.0f, PRACTICE_ITEM_NEWSPAPER},
    {ITEM_WALKIE_TALKIE, 2, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_WALKIE_TALKIE, 3, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_WALKIE_TALKIE, 4, 0.0f, PRACTICE_ITEM_RADIO_CHANNEL_1},
    {ITEM_WALKIE_TALKIE, 5, 0.0f, PRACTICE_ITEM_RADIO_CHANNEL_1},
    {ITEM_WALKIE_TALKIE, 6, 0.0f, PRACTICE_ITEM_RADIO_CHANNEL_1},
    {ITEM_CELL_PHONE, 7, 0.0f, PRACTICE_ITEM_PHONE_1111},
    {ITEM_CELL_PHONE, 8, 0.0f, PRACTICE_ITEM_PHONE_2222},
    {ITEM_CELL_PHONE, 9, 0.0f, PRACTICE_ITEM_PHONE_3333},
    {ITEM_CASH_STACK, 10, 0.0f, PRACTICE_ITEM_CASH_BILLS},
    {ITEM_CASH_STACK, 11, 0.0f, PRACTICE_ITEM_CASH_BILLS},
    {ITEM_CASH_STACK, 12, 0.0f, PRACTICE_ITEM_CASH_BILLS},
    {ITEM_CASH_STACK, 13, 0.0f, PRACTICE_ITEM_CASH_BILLS},
    {ITEM_CASH_STACK, 14, 0.0f, PRACTICE_ITEM_CASH_BILLS},
    {ITEM_GRENADE, 15, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_GRENADE, 16, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_GRENADE, 17, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_BRIEFCASE, 19, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_SOCCER_BALL, 21, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_CASH, 22, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_CASH, 23, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_CASH, 24, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_CASH, 25, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_CASH, 26, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_BLUE_DISK, 28, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_UZI, 29, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_UZI_MAGAZINE, 30, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_UZI_MAGAZINE, 31, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_UZI_MAGAZINE, 32, 0.0f, PRACTICE_ITEM_PLAIN},
    {ITEM_BANDAGE, 33, 0.0f, PRACTICE_ITEM_PLAIN},
};
const int practiceItemCount = (int)(sizeof practiceItems / sizeof practiceItems[0]);

const char practiceMemoText[] =
    "TEST TEST TEST\nNEXT LINE\nLOTS OF STUFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF!\n"
    "LOTS OF STUFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF!\n\nEND\n\nNot the end\nMore stuffffff!";

int32_t practiceVehicle = -1;
Vec3 levelStartPoint;

// Player 0 has a place of its own; the others stand in rows of four along z, the next row two
// units further in x. On the default place player 1 gets (1540, 62, 1474) and player 5 (1542, 62,
// 1474), both with the 32 units of OPPONENT_OFFSET_X included.
Vec3 PracticePlayerPosition(int i)
{
    float y = PRACTICE_HEIGHT;
    int gx = i == 0 ? 1508 : 1508 + 2 * (i >> 2);
    int gz = i == 0 ? 1528 - 48 : 1520 + 2 * (i & 3) - 48;
    if (std::strcmp(mapName, "test2") == 0) {
        // On the test course player 0 uses the row formula too: it stands at (1088, 25.25, 1072)
        // and player 1 at (1120, 25.25, 1074).
        y = TRACK_MAP_HEIGHT;
        gx = 1088 + 2 * (i >> 2);
        gz = 1120 + 2 * (i & 3) - 48;
    } else if (std::strcmp(mapName, "test") == 0 || std::strcmp(mapName, "versus") == 0 ||
               std::strcmp(mapName, "data") == 0) {
        // These maps change the height alone; x and z stay those of the default place.
        y = LOW_MAP_HEIGHT;
    }
    const float x = (float)gx + (i == 0 ? 0.0f : OPPONENT_OFFSET_X);
    return Vec3{x, y, (float)gz};
}

namespace {

// The height one unit above the ground under `at` (looked for from above
// it down to far below), or `fallback` when nothing is there.
float HeightAboveGround(Vec3 at, float fallback)
{
    // For a place at height 62 the ray runs from 126 down to -194. Ground hit at 40 returns 41.
    // The fallback is returned as given, so a caller that wants the clearance in it must add it.
    const Vec3 above{at.x, at.y + GROUND_PROBE_ABOVE, at.z};
    const Vec3 below{at.x, at.y - GROUND_PROBE_BELOW, at.z};
    return TraceRay(&above, &below, 0) ? traceHit.point.y + PRACTICE_GROUND_CLEARANCE : fallback;
}

} // namespace

Vec3 PracticeShift()
{
    if (streetCount <= 0 || std::strcmp(mapName, "test2") == 0)
        return Vec3{};
    const Vec3 place = PracticePlayerPosition(0);
    // Positions become city cells of four units: x 1508 and z 1480 give cell (377, 370), which
    // must lie within the city's extents, edges included, for the fixed place to be used.
    const int cx = (int)(place.x / CITY_CELL_SIZE);
    const int cz = (int)(place.z / CITY_CELL_SIZE);
    if (cx >= cityExtents.minX && cx <= cityExtents.maxX && cz >= cityExtents.minZ && cz <= cityExtents.maxZ) {
        // The place's height fits one city; on another the layout stands on
        // the ground under the place, so that nothing hangs in the air or
        // starts inside a road.
        const float y = HeightAboveGround(place, place.y);
        // Ground at 20 gives y 21 and a shift of -41 from height 62. With no ground found y is the
        // place's own height and the shift is 0.
        return Vec3{0.0f, y - place.y, 0.0f};
    }
    Vec3 target{spawnArea.origin.x + spawnArea.size.x * 0.5f, spawnArea.origin.y,
                spawnArea.origin.z + spawnArea.size.z * 0.5f};
    // The spawn area is measured from a street and can lie far above the
    // land there; the layout stands on what is really under it.
    target.y = HeightAboveGround(target, target.y + PRACTICE_GROUND_CLEARANCE);
    // The shift is measured from player 0's place and is added to both players, so the layout
    // moves as a whole and player 0 lands on the target.
    return Vec3{target.x - place.x, target.y - place.y, target.z - place.z};
}

void SpawnGameObjects()
{
    if (isHost && gameMode == GAME_MODE_SOLO)
        SpawnSolo();
    if (isHost && gameMode == GAME_MODE_WORLD)
        SpawnWorld();
    // Runs on clients too, as it makes track data and no game objects. It must come before
    // SpawnPractice, which sets a train at each of the course's stops.
    BuildTrackForMap();
    if (isHost && gameMode == GAME_MODE_PRACTICE)
        SpawnPractice();
    if (isHost) {
        RestockStores();
        StockGunShops();
        PostStockPricesEvent();
        // Comes after the spawning, so that the events are posted with the players' new humans and
        // corporations in place.
        for (int p = 0; p < MAX_PLAYERS; p++) {
            if (!players[p].inUse)
                continue;
            PostPlayerInfoEvent(p);
            PostPlayerStateEvent(p);
        }
    }
    vl_debug_check_bodies(rigidBodies, MAX_RIGID_BODIES, "after game spawning");
}

void ResetGameSpawn()
{
    practiceVehicle = -1;
    levelStartPoint = Vec3{};
}

void GivePracticeComputerDrive(int item)
{
    if (item < 0 || item >= MAX_ITEMS || !items[item].inUse)
        return;
    const int fs = CreateFileSystem(FILE_SYSTEM_CAPACITY_PRACTICE);
    // The result is stored even when it is negative, which leaves the computer without a drive;
    // the file is added only to a file system that was really made.
    items[item].fileSystem = fs;
    if (fs >= 0)
        AddDriveFile(fs, 0, "SNAKE.EXE", 0);
}

int SpawnItem(int type, const Vec3* position, const Mat3* rotation)
{
    return vl_CreateItem(type, position, nullptr, rotation);
}
