// Random traffic: every car takes its draws in one fixed order (side, street,
// lane, type, place, colour), so a seeded game places the same traffic.
#include "rules/random_traffic.h"

#include "foundation/game_random.h"
#include "rules/game_spawn.h"
#include "rules/map_choice.h"
#include "rules/pending_calls.h"
#include "vehicles/vehicle.h"
#include "sim/game_state.h"
#include "world/street_graph.h"

namespace {

constexpr int MAX_QUIET_STREET_WIDTH = 3;
constexpr int WIDE_LANE_CHOICES = 3;  // Eliminator: the middle lane of a flat three-lane street

bool StreetIsQuiet(int s)
{
    return streets[s].widthA <= MAX_QUIET_STREET_WIDTH && streets[s].widthB <= MAX_QUIET_STREET_WIDTH;
}

bool StreetIsFlat(int s)
{
    const int a = streets[s].intersectionA;
    const int b = streets[s].intersectionB;
    if (a < 0 || a >= intersectionCount || b < 0 || b >= intersectionCount)
        return false;
    return intersections[a].y == intersections[b].y;
}

int StreetTotal()
{
    return streetCount < 0 ? 0 : streetCount > MAX_STREETS ? MAX_STREETS : streetCount;
}

} // namespace

int (*trafficCarSpawner)(int, int, int, int, int, float) = SpawnTrafficCar;

int PickRandomStreet()
{
    const int total = StreetTotal();
    if (total == 0)
        return 0;
    int s = vl_rand() % total;
    for (int redraws = 0; !StreetIsQuiet(s) && redraws < PICK_STREET_REDRAWS; redraws++)
        s = vl_rand() % total;
    return s;
}

int TrafficVehicleType(int r)
{
    if (r <= 2 || r == 13)
        return TRAFFIC_VAN;
    if (r <= 8)
        return TRAFFIC_TOWN_CAR;
    if (r <= 12)
        return TRAFFIC_MINIVAN;
    return TRAFFIC_HATCHBACK;
}

void SpawnRandomTraffic(int n)
{
    const int total = StreetTotal();
    if (total == 0 || n <= 0)
        return;
    // A round map whose only streets are the closed ones would redraw forever.
    const bool avoidClosed = isRoundMap && total > 2;
    for (int car = 0; car < n; car++) {
        const int side = vl_rand() & 1;
        int street = vl_rand() % total;
        while (avoidClosed && (street == ROUND_MAP_CLOSED_STREET_A || street == ROUND_MAP_CLOSED_STREET_B))
            street = vl_rand() % total;
        int lane = vl_rand() & 1;
        if (gameMode == GAME_MODE_ELIMINATOR && StreetIsFlat(street) && streets[street].widthA == 3)
            lane = vl_rand() % WIDE_LANE_CHOICES;
        const int type = TrafficVehicleType(vl_rand() & 15);
        const float place = (float)(vl_rand() & 255) / 256.0f;
        const int colour = vl_rand() % 6;
        const int driver = trafficCarSpawner(type, colour, street, side, lane, place);
        // A middle-lane car leaves the light-controlled flow.
        if (lane == 2 && driver >= 0 && driver < aiDriverCount && driver < MAX_AI_DRIVERS)
            aiDrivers[driver].trafficFlag = 0;
    }
}

void ResetRandomTraffic()
{
    trafficCarSpawner = SpawnTrafficCar;
}
