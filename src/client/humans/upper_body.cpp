// [SECTION] Index
//   Shared values of the call
//   Spine and head aim
//   Joint softening
#include "humans/upper_body.h"

#include <cmath>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/aim_pose.h"
#include "humans/arms.h"
#include "humans/human.h"
#include "humans/human_tick.h"
#include "humans/joint_limits.h"
#include "records/item.h"
#include "sim/joint.h"

namespace {

constexpr int32_t CONTROL_NO_LEAN = 0x2;
constexpr int32_t CONTROL_WIND_UP = 0x20;
constexpr int32_t ACTION_RELEASE = 0;
constexpr float WIND_UP_GAIN = 8.0f;
constexpr int32_t FULL_ARM_HEALTH = 99;
constexpr float ARM_STRENGTH_PER_POINT = 0.01f;
constexpr float LEAN = 0.39269909f;          // pi / 8
constexpr float LEAN_RUNNING = 0.78539819f;  // pi / 4

constexpr float DRIVE_ANGLE_LIMIT = 0.39269909f;   // pi / 8
constexpr float DEBUG_ANGLE_LIMIT = 0.25f;
constexpr float DRIVE_SHARE = 0.75f;
constexpr float DRIVE_DAMPING = -0.25f;
constexpr float SPIN_CLAMP_RADIUS = 1.125f;
constexpr double DEBUG_WAIST_PITCH = 0.196349540849375;
constexpr double DEBUG_CHEST_PITCH = 0.5890486225481251;
constexpr double DEBUG_HEAD_PITCH = 0.39269908169875;
constexpr float HEAD_TILT_SIN = 0.098017141f;   // of pi / 32
constexpr float HEAD_TILT_COS = 0.99518472f;

constexpr float SOFT_SPINE_HANGING = 0.0078125f;
constexpr float SOFT_ARM_HANGING = 0.03125f;
constexpr float SOFT_PAIN_TOP = 0.125f;
constexpr float SOFT_PAIN_RANGE = 0.1171875f;
constexpr float SOFT_PAIN_PER_POINT = 0.016666668f;
constexpr float SOFT_ARM_SHARE = 0.25f;
constexpr int SPINE_BONES[3] = {BONE_WAIST, BONE_CHEST, BONE_HEAD};
constexpr int ARM_BONES[4] = {BONE_LEFT_UPPER_ARM, BONE_LEFT_FOREARM, BONE_RIGHT_UPPER_ARM, BONE_RIGHT_FOREARM};

Quat Mul(const Quat& a, const Quat& b)
{
    Quat out;
    ZDMultiplyQuat(&out, &a, &b);
    return out;
}

// Builds a unit quaternion for a turn about x (axis 0), y (axis 1) or z (any other value). A
// quaternion carries half the angle, so a turn of 0.5 radians uses the sine and cosine of 0.25.
Quat AxisTurn(int axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    const float c = std::cos(angle * 0.5f);
    return axis == 0 ? Quat{s, 0, 0, c} : (axis == 1 ? Quat{0, s, 0, c} : Quat{0, 0, s, c});
}

// The rotation error from joint (a, b)'s present rotation to t: the unit
// axis and the angle, the angle clamped to pi / 8 (or shaped for the debug
// pose).
void JointError(const Human& h, int a, int b, const Quat& t, bool debugShape, Vec3* axis, float* angle)
{
    Mat3 r;
    ZDMultiplyMat3Transpose(&r, &h.bones[b].rotation, &h.bones[a].rotation);
    Quat q;
    ZDMakeQuatFromMat3(&q, &r);
    // q and -q stand for the same rotation. Choosing the sign with a non-negative dot product
    // keeps e.w from being negative, so the angle below is at most pi and the joint takes the
    // short way round.
    if (q.x * t.x + q.y * t.y + q.z * t.z + q.w * t.w < 0.0f)
        q = Quat{-q.x, -q.y, -q.z, -q.w};
    const Quat e = Mul(Quat{-q.x, -q.y, -q.z, q.w}, t);
    const float length = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    *axis = length != 0.0f ? Vec3{e.x / length, e.y / length, e.z / length} : Vec3{0.0f, 0.0f, 0.0f};
    // Rounding can leave e.w slightly above 1, where acos returns NaN, hence the clamp before it.
    float a2 = (float)(2.0 * std::acos((double)std::fmin(std::fmax(e.w, -1.0f), 1.0f)));
    if (debugShape) {
        // The debug shape is quadratic and eases off near the target: an error of 0.1 gives 4 x
        // 0.1 x 0.1 = 0.04, while an error of 0.25 or more gives 0.25.
        const float u = std::fmin(DEBUG_ANGLE_LIMIT, std::fmax(-DEBUG_ANGLE_LIMIT, a2));
        a2 = 4.0f * std::fabs(u) * u;
    } else {
        a2 = std::fmax(a2, -DRIVE_ANGLE_LIMIT);
        if (a2 > DRIVE_ANGLE_LIMIT)
            a2 = DRIVE_ANGLE_LIMIT;
    }
    *angle = a2;
}

// A quarter of joint (a, b)'s present relative spin in a's axes, against it.
Vec3 JointDamping(const Human& h, int a, int b)
{
    const Vec3 w = VecSub(h.bones[a].angularVelocity, h.bones[b].angularVelocity);
    const Mat3& ra = h.bones[a].rotation;
    return Vec3{DRIVE_DAMPING * VecDot(Mat3Row(ra, 0), w), DRIVE_DAMPING * VecDot(Mat3Row(ra, 1), w),
                DRIVE_DAMPING * VecDot(Mat3Row(ra, 2), w)};
}

// Adds three quarters of the clamped error to the damping, turns the sum by bone b's rotation and
// clamps it before storing it as the joint's target. Outside the debug pose the error contributes
// at most 0.75 x pi / 8, about 0.29. The row is overwritten, so the last drive of a joint wins.
void DriveJoint(int human, int a, int b, const Quat& t)
{
    const Human& h = humans[human];
    const int j = h.bones[b].jointIndex;
    // The cast makes a negative index huge, so one comparison rejects both a bone without a joint
    // and an index past the table.
    if ((unsigned)j >= (unsigned)MAX_JOINTS)
        return;
    Vec3 axis;
    float angle;
    JointError(h, a, b, t, humanDebugPose != 0, &axis, &angle);
    const Vec3 v = VecAdd(VecScale(axis, DRIVE_SHARE * angle), JointDamping(h, a, b));
    Vec3 target = VecFromFrame(h.bones[b].rotation, v);
    ClampJointSpinTarget(human, a, b, &target, SPIN_CLAMP_RADIUS, 1.0f);
    jointRows[j].direction = target;
    joints[j].angularLimit = 0.0f;
}

// The gun aim drives straight at the error: no share, no damping, no clamp.
void DriveJointToGunAim(int human, int a, int b, const Quat& t)
{
    const Human& h = humans[human];
    const int j = h.bones[b].jointIndex;
    if ((unsigned)j >= (unsigned)MAX_JOINTS)
        return;
    Vec3 axis;
    float angle;
    JointError(h, a, b, t, false, &axis, &angle);
    jointRows[j].direction = VecFromFrame(h.bones[b].rotation, VecScale(axis, angle));
    joints[j].angularLimit = 0.0f;
}

// Has to follow the drives of the same joint: DriveJoint sets angularLimit to 0 and would wipe out
// the strength stored here.
void Soften(int human, int bone, float strength)
{
    const int j = humans[human].bones[bone].jointIndex;
    if ((unsigned)j >= (unsigned)MAX_JOINTS)
        return;
    ApplyJointEulerLimits(human, bone);
    joints[j].angularLimit = strength;
}

// Looks only at the first item of the slot. An empty slot and a type outside the table both give
// -1, so callers must test for >= 0 before indexing itemTypes.
int FirstItemType(const Human& h, int slot)
{
    if (h.slots[slot].count <= 0)
        return -1;
    const int item = h.slots[slot].items[0];
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    const int type = items[item].type;
    return (unsigned)type < (unsigned)MAX_ITEM_TYPES ? type : -1;
}

} // namespace

// [SECTION] Shared values

UpperBodyState MeasureUpperBody(int human)
{
    const Human& h = humans[human];
    UpperBodyState s{};
    const int armParts[2] = {PART_LEFT_ARM, PART_RIGHT_ARM};
    for (int arm = 0; arm < 2; arm++) {
        const int32_t health = h.partHealth[armParts[arm]];
        // A part health of 40 gives a strength of 0.4 and 99 gives 0.99; from 100 upward it stays
        // at 1.
        s.armStrength[arm] = health <= FULL_ARM_HEALTH ? (float)((double)ARM_STRENGTH_PER_POINT * (double)health) : 1.0f;
    }
    const int right = FirstItemType(h, SLOT_RIGHT_HAND);
    const int left = FirstItemType(h, SLOT_LEFT_HAND);
    s.gunInHand = (right >= 0 && itemTypes[right].isGun) || (left >= 0 && itemTypes[left].isGun);
    s.lean = LEAN;
    // The order of these tests decides which one wins. Speed mode 2 widens the lean, the no-lean
    // flag or a missing gun then cancels it, a pistol in the right hand mirrors what is left, and
    // the debug pose cancels it last.
    if (h.speedMode == 2)
        s.lean = LEAN_RUNNING;
    if (h.controlFlags & CONTROL_NO_LEAN)
        s.lean = 0.0f;
    if (!s.gunInHand)
        s.lean = 0.0f;
    if (right >= 0 && itemTypes[right].isPistol)
        s.lean = -s.lean;
    if (humanDebugPose)
        s.lean = 0.0f;
    s.seated = h.vehicleIndex != -1;
    s.seatYaw = s.seated ? h.lookYawInput : 0.0f;
    s.seatPitch = s.seated ? h.lookPitchInput : 0.0f;
    return s;
}

namespace {

// The throw wind-up and the gait reset: the only state of its own the
// control keeps from one tick to the next.
void KeepWindUpAndGait(Human* h)
{
    // While the flag is set and the action is not a release, armSwing follows the pitch offset
    // eightfold: an offset of 0.1 gives 0.8. Otherwise the stored value is left as it was.
    if ((h->controlFlags & CONTROL_WIND_UP) && h->actionKind != ACTION_RELEASE)
        h->armSwing = WIND_UP_GAIN * h->aimOffsetPitch;
    // Both conditions are needed: an unsupported body that is still rising keeps its gait phase,
    // and only a falling one starts again from 0.
    if (h->moveMode == MOVE_UNSUPPORTED && h->torsoVelocity.y < 0.0f)
        h->gaitPhase = 0.0f;
}

} // namespace

// The state is measured once and handed to the spine and both arms, so they agree on gun, lean and
// seat. Softening comes last because the spine drives zero the joint strengths that it sets.
int ControlHuman(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    KeepWindUpAndGait(h);
    const UpperBodyState state = MeasureUpperBody(human);
    AimSpineAndHead(human, state);
    for (int arm = 0; arm < 2; arm++)
        DriveArm(human, arm, state, ComputeArmPose(human, arm, state));
    SoftenJoints(human);
    return 0;
}

int ControlLimpHuman(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    VL_ASSERT(h->health <= 0 || h->blood <= HUMAN_UNCONSCIOUS_BLOOD);
    VL_ASSERT(h->slots[SLOT_LEFT_HAND].count <= 0 && h->slots[SLOT_RIGHT_HAND].count <= 0);
    KeepWindUpAndGait(h);
    return 0;
}

// [SECTION] Spine and head aim

void AimSpineAndHead(int human, const UpperBodyState& s)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    const bool debug = humanDebugPose != 0;
    const bool windUp = (h->controlFlags & CONTROL_WIND_UP) != 0;

    // Waist and chest each take half the yaw, so the chest turns by all of
    // it relative to the pelvis.
    float yaw = s.seated ? s.seatYaw + s.lean : h->aimTurn + 0.5f * h->aimOffsetYaw + s.lean;
    yaw = debug ? 0.0f : 0.5f * yaw;

    // On foot the waist ends up with 0.5625 of pitch plus offset, and the chest below with 0.125
    // of the pitch and 0.375 of the offset. With pitch 0.4 and no offset that is 0.225 and 0.05.
    // During a wind-up the offset is left out of both. Seated, the seat pitch replaces either sum,
    // and the factors 0.75 and 0.5 still apply.
    float pW = windUp ? 0.5f * h->pitch : 0.75f * (h->pitch + h->aimOffsetPitch);
    if (s.seated)
        pW = s.seatPitch;
    pW = 0.75f * pW;
    if (debug)
        pW = (float)((double)pW - DEBUG_WAIST_PITCH);
    DriveJoint(human, BONE_PELVIS, BONE_WAIST, Mul(AxisTurn(1, -yaw), AxisTurn(0, -pW)));

    float pC = windUp ? 0.5f * h->pitch : 0.25f * h->pitch + 0.75f * h->aimOffsetPitch;
    if (s.seated)
        pC = s.seatPitch;
    pC = 0.5f * pC;
    if (debug)
        pC = (float)((double)pC - DEBUG_CHEST_PITCH);
    // The factors are in the opposite order to the waist's, pitch before yaw. Turns about
    // different axes do not commute, so swapping them changes the pose.
    DriveJoint(human, BONE_WAIST, BONE_CHEST, Mul(AxisTurn(0, -pC), AxisTurn(1, -yaw)));

    const bool gunAim = s.gunInHand && !s.seated;
    if (gunAim) {
        // The chest and head aim take the upper body's lean as their
        // sideways turn: a steady angle of the pose rather than a spin rate.
        ComputeAimPoseQuats(human, s.lean);
        // These calls replace the row targets that DriveJoint stored above for the same two
        // joints, so with a gun on foot the yaw and pitch shares do not decide the waist and
        // chest. ComputeAimPoseQuats has to run before waistAim, chestAim and headAim are read.
        DriveJointToGunAim(human, BONE_PELVIS, BONE_WAIST, h->waistAim);
        DriveJointToGunAim(human, BONE_WAIST, BONE_CHEST, h->chestAim);
    }

    Quat t;
    if (gunAim) {
        t = Mul(Mul(h->headAim, AxisTurn(0, -h->pitch)), AxisTurn(1, -0.25f * h->aimOffsetYaw));
    } else {
        // Subtracting the lean turns the head back by what the waist and chest added. Seated with
        // a gun, seat yaw 0.3, lean 0.39 and no offset, the chest turns 0.69 and the head -0.39,
        // leaving 0.3. In the debug pose the spine has no yaw, so the head takes all of it.
        const float yH = debug ? h->aimTurn + s.seatYaw + 0.5f * h->aimOffsetYaw : 0.5f * h->aimOffsetYaw - s.lean;
        t = AxisTurn(1, -yH);
        // The constants are the sine and cosine of the half angle, so the head tilts by pi / 16
        // about z.
        if (h->speedMode == 2 && s.gunInHand)
            t = Mul(t, Quat{0.0f, 0.0f, -HEAD_TILT_SIN, HEAD_TILT_COS});
        float pH = 0.5f * h->pitch + 0.25f * h->aimOffsetPitch;
        if (debug)
            pH = (float)((double)pH - DEBUG_HEAD_PITCH);
        t = Mul(t, AxisTurn(0, -pH));
    }
    // The head is damped by its own joint's relative spin, like the waist
    // and chest.
    DriveJoint(human, BONE_CHEST, BONE_HEAD, t);
}

// [SECTION] Joint softening

void SoftenJoints(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    // The axis drives are switched off on every call, even when neither softening case below
    // applies.
    for (int bone : SPINE_BONES) {
        const int j = h->bones[bone].jointIndex;
        if ((unsigned)j < (unsigned)MAX_JOINTS)
            jointRows[j].axisDriveOn = 0;
    }
    for (int bone : ARM_BONES) {
        const int j = h->bones[bone].jointIndex;
        if ((unsigned)j < (unsigned)MAX_JOINTS)
            jointRows[j].axisDriveOn = 0;
    }
    if (h->moveMode == MOVE_LEGS_HANGING) {
        for (int bone : SPINE_BONES)
            Soften(human, bone, SOFT_SPINE_HANGING);
        for (int bone : ARM_BONES)
            Soften(human, bone, SOFT_ARM_HANGING);
    }
    // Runs after the hanging case on the same joints, so a human who is both hanging and in pain
    // ends up with the pain strengths.
    if (h->pain > 0) {
        // The strength falls in a straight line until pain reaches 60. Pain 30 gives 0.125 -
        // 0.1171875 x 0.5, about 0.066, and 60 or more gives 0.0078125, the spine's hanging
        // strength. The arms get a quarter of it.
        const float k =
            SOFT_PAIN_TOP - SOFT_PAIN_RANGE * std::fmin((float)h->pain * SOFT_PAIN_PER_POINT, 1.0f);
        for (int bone : SPINE_BONES)
            Soften(human, bone, k);
        for (int bone : ARM_BONES)
            Soften(human, bone, SOFT_ARM_SHARE * k);
    }
}
