// The on-foot step and the vehicle hits on a human.
#include "humans/on_foot.h"

#include <cmath>

#include "collision/block_map_sweeps.h"
#include "collision/sphere_sweeps.h"
#include "collision/trace.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/foot_contact.h"
#include "humans/human.h"
#include "records/effect_sounds.h"
#include "records/vehicle.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "sim/weapon_rules.h"
#include "world/cell_edit.h"

namespace {

constexpr int CONTROL_JUMP = 0x4;
constexpr int32_t MAX_JUMP_CHARGE = 32;
constexpr int32_t IMPACT_HARM = 120;
constexpr int32_t VEHICLE_KILL_POINTS = 100;
constexpr float KILL_THUD_PITCH = 0.5f;
constexpr double HEAD_IMPACT_SPEED = 4.0 / 15.0;
constexpr double TORSO_IMPACT_SPEED = 0.2;
constexpr double THIGH_IMPACT_SPEED = 4.0 / 15.0;
constexpr double PROP_BREAK_SPEED = 1.0 / 15.0;
constexpr float FRICTION = 0.8f;
constexpr float HANGING_FRICTION = 0.1f;
constexpr float CONTACT_GAIN = 0.0625f;
constexpr float THIGH_SWEEP_START = 0.125f;
constexpr float VEHICLE_CONTACT_FRICTION = 0.4f;
constexpr float VEHICLE_CONTACT_DEPTH_FACTOR = 0.03125f;
constexpr float VEHICLE_CONTACT_GAIN = 0.0625f;
constexpr float VEHICLE_HARM_SPEED = 0.2f;
constexpr float VEHICLE_LEG_HARM_SPEED = 0.33333334f;

// Relies on the bone numbering: after the head is dealt with, indices up to BONE_CHEST take the
// middle value and the later ones the lowest.
float ContactStiffness(int bone)
{
    if (bone == BONE_HEAD)
        return 0.0625f;
    if (bone <= BONE_CHEST)
        return 0.03125f;
    return 0.015625f;
}

// The bone's capsule axis ends; the sweep starts startShare of the length
// behind the centre.
void CapsuleEnds(const HumanBone& bone, int b, float startShare, Vec3* from, Vec3* to)
{
    const BoneTemplate& t = boneTemplates[b];
    // The capsule runs along the bone axis the template names. With a length of 0.4, a start share
    // of 0.5 begins 0.2 behind the centre and one of 0.125 only 0.05 behind; the far end is 0.2
    // ahead in both cases.
    const Vec3 axis = Mat3Row(bone.rotation, t.capsuleAxis);
    *from = VecSub(bone.position, VecScale(axis, startShare * t.capsuleLength));
    *to = VecAdd(bone.position, VecScale(axis, 0.5f * t.capsuleLength));
}

// Head and torso hits cost health, thigh hits ruin the leg, and other bones take no harm. At a
// speed of 0.22 the chest is hurt but the head, with its limit of about 0.267, is not.
void ApplyImpact(Human* h, int bone, double vn)
{
    if ((bone == BONE_HEAD && vn > HEAD_IMPACT_SPEED) ||
        ((bone == BONE_PELVIS || bone == BONE_CHEST) && vn > TORSO_IMPACT_SPEED))
        h->health -= IMPACT_HARM;
    else if (bone == BONE_LEFT_THIGH && vn > THIGH_IMPACT_SPEED)
        h->partHealth[PART_LEFT_LEG] = 0;
    else if (bone == BONE_RIGHT_THIGH && vn > THIGH_IMPACT_SPEED)
        h->partHealth[PART_RIGHT_LEG] = 0;
}

// The hit that has just killed a human: the thud, and the crime points and
// team damage of the player who drove the vehicle last.
void CreditVehicleKill(int human, int vehicle)
{
    const Human& h = humans[human];
    // Only the host posts the sound; the points below do not depend on it.
    if (isHost)
        PostSoundEvent(effectSounds.bodyHit[1], &h.position, 1.0f, KILL_THUD_PITCH);
    const int driver = vehicles[vehicle].driverPlayer;
    const int victim = h.playerIndex;
    // Without a last driver or a player behind the victim there is nobody to charge.
    if (driver == -1 || victim == -1)
        return;
    weaponRuleCalls.addCrimePoints(driver, victim, VEHICLE_KILL_POINTS);
    if ((unsigned)driver < (unsigned)MAX_PLAYERS && (unsigned)victim < (unsigned)MAX_PLAYERS &&
        players[driver].corporation == players[victim].corporation)
        weaponRuleCalls.applyTeamDamage(driver, VEHICLE_KILL_POINTS);
}

} // namespace

void UpdateOnFoot(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    // Both flags are taken once at the start, so harm dealt during this step changes the handling
    // of the bones only on the next tick.
    const bool alive = h->health > 0;
    const bool awake = h->blood > HUMAN_UNCONSCIOUS_BLOOD;

    // Counts one per tick while the control is held, up to 32, and holds its value until the
    // release is noticed below.
    if (alive && h->moveMode == MOVE_SUPPORTED && (h->controlFlags & CONTROL_JUMP) && h->jumpCharge < MAX_JUMP_CHARGE)
        h->jumpCharge += 1;

    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        // Cleared before the feet are placed, so that the jump test below does not see contacts of
        // the last tick.
        h->bones[b].contactCount = 0;
        if (alive && awake && h->moveMode != MOVE_LEGS_HANGING) {
            if (b == BONE_LEFT_FOOT)
                PlaceFootContact(human, 0);
            else if (b == BONE_RIGHT_FOOT)
                PlaceFootContact(human, 1);
        }
    }

    // Both feet planted and holding the ground: the release starts the jump
    // whatever weight each leg carries.
    if (h->moveMode != MOVE_JUMP_TAKE_OFF && h->jumpCharge > 0 && !(h->controlFlags & CONTROL_JUMP) &&
        h->feet[0].state == FOOT_PLANTED && h->feet[1].state == FOOT_PLANTED &&
        h->bones[BONE_LEFT_FOOT].contactCount != 0 && h->bones[BONE_RIGHT_FOOT].contactCount != 0) {
        h->feet[1].state = FOOT_PLANTED;
        StartJumpTakeOff(human, 0);
    }

    // A limp body has its shins swept against the world as well. The feet are left out either way,
    // as PlaceFootContact deals with them.
    const bool limp = h->moveMode == MOVE_LEGS_HANGING || !alive || !awake;
    const float friction = h->moveMode == MOVE_LEGS_HANGING ? HANGING_FRICTION : FRICTION;
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        if (b == BONE_LEFT_FOOT || b == BONE_RIGHT_FOOT)
            continue;
        if ((b == BONE_LEFT_SHIN || b == BONE_RIGHT_SHIN) && !limp)
            continue;
        const HumanBone& bone = h->bones[b];
        // A standing thigh is swept from just behind its centre, which leaves most of its rear
        // half out of the test.
        const bool standingThigh = (b == BONE_LEFT_THIGH || b == BONE_RIGHT_THIGH) &&
                                   h->moveMode == MOVE_SUPPORTED && alive && awake;
        Vec3 from;
        Vec3 to;
        CapsuleEnds(bone, b, standingThigh ? THIGH_SWEEP_START : 0.5f, &from, &to);
        const float radius = boneTemplates[b].capsuleRadius;
        if (!SweepSphere(&from, &to, radius))
            continue;
        // Copied because traceHit is shared by the traces, and a call made below could overwrite
        // it.
        const TraceHit hit = traceHit;
        // The sign is dropped, so just the size of the speed along the surface normal counts.
        const double vn = std::fabs((double)VecDot(hit.normal, bone.velocity));
        if (vn > PROP_BREAK_SPEED && hit.blockMap != -1 && hit.cell[0] != -1)
            BreakPropPart(hit.blockMap, hit.cell[0], hit.cell[1], hit.cell[2], hit.cellValue, hit.blockPart,
                          &bone.position, &bone.velocity);
        // No impact harm while a vehicle hit is recent: being thrown against a wall by it does not
        // count again.
        if (h->recentVehicleTicks == 0 && h->eliminatorFlag == 0)
            ApplyImpact(h, b, vn);
        // A hit on an item set entry can still break or hurt, but gets no contact. For the others
        // the depth is the radius less the hit distance: 0.2 - 0.15 gives 0.05.
        if (hit.itemSetEntry == -1) {
            VL_ASSERT(IsRigidBodyInUse(bone.bodyIndex));
            const Vec3 arm = VecSub(hit.point, rigidBodies[bone.bodyIndex].position);
            AddWorldContact(bone.bodyIndex, &arm, &hit.normal, radius - hit.distance, friction, ContactStiffness(b),
                            CONTACT_GAIN);
        }
        // Set by any bone swept here, despite the name. The posture step reads it as the body
        // resting on something, and so can switch to the supported mode.
        h->footContact = 1;
    }

    // Runs before the vehicles below. The vehicle is forgotten on the first tick that starts at
    // zero, so a count of 2 protects for two ticks and clears on the third.
    if (h->recentVehicleTicks > 0)
        h->recentVehicleTicks -= 1;
    else
        h->recentVehicle = -1;

    // At most eight vehicles are looked at, whatever the count says.
    const int count = h->nearVehicleCount < 8 ? h->nearVehicleCount : 8;
    for (int k = 0; k < count; k++)
        CollideHumanWithVehicle(human, h->nearVehicles[k]);

    // Done last, so a kill thud posted above still used the earlier position.
    h->position = h->bones[BONE_PELVIS].position;
}

void CollideHumanWithVehicle(int human, int vehicle)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    // The unsigned compare also turns away negative indices such as -1.
    if ((unsigned)vehicle >= (unsigned)MAX_VEHICLES || !vehicles[vehicle].inUse)
        return;
    Human* h = &humans[human];
    const int vehicleBody = vehicles[vehicle].bodyIndex;
    if (!IsRigidBodyInUse(vehicleBody))
        return;
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        if (b == BONE_LEFT_FOOT || b == BONE_RIGHT_FOOT)
            continue;
        const HumanBone& bone = h->bones[b];
        const bool shin = b == BONE_LEFT_SHIN || b == BONE_RIGHT_SHIN;
        Vec3 from;
        Vec3 to;
        CapsuleEnds(bone, b, shin ? THIGH_SWEEP_START : 0.5f, &from, &to);
        const float radius = boneTemplates[b].capsuleRadius;
        if (!SweepSphereVehicle(vehicle, &from, &to, radius))
            continue;
        const Vec3 q = traceHit.point;
        const Vec3 n = traceHit.normal;
        const RigidBody& vb = rigidBodies[vehicleBody];
        // Each body gets the arm from its own centre to the shared hit point.
        const Vec3 rB = VecSub(q, rigidBodies[bone.bodyIndex].position);
        const Vec3 rV = VecSub(q, vb.position);
        AddBodyContact(bone.bodyIndex, vehicleBody, &rB, &rV, &n, radius - traceHit.distance,
                       VEHICLE_CONTACT_FRICTION, VEHICLE_CONTACT_DEPTH_FACTOR, VEHICLE_CONTACT_GAIN);
        const bool armEnd = b == BONE_LEFT_FOREARM || b == BONE_LEFT_HAND || b == BONE_RIGHT_FOREARM ||
                            b == BONE_RIGHT_HAND;
        // The contact above is already made, so these bones are still pushed out. Arm ends and
        // hits by the recent vehicle just do no harm.
        if (h->recentVehicle == vehicle || armEnd)
            continue;
        // The vehicle's velocity at the hit point, its turning included, so a swinging tail can
        // hurt although the vehicle's centre hardly moves.
        const Vec3 w = VecAdd(vb.velocity, VecCross(rV, vb.angularVelocity));
        // The closing speed along the normal. A vehicle point at 0.35 against a bone at 0.05 gives
        // 0.3, enough to harm the chest (0.2) but not a leg (0.333).
        const float s = VecDot(n, VecSub(w, bone.velocity));
        const bool leg = b == BONE_LEFT_THIGH || shin || b == BONE_RIGHT_THIGH;
        if (h->eliminatorFlag == 0 && s > (leg ? VEHICLE_LEG_HARM_SPEED : VEHICLE_HARM_SPEED)) {
            h->health -= IMPACT_HARM;
            // True just for the hit that crosses zero. From 100 the health falls to -20 and the
            // kill is credited; the next bone takes it to -140, below the window, so one death is
            // not credited twice.
            if (h->health > -IMPACT_HARM && h->health <= 0)
                CreditVehicleKill(human, vehicle);
        }
    }
}
