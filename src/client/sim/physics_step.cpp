/*
 * Moves the rigid bodies by one tick, counts down item lifetimes, clears the humans' bandage
 * progress and names the stages of the step. Body integration handles gravity and position one
 * body at a time but gathers the rotations into groups for the lane code. IntegrateRotation turns
 * a single orientation by sampling the angular velocity at four trial orientations. The stage hook
 * is a plain function pointer that other code may replace.
 */
#include "sim/physics_step.h"

#include "foundation/vec3_ops.h"
#include "records/human.h"
#include "records/item.h"
#include "records/vehicle.h"
#include "sim/entity_delete.h"
#include "sim/rigid_body.h"
#include "sim/rotation_lanes.h"

void IgnorePhysicsStage(PhysicsStage) {}

// Starts at a function that does nothing rather than at null, so it can be called without a test.
void (*physicsStageHook)(PhysicsStage stage) = IgnorePhysicsStage;

namespace {

// A copy of r turned about k / |k| by |k| x fraction; a stage vector of
// length 2^-16 or less leaves the copy unturned.
Mat3 TurnedCopy(const Mat3& r, const Vec3& k, float fraction)
{
    Mat3 copy = r;
    const float len = VecLength(k);
    // Also keeps the division below away from a zero length.
    if ((double)len > MIN_TURN_ANGLE) {
        Vec3 axis{k.x / len, k.y / len, k.z / len};
        ZDRotateAndNormalizeMat3(&copy, &axis, len * fraction);
    }
    return copy;
}

} // namespace

// Each body's step touches only its own record, so the rotations go four
// bodies at a time.
void IntegrateBodies()
{
    int32_t pending[ROTATION_LANES];
    int count = 0;
    int highest = -1;
    const int mark = rigidBodyHighMark;
    for (int b = 0; b < mark; b++) {
        RigidBody* body = &rigidBodies[b];
        if (!body->inUse)
            continue;
        // Recorded before the resting test: a resting body must stay below the high mark, or later
        // steps would no longer reach it once it wakes.
        highest = b;
        if (body->resting)
            continue;
        // Gravity goes in first, so the position moves by the new velocity. Resting bodies skip
        // both.
        body->velocity.y = (float)((double)body->velocity.y - BODY_GRAVITY);
        body->position.x += body->velocity.x;
        body->position.y += body->velocity.y;
        body->position.z += body->velocity.z;
        pending[count++] = b;
        if (count == ROTATION_LANES) {
            IntegrateRotationLanes(pending, count);
            count = 0;
        }
    }
    // The last group may be only partly full; without this call its bodies would move but not
    // turn.
    if (count > 0)
        IntegrateRotationLanes(pending, count);
    // Bodies freed at the top since the last step lower the bound here.
    rigidBodyHighMark = highest + 1;
}

void CountDownItemLifetimes()
{
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* item = &items[i];
        if (!item->inUse)
            continue;
        // Lifetimes at or above the permanent value are left alone. An item at 1 drops to 0 here
        // and is deleted in the same pass.
        if (item->lifetime <= ITEM_LIFETIME_PERMANENT - 1)
            item->lifetime -= 1;
        if (item->lifetime <= 0)
            DeleteItem(i);
    }
}

void ClearBandageProgress()
{
    for (int h = 0; h < MAX_HUMANS; h++)
        humans[h].bandageProgress = 0;
}

const char* PhysicsStageLabel(PhysicsStage stage)
{
    // Indexed by the stage's value, so the order must match PhysicsStage. A new stage needs its
    // label at the same place; a missing one at the end would leave a null pointer.
    static const char* const LABELS[PHYSICS_STAGE_COUNT] = {
        "physics: integrate bodies", "physics: check before integration", "physics: integrate bodies",
        "physics: check after integration", "physics: vehicle bounds", "physics: human bounds",
        "physics: item bounds", "physics: item grid", "physics: nodes", "physics: vehicles",
        "physics: humans", "physics: check after humans", "physics: item physics", "physics: item logic",
        "physics: solve joints", "physics: check after solve", "physics: item expiry",
        "physics: expire vehicles", "physics: expire nodes", "physics: joint clean-up", "frame: after physics",
    };
    if (stage < 0 || stage >= PHYSICS_STAGE_COUNT)
        return "physics";
    return LABELS[stage];
}

void IntegrateRotation(Mat3* rotation, const Vec3* angularMomentum, Vec3* angularVelocity,
                       const float inverseInertia[3])
{
    // All trial orientations start from this copy: half a turn by k1, half by k2, then a full one
    // by k3. The momentum stays fixed, yet the angular velocity changes as the body's axes turn.
    const Mat3 r = *rotation;
    Vec3 k1;
    Vec3 k2;
    Vec3 k3;
    Vec3 k4;
    ComputeAngularVelocity(&k1, angularMomentum, &r, inverseInertia);
    Mat3 r2 = TurnedCopy(r, k1, 0.5f);
    ComputeAngularVelocity(&k2, angularMomentum, &r2, inverseInertia);
    Mat3 r3 = TurnedCopy(r, k2, 0.5f);
    ComputeAngularVelocity(&k3, angularMomentum, &r3, inverseInertia);
    Mat3 r4 = TurnedCopy(r, k3, 1.0f);
    ComputeAngularVelocity(&k4, angularMomentum, &r4, inverseInertia);

    Vec3 sum = VecAdd(VecAdd(VecAdd(k1, VecScale(k2, 2.0f)), VecScale(k3, 2.0f)), k4);
    const Vec3 w = VecScale(sum, 0.16666667f);
    *angularVelocity = w;
    // The factor is 1/36, so len is |sum| / 6, the length of w. If all four samples are 0.1 about
    // one axis, sum is 0.6 and len is 0.1.
    const float len = std::sqrt(VecDot(sum, sum) * 0.02777778f);
    // A spin too slow to turn the body is still reported through angularVelocity; only the
    // rotation stays as it was.
    if ((double)len > MIN_TURN_ANGLE) {
        Vec3 axis;
        ZDNormalizeVec3(&axis, &w);
        ZDRotateAndNormalizeMat3(rotation, &axis, len);
    }
}
