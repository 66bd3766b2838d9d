// [SECTION] Lights, [SECTION] Spawning, [SECTION] Traffic tick
#include "vehicles/traffic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "foundation/game_random.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "records/map_choice.h"
#include "sim/player.h"
#include "vehicles/ai_driver.h"
#include "vehicles/bots.h"
#include "vehicles/nav_graph.h"
#include "vehicles/traffic_boxes.h"
#include "vehicles/vehicle_model.h"
#include "world/street_graph.h"

int32_t trafficSlots[MAX_AI_DRIVERS];

namespace {

constexpr float PI = 3.14159265359f;
constexpr Vec3 UP = {0.0f, 1.0f, 0.0f};
// Kinematic model: acceleration and braking per tick and their gains.
constexpr float ACCEL_GAIN = 16.0f;
constexpr float ACCEL_CAP = 1.0f;
constexpr float ACCEL_DIVISOR = 720.0f;
constexpr float BRAKE_GAIN = 32.0f;
constexpr float BRAKE_CAP = 2.0f;
constexpr float BRAKE_DIVISOR = 360.0f;
constexpr float STOP_TARGET = 0.033333335f;
constexpr float STOP_SPEED = 0.016666668f;
constexpr float RIDE_RADIUS_SHARE = 0.875f;
constexpr float GROUND_RAY_UP = 2.0f;
constexpr float GROUND_RAY_DOWN = 32.0f;
constexpr float SPAWN_RAY_DOWN = 128.0f;
constexpr float SPAWN_WHEEL_HEIGHT = 0.375f;
constexpr float THROTTLE_GAIN = 8.0f;
constexpr float BRAKE_THROTTLE = 0.05f;
constexpr float AUTOMATIC_GATE = 2.0f;
constexpr float LEVER_DRIVE = -1.0f;
constexpr float LEVER_REVERSE = 1.0f;

int Total(int count, int capacity)
{
    return count < 0 ? 0 : count < capacity ? count : capacity;
}

bool TypeValid(int type)
{
    return type >= 0 && type < VEHICLE_TYPE_COUNT;
}

// [SECTION] Type geometry the traffic needs

// Where a vehicle's origin sits relative to the type's node centre.
Vec3 TypeOriginShift(int type)
{
    if (!TypeValid(type))
        return Vec3{0.0f, 0.0f, 0.0f};
    return vehicleTypes[type].originShift;
}

// Radius and height of the type's first wheel; a type without wheels rides
// on a standard wheel at the origin's height.
void TypeFirstWheel(int type, float* radius, float* height)
{
    *radius = 0.375f;
    *height = 0.0f;
    if (!TypeValid(type) || vehicleTypes[type].body.wheelCount <= 0)
        return;
    *radius = vehicleTypes[type].body.wheels[0].radius;
    *height = vehicleTypes[type].body.wheels[0].position.y;
}

} // namespace

// [SECTION] Lights

void UpdateTrafficLights()
{
    const int count = Total(intersectionCount, MAX_INTERSECTIONS);
    for (int i = 0; i < count; i++) {
        Intersection* in = &intersections[i];
        in->phaseTimer += 1;
        in->phaseLength = LIGHT_PERIOD;
        if (in->phaseTimer >= LIGHT_PERIOD) {
            // The next approach with a street; at most two missing ones are skipped.
            in->greenSide = (in->greenSide + 1) & 3;
            if (in->streets[in->greenSide] == -1)
                in->greenSide = (in->greenSide + 1) & 3;
            if (in->streets[in->greenSide] == -1)
                in->greenSide = (in->greenSide + 1) & 3;
            in->phaseTimer = 0;
        }
        const int phase = in->greenSide & 3;
        for (int k = 0; k < INTERSECTION_SIDES; k++) {
            in->lights[k] = LIGHT_STOP;
            in->turnLights[k] = LIGHT_STOP;
        }
        in->lights[phase] = LIGHT_GO;
        const bool amber = in->phaseTimer >= in->phaseLength - LIGHT_AMBER_TICKS;
        if (in->streets[(phase + 1) & 3] == -1) {
            // Nothing crosses from the next approach: the opposite one goes too.
            const int opposite = (phase + 2) & 3;
            in->lights[opposite] = LIGHT_GO;
            if (amber) {
                in->lights[phase] = LIGHT_CHANGING;
                in->lights[opposite] = LIGHT_CHANGING;
            }
        } else {
            in->turnLights[phase] = LIGHT_GO;
            if (amber) {
                in->lights[phase] = LIGHT_CHANGING;
                in->turnLights[phase] = LIGHT_CHANGING;
            }
        }
        int missing = 0;
        for (int k = 0; k < INTERSECTION_SIDES; k++)
            missing += in->streets[k] == -1 ? 1 : 0;
        if (missing > 1) {
            // A dead end or a plain bend has no effective lights.
            for (int k = 0; k < INTERSECTION_SIDES; k++) {
                in->lights[k] = LIGHT_GO;
                in->turnLights[k] = LIGHT_GO;
            }
        }
    }
}

// [SECTION] Spawning

int SpawnTrafficCar(int vehicleType, int colour, int street, int side, int lane, float place)
{
    if (aiDriverCount < 0 || aiDriverCount >= MAX_AI_DRIVERS)
        return -1;
    if (street < 0 || street >= Total(streetCount, MAX_STREETS) || !TypeValid(vehicleType))
        return -1;
    const Street& st = streets[street];
    const int n = st.laneCount;
    if (n <= 0 || n > MAX_STREET_LANES)
        return -1;  // a street without lanes has nowhere to put a car
    side &= 1;

    // The lane counted outwards from the middle of the street.
    int m = n / 2 - lane > 0 ? n / 2 - lane - 1 : 0;
    if (m >= n)
        m = n - 1;
    const int laneIndex = side == 0 ? n - m - 1 : m;
    const StreetLane& l = st.lanes[laneIndex];
    const Vec3 s = side == 0 ? l.start : l.end;
    const Vec3 e = side == 0 ? l.end : l.start;
    const Vec3 dir = side == 0 ? st.direction : VecScale(st.direction, -1.0f);
    const float distance = std::sqrt((e.x - s.x) * (e.x - s.x) + (e.z - s.z) * (e.z - s.z)) * place;
    Vec3 p = VecAdd(s, VecScale(dir, distance));

    float heading = st.axis != STREET_AXIS_X ? -PI / 2.0f : -PI;
    if (side == 0)
        heading += PI;

    float h = p.y;
    for (int end : {st.intersectionA, st.intersectionB})
        if (end >= 0 && end < intersectionCount)
            h = std::fmax(h, intersections[end].position.y);
    const Vec3 from = VecMake(p.x, h + GROUND_RAY_UP, p.z);
    const Vec3 to = VecMake(p.x, h + GROUND_RAY_UP - SPAWN_RAY_DOWN, p.z);
    const float ground = TraceRay(&from, &to, 0) ? traceHit.point.y : h + GROUND_RAY_UP;
    float radius, wheelY;
    TypeFirstWheel(vehicleType, &radius, &wheelY);
    p.y = ground + SPAWN_WHEEL_HEIGHT - wheelY;

    const int i = aiDriverCount;
    AIDriver* d = &aiDrivers[i];
    std::memset(d, 0, sizeof(*d));
    d->vehicleType = vehicleType;
    d->position = p;
    d->humanIndex = -1;
    d->vehicleIndex = -1;
    d->heading = heading;
    d->colour = colour;
    d->trafficFlag = 1;
    d->frontOffset = TRAFFIC_FRONT_OFFSET;
    d->rearOffset = TRAFFIC_REAR_OFFSET;
    d->probeDistance = TRAFFIC_WHEELBASE;
    d->state = DRIVER_DRIVING;
    // The car follows the lane it stands on.
    d->lane = laneIndex;
    d->targetLane = laneIndex;
    d->nextLane = laneIndex;
    d->street = street;
    d->crossing = -1;
    d->streetUnder = -1;
    d->currentIntersection = -1;
    const int goal = vl_rand() % Total(streetCount, MAX_STREETS);
    const int goalSide = vl_rand() & 1;
    PlanDriverRoute(i, street, side, goal, goalSide);
    if (d->routeLength == 0) {
        // No path yet: the car drives its lane and plans again at its end.
        d->route[0].street = street;
        d->route[0].side = side;
    }
    d->rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    ZDRotateAndNormalizeMat3(&d->rotation, &UP, heading + PI / 2.0f);
    trafficSlots[i] += 1;
    aiDriverCount += 1;
    return i;
}

// [SECTION] Traffic tick

namespace {

// The humans that can make a car near (living, with a player), sorted by
// the x of their pelvis: a car looks only at those whose x lies within the
// widest reach of its own. Built once per traffic tick, before any car's
// nearness is measured; nothing in between moves a human.
struct NearCandidate
{
    float x;
    float reach;     // radius + margin: at or beyond it the human counts for nothing
    float radius;
    int32_t human;
};
NearCandidate nearCandidates[MAX_HUMANS];
int nearCandidateCount;

// The widest reach a candidate can have.
constexpr float NEAR_REACH_MAX = (TRAFFIC_NEAR_RADIUS > TRAFFIC_NEAR_RADIUS_BOT ? TRAFFIC_NEAR_RADIUS
                                                                                : TRAFFIC_NEAR_RADIUS_BOT) +
                                 TRAFFIC_NEAR_MARGIN;

void ListNearCandidates()
{
    nearCandidateCount = 0;
    for (int h = 0; h < MAX_HUMANS; h++) {
        const Human& hu = humans[h];
        if (!hu.inUse || hu.playerIndex < 0 || hu.playerIndex >= MAX_PLAYERS || hu.health <= 0)
            continue;
        const float x = hu.bones[BONE_PELVIS].position.x;
        // A pelvis off every finite place is at no finite distance from a car.
        if (!std::isfinite(x))
            continue;
        NearCandidate* c = &nearCandidates[nearCandidateCount++];
        c->x = x;
        c->radius = players[hu.playerIndex].isBot ? TRAFFIC_NEAR_RADIUS_BOT : TRAFFIC_NEAR_RADIUS;
        c->reach = c->radius + TRAFFIC_NEAR_MARGIN;
        c->human = h;
    }
    std::sort(nearCandidates, nearCandidates + nearCandidateCount,
              [](const NearCandidate& a, const NearCandidate& b) { return a.x < b.x || (a.x == b.x && a.human < b.human); });
}

// 2 when a candidate's pelvis lies within his radius of the car, 1 when
// within radius + margin, else 0. The distance is the full 3D one; its
// rounded value is never below the rounded |dx| or |dz| (a rounded sum of
// squares is at least each rounded square, and the rounded root of a
// rounded square gives the number back), so a candidate whose |dx| or |dz|
// reaches his reach cannot count and is passed over.
void MeasureNearness(int index)
{
    AIDriver* d = &aiDrivers[index];
    d->nearbyLevel = 0;
    const float px = d->position.x;
    // px - x falls as x rises: the candidates with px - x >= the widest
    // reach come first and are passed over; the walk ends at the first with
    // px - x <= -reach.
    const NearCandidate* end = nearCandidates + nearCandidateCount;
    const NearCandidate* c = std::partition_point(
        (const NearCandidate*)nearCandidates, end, [px](const NearCandidate& n) { return px - n.x >= NEAR_REACH_MAX; });
    for (; c < end && px - c->x > -NEAR_REACH_MAX && d->nearbyLevel < 2; c++) {
        if (!(std::fabs(px - c->x) < c->reach) || c->human == d->humanIndex)
            continue;
        const Vec3& pelvis = humans[c->human].bones[BONE_PELVIS].position;
        if (!(std::fabs(d->position.z - pelvis.z) < c->reach))
            continue;
        const float distance = VecLength(VecSub(d->position, pelvis));
        if (distance < c->radius)
            d->nearbyLevel = 2;
        else if (distance < c->reach)
            d->nearbyLevel = 1;
    }
    if (isRoundMap && (d->streetUnder == ROUND_LOOP_STREET_A || d->streetUnder == ROUND_LOOP_STREET_B))
        d->nearbyLevel = 0;
}

void AppearOrDisappear(int index)
{
    AIDriver* d = &aiDrivers[index];
    if (d->nearbyLevel == 2 && d->vehicleIndex == -1) {
        if (TypeValid(d->vehicleType)) {
            const int v = CreateDriverVehicle(index);
            d->vehicleIndex = v;
            if (v >= 0 && v < MAX_VEHICLES)
                vehicles[v].aiDriver = index;
        }
        return;
    }
    if (d->nearbyLevel != 0 || d->state <= DRIVER_IDLE)
        return;
    if (d->state == DRIVER_TAKEN_OVER && d->streetUnder != -1) {
        // Nobody near a car a human drove off with: back to traffic.
        d->street = d->streetUnder;
        d->crossing = -1;
        const int goal = vl_rand() % Total(streetCount, MAX_STREETS);
        const int goalSide = vl_rand() & 1;
        PlanDriverRoute(index, d->streetUnder, 0, goal, goalSide);
        d->state = DRIVER_DRIVING;
        d->botDriven = 0;
    }
    if (d->botDriven)
        return;
    if (d->vehicleIndex >= 0 && d->vehicleIndex < MAX_VEHICLES)
        vehicles[d->vehicleIndex].lifetime = 0;
    if (d->humanIndex >= 0 && d->humanIndex < MAX_HUMANS && humans[d->humanIndex].inUse)
        humans[d->humanIndex].removeTimer = 0;
}

// The identity turned a quarter about its up row: where every kinematic
// car's rotation starts before its heading is applied.
Mat3 QuarterTurnAboutUp()
{
    Mat3 m = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 axis = Mat3Row(m, 1);
    ZDRotateAndNormalizeMat3(&m, &axis, PI / 2.0f);
    return m;
}

void MoveKinematic(AIDriver* d)
{
    if (d->state != DRIVER_DRIVING)
        d->targetSpeed = 0.0f;
    const float speed = VecLength(d->velocity);
    float turn = 0.0f;
    if (d->steer != 0.0f) {
        float r = d->probeDistance / std::tan(std::fabs(d->steer));
        if (d->steer < 0.0f)
            r = -r;
        turn = speed / r;
    }
    float h = d->heading + turn;
    if (h < -PI)
        h += 2.0f * PI;
    if (h > PI)
        h -= 2.0f * PI;
    d->heading = h;

    const float c = std::cos(h);
    const float s = std::sin(h);
    float v = c * d->velocity.x + s * d->velocity.z;
    if (v < d->targetSpeed) {
        v += std::fmin(ACCEL_GAIN * (d->targetSpeed - v), ACCEL_CAP) / ACCEL_DIVISOR;
    } else {
        v -= std::fmin(BRAKE_GAIN * (v - d->targetSpeed), BRAKE_CAP) / BRAKE_DIVISOR;
        if (d->targetSpeed < STOP_TARGET && std::fabs(v) < STOP_SPEED)
            v = 0.0f;
    }
    d->velocity = VecMake(c * v, 0.0f, s * v);
    d->position = VecAdd(d->position, d->velocity);

    float radius, wheelY;
    TypeFirstWheel(d->vehicleType, &radius, &wheelY);
    const float ride = RIDE_RADIUS_SHARE * radius - wheelY;
    const Vec3 top = VecAdd(d->position, VecScale(UP, GROUND_RAY_UP));
    const Vec3 bottom = VecSub(d->position, VecScale(UP, GROUND_RAY_DOWN));
    if (TraceRay(&top, &bottom, 0))
        d->position.y = traceHit.point.y + ride;

    // The first quarter turn is the same for every car on every tick; it is
    // made once, by the same rotation, and only the heading's turn follows.
    static const Mat3 quarterTurn = QuarterTurnAboutUp();
    d->rotation = quarterTurn;
    Vec3 axis = Mat3Row(d->rotation, 1);
    ZDRotateAndNormalizeMat3(&d->rotation, &axis, h);

    const Vec3 front = VecSub(d->position, VecScale(Mat3Row(d->rotation, 2), d->probeDistance));
    const Vec3 below = VecSub(front, VecScale(UP, GROUND_RAY_DOWN));
    if (TraceRay(&front, &below, 0)) {
        const float pitch = std::atan2(traceHit.point.y + ride - d->position.y, d->probeDistance);
        axis = Mat3Row(d->rotation, 0);
        ZDRotateAndNormalizeMat3(&d->rotation, &axis, -pitch);
    }
}

void FollowVehicle(AIDriver* d)
{
    Vehicle* v = &vehicles[d->vehicleIndex];
    d->velocity = v->velocity;
    d->rotation = v->rotation;
    const Vec3 back = Mat3Row(d->rotation, 2);
    d->position = VecAdd(VecAdd(v->position, VecScale(back, TRAFFIC_VEHICLE_OFFSET)),
                         VecFromFrame(d->rotation, TypeOriginShift(d->vehicleType)));
    d->heading = std::atan2(-back.z, -back.x);
    if (d->state != DRIVER_DRIVING)
        return;
    v->shiftPlane = AUTOMATIC_GATE;
    v->steer = d->steer;
    v->shiftLever = LEVER_DRIVE;
    v->controlFlags = 0;
    float t = THROTTLE_GAIN * (VecDot(v->velocity, back) + d->targetSpeed);
    if (t < 0.0f)
        t *= 2.0f;
    t = t < -1.0f ? -1.0f : t > 1.0f ? 1.0f : t;
    t /= std::fabs(d->steer) + 1.0f;
    if (d->targetSpeed < BRAKE_THROTTLE)
        t = -1.0f;
    if (d->stuckTicks >= DRIVER_STUCK_REVERSE) {
        v->shiftPlane = AUTOMATIC_GATE;
        v->steer = 0.0f;
        v->shiftLever = LEVER_REVERSE;
        t = d->stuckTicks < DRIVER_STUCK_BRAKE ? 1.0f : -1.0f;
    }
    v->throttle = t;
}

// A vehicle that has gone (expired, deleted, or taken by another record)
// no longer represents the car.
void DropStaleVehicle(int index)
{
    AIDriver* d = &aiDrivers[index];
    const int v = d->vehicleIndex;
    if (v == -1)
        return;
    if (v < 0 || v >= MAX_VEHICLES || !vehicles[v].inUse || vehicles[v].aiDriver != index)
        d->vehicleIndex = -1;
}

} // namespace

int CreateDriverVehicle(int driver)
{
    if (driver < 0 || driver >= MAX_AI_DRIVERS)
        return -1;
    const AIDriver* d = &aiDrivers[driver];
    if (!TypeValid(d->vehicleType))
        return -1;
    const Vec3 back = Mat3Row(d->rotation, 2);
    const Vec3 shift = VecFromFrame(d->rotation, TypeOriginShift(d->vehicleType));
    const Vec3 at = VecSub(VecSub(d->position, VecScale(back, TRAFFIC_VEHICLE_OFFSET)), shift);
    return vl_CreateVehicle(d->vehicleType, &at, &d->velocity, &d->rotation, d->colour);
}

int UpdateTraffic()
{
    UpdateTrafficLights();
    UpdateTrafficCarBoxes();
    for (int i = 0; i < aiDriverCount && i < MAX_AI_DRIVERS; i++)
        if (aiDrivers[i].state == DRIVER_DRIVING)
            StepAIDriver(i);

    const int count = Total(aiDriverCount, MAX_AI_DRIVERS);
    for (int i = 0; i < count; i++) {
        DropStaleVehicle(i);
        AIDriver* d = &aiDrivers[i];
        if (d->vehicleIndex != -1)
            d->position = vehicles[d->vehicleIndex].position;
    }
    ListNearCandidates();
    for (int i = 0; i < count; i++)
        MeasureNearness(i);
    for (int i = 0; i < count; i++)
        AppearOrDisappear(i);
    for (int i = 0; i < count; i++) {
        AIDriver* d = &aiDrivers[i];
        if (d->vehicleIndex == -1)
            MoveKinematic(d);
        else
            FollowVehicle(d);
    }
    return 0;
}

void ResetTrafficTables()
{
    std::memset(trafficSlots, 0, sizeof(trafficSlots));
    streetCarCount = 0;
    ResetNavGraph();
    ResetBotTables();
}
