// [SECTION] Helpers, [SECTION] On a street, [SECTION] Crossing, [SECTION] Cars ahead
#include "vehicles/ai_driver.h"

#include <algorithm>
#include <cmath>

#include "foundation/debug_console.h"
#include "foundation/game_random.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/map_choice.h"
#include "sim/game_state.h"
#include "vehicles/nav_graph.h"
#include "vehicles/traffic.h"
#include "vehicles/traffic_boxes.h"
#include "vehicles/vehicle.h"
#include "world/street_graph.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float STREET_STEER_CLAMP = PI / 4.0f;
constexpr float STREET_STEER_RATE = 1.0f / 16.0f;
constexpr float CROSSING_STEER_CLAMP = 0.9817477f;  // 5 pi / 16
constexpr float CROSSING_STEER_RATE = 0.25f;
constexpr float LOOK_AHEAD = 10.0f;
constexpr float LOOK_AHEAD_PER_OFFSET = 0.25f;
// The stop line is measured from a point this far ahead of the car.
constexpr float NOSE_REACH = 4.0f;
constexpr float ENTER_CROSSING = 1.0f;
constexpr float STOP_DEAD = 6.0f;
constexpr float SPEED_PER_GAP = 1.0f / 120.0f;
constexpr float QUEUE_LOOK = 32.0f;
constexpr float QUEUE_ENTRY = 12.0f;
constexpr float QUEUE_STILL = 1.0f / 15.0f;
constexpr float STREET_AHEAD_PROBE = 12.0f;
constexpr float OBSTACLE_GAP = 2.0f;
constexpr float STUCK_MOVING = 1.0f / 60.0f;
constexpr float STUCK_WANTING = 1.0f / 15.0f;
constexpr float LANE_BLEND_PER_SPEED = 0.125f;
constexpr float LANE_BLEND_MAX_STEP = 1.0f / 120.0f;
constexpr float BOT_BRAKE_CHANGE_LANE = 0.3f;
constexpr float TINY = 1.0f / 65536.0f;
constexpr int BOT_STREET_DRAWS = 1024;
constexpr int BOT_STREET_MAX_SIDE_LANES = 4;

int StreetTotal()
{
    return streetCount < MAX_STREETS ? streetCount : MAX_STREETS;
}

bool StreetValid(int s)
{
    return s >= 0 && s < StreetTotal();
}

int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

float ClampFloat(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Brings an angle difference once into (-pi, pi).
float WrapOnce(float a)
{
    if (a >= PI)
        return a - 2.0f * PI;
    if (a <= -PI)
        return a + 2.0f * PI;
    return a;
}

Vec3 TravelDirection(int street, int side)
{
    const Vec3& d = streets[street].direction;
    return side == 0 ? d : VecScale(d, -1.0f);
}

// A lane index that names a lane of the street (a street has at least one
// when this is called).
int LaneOf(int street, int lane)
{
    return ClampInt(lane, 0, streets[street].laneCount - 1);
}

// The lanes of a side: side 0 drives the positive-side lanes widthA ..
// laneCount-1, side 1 the negative-side lanes 0 .. widthA-1. A side without
// lanes keeps the whole street.
void SideLanes(int street, int side, int* lo, int* hi)
{
    const Street& st = streets[street];
    const int n = ClampInt(st.widthA, 0, st.laneCount);
    if (side == 0 && n < st.laneCount) {
        *lo = n;
        *hi = st.laneCount - 1;
    } else if (side == 1 && n > 0) {
        *lo = 0;
        *hi = n - 1;
    } else {
        *lo = 0;
        *hi = st.laneCount - 1;
    }
}

void LaneEnds(int street, int lane, int side, Vec3* start, Vec3* end)
{
    const StreetLane& l = streets[street].lanes[LaneOf(street, lane)];
    *start = side == 0 ? l.start : l.end;
    *end = side == 0 ? l.end : l.start;
}

float HorizontalDot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.z * b.z;
}

float SteerTowards(float steer, float error, float rate)
{
    return steer + ClampFloat(error - steer, -rate, rate);
}

// Logs once per process that a fixed street number is missing from this level.
void LogMissingLoopStreets()
{
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    vl_debug_log("Traffic: this level has no loop streets %d and %d; routes end at random streets",
                 ROUND_LOOP_STREET_A, ROUND_LOOP_STREET_B);
}

bool HasLoopStreets()
{
    return StreetTotal() > ROUND_LOOP_STREET_B;
}

// Plans the driver's next route from a street and side to a random goal.
void PlanRandomRoute(int driver, int street, int side, bool bot)
{
    const int goal = bot ? PickBotRouteStreet() : vl_rand() % StreetTotal();
    const int goalSide = vl_rand() & 1;
    PlanDriverRoute(driver, street, side, goal, goalSide);
}

struct Entry
{
    int street;
    int side;
    int turn;
};

Entry RouteAt(const AIDriver& d, int k)
{
    if (k < 0 || k >= d.routeLength || k >= MAX_ROUTE_ENTRIES || !StreetValid(d.route[k].street))
        return Entry{-1, 0, 0};
    return Entry{d.route[k].street, d.route[k].side & 1, d.route[k].turn};
}

// Along-street coordinate of the driver's box on a street, from the street's
// end-0 Intersection: the larger corner value or the smaller.
float BoxAlong(const AIDriver& d, int street, bool larger)
{
    const Street& st = streets[street];
    const int a = st.intersectionA;
    const Vec3 origin = (a >= 0 && a < intersectionCount) ? intersections[a].position : Vec3{0, 0, 0};
    const float p = VecDot(VecSub(d.boxMin, origin), st.direction);
    const float q = VecDot(VecSub(d.boxMax, origin), st.direction);
    return larger ? std::fmax(p, q) : std::fmin(p, q);
}

// [SECTION] On a street

void StepOnStreet(int index, AIDriver* d)
{
    int pos = d->routePosition;
    const bool bot = d->botDriven != 0;
    const int street = d->street;
    Street* st = &streets[street];

    // The round map's two loop streets turn a car round at their far end.
    if (isRoundMap && HasLoopStreets() && pos >= 0 && pos < MAX_ROUTE_ENTRIES &&
        ((street == ROUND_LOOP_STREET_A && d->route[pos].side == 1) ||
         (street == ROUND_LOOP_STREET_B && d->route[pos].side == 0))) {
        const int side = street == ROUND_LOOP_STREET_A ? 0 : 1;
        d->route[pos].side = side;
        d->lane = st->laneCount - d->lane - 1;
        int goal;
        if (bot) {
            goal = PickBotRouteStreet();
        } else if (vl_rand() & 1) {
            goal = street == ROUND_LOOP_STREET_A ? ROUND_LOOP_STREET_B : ROUND_LOOP_STREET_A;
        } else {
            goal = vl_rand() % StreetTotal();
        }
        const int goalSide = vl_rand() & 1;
        PlanDriverRoute(index, street, side, goal, goalSide);
        pos = d->routePosition;
    }

    // The route is used up: plan the next one from here.
    if (pos >= d->routeLength - 1) {
        d->crossing = -1;
        const int side = (pos >= 0 && pos < MAX_ROUTE_ENTRIES) ? d->route[pos].side & 1 : 0;
        if (isRoundMap && HasLoopStreets() && !bot) {
            const int goal = street == ROUND_LOOP_STREET_A ? ROUND_LOOP_STREET_B : ROUND_LOOP_STREET_A;
            const int goalSide = vl_rand() & 1;
            PlanDriverRoute(index, street, side, goal, goalSide);
        } else {
            PlanRandomRoute(index, street, side, bot);
        }
        pos = d->routePosition;
        if (d->routeLength == 0)
            d->route[0].side = side;  // keep driving the lane while no path exists
    }

    const int side = d->route[ClampInt(pos, 0, MAX_ROUTE_ENTRIES - 1)].side & 1;
    const Entry next = RouteAt(*d, pos + 1);
    if (st->laneCount <= 0) {
        d->targetSpeed = 0.0f;
        return;
    }
    d->lane = LaneOf(street, d->lane);
    d->targetLane = LaneOf(street, d->targetLane);
    Vec3 s, e;
    LaneEnds(street, d->lane, side, &s, &e);
    const float speed = VecLength(d->velocity);

    // Now and then drift towards the lanes the next turn wants.
    if (!bot && d->lane == d->targetLane && (vl_rand() & 127) == 0) {
        if (next.turn == 0 && (vl_rand() & 255) == 0)
            d->targetLane += (vl_rand() & 1) ? 1 : -1;
        if (next.turn == -1)
            d->targetLane += side == 0 ? -1 : 1;
        else if (next.turn == 1)
            d->targetLane += side == 0 ? 1 : -1;
        const int n = st->widthA;
        if (side == 0) {
            d->targetLane = std::max(d->targetLane, n);
            d->targetLane = std::min(d->targetLane, st->laneCount - 2);
        } else {
            d->targetLane = std::max(d->targetLane, 1);
            d->targetLane = std::min(d->targetLane, n - 1);
        }
        // A side of one or two lanes would leave its own lanes above.
        int lo, hi;
        SideLanes(street, side, &lo, &hi);
        d->targetLane = ClampInt(d->targetLane, lo, hi);
    }

    // A running lane change eases the lane line across.
    if (d->lane != d->targetLane) {
        float b = d->laneBlend;
        const float ease = b * b * (3.0f - 2.0f * b);
        b += std::fmin(speed * LANE_BLEND_PER_SPEED, LANE_BLEND_MAX_STEP);
        if (b > 1.0f) {
            d->lane = d->targetLane;
            b = 0.0f;
        }
        d->laneBlend = b;
        const Vec3& target = st->lanes[d->targetLane].start;
        s = VecAdd(s, VecScale(VecSub(target, s), ease));
    }

    // Steer for a point ahead on the lane line, nearer the farther off it.
    const Vec3 dir = TravelDirection(street, side);
    const float offset = std::fabs(VecDot(st->normal, VecSub(s, d->position)));
    const float lookAhead = std::fmax(LOOK_AHEAD - LOOK_AHEAD_PER_OFFSET * offset, 0.0f);
    const Vec3 aim = VecAdd(s, VecScale(dir, VecDot(VecSub(VecAdd(VecScale(dir, lookAhead), d->position), s), dir)));
    const float desired = std::atan2(aim.z - d->position.z, aim.x - d->position.x);
    const float error = ClampFloat(WrapOnce(desired - d->heading), -STREET_STEER_CLAMP, STREET_STEER_CLAMP);
    d->steer = SteerTowards(d->steer, error, STREET_STEER_RATE);

    // The lane to take on the next street: a turn keeps near the side it turns to.
    d->nextLane = d->lane;
    if (next.street != -1 && streets[next.street].laneCount > 0) {
        const int r = vl_rand() & 1;
        const Street& ns = streets[next.street];
        const int m = ns.laneCount;
        const int n = ns.widthA;
        if (next.turn == 1)
            d->nextLane = next.side == 1 ? r + 1 : m - r - 2;
        else if (next.turn == -1)
            d->nextLane = next.side == 1 ? n - 1 - r : n + r;
        int lo, hi;
        SideLanes(next.street, next.side, &lo, &hi);
        d->nextLane = ClampInt(d->nextLane, lo, hi);
    }

    // The Intersection ahead and the distance to its stop line.
    const int junction = side == 0 ? st->intersectionB : st->intersectionA;
    const Vec3 forward = VecMake(std::cos(d->heading), 0.0f, std::sin(d->heading));
    const float gap = HorizontalDot(VecSub(e, VecAdd(d->position, VecScale(forward, NOSE_REACH))), dir);
    const bool junctionValid = junction >= 0 && junction < intersectionCount;
    int arrival = NavStreetSlot(junction, street);
    if (arrival < 0)
        arrival = 0;
    if (gap < ENTER_CROSSING) {
        d->crossing = junctionValid ? junction : -1;
        d->street = -1;
    }

    // Cruise, or slow for the stop line while the light is not green.
    d->targetSpeed = DRIVER_CRUISE_SPEED;
    float cruise = DRIVER_CRUISE_SPEED + (float)(index & 7) / 120.0f;
    float stop = std::fmax((gap - NOSE_REACH) * SPEED_PER_GAP, 0.0f);
    if (gap < STOP_DEAD)
        stop = 0.0f;
    if (!bot && junctionValid) {
        const Intersection& j = intersections[junction];
        const int light = next.turn == -1 ? j.turnLights[arrival] : j.lights[arrival];
        if (light < LIGHT_GO && cruise > stop)
            cruise = stop;
    }
    d->targetSpeed = cruise;
    bool braking = false;

    // Queue behind a car standing just inside the next street.
    if (gap < QUEUE_LOOK && next.street != -1) {
        streetCarCount = 0;
        AppendStreetCars(next.street);
        for (int k = 0; k < streetCarCount; k++) {
            const int j = streetCarList[k];
            if (j == index || j < 0 || j >= MAX_AI_DRIVERS)
                continue;
            const AIDriver& other = aiDrivers[j];
            if (!(other.laneMask & (1u << (d->nextLane & 31))))
                continue;
            if (bot)
                stop = std::fmax(stop, BOT_DRIVER_MIN_LIMIT);
            if (other.entryDistance[next.side] < QUEUE_ENTRY && VecLength(other.velocity) < QUEUE_STILL &&
                cruise > stop) {
                cruise = stop;
                d->targetSpeed = stop;
                braking = true;
            }
        }
    }

    // The street a little ahead of the car, other than the one under it.
    const Vec3 probe = VecMake(d->position.x + STREET_AHEAD_PROBE * std::cos(d->heading), d->position.y,
                               d->position.z + STREET_AHEAD_PROBE * std::sin(d->heading));
    int ahead = -1;
    for (int k = 0; k < StreetTotal(); k++) {
        if (k == d->streetUnder)
            continue;
        const Street& c = streets[k];
        if (probe.x >= c.boxMin.x && probe.x <= c.boxMax.x && probe.y >= c.boxMin.y && probe.y <= c.boxMax.y &&
            probe.z >= c.boxMin.z && probe.z <= c.boxMax.z)
            ahead = k;
    }

    // Cars ahead on the street under the car and on the street ahead.
    if (StreetValid(d->streetUnder)) {
        const int against = VecDot(st->direction, forward) < 0.0f ? 1 : 0;
        const uint32_t mask = (1u << (d->targetLane & 31)) | d->laneMask;
        float limit = ObstacleSpeedLimit(index, d->streetUnder, mask, d->frontAlong, against);
        if (bot)
            limit = std::fmax(limit, BOT_DRIVER_MIN_LIMIT);
        if (limit < cruise) {
            cruise = limit;
            d->targetSpeed = limit;
            braking = true;
        }
        if (ahead != -1) {
            const float p = VecDot(streets[ahead].direction, forward);
            const float along = BoxAlong(*d, ahead, p > 0.0f);
            limit = ObstacleSpeedLimit(index, ahead, 1u << (d->targetLane & 31), along, p < 0.0f ? 1 : 0);
            if (bot)
                limit = std::fmax(limit, BOT_DRIVER_MIN_LIMIT);
            if (limit < cruise) {
                cruise = limit;
                d->targetSpeed = limit;
                braking = true;
            }
        }
    }

    if (bot) {
        // A bot stuck behind a slow car tries the lane beside.
        if (braking && cruise < BOT_BRAKE_CHANGE_LANE && d->lane == d->targetLane) {
            d->targetLane += (vl_rand() & 1) ? 1 : -1;
            d->targetLane = ClampInt(d->targetLane, 0, st->laneCount - 1);
        }
        d->targetSpeed = std::fmax(d->targetSpeed, BOT_DRIVER_MIN_SPEED);
    }
}

// [SECTION] Crossing

// The route ran out while crossing: back onto the route's street, and a new
// route towards the loop streets (or a random street where the level has none).
void FinishRouteWhileCrossing(int index, AIDriver* d, int pos)
{
    int street = RouteAt(*d, pos).street;
    if (street == -1)
        street = d->streetUnder;
    const int side = d->route[ClampInt(pos, 0, MAX_ROUTE_ENTRIES - 1)].side & 1;
    d->street = StreetValid(street) ? street : -1;
    d->crossing = -1;
    (void)vl_rand();
    if (d->street == -1)
        return;
    if (!HasLoopStreets()) {
        LogMissingLoopStreets();
        PlanRandomRoute(index, street, side, d->botDriven != 0);
        return;
    }
    if (street == ROUND_LOOP_STREET_A || street == ROUND_LOOP_STREET_B)
        return;
    if (d->botDriven) {
        PlanRandomRoute(index, street, side, true);
        return;
    }
    const int goalSide = vl_rand() & 1;
    PlanDriverRoute(index, street, side, street == ROUND_LOOP_STREET_A ? ROUND_LOOP_STREET_B : ROUND_LOOP_STREET_A,
                    goalSide);
}

void StepCrossing(int index, AIDriver* d)
{
    if (d->crossing == -1)
        return;
    const int pos = d->routePosition;
    const Entry cur = RouteAt(*d, pos);
    const Entry next = RouteAt(*d, pos + 1);
    if (cur.street == -1 || next.street == -1 || streets[cur.street].laneCount <= 0 ||
        streets[next.street].laneCount <= 0) {
        FinishRouteWhileCrossing(index, d, pos);
        return;
    }

    // A quadratic curve from the end of this lane to the start of the next.
    Vec3 unused, p0, p2;
    LaneEnds(cur.street, d->lane, cur.side, &unused, &p0);
    LaneEnds(next.street, d->nextLane, next.side, &p2, &unused);
    const Vec3& d0 = streets[cur.street].direction;
    const Vec3& d1 = streets[next.street].direction;
    float m = std::fabs(VecDot(VecSub(p2, p0), d0));
    if (std::fabs(VecDot(d1, d0)) > 0.5f)
        m *= 0.5f;
    const Vec3 p1 = cur.side == 0 ? VecAdd(p0, VecScale(d0, m)) : VecSub(p0, VecScale(d0, m));

    const Vec3 forward = VecMake(std::cos(d->heading), 0.0f, std::sin(d->heading));
    const Vec3 chord = VecMake(p2.x - p0.x, 0.0f, p2.z - p0.z);
    const float length = VecLength(chord);
    float t = 1.0f;
    if (length > TINY) {
        const Vec3 u = VecScale(chord, 1.0f / length);
        const Vec3 q = VecAdd(d->position, VecScale(forward, d->probeDistance + NOSE_REACH));
        t = ClampFloat(HorizontalDot(VecSub(q, p0), u) / length + 0.125f, 0.0f, 1.0f);
    }
    const float a = (1.0f - t) * (1.0f - t);
    const float b = 2.0f * (1.0f - t) * t;
    const float c = t * t;
    const Vec3 target = VecAdd(VecAdd(VecScale(p0, a), VecScale(p1, b)), VecScale(p2, c));
    float desired = d->heading;
    if (VecLength(VecSub(target, d->position)) > TINY)
        desired = std::atan2(target.z - d->position.z, target.x - d->position.x);
    const float error = ClampFloat(WrapOnce(desired - d->heading), -CROSSING_STEER_CLAMP, CROSSING_STEER_CLAMP);
    const float change = ClampFloat(error - d->steer, -CROSSING_STEER_RATE, CROSSING_STEER_RATE);
    d->steer += change;

    float v = DRIVER_TURN_SPEED;
    if (next.turn == 0)
        v = (d->botDriven && gameMode != GAME_MODE_ESCORT) ? BOT_DRIVER_CROSSING_SPEED : DRIVER_CRUISE_SPEED;
    d->targetSpeed = v * 2.0f * (0.5f - std::fabs(change));

    // Within reach of the next lane's start: back onto a street.
    const Vec3 d1Travel = TravelDirection(next.street, next.side);
    if (HorizontalDot(VecSub(p2, VecAdd(d->position, VecScale(d1Travel, NOSE_REACH))), d1Travel) < 1.0f) {
        if (pos < d->routeLength - 1) {
            d->routePosition = pos + 1;
            d->street = next.street;
            d->crossing = -1;
            d->lane = d->nextLane;
            d->targetLane = d->nextLane;
        } else {
            FinishRouteWhileCrossing(index, d, pos);
        }
    }

    // The car ahead on the next street.
    const float along = BoxAlong(*d, next.street, next.side == 0);
    const float limit = ObstacleSpeedLimit(index, next.street, 1u << (d->nextLane & 31), along, next.side);
    if (limit < d->targetSpeed)
        d->targetSpeed = limit;
}

} // namespace

// [SECTION] Cars ahead

float ObstacleSpeedLimit(int driver, int street, uint32_t laneMask, float along, int againstDirection)
{
    streetCarCount = 0;
    if (!StreetValid(street) || streets[street].driverCount <= 0)
        return DRIVER_NO_LIMIT;
    AppendStreetCars(street);
    const int lane = aiDrivers[driver].lane;
    if (lane < 0 || lane >= streets[street].laneCount || lane >= 32)
        return DRIVER_NO_LIMIT;
    const uint32_t bit = 1u << lane;
    if (!(laneMask & bit))
        return DRIVER_NO_LIMIT;
    float result = DRIVER_NO_LIMIT;
    for (int k = 0; k < streetCarCount; k++) {
        const int j = streetCarList[k];
        if (j == driver || j < 0 || j >= MAX_AI_DRIVERS)
            continue;
        const AIDriver& other = aiDrivers[j];
        if (!(other.laneMask & bit))
            continue;
        float v;
        if (!againstDirection) {
            if (!(along < other.frontAlong))
                continue;
            v = VecLength(other.velocity) + (other.backAlong - along - OBSTACLE_GAP) * SPEED_PER_GAP;
        } else {
            if (!(other.frontAlong < along))
                continue;
            v = VecLength(other.velocity) + (along - other.backAlong - OBSTACLE_GAP) * SPEED_PER_GAP;
        }
        result = std::fmin(result, std::fmax(v, 0.0f));
    }
    return result;
}

int PickBotRouteStreet()
{
    const int total = StreetTotal();
    if (total <= 0)
        return 0;
    int s = 0;
    for (int k = 0; k < BOT_STREET_DRAWS; k++) {
        s = vl_rand() % total;
        if (streets[s].widthA < BOT_STREET_MAX_SIDE_LANES && streets[s].widthB < BOT_STREET_MAX_SIDE_LANES)
            break;
    }
    return s;
}

void StepAIDriver(int driver)
{
    VL_ASSERT_INDEX(driver, MAX_AI_DRIVERS);
    AIDriver* d = &aiDrivers[driver];

    // Stuck counter: counts while the car stands but wants to go; from
    // DRIVER_STUCK_REVERSE on it runs through the backing-out cycle.
    if (d->stuckTicks < DRIVER_STUCK_REVERSE) {
        const float speed = VecLength(d->velocity);
        const float forwardSpeed = -VecDot(d->velocity, Mat3Row(d->rotation, 2));
        if (speed >= STUCK_MOVING || d->targetSpeed - forwardSpeed <= STUCK_WANTING)
            d->stuckTicks = 0;
        else
            d->stuckTicks += 1;
    } else {
        d->stuckTicks += 1;
        if (d->stuckTicks > DRIVER_STUCK_LAST)
            d->stuckTicks = 0;
    }

    if (StreetTotal() <= 0)
        return;
    if (d->street == -1) {
        StepCrossing(driver, d);
        return;
    }
    if (!StreetValid(d->street)) {
        d->street = -1;  // a street of an earlier level
        d->crossing = -1;
        return;
    }
    StepOnStreet(driver, d);
}
