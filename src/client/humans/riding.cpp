// Riding: the seated human is carried by his vehicle. The pelvis body takes
// the vehicle's motion and the other bones are built outward from it in a
// fixed seated pose, so the physics step moves the whole body with the car.
#include "humans/riding.h"

#include <cmath>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "records/item.h"
#include "records/vehicle.h"
#include "sim/rigid_body.h"

namespace {

constexpr int32_t CONTROL_LEAVE = 0x800;
constexpr int32_t LEAVE_TICKS = 30;
constexpr int32_t DRIVE_FLAGS_LEFT = 4;         // parking brake once the driver is gone
constexpr int32_t AI_STATE_HUMAN_DRIVING = 2;
constexpr int32_t RECENT_VEHICLE_TICKS = 100;
constexpr float LEAN_OUT_RATE = 0.06666667f;
constexpr float SEAT_RISE = 0.25f;
constexpr float PI_F = 3.14159265f;
// The two thigh folds are 33.75 and 11.25 degrees, applied with opposite signs, so the legs
// scissor apart while climbing out.
constexpr float LEFT_THIGH_FOLD = 0.58904862254812507f;
constexpr float RIGHT_THIGH_FOLD = 0.196349540849375f;
constexpr float SEATED_THIGH_TURN = -1.5707964f;
constexpr float CHEST_LOOK = 0.25f;
constexpr float HEAD_LOOK = 0.75f;
constexpr float DRIVER_UPPER_ARM_TURN = -1.1780972f;
constexpr float DRIVER_FOREARM_TURN = -0.39269909f;
constexpr float EXIT_PUSH_OUT = 0.0625f;

// Turns m about its own row `row` by t.
void TurnAboutRow(Mat3* m, int row, float t)
{
    // The axis is copied out first because the rotation call rewrites the matrix that the row
    // comes from.
    const Vec3 axis = Mat3Row(*m, row);
    ZDRotateAndNormalizeMat3(m, &axis, t);
}

// A hand is free for driving when empty or holding a briefcase or a phone.
bool HandFreeForDriving(const Human& h, int slot)
{
    if (h.slots[slot].count <= 0)
        return true;
    const int item = h.slots[slot].items[0];
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    return items[item].type == ITEM_BRIEFCASE || items[item].type == ITEM_CELL_PHONE;
}

// Braking or reverse input (a negative throttle axis) gets through even with full hands. The other
// controls need both hands free, otherwise the vehicle keeps the values it had.
void TakeTheWheel(int human, Vehicle* v)
{
    const Human& h = humans[human];
    v->throttle = std::fmin(h.controlAxes[3], 0.0f);
    if (HandFreeForDriving(h, 0) && HandFreeForDriving(h, 1)) {
        v->shiftPlane = h.controlAxes[0];
        v->steer = h.controlAxes[1];
        v->shiftLever = h.controlAxes[2];
        v->throttle = h.controlAxes[3];
        v->controlFlags = h.controlFlags;
        v->driverPlayer = h.playerIndex;
    }
    if (v->aiDriver != -1) {
        VL_ASSERT_INDEX(v->aiDriver, MAX_AI_DRIVERS);
        aiDrivers[v->aiDriver].state = AI_STATE_HUMAN_DRIVING;
    }
}

void PlacePelvis(Human* h, const Vehicle& v, const Vec3& seat)
{
    const Mat3& r = v.rotation;
    float e = 0.0f;
    // The slide follows the sign of seat.x, so each rider leaves on his own side. With seat.x =
    // 0.5, a counter of 15 adds 0.5 and the final 30 adds 1.0, putting the pelvis at 1.5. A centre
    // seat with x = 0 does not slide.
    if (h->exitCounter > 0)
        e = (float)h->exitCounter * seat.x * LEAN_OUT_RATE;
    const Vec3 local{seat.x + e, seat.y + SEAT_RISE, seat.z};
    RigidBody* pelvis = &rigidBodies[h->bones[BONE_PELVIS].bodyIndex];
    pelvis->position = VecAdd(v.position, VecFromFrame(r, local));
    pelvis->velocity = v.velocity;
    pelvis->rotation = r;
    Vec3 w{0.0f, 0.0f, 0.0f};
    if (IsRigidBodyInUse(v.bodyIndex))
        w = rigidBodies[v.bodyIndex].angularVelocity;
    pelvis->angularVelocity = w;
    // Momentum must match the spin just assigned, so it is rebuilt from the inertia about each
    // body axis. With an unrotated pelvis, w = (0, 2, 0) and inertia[1] = 3, the result is (0, 6,
    // 0).
    Vec3 momentum{0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; k++) {
        const Vec3 row = Mat3Row(pelvis->rotation, k);
        momentum = VecAdd(momentum, VecScale(row, pelvis->inertia[k] * VecDot(w, row)));
    }
    pelvis->angularMomentum = momentum;
}

// The leg fold while climbing out: the knee opens with the pelvis' height
// above the ground (a quarter turn when there is no ground within reach).
float ClimbOutKneeAngle(const Human& h)
{
    // This reads the bone record, not the rigid body PlacePelvis has just written. The leg is
    // treated as two halves of 0.5, so height = cos(knee / 2): height 1 gives a straight leg, 0.5
    // gives 120 degrees. The fmin keeps acos within its domain, and with no ground hit the angle
    // is 45 degrees.
    const Vec3 q = h.bones[BONE_PELVIS].position;
    const Vec3 below{q.x, q.y - 1.0f, q.z};
    if (TraceRay(&q, &below, 0))
        return 2.0f * std::acos(std::fmin(1.0f, q.y - traceHit.point.y));
    return PI_F / 4.0f;
}

void PlaceBones(Human* h, bool handsBusy)
{
    const int n = h->exitCounter;
    const float knee = n != 0 ? ClimbOutKneeAngle(*h) : 0.0f;
    // Each bone is built from its parent's body, so a parent must have a lower index than its
    // children or the child would follow last tick's pose.
    for (int k = 1; k < HUMAN_BONE_COUNT; k++) {
        // Bones up to the right hand keep their own motion while the rider climbs out or holds
        // something; the legs are still placed.
        if (k <= BONE_RIGHT_HAND && (n != 0 || handsBusy))
            continue;
        const int p = boneTemplates[k].parent;
        const RigidBody& parent = rigidBodies[h->bones[p].bodyIndex];
        RigidBody* body = &rigidBodies[h->bones[k].bodyIndex];
        body->rotation = parent.rotation;
        // Shins start from the thigh's rotation, so their turn is relative to it. With a knee of
        // 45 degrees the left thigh turns -56.25 and its shin ends at -11.25 from the pelvis; the
        // right thigh turns -11.25 and its shin ends at 33.75.
        if (n != 0) {
            if (k == BONE_LEFT_THIGH)
                TurnAboutRow(&body->rotation, 0, -knee / 2.0f - LEFT_THIGH_FOLD);
            else if (k == BONE_RIGHT_THIGH)
                TurnAboutRow(&body->rotation, 0, RIGHT_THIGH_FOLD - knee / 2.0f);
            else if (k == BONE_LEFT_SHIN || k == BONE_RIGHT_SHIN)
                TurnAboutRow(&body->rotation, 0, knee);
        } else if (k == BONE_LEFT_THIGH || k == BONE_RIGHT_THIGH) {
            // Shins and feet copy their parent's rotation unchanged, so this quarter turn lays the
            // whole leg straight forward.
            TurnAboutRow(&body->rotation, 0, SEATED_THIGH_TURN);
        }
        // The shares add up to 1: for a look yaw of 0.8 the chest turns 0.2 and the head adds 0.6
        // to what its parent has. Yaw goes first, so pitch acts about the already turned side
        // axis.
        if (k == BONE_CHEST || k == BONE_HEAD) {
            const float share = k == BONE_CHEST ? CHEST_LOOK : HEAD_LOOK;
            TurnAboutRow(&body->rotation, 1, share * h->lookYawInput);
            TurnAboutRow(&body->rotation, 0, share * h->lookPitchInput);
        }
        // The driver's upper arms turn back by the same quarter of the look yaw that the chest
        // received, so looking around does not swing them off the wheel.
        if (h->seat == 0) {
            if (k == BONE_LEFT_UPPER_ARM || k == BONE_RIGHT_UPPER_ARM) {
                TurnAboutRow(&body->rotation, 1, -0.25f * h->lookYawInput);
                TurnAboutRow(&body->rotation, 0, DRIVER_UPPER_ARM_TURN);
            } else if (k == BONE_LEFT_FOREARM || k == BONE_RIGHT_FOREARM) {
                TurnAboutRow(&body->rotation, 0, DRIVER_FOREARM_TURN);
            }
        }
        const BoneTemplate& t = boneTemplates[k];
        // The joint is located in the parent's frame and the bone's centre is then laid out from
        // it in the bone's own frame. Whatever turn was applied above, the two bones still meet at
        // the joint.
        const Vec3 joint = VecAdd(parent.position, VecFromFrame(parent.rotation, t.jointAnchor));
        body->position = VecAdd(joint, VecFromFrame(body->rotation, VecSub(t.offset, t.jointAnchor)));
        body->velocity = parent.velocity;
    }
}

void LeaveOnRequest(Human* h, Vehicle* v)
{
    h->vehicleIndex = -1;
    // RideVehicle zeroed the pitch earlier this tick, so the look starts out level.
    h->lookPitchInput = h->pitch;
    h->inputTurnAngle = h->turnAngle;
    h->lookYawInput = 0.0f;
    v->controlFlags = DRIVE_FLAGS_LEFT;
    h->exitCounter = 0;
    // Bones the car body would hold are pulled back to the near side of
    // whatever lies between them and the vehicle's centre.
    for (int k = 0; k < HUMAN_BONE_COUNT; k++) {
        if (k == BONE_LEFT_FOOT || k == BONE_RIGHT_FOOT)
            continue;
        HumanBone* bone = &h->bones[k];
        if (TraceRay(&v->position, &bone->position, 0))
            bone->position = VecAdd(traceHit.point, VecScale(traceHit.normal, EXIT_PUSH_OUT));
    }
}

} // namespace

void RideVehicle(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    VL_ASSERT_INDEX(h->vehicleIndex, MAX_VEHICLES);
    Vehicle* v = &vehicles[h->vehicleIndex];
    VL_ASSERT_INDEX(h->seat, VEHICLE_MAX_SEATS);
    const Vec3 seat = v->seats[h->seat];
    const Mat3& r = v->rotation;

    // Only the horizontal part of the vehicle's third axis counts: m[6] = 0 with m[8] = 1 gives
    // heading 0, and -1 with 0 gives a quarter turn.
    h->yaw = std::atan2(-r.m[6], r.m[8]);
    h->pitch = 0.0f;
    h->feet[0].state = FOOT_FREE;
    h->feet[1].state = FOOT_FREE;

    // The human who belongs to the vehicle's AI driver is excluded, so his own axes never
    // overwrite the vehicle's controls here.
    if (h->seat == 0 && h->removeTimer != 0 &&
        (v->aiDriver == -1 || aiDrivers[v->aiDriver].humanIndex != human))
        TakeTheWheel(human, v);

    // This is stricter than HandFreeForDriving: a driver holding a phone can still steer, but his
    // upper body is not put into the driving pose.
    const bool handsBusy = h->slots[0].count > 0 || h->slots[1].count > 0;
    PlacePelvis(h, *v, seat);
    PlaceBones(h, handsBusy);

    // Recorded before the exits below, which clear vehicleIndex.
    h->recentVehicle = h->vehicleIndex;
    h->recentVehicleTicks = RECENT_VEHICLE_TICKS;

    // Leaving takes a held key: releasing it resets the count. The counter poses the body at 1
    // through 30, and the increment to 31 ends the ride.
    if (!(h->controlFlags & CONTROL_LEAVE)) {
        h->exitCounter = 0;
    } else if (h->exitCounter > 0) {
        h->exitCounter += 1;
        if (h->exitCounter > LEAVE_TICKS)
            LeaveOnRequest(h, v);
    }
    // The index test skips a rider who has already left on request this tick.
    if (h->vehicleIndex != -1 && (h->health <= 0 || h->blood <= HUMAN_UNCONSCIOUS_BLOOD)) {
        h->vehicleIndex = -1;
        h->lookYawInput = h->yaw;
        h->lookPitchInput = h->pitch;
        v->controlFlags = DRIVE_FLAGS_LEFT;
    }
    // Only a fresh press starts the count, so a key still held from before boarding does nothing.
    // Coming last, it makes the lean begin on the next tick.
    if ((h->controlFlags & CONTROL_LEAVE) && !(h->previousControlFlags & CONTROL_LEAVE))
        h->exitCounter = 1;
}
