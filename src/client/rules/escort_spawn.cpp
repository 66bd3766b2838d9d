// The escort game's opening scene (declared with the mode services).
#include "rules/escort_spawn.h"

#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/game_random.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/escort_mode.h"
#include "rules/game_spawn.h"
#include "rules/mode_services.h"
#include "sim/game_events.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/street_graph.h"

// Builds the scene an escort round starts with: a car boarded by the players, a van boarded by
// bots, and traffic around them. Each of the two begins as an AI driver on the shared street, gets
// its vehicle from that driver and then its passengers. Their player indices go into escortCrew
// and escortHostiles, the lists by which the mode later judges the result. If a driver or vehicle
// cannot be made, its part is left out and the rest goes on.
int32_t escortCarType;
int32_t escortVanCrew;
int32_t debugDriver = -1;

namespace {

constexpr int UZI_MAGAZINES = 8;
constexpr int MP5_MAGAZINES = 4;
constexpr float QUARTER_TURN = 1.5707964f;
constexpr int ESCORT_TRAFFIC = 128;

Mat3 Identity()
{
    Mat3 m{};
    m.m[0] = m.m[4] = m.m[8] = 1.0f;
    return m;
}

// The escort's street, or a random one when the level has no street 67.
int EscortStreet()
{
    if (streetCount > ESCORT_STREET)
        return ESCORT_STREET;
    static bool logged = false;
    if (!logged) {
        vl_debug_log("escort: the level has no street %d; the escort starts on a random street", ESCORT_STREET);
        logged = true;
    }
    return PickRandomStreet();
}

int GiveItem(int human, int type, int slot)
{
    const HumanBone& pelvis = humans[human].bones[BONE_PELVIS];
    const Mat3 r = pelvis.rotation;
    const int item = vl_CreateItem(type, &pelvis.position, nullptr, &r);
    // An item that does not fit its slot has its lifetime ended instead of staying at the pelvis;
    // its index is still returned.
    if (item >= 0 && !PutItem(item, -1, human, slot))
        items[item].lifetime = 0;
    return item;
}

// A gun in slot 0, one magazine in slot 1, the rest two to a slot from 3.
void Arm(int human, int gun, int magazine, int magazines)
{
    GiveItem(human, gun, 0);
    GiveItem(human, magazine, 1);
    // With 8 magazines, m = 1 to 7 go to slots 3, 3, 4, 4, 5, 5 and 6.
    for (int m = 1; m < magazines; m++)
        GiveItem(human, magazine, 3 + (m - 1) / 2);
}

// A human for the player inside the vehicle; -1 when none could be made.
int BoardPlayer(int player, int vehicle, int seat)
{
    const Vehicle& v = vehicles[vehicle];
    const int h = CreateHuman(&v.position, &v.rotation, player);
    if (h < 0)
        return -1;
    players[player].humanIndex = h;
    PostPlayerInfoEvent(player);
    // Past the last seat the human is still made at the vehicle's position, but is not tied to the
    // vehicle.
    if (seat < GetBuiltInVehicleType(v.type)->seatCount) {
        humans[h].vehicleIndex = vehicle;
        humans[h].seat = seat;
    }
    return h;
}

// A bot player with its gender, uniform switch and clothing look.
int MakeBot(int corporation, const char* name, int32_t gender, int32_t uniformOn, int32_t clothing)
{
    const int p = CreatePlayer();
    if (p < 0)
        return -1;
    Player* b = &players[p];
    b->corporation = corporation;
    // Zeroed first and then filled to one short of its size, so a long name is cut and still ends
    // in a zero.
    std::memset(b->name, 0, sizeof b->name);
    std::strncpy(b->name, name, sizeof b->name - 1);
    b->isBot = 1;
    b->appearance[PLAYER_LOOK_GENDER] = gender;
    b->appearance[PLAYER_LOOK_UNIFORM_ON] = uniformOn;
    b->appearance[PLAYER_LOOK_CLOTHING] = clothing;
    return p;
}

bool IsVehicle(int v)
{
    // The range is tested before the table is read, so the -1 of a failed creation can be passed
    // in.
    return v >= 0 && v < MAX_VEHICLES && vehicles[v].inUse && GetBuiltInVehicleType(vehicles[v].type);
}

// The driver's vehicle, made behind it and tied to it both ways: a driver
// without its vehicle would get a second one from the traffic update, and
// a vehicle without its driver is not steered by it.
int MakeDriverVehicle(int driver)
{
    if (driver < 0 || driver >= MAX_AI_DRIVERS)
        return -1;
    const int v = CreateDriverVehicle(driver);
    if (!IsVehicle(v))
        return -1;
    aiDrivers[driver].vehicleIndex = v;
    vehicles[v].aiDriver = driver;
    return v;
}

} // namespace

void SpawnEscort()
{
    for (int i = 0; i < ESCORT_SLOTS; i++)
        escortCrew[i] = escortHostiles[i] = -1;
    escortResult = ESCORT_UNDECIDED;
    escortDriver = -1;
    const int street = EscortStreet();
    if (street < 0) {
        vl_debug_log("escort: no streets, nothing to escort");
        return;
    }

    const int carDriver = SpawnTrafficCar(escortCarType, 0, street, 0, 1, 0.0625f);
    escortDriver = carDriver;
    const int car = MakeDriverVehicle(carDriver);
    if (IsVehicle(car)) {
        int seat = 0;
        int crew = 0;
        for (int p = 0; p < MAX_PLAYERS; p++) {
            // Takes only players without a human; one who cannot be boarded does not use up a
            // seat.
            if (!players[p].inUse || players[p].humanIndex != -1)
                continue;
            const int h = BoardPlayer(p, car, seat);
            if (h < 0)
                continue;
            // The crew list has eight places; later passengers ride unlisted.
            if (crew < ESCORT_SLOTS)
                escortCrew[crew++] = p;
            // Seat 0 goes unarmed; each later passenger gets an Uzi and eight magazines.
            if (seat > 0)
                Arm(h, ITEM_UZI, ITEM_UZI_MAGAZINE, UZI_MAGAZINES);
            seat++;
            players[p].inputs[0] = 2.0f;
            players[p].inputs[2] = -1.0f;
        }
        // Just one player boarded, in seat 0 and crew place 0, so a bot fills seat 1 and crew
        // place 1.
        if (seat == 1) {
            const int gunner = MakeBot(0, "Gunner", 1, 1, 0);
            if (gunner >= 0) {
                escortCrew[1] = gunner;
                const int h = BoardPlayer(gunner, car, 1);
                if (h >= 0)
                    Arm(h, ITEM_UZI, ITEM_UZI_MAGAZINE, UZI_MAGAZINES);
            }
        }
    } else {
        vl_debug_log("escort: no car for the players");
    }

    const int vanDriver = SpawnTrafficCar(VEHICLE_VAN, 1, street, 0, 1, 0.875f);
    debugDriver = vanDriver;
    if (vanDriver >= 0 && vanDriver < MAX_AI_DRIVERS) {
        int destination = streetCount > 0 ? PickRandomStreet() : 0;
        if (destination < 0)
            destination = 0;
        PlanDriverRoute(vanDriver, aiDrivers[vanDriver].street, 0, destination, vl_rand() & 1);
        AIDriver* d = &aiDrivers[vanDriver];
        d->state = 0;  // its bot drives it, not the traffic
        d->rotation = Identity();
        const Vec3 row1{d->rotation.m[3], d->rotation.m[4], d->rotation.m[5]};
        // Two turns about row 1, first a quarter turn and then the heading, with the axis read
        // again from the turned matrix. The driver's fields are all set before MakeDriverVehicle,
        // which is handed only the driver's index.
        ZDRotateAndNormalizeMat3(&d->rotation, &row1, QUARTER_TURN);
        const Vec3 row1b{d->rotation.m[3], d->rotation.m[4], d->rotation.m[5]};
        ZDRotateAndNormalizeMat3(&d->rotation, &row1b, d->heading);
        const int van = MakeDriverVehicle(vanDriver);
        if (IsVehicle(van)) {
            vehicles[van].enginePower = ESCORT_VAN_ENGINE_POWER;
            // A crew size of 0 still gives one bot, unarmed in seat 0. With a size of 3, bots 1
            // and 2 get an MP5 and four magazines each.
            const int crew = escortVanCrew > 1 ? escortVanCrew : 1;
            for (int j = 0; j < crew && j < ESCORT_SLOTS; j++) {
                const int bot = MakeBot(CORPORATION_BOTS, "", 1, 2, 1);
                if (bot < 0)
                    break;
                escortHostiles[j] = bot;
                const int h = BoardPlayer(bot, van, j);
                if (h >= 0 && j >= 1)
                    Arm(h, ITEM_MP5, ITEM_MP5_MAGAZINE, MP5_MAGAZINES);
            }
        }
    }
    // Comes last, so both escort drivers have been asked for before the 128 of the traffic.
    SpawnRandomTraffic(ESCORT_TRAFFIC);
}

void ResetEscortSpawn()
{
    escortCarType = 0;
    escortVanCrew = 0;
    debugDriver = -1;
}
