// Jump take-off.
#include "humans/jump_take_off.h"

#include <cmath>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "foundation/clamp.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/body_frames.h"
#include "humans/human.h"
#include "records/item.h"
#include "sim/limb_ik.h"
#include "sim/rigid_body.h"

namespace {

constexpr float GROUND_SEARCH = 1.75f;
constexpr float STANCE_SHARE = 0.875f;
constexpr float STANCE_LIFT = 0.25f;
constexpr float PULL_GAIN = 0.375f;
constexpr float DAMP_GAIN = 0.75f;
constexpr float MAX_RISE_CHANGE = 0.5f;
constexpr float PROGRESS_STEP = 0.125f;
constexpr float MAX_SPIN_CHANGE = 0.25f;
// Shorter turns are skipped, which also keeps the division by the turn's length away from zero.
constexpr double MIN_TURN = 1.0 / 65536.0;
constexpr float PREDICT_TICKS = 3.0f;
constexpr float TUCKED_FOOT_DROP = -0.375f;
constexpr float PLANTED_GAIN_B = 0.9375f;
constexpr float SWING_GAIN_B = 0.75f;
constexpr float LEG_GAIN_A = 0.0625f;
constexpr float LEG_MAX_ANGLE = 0.7853982f;
// These caps bound the launch spin: 0.5 x 0.125 = 0.0625 about the side axis and 0.75 x 0.125 =
// 0.09375 about the heading frame's second axis.
constexpr float SIDE_SPIN_LIMIT = 0.5f;
constexpr float TURN_SPIN_LIMIT = 0.75f;
constexpr float SPIN_SHARE = 0.125f;
constexpr float LAUNCH_GAIT_PHASE = 1.5707964f;

} // namespace

// The speed rises in bands of eight charges: 7 still gives the lowest speed, 8 the next. From 24
// on, more charge adds nothing, although UpdateOnFoot counts up to 32.
float JumpTakeOffSpeed(int32_t charge)
{
    if (charge <= 7)
        return 0.033333335f;
    if (charge <= 15)
        return 0.05f;
    if (charge <= 23)
        return 0.06666667f;
    return 0.083333336f;
}

// Works in two halves that must keep their order. The leg drive reads the foot states, torso
// velocity and charge-free entry pose; the launch then frees the feet, overwrites the body
// velocities and clears the charge.
void JumpTakeOff(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    const HumanBone& pelvis = h->bones[BONE_PELVIS];
    const Vec3 k = h->torsoCentre;
    Vec3* v = &h->torsoVelocity;
    const Mat3& s = h->torsoBasis;

    // 1. The hip and ankle points and the heading frame at entry.
    Vec3 hip[2];
    Vec3 ankle[2];
    // Leg bones of the two sides lie three indices apart, so 3 * leg picks the same bone on the
    // other side.
    for (int leg = 0; leg < 2; leg++) {
        const BoneTemplate& thigh = boneTemplates[BONE_LEFT_THIGH + 3 * leg];
        hip[leg] = VecAdd(pelvis.position, VecAdd(VecScale(Mat3Row(pelvis.rotation, 0), thigh.jointAnchor.x),
                                                  VecScale(Mat3Row(pelvis.rotation, 1), thigh.jointAnchor.y)));
        const HumanBone& shin = h->bones[BONE_LEFT_SHIN + 3 * leg];
        ankle[leg] = VecAdd(shin.position, VecScale(Mat3Row(shin.rotation, 1),
                                                    boneTemplates[BONE_LEFT_FOOT + 3 * leg].jointAnchor.y));
    }
    const Mat3 heading = HeadingFrame(h->yaw);

    // 2. The balance point, at standing height over the ground below.
    Vec3* b = &h->balancePoint;
    Vec3* w = &h->balanceVelocity;
    w->y = 0.0f;
    b->x += w->x;
    b->z += w->z;
    // Without ground below, the point stays level with the torso and gives no upward pull.
    b->y = k.y;
    const Vec3 below = VecSub(k, Vec3{0, GROUND_SEARCH, 0});
    if (TraceRay(&k, &below, 0))
        b->y = traceHit.point.y + STANCE_SHARE * h->stanceHeight + STANCE_LIFT;

    // 3. The wanted velocity change of the torso.
    Vec3 d;
    // The first two terms are the wanted velocity, and taking v off turns it into a change. A
    // point 0.4 ahead with v.x at 0.1 and w.x at 0 gives 0.15 - 0.075 - 0.1 = -0.025.
    d.x = PULL_GAIN * (b->x - k.x) - DAMP_GAIN * (v->x - w->x) - v->x;
    d.z = PULL_GAIN * (b->z - k.z) - DAMP_GAIN * (v->z - w->z) - v->z;
    // The lower bound of zero means the legs never pull the torso down here.
    d.y = Clamp(PULL_GAIN * (b->y - k.y) - DAMP_GAIN * (v->y - w->y) - v->y, 0.0f, MAX_RISE_CHANGE);

    // 4. Take-off progress.
    h->feet[0].stepProgress = std::fmin(h->feet[0].stepProgress + PROGRESS_STEP, 1.0f);
    // Foot 0's progress serves both legs. From 0 it becomes 0.125, so a loose leg goes an eighth
    // of the way to its tucked place.
    const float t = h->feet[0].stepProgress;

    // 5, 6. The torso's spin change toward the heading.
    const Vec3 e = OrientationError(heading, s);
    const Vec3 g = VecClampLength(
        VecSub(VecSub(VecScale(e, PULL_GAIN), VecScale(h->torsoSpin, DAMP_GAIN)), h->torsoSpin), MAX_SPIN_CHANGE);

    // 7. The pelvis orientation one tick on.
    Mat3 predicted = pelvis.rotation;
    // The spin change plus the present spin is the spin of the coming tick, so its length is the
    // angle to turn by.
    const Vec3 turn = VecAdd(g, h->torsoSpin);
    const float turnLength = VecLength(turn);
    if ((double)turnLength > MIN_TURN) {
        const Vec3 axis = VecScale(turn, 1.0f / turnLength);
        ZDRotateAndNormalizeMat3(&predicted, &axis, turnLength);
    }

    // 8, 9. Each leg: a planted one pushes the hip toward its predicted
    // place, a loose one is pulled in under the hip.
    for (int leg = 0; leg < 2; leg++) {
        const HumanFoot& f = h->feet[leg];
        const Vec3 newHip = VecAdd(VecAdd(hip[leg], *v), VecScale(d, PREDICT_TICKS));
        const Vec3 lever = VecSub(hip[leg], k);
        // Cross products for spin take the arm first and the spin second, here and in the launch
        // below; swapping them would reverse the motion.
        const Vec3 hipTarget = VecAdd(newHip, VecCross(lever, VecScale(g, PREDICT_TICKS)));
        const Vec3 tq = VecCross(d, lever);
        // The same 1 : 0.25 : 2 weighting of the torso's axes as hipDrive in DriveSupportLeg,
        // times three because d has no gain of 3 in it yet.
        const Vec3 local{-3.0f * VecDot(Mat3Row(s, 0), tq), -0.75f * VecDot(Mat3Row(s, 1), tq),
                         -6.0f * VecDot(Mat3Row(s, 2), tq)};
        const Vec3 extra = VecAdd(VecFromFrame(s, local), VecScale(g, PREDICT_TICKS));

        Mat3 footFrame = heading;
        // Copied out before the turn, which rewrites the matrix it is taken from.
        const Vec3 side = Mat3Row(footFrame, 0);
        ZDRotateAndNormalizeMat3(&footFrame, &side, -f.pitch);
        Mat3 relative;
        ZDMultiplyMat3Transpose(&relative, &footFrame, &pelvis.rotation);
        Quat end;
        ZDMakeQuatFromMat3(&end, &relative);

        Vec3 target;
        Vec3 spin{0, 0, 0};
        float gainB;
        int mode;
        if (f.state == FOOT_PLANTED) {
            // The target runs from hip to ankle. Measuring it from the predicted hip makes the leg
            // push the pelvis there, which needs a foot that holds the ground; without contact the
            // leg keeps its present reach and adds no spin.
            if (h->bones[BONE_LEFT_FOOT + 3 * leg].contactCount > 0) {
                target = VecSub(ankle[leg], hipTarget);
                spin = extra;
            } else {
                target = VecSub(ankle[leg], hip[leg]);
            }
            gainB = PLANTED_GAIN_B;
            mode = LIMB_FLAG_END_ORIENTATION;
        } else {
            const Vec3 o = f.strideOffset;
            // Sideways and fore-aft offsets shrink to zero while the height goes to -0.375. With t
            // = 0.125, an offset of -0.6 in y becomes about -0.572.
            target = Vec3{o.x * (1.0f - t), o.y + (TUCKED_FOOT_DROP - o.y) * t, o.z * (1.0f - t)};
            gainB = SWING_GAIN_B;
            mode = LIMB_FLAG_CALLER;
        }
        const float radius[3] = {0, 0, 0};
        const float gainsB[3] = {gainB, gainB, gainB};
        const float gainsA[3] = {LEG_GAIN_A, LEG_GAIN_A, LEG_GAIN_A};
        SolveLimbIK(human, BONE_PELVIS, BONE_LEFT_THIGH + 3 * leg, &target, &predicted, &spin, 1.0f, 0.0f, &end, radius,
                    gainsB, gainsA, LEG_MAX_ANGLE, mode);
    }

    // 10. Launch.
    h->leadFoot = h->feet[0].state == FOOT_PLANTED ? 1 : 0;
    h->moveMode = MOVE_UNSUPPORTED;
    h->jumpSpin[0] = Clamp(h->jumpSpin[0], -SIDE_SPIN_LIMIT, SIDE_SPIN_LIMIT);
    h->jumpSpin[1] = Clamp(h->jumpSpin[1], -TURN_SPIN_LIMIT, TURN_SPIN_LIMIT);
    h->feet[0].state = FOOT_FREE;
    h->feet[1].state = FOOT_FREE;
    const Vec3 spin = VecAdd(VecScale(Mat3Row(heading, 0), SPIN_SHARE * h->jumpSpin[0]),
                             VecScale(Mat3Row(heading, 1), SPIN_SHARE * h->jumpSpin[1]));

    Vec3 centre{0, 0, 0};
    float mass = 0.0f;
    for (int i = 0; i < HUMAN_BONE_COUNT; i++) {
        VecAddTo(&centre, VecScale(h->bones[i].position, h->bones[i].mass));
        mass += h->bones[i].mass;
    }
    // Without mass the division is skipped and the centre stays at the origin.
    if (mass > 0.0f)
        centre = VecScale(centre, 1.0f / mass);

    const float u = JumpTakeOffSpeed(h->jumpCharge);
    for (int i = 0; i < HUMAN_BONE_COUNT; i++) {
        const int bi = h->bones[i].bodyIndex;
        VL_ASSERT(IsRigidBodyInUse(bi));
        RigidBody* body = &rigidBodies[bi];
        // Velocities are replaced, not added to. One shared velocity plus a turn about the common
        // centre of mass lets the bones leave as one rigid body, without pulling at their joints.
        body->velocity = VecAdd(Vec3{v->x, u, v->z}, VecCross(VecSub(body->position, centre), spin));
        body->angularVelocity = spin;
        // The momentum that the body's step turns back into this spin: each
        // axis carries its inertia (the reciprocal of the stored inverse)
        // times the spin about it; an axis without inverse inertia, none.
        Vec3 momentum{0, 0, 0};
        for (int a = 0; a < 3; a++) {
            const float inv = body->inverseInertia[a];
            if (inv > 0.0f) {
                const Vec3 axis = Mat3Row(body->rotation, a);
                // With an inverse inertia of 4 and a spin of 0.05 about the axis, the share is
                // 0.0125.
                VecAddTo(&momentum, VecScale(axis, VecDot(spin, axis) / inv));
            }
        }
        body->angularMomentum = momentum;
    }
    // Taken before v->y changes, as the held items need the plain difference. The torso value
    // moves by three times that: from 0.01 with u = 0.05 it goes to 0.13.
    const float rise = u - v->y;
    v->y += 3.0f * (u - v->y);
    for (int slot = SLOT_RIGHT_HAND; slot <= SLOT_LEFT_HAND; slot++) {
        const HumanSlot& held = h->slots[slot];
        if (held.count <= 0)
            continue;
        // Only the first item of a hand is lifted, and only if it has a body in use. Its speed is
        // added to, so it keeps its motion relative to the hand.
        const int item = held.items[0];
        if ((unsigned)item >= (unsigned)MAX_ITEMS || !IsRigidBodyInUse(items[item].bodyIndex))
            continue;
        rigidBodies[items[item].bodyIndex].velocity.y += rise;
    }
    h->jumpCharge = 0;
    h->gaitPhase = LAUNCH_GAIT_PHASE;
}
