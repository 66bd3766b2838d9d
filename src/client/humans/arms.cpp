// [SECTION] Index
//   Hand frame and hand point
//   Free arm swing and pointing
//   The arm drive
#include "humans/arms.h"

#include <cmath>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "foundation/clamp.h"
#include "foundation/invariant.h"
#include "foundation/random.h"
#include "foundation/vec3_ops.h"
#include "humans/hold_joints.h"
#include "humans/hold_points.h"
#include "humans/human.h"
#include "humans/human_tick.h"
#include "records/item.h"
#include "sim/limb_ik.h"
#include "sim/rigid_body.h"

namespace {

// Item types the arm poses tell apart.
constexpr int TYPE_RIFLE = 3;
constexpr int TYPE_9MM = 11;
constexpr int TYPE_BRIEFCASE = 15;
constexpr int TYPE_DOOR = 28;
constexpr int TYPE_CASH_BILLS = 18;
constexpr int TYPE_CELL_PHONE = 25;
constexpr int TYPE_WALKIE_TALKIE = 26;
constexpr int TYPE_NEWSPAPER = 29;
constexpr int TYPE_MEMO = 34;
constexpr int TYPE_ROPE = 36;
constexpr int TYPE_COMPUTER = 39;
constexpr int32_t PHONE_HELD_OUT = 3;

constexpr int32_t CONTROL_RAISE_RIGHT = 0x1;
constexpr int32_t CONTROL_RAISE_LEFT = 0x2;
constexpr int32_t CONTROL_CROUCH = 0x8;
constexpr int32_t CONTROL_WIND_UP = 0x20;
constexpr int ACTION_RELEASE = 0;
constexpr int ACTION_COMBINE = 1;

// About the cosine of 45 degrees, compared with the vertical part of the torso's up axis.
constexpr double UPRIGHT_FOR_SUPPORT = 0.70700002;
constexpr float BRACE_UPRIGHTNESS = 0.5f;
constexpr double PI_8 = 0.39269908169875;
constexpr double PI_16 = 0.196349540849375;
constexpr double PI_2 = 1.570796326795;
constexpr double SEVEN_PI_8 = 2.74889357189125;
constexpr double THREE_PI_8 = 1.17809724509625;
constexpr float ARM_LENGTH = 0.65625f;
constexpr float SHOULDER_LIFT = 0.0625f;

constexpr float ARM_REACH = 0.65625f;
constexpr float RADIUS_SHOULDER = 0.29452431f;
constexpr float RADIUS_ELBOW = 0.14726216f;
constexpr float RADIUS_HANGING = 0.07363108f;
constexpr float GAIN_B = 0.875f;
constexpr float GAIN_B_HANGING = 0.75f;
constexpr float GAIN_A_HANGING = 0.0625f;
constexpr float HURT_GAIN_BASE = 1.0f / 256.0f;
constexpr float HURT_GAIN_PER_STRENGTH = 1.0f / 64.0f;
constexpr float LIMP_ARM_LENGTH = 0.4921875f;
constexpr double LIMP_SWING_LIMIT = 2.748893571891069;
constexpr float LIMP_SWING_STORED = 2.7488935f;

const Vec3 AXIS_X{1.0f, 0.0f, 0.0f};
const Vec3 AXIS_Y{0.0f, 1.0f, 0.0f};

Mat3 Identity()
{
    return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

void Turn(Mat3* m, const Vec3& axis, float angle)
{
    ZDRotateAndNormalizeMat3(m, &axis, angle);
}

// Turns m about one of its own axes, where Turn uses an axis fixed in the chest. The row is copied
// first because the rotation rewrites the matrix it came from.
void TurnOwn(Mat3* m, int row, float angle)
{
    const Vec3 axis = Mat3Row(*m, row);
    ZDRotateAndNormalizeMat3(m, &axis, angle);
}

// Gives -1 for an empty hand and for a type outside the table, so callers must test type >= 0
// before indexing itemTypes. The unsigned compare also rejects negative types.
int TypeOfItem(int item)
{
    if (item < 0)
        return -1;
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    const int type = items[item].type;
    return (unsigned)type < (unsigned)MAX_ITEM_TYPES ? type : -1;
}

bool IsPapers(int type)
{
    return type == TYPE_NEWSPAPER || type == TYPE_MEMO;
}

// The hand target of a brace: straight down toward the ground in the
// chest's axes, as far as the ground below the shoulder, at most an arm.
Vec3 BraceTarget(const Human& h, int arm)
{
    const Mat3& chest = h.bones[BONE_CHEST].rotation;
    // The rows of a bone's rotation are its axes in the world, so this column is the world's up
    // direction seen in chest axes.
    const Vec3 up{chest.m[1], chest.m[4], chest.m[7]};
    Vec3 d{0.0f, 0.0f, 0.0f};
    if (VecLength(up) != 0.0f)
        ZDNormalizeVec3(&d, &up);
    const Vec3& anchor = boneTemplates[BONE_LEFT_UPPER_ARM + 3 * arm].jointAnchor;
    const Vec3 shoulder = VecAdd(h.bones[BONE_CHEST].position, VecFromFrame(chest, anchor));
    const Vec3 below = VecSub(shoulder, AXIS_Y);
    float reach = ARM_LENGTH;
    // A miss keeps the full arm length. A hit aims 1/256 past the surface: a shoulder 0.5 above
    // the ground gives 0.50390625, while one 1.0 above is cut to 0.65625.
    if (TraceRay(&shoulder, &below, 0) && traceHit.fraction < TRACE_NO_HIT)
        reach = 1.0f / 256.0f + (shoulder.y - traceHit.point.y);
    return VecScale(d, -std::fmin(reach, ARM_LENGTH));
}

} // namespace

// [SECTION] Hand frame and hand point

ArmPose ComputeArmPose(int human, int arm, const UpperBodyState& s)
{
    // Picks the item, builds the hand frame H, then the hand point P, then the target T with the
    // grip offset added. Later steps overwrite or build on earlier ones, so their order decides
    // which special case wins. T is measured from the chest until the shoulder joint is
    // subtracted, and from the shoulder after that.
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT(arm == 0 || arm == 1);
    const Human& h = humans[human];
    ArmPose pose{};
    pose.item = -1;
    const HumanSlot& right = h.slots[SLOT_RIGHT_HAND];
    const HumanSlot& left = h.slots[SLOT_LEFT_HAND];
    // The right arm looks only at its own slot. The left arm prefers its own item and otherwise
    // may support what the right hand holds.
    if (arm == 1) {
        if (right.count > 0)
            pose.item = right.items[0];
    } else if (left.count > 0) {
        pose.item = left.items[0];
    } else if (right.count > 0) {
        const int type = TypeOfItem(right.items[0]);
        const bool twoHanded = type >= 0 && (itemTypes[type].handsUsed > 1 || type == TYPE_ROPE);
        const bool upright = (double)h.torsoBasis.m[4] > UPRIGHT_FOR_SUPPORT;
        // A body tipped past about 45 degrees with crouch held gets no supporting hand; the left
        // arm then counts as empty and takes the free arm path.
        if (twoHanded && (upright || !(h.controlFlags & CONTROL_CROUCH))) {
            pose.item = right.items[0];
            pose.hold = 1;
        }
    }
    const int type = TypeOfItem(pose.item);
    pose.gunHand = type >= 0 && itemTypes[type].isGun;
    // Papers use the second hold entry for the left hand even when that hand carries them itself.
    if (IsPapers(type) && arm == 0)
        pose.hold = 1;
    const bool windingUp = (h.controlFlags & CONTROL_WIND_UP) || h.actionKind == ACTION_RELEASE;

    // The hand frame; an empty hand keeps the identity, so its turns are
    // not worked out at all.
    Mat3 H = Identity();
    if (pose.item != -1) {
        Turn(&H, AXIS_X, (float)((double)(0.5f * h.pitch) - 0.049087387));
        TurnOwn(&H, 0, 0.0061359233f);
        TurnOwn(&H, 1, -0.0184077695f);
        if (h.actionKind == ACTION_COMBINE)
            TurnOwn(&H, 2, (float)PI_8);
        if (!s.seated && (h.controlFlags & CONTROL_RAISE_LEFT))
            Turn(&H, AXIS_X, 0.78539819f);
        if (windingUp)
            Turn(&H, AXIS_X, 2.0f * h.armSwing);
        Turn(&H, AXIS_Y, -s.lean);
    }
    if (pose.gunHand && !s.seated) {
        // headAim is stored conjugated, so conjugating it again recovers the head's rotation. This
        // replaces the frame built above, which is why the raise and wind-up turns are applied
        // again here. A seated gun hand keeps the general frame.
        const Quat q{-h.headAim.x, -h.headAim.y, -h.headAim.z, h.headAim.w};
        ZDMakeMat3FromQuat(&H, &q);
        TurnOwn(&H, 0, (float)((double)h.pitch - 0.03681553890925782));
        if (h.controlFlags & CONTROL_RAISE_LEFT)
            TurnOwn(&H, 0, 0.78539819f);
        if (windingUp)
            TurnOwn(&H, 0, 2.0f * h.armSwing);
    }

    // The hand point.
    Vec3 B{0.1875f, 0.0625f, 0.0f};
    if (h.speedMode == 2)
        B = Vec3{0.0625f, 0.125f, 0.0f};
    if (pose.gunHand && s.seated)
        B.y = 0.125f;
    // The later assignment wins: an item in the left hand's own slot overrides the speed mode and
    // seated values, and papers override those in turn.
    if (arm == 0 && left.count > 0)
        B = Vec3{-0.125f, 0.125f, 0.0f};
    if (IsPapers(type)) {
        B = Vec3{0.0f, 0.0f, 0.0f};
        if (s.seated)
            B.y = -0.125f;
    }
    if (windingUp) {
        // Up to an armSwing of -1.178, m is 0 and the hand moves 0.25 against H's third axis. Past
        // that it is drawn back: at about -1.702, lift is -0.375 and the shift becomes +0.125.
        const float m = std::fmin((float)(THREE_PI_8 + (double)h.armSwing), 0.0f);
        const float lift = (float)(0.375 * std::sin(3.0 * (double)m));
        B = VecAdd(B, VecScale(Mat3Row(H, 2), -0.25f - lift));
    }
    Vec3 P = B;
    // The two steps put the hand 0.5625 out against H's third axis. The item cases below adjust
    // from there; phone state 3, for example, takes back 0.4375 and leaves 0.125.
    P = VecSub(P, VecScale(Mat3Row(H, 2), 0.1875f));
    P = VecSub(P, VecScale(Mat3Row(H, 2), 0.375f));
    P = VecAdd(P, VecScale(Mat3Row(H, 1), 0.0625f));
    if (type == TYPE_COMPUTER)
        P = VecSub(VecAdd(P, VecScale(Mat3Row(H, 2), 0.27500001f)), VecScale(Mat3Row(H, 1), 0.125f));
    if (arm == 1 && type == TYPE_CELL_PHONE && items[pose.item].phoneState == PHONE_HELD_OUT)
        P = VecAdd(VecAdd(P, VecScale(Mat3Row(H, 2), 0.4375f)), VecScale(Mat3Row(H, 1), 0.0625f));
    if (type == TYPE_9MM && !s.seated)
        P = h.speedMode == 2 ? VecSub(P, VecScale(Mat3Row(H, 2), 0.25f)) : VecSub(P, VecScale(Mat3Row(H, 1), 0.125f));
    if (arm == 0 && left.count > 0 && !IsPapers(type))
        P = VecAdd(P, VecScale(Mat3Row(H, 2), 0.125f));

    // A closed briefcase hangs at the side.
    const float side = arm == 0 ? -1.0f : 1.0f;
    // Replaces the point gathered so far instead of adjusting it. The quarter turns come before
    // the grip offset is applied, so that offset turns with the case.
    if (!windingUp && type == TYPE_BRIEFCASE) {
        P = Vec3{0.1875f * side, s.seated ? -0.53125f : -0.65625f, 0.0f};
        Turn(&H, AXIS_X, 1.5707964f);
        TurnOwn(&H, 2, side * 1.5707964f);
    }

    Vec3 G{0.0f, 0.0f, 0.0f};
    if (type >= 0) {
        // The grip offset is in the item's own axes and is picked by hold, so a supporting hand
        // takes a different place on the same item.
        G = itemTypes[type].holdOffsets[pose.hold];
        if (type == TYPE_WALKIE_TALKIE && items[pose.item].transmitting)
            G.z += 0.1875f;
    }
    Vec3 T = VecAdd(P, VecFromFrame(H, G));

    if (type >= 0) {
        // Unlike the hanging case, these turns come after T is formed, so they change the hand's
        // orientation and leave the grip offset unturned.
        if (windingUp && type == TYPE_BRIEFCASE) {
            TurnOwn(&H, 0, 1.5707964f);
            TurnOwn(&H, 2, side * 1.5707964f);
        }
        if (pose.gunHand && type != TYPE_9MM && (arm == 1 || pose.hold == 1))
            ComputeItemHoldPoint(&T, human, pose.hold, type, &H);
        // Slides the target toward the plane where its sideways part is zero: a part of 0.2 at
        // progress 0.5 drops to 0.1, and progress 1 removes it.
        if (h.actionKind == ACTION_COMBINE) {
            const Vec3 r0 = Mat3Row(H, 0);
            T = VecAdd(T, VecScale(r0, -h.actionProgress * VecDot(r0, T)));
        }
        if (!windingUp) {
            // The hand lags behind the item's motion relative to the torso.
            const int body = items[pose.item].bodyIndex;
            // An item without a valid body counts as standing still in the world, so the
            // difference below is then the torso's own motion reversed.
            Vec3 v = (unsigned)body < (unsigned)MAX_RIGID_BODIES ? rigidBodies[body].velocity : Vec3{0, 0, 0};
            // The debug pose shakes the item: a random push up to twice its
            // speed relative to the torso, smoothed per arm across ticks.
            if (humanDebugPose) {
                Vec3 shake;
                ZDRandomVec3(&shake, 2.0f * VecLength(VecSub(v, h.torsoVelocity)), 0.0f);
                Vec3* lag = &humans[human].debugLag[arm];
                *lag = VecAdd(VecScale(v, 0.25f), VecScale(VecAdd(shake, *lag), 0.75f));
                v = *lag;
            }
            const Vec3 rel = VecSub(v, h.torsoVelocity);
            const Mat3& r2 = h.bones[BONE_CHEST].rotation;
            // Dotting with the chest's rows brings the world velocity into the axes T uses. An
            // item moving 0.04 faster than the torso along one axis shifts the target back by
            // 0.03.
            const Vec3 L{VecDot(Mat3Row(r2, 0), rel), VecDot(Mat3Row(r2, 1), rel), VecDot(Mat3Row(r2, 2), rel)};
            T = VecSub(T, VecScale(L, 0.75f));
        }
        // From here papers and cash turn only the frame; T already holds their grip offset and
        // doesn't move.
        if (IsPapers(type))
            TurnOwn(&H, 0, -1.3744467f);
        if (type == TYPE_CASH_BILLS)
            TurnOwn(&H, 0, -1.1780972f);
        // A door discards both results so far: the target comes from ComputeDoorHandTarget and the
        // frame from the human's yaw.
        if (type == TYPE_DOOR) {
            ComputeDoorHandTarget(&T, human, pose.item);
            Mat3 m = Identity();
            Turn(&m, AXIS_Y, (float)(1.570796326794897 + (double)h.yaw));
            ZDMultiplyMat3Transpose(&H, &h.bones[BONE_CHEST].rotation, &m);
        }
        const ItemHoldRotation& turn = itemTypes[type].holdRotations[pose.hold];
        // The hold axis is in item axes, so it goes through H first. The angle is negated here,
        // while DriveArm passes the same rotation to the link with its sign unchanged.
        if (std::fabs(turn.angle) > 0.0f) {
            const Vec3 axis = VecFromFrame(H, turn.axis);
            ZDRotateAndNormalizeMat3(&H, &axis, -turn.angle);
        }
    }

    const Vec3& shoulder = boneTemplates[BONE_LEFT_UPPER_ARM + 3 * arm].jointAnchor;
    // Must come before the free arm, rope and brace cases, which assign targets already measured
    // from the shoulder.
    T = VecSub(VecAdd(T, VecScale(Mat3Row(H, 1), SHOULDER_LIFT)), shoulder);

    // [SECTION] Free arm swing and pointing
    if (pose.item == -1) {
        T.x = 0.0625f * side;
        // The arms swing in opposition about a base angle, where 0 hangs straight down and a
        // quarter turn points ahead. With strideBalance 1 and speedMode 0, the left arm is at 45
        // degrees and the right at 0.
        double swing = PI_8 * (double)h.strideBalance;
        if (h.speedMode > 0)
            swing *= 0.5;
        if (arm == 1)
            swing = -swing;
        double angle = swing + (h.speedMode != 0 ? PI_16 : PI_8);
        if (h.jumpCharge > 0)
            angle = 0.7853981633974483;
        double reach = h.speedMode != 0 ? 0.875 : 0.75;
        if (humanDebugPose) {
            angle = SEVEN_PI_8 - 1.5 * (double)(h.pitch + h.aimOffsetPitch);
            reach = 1.0;
            // Looking up shortens the debug arm: pitch 0.4 gives a reach of 0.7, and from pitch 1
            // on it stays at 0.25.
            if (h.pitch > 0.0f) {
                const float p = 0.75f * h.pitch;
                reach = p >= 0.75f ? 0.25 : 1.0 - p;
            }
        }
        // An airborne body holds its empty arms out along its pitch. The seated test comes after
        // this one, so it wins.
        if (h.moveMode == MOVE_UNSUPPORTED || h.moveMode == MOVE_JUMP_TAKE_OFF) {
            reach = 0.9375;
            angle = PI_2 - (double)(h.pitch + h.aimOffsetPitch);
        }
        if (s.seated)
            angle = PI_2;
        T.y = (float)(reach * (-(double)ARM_LENGTH * std::cos(angle)));
        T.z = (float)(reach * (-(double)ARM_LENGTH * std::sin(angle)));
        const bool bothEmpty = right.count == 0 && left.count == 0;
        // With both hands empty and both raise keys down, the right arm points along the aim. The
        // pitch turn must precede the yaw turn, since swapping them would give another direction.
        if (bothEmpty && arm == 1 && (h.controlFlags & CONTROL_RAISE_RIGHT) && (h.controlFlags & CONTROL_RAISE_LEFT)) {
            T = Vec3{-0.1875f, 0.0f, -0.65625f};
            const float a = Clamp(0.75f * h.aimOffsetPitch, -0.68722343f, 0.7853982f);
            ZDRotateVec3(&T, &AXIS_X, a);
            const float b = Clamp(0.75f * h.aimOffsetYaw, -0.68722343f, 0.7853982f);
            ZDRotateVec3(&T, &AXIS_Y, b);
        }
    } else if (type == TYPE_ROPE) {
        T = Vec3{-0.1875f * side, 0.5631853f, -0.11202452f};
    }

    // The solve is normally limited to 11.25 degrees; releasing, charging a jump or taking off
    // allows 45 so the arm can keep up with a fast move.
    pose.angleLimit = 0.19634955f;
    if (h.actionKind == ACTION_RELEASE || h.jumpCharge > 0 || h.moveMode == MOVE_JUMP_TAKE_OFF)
        pose.angleLimit = 0.78539819f;

    // A body tipping over with the crouch key held puts its hands out to
    // the ground, whatever they hold; one in the air does not.
    if (h.moveMode != MOVE_LEGS_HANGING && h.footContact != 0 && h.torsoBasis.m[4] < BRACE_UPRIGHTNESS &&
        (h.controlFlags & CONTROL_CROUCH))
        T = BraceTarget(h, arm);

    // The brace replaces only the target, so the hand's orientation still comes from whatever it
    // holds.
    pose.frame = H;
    pose.target = T;
    Quat q;
    ZDMakeQuatFromMat3(&q, &H);
    pose.orientation = Quat{-q.x, -q.y, -q.z, q.w};
    return pose;
}

// [SECTION] The arm drive

void DriveArm(int human, int arm, const UpperBodyState& s, const ArmPose& pose)
{
    // Expects the pose ComputeArmPose made for the same human and arm. It chooses gains and limits
    // from the body's state, solves the limb, then links the held item.
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    const Human& h = humans[human];
    // Each arm has three consecutive bones, so upper + 2 below is the hand.
    const int upper = BONE_LEFT_UPPER_ARM + 3 * arm;
    const Mat3 frame = Identity();
    const Vec3 spin{0.0f, 0.0f, 0.0f};
    Quat end = pose.orientation;
    float radius[3] = {RADIUS_SHOULDER, RADIUS_ELBOW, RADIUS_ELBOW};
    float gainB[3] = {GAIN_B, GAIN_B, GAIN_B};
    float gainA[3] = {0.0f, 0.0f, 0.0f};
    float maxAngle = pose.angleLimit;
    float twist = 0.0f;
    // An empty hand leaves its end orientation out of the solve, so only its position is driven.
    int mode = LIMB_FLAG_POSITIVE_BEND | (pose.item != -1 ? LIMB_FLAG_END_ORIENTATION : 0);
    const int type = TypeOfItem(pose.item);
    const int32_t raiseBit = arm == 1 ? CONTROL_RAISE_RIGHT : CONTROL_RAISE_LEFT;

    bool hanging = false;
    // This case comes first, so a raised empty arm gets a 22.5 degree limit and keeps the normal
    // gains even when the body is airborne.
    if (pose.item == -1 && (h.controlFlags & raiseBit)) {
        maxAngle = (float)PI_8;
    } else if (pose.item == -1 && !s.seated &&
               ((h.moveMode == MOVE_JUMP_TAKE_OFF && h.feet[0].stepProgress >= 0.875f) ||
                (h.moveMode == MOVE_UNSUPPORTED && !(h.controlFlags & CONTROL_CROUCH)))) {
        // Late in a take-off, or in the air without crouch, the empty arm is driven loosely. It
        // also skips the twist, injury and spin clamp settings below.
        hanging = true;
        for (int k = 0; k < 3; k++) {
            radius[k] = RADIUS_HANGING;
            gainB[k] = GAIN_B_HANGING;
            gainA[k] = GAIN_A_HANGING;
        }
    } else if (!(pose.item == -1 && !s.seated && h.moveMode == MOVE_JUMP_TAKE_OFF)) {
        if (pose.item != -1)
            twist = type == TYPE_9MM ? 0.39269909f : (type == TYPE_RIFLE ? 1.3744467f : 0.78539819f);
    }
    if (!hanging) {
        // The twist is mirrored so both elbows bend outward or inward alike.
        if (arm == 0)
            twist = -twist;
        if ((h.controlFlags & CONTROL_WIND_UP) || h.actionKind == ACTION_RELEASE)
            twist = 0.0f;
        if (s.armStrength[arm] < 1.0f) {
            // Strength 0.5 gives 0.01171875. Only shoulder and elbow get this; the hand's entry
            // stays zero.
            const float g = HURT_GAIN_BASE + s.armStrength[arm] * HURT_GAIN_PER_STRENGTH;
            gainA[0] = g;
            gainA[1] = g;
        }
        mode |= LIMB_FLAG_CLAMP_SPIN;
    }
    SolveLimbIK(human, BONE_CHEST, upper, &pose.target, &frame, &spin, ARM_REACH, twist, &end, radius, gainB, gainA,
                maxAngle, mode);

    // An empty arm of a body whose legs hang swings limp with the pelvis's
    // tilt: far forward when it tips forward, a little back when it tips
    // back.
    if (pose.item == -1 && h.moveMode == MOVE_LEGS_HANGING) {
        // m[7] is the vertical part of the pelvis's third axis, so its arcsine is the tilt. A tilt
        // of 0.3 swings the arm 1.2 forward, while -0.4 swings it just 0.1 back.
        const float r = std::asin(h.bones[BONE_PELVIS].rotation.m[7]);
        float a = r > 0.0f ? 4.0f * r : 0.25f * r;
        if ((double)a > LIMP_SWING_LIMIT)
            a = LIMP_SWING_STORED;
        const Vec3 limp{0.09375f * (arm == 0 ? -1.0f : 1.0f), (float)(-(double)LIMP_ARM_LENGTH * std::cos((double)a)),
                        (float)(-(double)LIMP_ARM_LENGTH * std::sin((double)a))};
        float limpTwist = a > 0.0f ? 0.5f * a : 0.0f;
        if (arm == 0)
            limpTwist = -limpTwist;
        const float limpGain[3] = {GAIN_A_HANGING, GAIN_A_HANGING, GAIN_A_HANGING};
        // This second solve reuses the radii, limit and flags of the first; the target, twist and
        // gains passed as limpGain are its own.
        SolveLimbIK(human, BONE_CHEST, upper, &limp, &frame, &spin, ARM_REACH, limpTwist, &end, radius, gainB,
                    limpGain, maxAngle, mode);
    }

    if (pose.item != -1 && type >= 0) {
        const Vec3 onBone{0.0f, 0.0f, 0.0f};
        const ItemHoldRotation& turn = itemTypes[type].holdRotations[pose.hold];
        const float rotation[4] = {turn.axis.x, turn.axis.y, turn.axis.z, turn.angle};
        // The link must use the same hold entry as the pose, or the solved hand and the linked
        // item would disagree about the grip.
        LinkItemToHand(human, upper + 2, pose.item, &onBone, &itemTypes[type].holdOffsets[pose.hold], rotation);
        // A gun carried on foot is kept out of the arm and chest.
        const bool windingUp = (h.controlFlags & CONTROL_WIND_UP) || h.actionKind == ACTION_RELEASE;
        // Testing for arm 1 keeps a gun supported by both hands from being added twice in a tick.
        if (!windingUp && arm == 1 && itemTypes[type].isGun && h.vehicleIndex == -1)
            AddItemBodyContacts(human, pose.item);
    }
}
