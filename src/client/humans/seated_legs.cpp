/*
 * Drives both legs of a human whose feet carry no steps, either stretched forward as when sitting
 * or dangling below the pelvis. Each pose first frees the feet, measures the hips and ankles from
 * the current bones and updates the torso motion, then works out a target for each ankle and hands
 * it to the limb solver relative to the hip. The seated pose aims straight at its target. The
 * hanging pose eases toward it while there is no foot contact, and also limits the thigh and shin
 * joints.
 */
#include "humans/seated_legs.h"

#include <cmath>
#include <initializer_list>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "humans/joint_limits.h"
#include "sim/joint.h"
#include "sim/limb_ik.h"

namespace {

constexpr float LEG_REACH = 1.0f;
constexpr float LEG_MAX_ANGLE = 0.7853982f;        // pi / 4
constexpr float LEG_REACH_RADIUS = 0.01840777f;    // 3 pi / 512
constexpr float SEATED_SIDE = 0.3125f;
constexpr float SEATED_FORWARD = 0.75f;
constexpr float SEATED_DOWN = 0.125f;
constexpr float SEATED_GAIN_B = 0.125f;
constexpr float SEATED_GAIN_A = 0.015625f;
constexpr float HANGING_SIDE = 0.25f;
constexpr float HANGING_DOWN = 0.75f;
constexpr float HANGING_FORWARD = 0.375f;
constexpr float HANGING_APPROACH = 0.015625f;
constexpr float HANGING_GAIN_B = 0.25f;
constexpr float HANGING_GAIN_A = 0.0625f;
constexpr float HANGING_JOINT_GAIN = 0.0009765625f;
constexpr int SEATED_MODE = 0;
constexpr int HANGING_MODE = LIMB_FLAG_UNDO_BEND | LIMB_FLAG_CLAMP_SPIN;
constexpr int LEG_BONES = 3;   // thigh, shin, foot: the right leg is 3 bones on

// World-space snapshot of the pelvis axes and leg joints, taken once so that both legs are aimed
// from the same pose.
struct LegFrame
{
    Vec3 pelvis;
    Vec3 r0, r1, r2;
    Vec3 hips[2];
    Vec3 ankles[2];
};

LegFrame MeasureLegs(const Human& h)
{
    LegFrame f;
    const HumanBone& pelvis = h.bones[BONE_PELVIS];
    f.pelvis = pelvis.position;
    f.r0 = Mat3Row(pelvis.rotation, 0);
    f.r1 = Mat3Row(pelvis.rotation, 1);
    f.r2 = Mat3Row(pelvis.rotation, 2);
    for (int leg = 0; leg < 2; leg++) {
        const Vec3& anchor = boneTemplates[BONE_LEFT_THIGH + LEG_BONES * leg].jointAnchor;
        // Only the anchor's x and y are used; a z offset of the hip joint would be ignored.
        f.hips[leg] = VecAdd(VecAdd(f.pelvis, VecScale(f.r0, anchor.x)), VecScale(f.r1, anchor.y));
        const HumanBone& shin = h.bones[BONE_LEFT_SHIN + LEG_BONES * leg];
        f.ankles[leg] = VecAdd(shin.position, VecScale(Mat3Row(shin.rotation, 1),
                                                       boneTemplates[BONE_LEFT_FOOT + LEG_BONES * leg].jointAnchor.y));
    }
    return f;
}

void FreeFeet(Human* h)
{
    h->turnEnabled = 0;
    h->feet[0].state = FOOT_FREE;
    h->feet[1].state = FOOT_FREE;
}

// The target is a vector from the hip, not a world point. All three solver stages share one gain
// pair, and no spin is requested.
void SolveLeg(int human, int leg, const Vec3& target, float gainB, float gainA, int mode)
{
    const Human& h = humans[human];
    const Vec3 spin{0.0f, 0.0f, 0.0f};
    Quat end{0.0f, 0.0f, 0.0f, 1.0f};
    const float radius[3] = {LEG_REACH_RADIUS, LEG_REACH_RADIUS, LEG_REACH_RADIUS};
    const float gainsB[3] = {gainB, gainB, gainB};
    const float gainsA[3] = {gainA, gainA, gainA};
    SolveLimbIK(human, BONE_PELVIS, BONE_LEFT_THIGH + LEG_BONES * leg, &target, &h.bones[BONE_PELVIS].rotation, &spin,
                LEG_REACH, 0.0f, &end, radius, gainsB, gainsA, LEG_MAX_ANGLE, mode);
}

} // namespace

void PoseSeatedLegs(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    FreeFeet(h);
    const LegFrame f = MeasureLegs(*h);
    UpdateTorsoMotion(human);
    for (int leg = 0; leg < 2; leg++) {
        // The old pitch has to be saved before the next line clears it.
        h->feet[leg].previousPitch = h->feet[leg].pitch;
        h->feet[leg].pitch = 0.0f;
        const float side = leg == 0 ? -1.0f : 1.0f;
        // Forward is against r2. For an unrotated pelvis at the origin the left ankle aims at
        // (-0.3125, -0.125, -0.75), and the right one mirrors x.
        Vec3 t = VecAdd(f.pelvis, VecScale(f.r0, side * SEATED_SIDE));
        t = VecSub(t, VecScale(f.r2, SEATED_FORWARD));
        t = VecSub(t, VecScale(f.r1, SEATED_DOWN));
        SolveLeg(human, leg, VecSub(t, f.hips[leg]), SEATED_GAIN_B, SEATED_GAIN_A, SEATED_MODE);
    }
}

void PoseHangingLegs(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    FreeFeet(h);
    const LegFrame f = MeasureLegs(*h);
    UpdateTorsoMotion(human);
    // Read after UpdateTorsoMotion, so both legs use the value that call leaves behind.
    const Vec3 v = h->torsoVelocity;
    for (int leg = 0; leg < 2; leg++) {
        h->feet[leg].previousPitch = h->feet[leg].pitch;
        h->feet[leg].pitch = 0.0f;
        // The leg on the side the pelvis tips down toward reaches further.
        Vec3 q;
        // r0.y is negative when the right side is lower. At -0.5 the right leg's side offset grows
        // from 0.25 to 0.5 while the left stays at 0.25; the fmax stops the higher leg from being
        // pulled inward.
        if (leg == 1) {
            const float e = std::fmax(-0.5f * f.r0.y, 0.0f);
            q = VecAdd(VecAdd(f.pelvis, v), VecScale(f.r0, HANGING_SIDE + e));
        } else {
            const float e = std::fmax(0.5f * f.r0.y, 0.0f);
            q = VecSub(VecAdd(f.pelvis, v), VecScale(f.r0, HANGING_SIDE + e));
        }
        Vec3 t = VecSub(VecSub(q, VecScale(f.r1, HANGING_DOWN)), VecScale(f.r2, HANGING_FORWARD));
        // In the air the target moves only 1/64 of the way from the ankle to the pose, so an ankle
        // 0.64 away is asked to move 0.01. With foot contact the full pose is the target.
        if (h->footContact == 0) {
            const Vec3 ankle = VecAdd(f.ankles[leg], v);
            t = VecAdd(ankle, VecScale(VecSub(t, ankle), HANGING_APPROACH));
        }
        // The velocity is in both the target and the hip, so it cancels and the solver gets a pure
        // hip-to-ankle offset. Adding it to only one of them would skew the leg as the body moves.
        SolveLeg(human, leg, VecSub(t, VecAdd(f.hips[leg], v)), HANGING_GAIN_B, HANGING_GAIN_A, HANGING_MODE);
        for (int bone : {BONE_LEFT_THIGH + LEG_BONES * leg, BONE_LEFT_SHIN + LEG_BONES * leg}) {
            ApplyJointEulerLimits(human, bone);
            const int j = h->bones[bone].jointIndex;
            // The unsigned comparison also rejects a negative index, so a bone without a valid
            // joint is skipped.
            if ((unsigned)j < (unsigned)MAX_JOINTS)
                joints[j].angularLimit = HANGING_JOINT_GAIN;
        }
    }
}
