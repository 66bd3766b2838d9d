// Walking routes of bot players: a walk along the streets by Intersection
// cells, one route entry per street, each ending on the pavement at the
// street's far end so that the bot control, which walks the player's
// waypoints in turn, can follow it; and the walk to a vehicle's door.
#include <cstring>

#include "foundation/game_random.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "sim/player.h"
#include "vehicles/bots.h"
#include "vehicles/nav_graph.h"
#include "vehicles/vehicle.h"
#include "world/street_graph.h"

namespace {

constexpr float CELL_SIZE = 4.0f;
constexpr float LANE_WIDTH = 4.0f;
constexpr float PAVEMENT_OFFSET = 2.0f;   // from the road's edge to the middle of the pavement
constexpr float DOOR_BACK = 0.75f;        // the door from the vehicle's origin: back along row 2
constexpr float DOOR_SIDE = 1.0f;         // and to the left along row 0

// Exit slots in order of preference (see PreferredSlots).
constexpr int32_t TOWARD_POS_X[4] = {0, 1, 3, 2};
constexpr int32_t TOWARD_NEG_X[4] = {2, 1, 3, 0};
constexpr int32_t TOWARD_POS_Z[4] = {1, 0, 2, 3};
constexpr int32_t TOWARD_NEG_Z[4] = {3, 0, 2, 1};

// (Intersection, slot) pairs a route being built has taken.
uint8_t usedExits[MAX_INTERSECTIONS][INTERSECTION_SIDES];

bool BotPlayer(int player)
{
    return player >= 0 && player < MAX_PLAYERS && players[player].inUse;
}

bool ValidStreet(int s)
{
    if (s < 0 || s >= streetCount || s >= MAX_STREETS)
        return false;
    const Street& st = streets[s];
    return st.intersectionA >= 0 && st.intersectionA < intersectionCount && st.intersectionB >= 0 &&
           st.intersectionB < intersectionCount;
}

bool ValidIntersection(int i)
{
    return i >= 0 && i < intersectionCount && i < MAX_INTERSECTIONS;
}

// The street leaving Intersection i by slot, -1 when none (or a bad one).
int StreetAt(int i, int slot)
{
    const int s = intersections[i].streets[slot & 3];
    return ValidStreet(s) ? s : -1;
}

// The end of street s that is not Intersection i.
int FarEnd(int s, int i)
{
    return streets[s].intersectionA == i ? streets[s].intersectionB : streets[s].intersectionA;
}

// The end a walker on street s in travel side `side` arrives at.
int EndAhead(int s, int side)
{
    return side == 0 ? streets[s].intersectionB : streets[s].intersectionA;
}

bool SameCell(int i, const int32_t target[2])
{
    return intersections[i].x == target[0] && intersections[i].z == target[1];
}

// The pavement beside the far end of street s for a walker in travel side
// `side`: at the edge of the Intersection's road area, past the outermost
// lane on the walker's side of the street.
Vec3 PavementPoint(int s, int side)
{
    const Street& st = streets[s];
    const int end = EndAhead(s, side);
    const Intersection& at = intersections[end];
    const Vec3 travel = side == 0 ? st.direction : VecScale(st.direction, -1.0f);
    const Vec3 across = side == 0 ? st.normal : VecScale(st.normal, -1.0f);
    const int lanes = side == 0 ? st.widthB : st.widthA;
    const int arrival = NavStreetSlot(end, s);
    const float extent = arrival >= 0 ? (float)at.extents[arrival] : 0.0f;
    return VecAdd(VecSub(at.position, VecScale(travel, CELL_SIZE * extent)),
                  VecScale(across, LANE_WIDTH * (float)lanes + PAVEMENT_OFFSET));
}

// Writes route entry k (point and street fields).
void SetEntry(int player, int k, int street, int direction, int side, int word)
{
    Player* p = &players[player];
    BotMemory* m = &botMemory[player];
    m->walkSteps[k] = WalkStep{street, direction, side, word, 0};
    p->botWaypoints[k] = PavementPoint(street, side);
}

// The x cell of a fixed reference Intersection, or `fallback` on a level
// that does not have it.
int32_t ReferenceColumn(int index, int32_t fallback)
{
    return ValidIntersection(index) ? intersections[index].x : fallback;
}

// The four exits of Intersection i in the order a walker toward target
// tries them: along x to the target while on its row; otherwise along x to
// the reference column, then along z in it.
const int32_t* PreferredSlots(int i, const int32_t target[2])
{
    const Intersection& at = intersections[i];
    if (target[1] == at.z)
        return target[0] > at.x ? TOWARD_POS_X : TOWARD_NEG_X;
    const int32_t column = ReferenceColumn(WALK_ROUTE_COLUMN, target[0]);
    if (at.x < column)
        return TOWARD_POS_X;
    if (at.x > column)
        return TOWARD_NEG_X;
    return target[1] > at.z ? TOWARD_POS_Z : TOWARD_NEG_Z;
}

// The turn from leaving by slot `from` to leaving by slot `to`.
int32_t TurnBetween(int from, int to)
{
    if (to == ((from + 3) & 3))
        return -1;
    if (to == ((from + 1) & 3))
        return 1;
    return 0;
}

}  // namespace

void BuildWalkingRoute(int player, int street, int direction, int side)
{
    if (!BotPlayer(player) || !ValidStreet(street) || (side != 0 && side != 1))
        return;
    Player* p = &players[player];
    BotMemory* m = &botMemory[player];
    std::memset(usedExits, 0, sizeof(usedExits));
    SetEntry(player, 0, street, direction, side, 0);
    int count = 1;
    int current = EndAhead(street, side);
    int arrived = street;
    // The slot the walker left by, seen from where it arrives: the opposite
    // of the slot its street has here.
    int leftBy = (NavStreetSlot(current, arrived) + 2) & 3;
    while (count < WALK_ROUTE_BUILD_LIMIT && !SameCell(current, m->walkTarget)) {
        const int32_t* order = PreferredSlots(current, m->walkTarget);
        const int back = (leftBy + 2) & 3;
        int slot = order[3];
        for (int k = 0; k < 3; k++) {
            const int candidate = order[k];
            if (StreetAt(current, candidate) != -1 && !usedExits[current][candidate] && candidate != back) {
                slot = candidate;
                break;
            }
        }
        const int next = StreetAt(current, slot);
        if (next == -1)
            break;
        usedExits[current][slot] = 1;
        const int nextSide = slot < 2 ? 0 : 1;
        SetEntry(player, count, next, slot, nextSide, 0);
        m->walkSteps[count - 1].turn = TurnBetween(leftBy, slot);
        count++;
        leftBy = slot;
        current = FarEnd(next, current);
    }
    m->walkIntersection = current;
    p->botWaypoint = 0;
    p->botWaypointCount = count;
}

void ChooseWalkingStep(int player)
{
    if (!BotPlayer(player))
        return;
    Player* p = &players[player];
    BotMemory* m = &botMemory[player];
    const int position = p->botWaypoint;
    if (position < 0 || position >= MAX_BOT_WAYPOINTS || position >= p->botWaypointCount)
        return;
    const WalkStep& entry = m->walkSteps[position];
    if (!ValidStreet(entry.street) || (entry.side != 0 && entry.side != 1))
        return;
    const int street = entry.street;
    const int at = EndAhead(street, entry.side);
    if (SameCell(at, m->walkTarget)) {
        const int pick = (int)(vl_rand() % (unsigned)intersectionCount);
        m->walkTarget[0] = intersections[pick].x;
        m->walkTarget[1] = intersections[pick].z;
    }
    const Intersection& here = intersections[at];
    const int arrival = NavStreetSlot(at, street);
    int slot;
    if (here.z == m->walkTarget[1]) {
        slot = here.x < m->walkTarget[0] ? 0 : 2;
    } else {
        const int32_t column = ReferenceColumn(WALK_STEP_COLUMN, m->walkTarget[0]);
        if (here.x < column && arrival != 0)
            slot = 0;
        else if (here.x <= column || arrival == 2)
            slot = here.z < m->walkTarget[1] ? 1 : 3;
        else
            slot = 2;
    }
    int draws = 0;
    while (StreetAt(at, slot) == -1 || StreetAt(at, slot) == street) {
        if (draws++ >= WALK_STEP_DRAWS)
            return;  // an Intersection with no way on but back
        slot = (int)(vl_rand() & 3);
    }
    // The entry after the current one; a full route starts again from the
    // current entry.
    int k = position + 1;
    if (k >= MAX_BOT_WAYPOINTS) {
        m->walkSteps[0] = m->walkSteps[position];
        p->botWaypoints[0] = p->botWaypoints[position];
        p->botWaypoint = 0;
        k = 1;
    }
    const int direction = slot >= 2 ? 1 : 0;
    SetEntry(player, k, StreetAt(at, slot), direction, direction, (int)(vl_rand() & 1));
    if (arrival >= 0)
        m->walkSteps[k - 1].turn = slot == ((arrival + 1) & 3) ? -1 : (slot == ((arrival + 3) & 3) ? 1 : 0);
    p->botWaypointCount = k + 1;
    m->walkIntersection = at;
}

void WalkBotToVehicle(int player, int human)
{
    if (!BotPlayer(player) || human < 0 || human >= MAX_HUMANS || !humans[human].inUse)
        return;
    Player* p = &players[player];
    BotMemory* m = &botMemory[player];
    const Human& h = humans[human];
    if (h.vehicleIndex == -1) {
        const int want = m->wantedVehicle;
        if (want < 0 || want >= MAX_VEHICLES || !vehicles[want].inUse)
            return;
        const Vehicle& v = vehicles[want];
        const Vec3 door =
            VecSub(VecSub(v.position, VecScale(Mat3Row(v.rotation, 2), DOOR_BACK)), VecScale(Mat3Row(v.rotation, 0), DOOR_SIDE));
        m->walkSteps[0] = WalkStep{-1, 0, 0, 0, 0};
        p->botWaypoints[0] = door;
        p->botWaypoint = 0;
        p->botWaypointCount = 1;
        const Vec3 pelvis = h.bones[BONE_PELVIS].position;
        if (VecLength(VecSub(pelvis, door)) < WALK_DOOR_REACH) {
            if ((vl_rand() & 7) != 0)
                p->controlFlags |= PLAYER_CONTROL_USE;
            BuildWalkingRoute(player, 0, 1, 0);
        }
        return;
    }
    const int in = h.vehicleIndex;
    if (in >= 0 && in < MAX_VEHICLES && vehicles[in].inUse && p->botWaypoint >= p->botWaypointCount - 1 &&
        VecLength(vehicles[in].velocity) < WALK_LEAVE_SPEED)
        p->controlFlags |= PLAYER_CONTROL_USE;
    m->wantedVehicle = -1;
}
