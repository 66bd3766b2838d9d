// Client-side extrapolation of the moving objects between snapshots.
#include "vehicles/extrapolation.h"

#include <cmath>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/item.h"
#include "sim/game_state.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"

namespace {

constexpr float PROBE_DISTANCE = 3.0f;
constexpr float RIDE_RADIUS_SHARE = 0.875f;
constexpr float GROUND_PROBE_ABOVE = 2.0f;
constexpr float GROUND_PROBE_BELOW = 8.0f;
constexpr float PITCH_PROBE_DEPTH = 32.0f;
constexpr float HALF_PI = 1.5707963705062866f;
const Vec3 UP = {0.0f, 1.0f, 0.0f};
// Bones after this one are the legs, which keep their pose while seated.
constexpr int HUMAN_SEATED_LAST_BONE = 9;

// How far tick a lies after tick b, with wrap-around, as the sequence
// comparisons take it: both may come from a state message, whatever values
// it carries, and their difference in int would overflow.
int TicksAfter(int a, int b)
{
    return (int32_t)((uint32_t)a - (uint32_t)b);
}

// A sample that lies ahead of the game tick (on the wrapped reading) is not
// carried back.
int CarryTicks(int lastTick)
{
    const int ticks = TicksAfter(gameTick, lastTick);
    if (ticks < 0)
        return 0;
    return ticks < MAX_EXTRAPOLATION_TICKS ? ticks : MAX_EXTRAPOLATION_TICKS;
}

// Ride height above the ground: 0.875 of the first wheel's radius less its
// mount height; 0 for a type without wheels (or outside the table).
float RideHeight(int type)
{
    if (type < 0 || type >= VEHICLE_TYPE_COUNT || vehicleTypes[type].body.wheelCount <= 0)
        return 0.0f;
    const VehicleTypeWheel& w = vehicleTypes[type].body.wheels[0];
    return RIDE_RADIUS_SHARE * w.radius - w.position.y;
}

void ExtrapolateTrafficCar(AIDriver* d)
{
    d->probeDistance = PROBE_DISTANCE;
    const float ride = RideHeight(d->vehicleType);
    if (d->sampleTick < gameTick) {
        const Vec3 v = SampleVelocity(d->samplePosition, d->sampleTick, d->previousSamplePosition,
                                      d->previousSampleTick);
        d->position = VecAdd(d->samplePosition, VecScale(v, (float)CarryTicks(d->sampleTick)));
    }
    const Vec3 from = VecAdd(d->position, VecScale(UP, GROUND_PROBE_ABOVE));
    const Vec3 to = VecSub(d->position, VecScale(UP, GROUND_PROBE_BELOW));
    if (TraceRay(&from, &to, 0))
        d->position.y = traceHit.point.y + ride;

    Mat3 m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    ZDRotateAndNormalizeMat3(&m, &UP, HALF_PI);
    ZDRotateAndNormalizeMat3(&m, &UP, d->heading);
    const Vec3 ahead = VecSub(d->position, VecScale(Mat3Row(m, 2), PROBE_DISTANCE));
    const Vec3 down = VecSub(ahead, VecScale(UP, PITCH_PROBE_DEPTH));
    if (TraceRay(&ahead, &down, 0)) {
        const float rise = traceHit.point.y + ride - d->position.y;
        const Vec3 across = Mat3Row(m, 0);
        ZDRotateAndNormalizeMat3(&m, &across, -std::atan2(rise, d->probeDistance));
    }
    d->rotation = m;
}

void ExtrapolateVehicle(Vehicle* r)
{
    const VehicleSample& last = r->latestSample;
    const VehicleSample& prev = r->previousSample;
    if (last.tick == NO_SAMPLE_TICK || prev.tick == NO_SAMPLE_TICK)
        return;
    Vec3 v = SampleVelocity(last.position, last.tick, prev.position, prev.tick);
    r->velocity = v;
    if (last.tick >= gameTick)
        return;
    const float dt = (float)CarryTicks(last.tick);
    const float lift = -RideHeight(r->type);
    const Vec3 from = VecAdd(last.position, UP);
    const Vec3 to = VecAdd(VecAdd(last.position, VecScale(v, dt)), VecScale(UP, lift));
    if (TraceRay(&from, &to, 0)) {
        const Vec3 n = traceHit.normal;
        v = VecSub(v, VecScale(n, VecDot(n, v)));
    }
    r->position = VecAdd(last.position, VecScale(v, dt));
}

// Carries the pelvis on and hangs the other bones from it as the skeleton
// holds them, so the body moves as one piece. A seated human keeps its legs
// (bones 10 to 15) in the seated pose.
void ExtrapolateHuman(Human* h)
{
    const Vec3 v = SampleVelocity(h->netPosition, h->netTick, h->netPreviousPosition, h->netPreviousTick);
    h->bones[0].position = VecAdd(h->netPosition, VecScale(v, (float)CarryTicks(h->netTick)));
    const int last = h->vehicleIndex >= 0 ? HUMAN_SEATED_LAST_BONE : HUMAN_BONE_COUNT - 1;
    for (int bone = 1; bone <= last; bone++) {
        const BoneTemplate& tpl = boneTemplates[bone];
        const int parent = tpl.parent >= 0 && tpl.parent < bone ? tpl.parent : 0;
        HumanBone* b = &h->bones[bone];
        const HumanBone& p = h->bones[parent];
        Vec3 toJoint, fromJoint;
        ZDMultiplyVec3Mat3(&toJoint, &tpl.jointAnchor, &p.rotation);
        ZDMultiplyMat3(&b->rotation, &b->relativeRotation, &p.rotation);
        const Vec3 rest = VecSub(tpl.offset, tpl.jointAnchor);
        ZDMultiplyVec3Mat3(&fromJoint, &rest, &b->rotation);
        b->position = VecAdd(VecAdd(p.position, toJoint), fromJoint);
    }
}

}  // namespace

Vec3 SampleVelocity(const Vec3& last, int lastTick, const Vec3& previous, int previousTick)
{
    const Vec3 d = VecSub(last, previous);
    const int ticks = TicksAfter(lastTick, previousTick);
    if (ticks <= 0)
        return d;
    const float t = (float)ticks;
    return Vec3{d.x / t, d.y / t, d.z / t};
}

void ExtrapolateMovingObjects()
{
    const int drivers = aiDriverCount < MAX_AI_DRIVERS ? aiDriverCount : MAX_AI_DRIVERS;
    for (int d = 0; d < drivers; d++)
        ExtrapolateTrafficCar(&aiDrivers[d]);
    for (int h = 0; h < MAX_HUMANS; h++)
        if (humans[h].inUse && humans[h].netTick != NO_SAMPLE_TICK && humans[h].netTick < gameTick)
            ExtrapolateHuman(&humans[h]);
    for (int v = 0; v < MAX_VEHICLES; v++)
        if (vehicles[v].inUse)
            ExtrapolateVehicle(&vehicles[v]);
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* it = &items[i];
        if (!it->inUse || it->sampleTick == NO_SAMPLE_TICK || it->previousSampleTick == NO_SAMPLE_TICK ||
            it->sampleTick >= gameTick)
            continue;
        const Vec3 v = SampleVelocity(it->samplePosition, it->sampleTick, it->previousSamplePosition,
                                      it->previousSampleTick);
        it->position = VecAdd(it->samplePosition, VecScale(v, (float)CarryTicks(it->sampleTick)));
    }
}
