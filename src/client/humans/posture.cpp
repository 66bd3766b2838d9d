// Posture, step planning, support and swing legs and the leg solving.
#include "humans/posture.h"

#include <cmath>

#include "collision/trace.h"
#include "foundation/clamp.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/balance.h"
#include "humans/body_frames.h"
#include "humans/human.h"
#include "humans/human_tick.h"
#include "humans/world_probe.h"
#include "sim/joint.h"
#include "sim/limb_ik.h"

namespace {

constexpr int CONTROL_CROUCH = 0x8;
// Compared with the y part of the pelvis's second row; 0.875 is a tilt of about 29 degrees.
constexpr float UPRIGHT_PELVIS = 0.875f;
constexpr float LANDING_RISE = 0.016666668f;
constexpr float QUARTER_PI = 0.7853981633975f;
constexpr double MIN_TURN = 1.0 / 65536.0;

float Horizontal(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

void StartStep(HumanFoot* f, const Vec3& hip, const Vec3& ankle)
{
    f->state = FOOT_STEPPING;
    f->stepProgress = 0.0f;
    // The ankle relative to the hip at lift-off, where the swing curve of UpdateSwingFoot begins.
    f->strideOffset = VecSub(ankle, hip);
}

void Plant(HumanFoot* f, float heading)
{
    f->state = FOOT_PLANTED;
    // PlanHumanSteps counts this down, one per tick, to hold back a new step of a foot that has
    // just landed. The weight is left to the caller.
    f->liftTimer = 5;
    f->plantHeading = heading;
}

// The heading a bone faces: the turn about +y of its third row.
float BoneFacing(const HumanBone& bone)
{
    return std::atan2(-bone.rotation.m[6], bone.rotation.m[8]);
}

// A cubic Bezier curve for u = 1 - t. It starts at p0 and ends at p3, and halfway the weights are
// 0.125, 0.375, 0.375 and 0.125.
float Cubic(float u, float t, float p0, float p1, float p2, float p3)
{
    return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

// 1. The contact joint made this tick, tuned by the foot's state.
void TuneFootContact(const Human* h, int f, float speedFactor)
{
    const HumanBone& foot = h->bones[BONE_LEFT_FOOT + 3 * f];
    const HumanFoot& F = h->feet[f];
    // The joint index may be left over from an earlier tick, so it is used only with a contact
    // made this tick and a joint still in use.
    if (foot.contactCount != 0 && (unsigned)F.contactJoint < (unsigned)MAX_JOINTS && joints[F.contactJoint].inUse) {
        Joint* j = &joints[F.contactJoint];
        j->anchorA = Vec3{0, 0, 0};
        j->friction = 0.9f;
        j->gains[0] = 0.5f;
        j->gains[1] = 0.5f;
        if (F.state == FOOT_FREE) {
            j->friction = 0.0f;
            j->angularFactor = 0.0f;
        } else if (F.state == FOOT_STEPPING) {
            const float u = 1.0f - speedFactor;
            // The grip of a lifting foot falls off quickly with speed: 0.5 at a speed factor of 0,
            // about 0.09 at 0.5 and 0.0625 at 1.
            const float g = 0.5f - (1.0f - u * u * u * u) * 0.4375f;
            j->friction = 0.0f;
            j->angularFactor = 0.0f;
            j->gains[0] = g;
            j->gains[1] = g;
        }
    }
}

// The leg targets and the limb solver call of one foot.
void SolveLeg(int human, int f, float legScale, const Vec3& hip, const Vec3& ankle, const Vec3& hipTarget,
              Vec3 footSpin, const Mat3& pelvisFrame)
{
    Human* h = &humans[human];
    const int footBone = BONE_LEFT_FOOT + 3 * f;
    const HumanBone& foot = h->bones[footBone];
    const HumanBone& pelvis = h->bones[BONE_PELVIS];
    const HumanFoot& F = h->feet[f];

    // 2, 3. The foot frame relative to the pelvis frame.
    Mat3 a;
    Quat qa;
    // A planted foot keeps the heading it landed with, so the body can turn above it; the others
    // follow the yaw.
    FootFrame(F.state == FOOT_PLANTED ? F.plantHeading : h->yaw, F.pitch, &a, &qa);
    Quat qp;
    ZDMakeQuatFromMat3(&qp, &pelvisFrame);
    // Puts both quaternions in the same half, so that the w of rel, which is this very dot
    // product, is not negative and the turn goes the short way.
    if (qa.x * qp.x + qa.y * qp.y + qa.z * qp.z + qa.w * qp.w < 0.0f)
        qa = Quat{-qa.x, -qa.y, -qa.z, -qa.w};
    // One quaternion times the conjugate of the other: equal frames give 0, 0, 0, 1.
    Quat rel{qp.x * qa.w - qp.w * qa.x - qp.y * qa.z + qp.z * qa.y, qp.y * qa.w - qp.w * qa.y + qp.x * qa.z - qp.z * qa.x,
             qp.z * qa.w - qp.w * qa.z - qp.x * qa.y + qp.y * qa.x, qp.w * qa.w + qp.x * qa.x + qp.y * qa.y + qp.z * qa.z};
    if (F.state == FOOT_FREE)
        rel = Quat{0, 0, 0, 1};

    // 4. Hip reference.
    Vec3 ref = hipTarget;
    // Without a planted foot there is nothing to push against, so the hip is simply taken one tick
    // on at the torso's velocity.
    if (F.state != FOOT_PLANTED) {
        ref = VecAdd(hip, h->torsoVelocity);
        footSpin = Vec3{0, 0, 0};
    }

    // 5. Foot target.
    Vec3 t = ankle;
    const Vec3 pelvisUp = Mat3Row(pelvis.rotation, 1);
    if (F.state == FOOT_PLANTED) {
        // The point 0.09375 along the foot's third axis is the pivot. It is found in the present
        // foot frame and left again through the wanted frame below, so a change of pitch or
        // heading turns the foot about this point.
        Vec3 toe = VecSub(foot.position, VecScale(Mat3Row(foot.rotation, 2), 0.09375f));
        if (foot.contactCount != 0) {
            // A foot holding the ground stands at the height its contact
            // found this tick, whatever a probe below it would find: no
            // probe.
            toe.y = F.groundHeight + 0.03125f;
        } else {
            const Vec3 from = VecAdd(foot.position, Vec3{0, 0.25f, 0});
            const Vec3 to = VecSub(foot.position, Vec3{0, 0.25f, 0});
            // On a miss the height of the foot itself is kept.
            if (ProbeWorldForHuman(human, &from, &to))
                toe.y = traceHit.point.y + 0.03125f;
        }
        t = VecAdd(toe, VecScale(Mat3Row(a, 2), 0.09375f - boneTemplates[footBone].offset.z));
    } else if (F.state == FOOT_STEPPING) {
        // Set by UpdateSwingFoot earlier in the same tick; it has to run first.
        t = F.footTarget;
    } else {
        // A loose leg hangs three quarters of the standing height under the hip, along the
        // pelvis's own up axis. The branches below shift it.
        t = VecSub(ref, VecScale(pelvisUp, 0.75f * h->stanceHeight));
        if (h->footContact) {
            t.y -= 0.25f * std::fmax(h->torsoBasis.m[4], 0.0f);
        } else if (h->torsoVelocity.y < LANDING_RISE) {
            // The reach fades as the pelvis tips over and is zero once it is level or upside down.
            // Upright with wx = 0.05, the lead foot goes 0.3 along the motion and the other 0.15
            // against it.
            const float k = std::fmax(pelvisUp.y, 0.0f);
            const float wx = h->torsoRelativeVelocity.x * k;
            const float wz = h->torsoRelativeVelocity.z * k;
            if (h->leadFoot == f) {
                t.x += 6.0f * wx;
                t.z += 6.0f * wz;
            } else {
                t.x += -3.0f * wx + 0.25f * pelvisUp.x;
                t.y += 0.25f * pelvisUp.y;
                t.z += -3.0f * wz + 0.25f * pelvisUp.z;
            }
        }
    }

    // 6, 7. Solver values and the call.
    const float r = 0.073631078f + 0.22089323f * legScale;
    const float radius[3] = {r, r, r};
    const float b = F.state == FOOT_FREE ? 0.25f : 0.0f;
    float ga = 0.0f;
    if (F.state == FOOT_FREE)
        ga = pelvisUp.y >= UPRIGHT_PELVIS ? 0.0625f : 0.0078125f;
    // Pain replaces the gain in each foot state, not just the free one: 15 gives about 0.078, and
    // 30 or more gives 0.031.
    if (h->pain > 0)
        ga = 0.125f - 0.09375f * std::fmin((float)h->pain / 30.0f, 1.0f);
    const float gainsB[3] = {b, b, b};
    const float gainsA[3] = {ga, ga, ga};
    int mode = F.state == FOOT_FREE ? 19 : 18;
    // The spin clamp is lifted just for a leg at full strength; a hurt one keeps it.
    if (legScale >= 1.0f)
        mode &= ~LIMB_FLAG_CLAMP_SPIN;
    // The solver takes the target relative to the hip reference, so a reference moved ahead turns
    // into a push on the pelvis.
    const Vec3 target = VecSub(t, ref);
    SolveLimbIK(human, BONE_PELVIS, BONE_LEFT_THIGH + 3 * f, &target, &pelvis.rotation, &footSpin, 1.0f, 0.0f, &rel,
                radius, gainsB, gainsA, 0.7853982f, mode);
}

} // namespace

// The stages run in a fixed order and later ones see the foot states that earlier ones set. A foot
// planted by a touch can be freed again in the same call when the torso has tipped over or the
// human is lying.
int PlanHumanSteps(int human, const Vec3 hip[2], const Vec3 ankle[2])
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    HumanFoot* feet = h->feet;
    const HumanBone& pelvis = h->bones[BONE_PELVIS];
    const HumanBone* footBone[2] = {&h->bones[BONE_LEFT_FOOT], &h->bones[BONE_RIGHT_FOOT]};

    for (int f = 0; f < 2; f++)
        if (feet[f].liftTimer > 0)
            feet[f].liftTimer -= 1;

    // 2. Standing: step when a foot is off its spot or the torso is off
    // their middle.
    if (feet[0].state == FOOT_PLANTED && feet[1].state == FOOT_PLANTED) {
        // The middle is looked for ahead of the torso. A balance velocity of 0.01 shifts it by
        // 0.16, more than the 0.125 allowed below, so walking alone sets off steps.
        const Vec3 centre{h->torsoCentre.x + 16.0f * h->balanceVelocity.x + 8.0f * h->torsoRelativeVelocity.x, 0.0f,
                          h->torsoCentre.z + 16.0f * h->balanceVelocity.z + 8.0f * h->torsoRelativeVelocity.z};
        // Half the stance width to the side; foot 0 stands on the minus side and foot 1 on the
        // plus side.
        const Vec3 s{0.09375f * pelvis.rotation.m[0], 0.0f, 0.09375f * pelvis.rotation.m[2]};
        const Vec3 b{0.03125f * pelvis.rotation.m[6], 0.0f, 0.03125f * pelvis.rotation.m[8]};
        const Vec3 spot0 = VecSub(VecSub(centre, s), b);
        const Vec3 spot1 = VecSub(VecAdd(centre, s), b);
        const float d0 = Horizontal(footBone[0]->position, spot0);
        const float d1 = Horizontal(footBone[1]->position, spot1);
        const Vec3 mid = VecScale(VecAdd(footBone[0]->position, footBone[1]->position), 0.5f);
        const float m = Horizontal(mid, h->torsoCentre);
        if (d0 > 0.125f || d1 > 0.125f || m > 0.125f) {
            // The foot farther from its spot steps, and a tie goes to foot 0.
            const int sel = d1 > d0 ? 1 : 0;
            const int other = 1 - sel;
            // A foot that has just landed waits while the other one's timer is at zero. With
            // timers 3 and 0 it stays down, with 3 and 2 it may go.
            if (feet[sel].liftTimer == 0 || feet[other].liftTimer != 0)
                StartStep(&feet[sel], hip[sel], ankle[sel]);
        }
    }

    for (int f = 0; f < 2; f++)
        if (feet[f].state == FOOT_PLANTED && footBone[f]->contactCount == 0)
            feet[f].plantWeight = 0.0f;

    // 4. Landing of a finished swing on ground.
    for (int f = 0; f < 2; f++) {
        if (feet[f].state != FOOT_STEPPING || feet[f].stepProgress < 1.0f)
            continue;
        // UpdateSwingFoot goes on adding progress, so it is set back to 1 here. If the probe finds
        // no ground the foot keeps stepping and tries again on the next tick.
        feet[f].stepProgress = 1.0f;
        Vec3 start = VecAdd(footBone[f]->position, Vec3{0, 0.375f, 0});
        Vec3 end = VecSub(start, Vec3{0, 0.75f, 0});
        // A foot held above the pelvis is probed from pelvis height down, so ground higher than
        // the pelvis is not looked for.
        if (start.y > pelvis.position.y) {
            start.y = pelvis.position.y;
            end = VecSub(start, Vec3{0, 0.375f, 0});
        }
        if (ProbeWorldForHuman(human, &start, &end)) {
            Plant(&feet[f], h->yaw);
            feet[f].plantWeight = 0.0f;
        }
    }

    // These feet landed by touch and keep the way the bone faces instead of being twisted to the
    // yaw. A torso rising at 0.0333 or more, which is also the lowest take-off speed, does not
    // catch its feet again.
    for (int f = 0; f < 2; f++)
        if (feet[f].state == FOOT_FREE && h->torsoRelativeVelocity.y < 0.033333335f && footBone[f]->contactCount > 0)
            Plant(&feet[f], BoneFacing(*footBone[f]));

    // 6. Falling over.
    if (h->moveMode == MOVE_SUPPORTED && h->torsoBasis.m[4] < 0.5f) {
        h->jumpCharge = 0;
        feet[0].state = FOOT_FREE;
        feet[1].state = FOOT_FREE;
        if (h->footContact != 0 && VecLength(h->torsoRelativeVelocity) < 0.0083333338f)
            h->moveMode = MOVE_LYING;
    }

    // A second foot joins a planted one on touch, with no test of speed. After a fall both are
    // free, so neither line applies.
    if (feet[0].state == FOOT_FREE && feet[1].state == FOOT_PLANTED && footBone[0]->contactCount != 0)
        Plant(&feet[0], BoneFacing(*footBone[0]));
    if (feet[1].state == FOOT_FREE && feet[0].state == FOOT_PLANTED && footBone[1]->contactCount != 0)
        Plant(&feet[1], BoneFacing(*footBone[1]));

    // 8. Lying, and getting up with the crouch control.
    if (h->moveMode == MOVE_LYING) {
        h->jumpCharge = 0;
        // Without the crouch control the feet are held free, which also undoes a planting by touch
        // earlier in this call.
        if (!(h->controlFlags & CONTROL_CROUCH)) {
            feet[0].state = FOOT_FREE;
            feet[1].state = FOOT_FREE;
        } else if (feet[0].state == FOOT_FREE && feet[1].state == FOOT_FREE) {
            const float d0 = Horizontal(footBone[0]->position, h->torsoCentre);
            const float d1 = Horizontal(footBone[1]->position, h->torsoCentre);
            // The foot nearer to the torso is drawn up first; with equal distances it is foot 0.
            const int f = d0 > d1 ? 1 : 0;
            StartStep(&feet[f], hip[f], ankle[f]);
        }
        // Getting up takes ten upright ticks in a row. A fall above enters this block on the same
        // tick with the torso tipped, so the count starts from 0.
        if (h->torsoBasis.m[4] > 0.5f) {
            h->uprightTicks += 1;
            if (h->uprightTicks > 9)
                h->moveMode = MOVE_SUPPORTED;
        } else {
            h->uprightTicks = 0;
        }
    }

    // 9. Feet planted without ground for 30 ticks come loose; weights grow.
    for (int f = 0; f < 2; f++) {
        HumanFoot* F = &feet[f];
        if (footBone[f]->contactCount != 0 || F->state != FOOT_PLANTED) {
            F->looseTicks = 0;
        } else {
            F->looseTicks += 1;
            // The thirtieth tick in a row without contact frees the foot; one touch starts the
            // count afresh.
            if (F->looseTicks > 29)
                F->state = FOOT_FREE;
        }
        if (F->state == FOOT_PLANTED) {
            // A landed foot takes its load over two ticks, 0.5 and then 1, but loses it at once
            // without contact.
            if (F->plantWeight < 1.0f)
                F->plantWeight += 0.5f;
            if (footBone[f]->contactCount == 0)
                F->plantWeight = 0.0f;
        }
    }
    return 0;
}

// Works out where the hip should be next tick and how the leg should turn the torso. It first
// forms a wanted velocity, then the change from the present one, caps both and scales by the share
// of weight on this leg.
int DriveSupportLeg(int human, int foot, Vec3* hipTarget, Vec3* footSpin, const Vec3& hip, const Vec3& ankle,
                    const Vec3& balance, const Mat3& torsoTarget, float weight)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(foot, HUMAN_FOOT_COUNT);
    Human* h = &humans[human];
    const bool debug = humanDebugPose && human == 0;
    const float pushGain = debug ? 1.0f : 3.0f;
    const float spinGain = debug ? 1.0f : 3.0f;
    float pushLimit = debug ? 0.25f : 0.125f;
    const float follow = debug ? 0.9375f : 0.5f;
    float spinStepLimit = debug ? 0.1875f : 0.09375f;

    float q = 1.0f;
    if (h->pain > 0) {
        // Pain of 15 halves the limits and 30 brings them to zero. The leg then no longer steadies
        // the torso sideways or in its turn, but can still lift it.
        q = 1.0f - std::fmin((float)h->pain * 0.033333335f, 1.0f);
        pushLimit *= q;
    }
    const Vec3 leg = VecSub(hip, ankle);
    const float legLen = VecLength(leg);
    // A leg of no length has no direction, and the zero avoids a division by it.
    const float nx = legLen == 0.0f ? 0.0f : leg.x / legLen;
    const float nz = legLen == 0.0f ? 0.0f : leg.z / legLen;
    const Vec3& c = h->torsoCentre;
    const Vec3& tv = h->torsoRelativeVelocity;
    const Vec3& bv = h->balanceVelocity;
    Vec3 p;
    // The leg's slant shifts the aim: the torso is drawn to a place offset against the hip's lean
    // over the ankle, which keeps it from running on past the foot.
    p.x = 0.375f * ((balance.x - c.x) - 0.32666668f * nx) - (tv.x - bv.x) * follow;
    p.z = 0.375f * ((balance.z - c.z) - 0.32666668f * nz) - (tv.z - bv.z) * follow;
    const float pLen = std::sqrt(p.x * p.x + p.z * p.z);
    if (pLen > 0.25f) {
        p.x = p.x / pLen * 0.25f;
        p.z = p.z / pLen * 0.25f;
    }
    p.y = Clamp(0.375f * (balance.y - c.y) - (tv.y - bv.y) * follow, -0.125f, 0.125f);

    // From wanted velocity to change. With p.x = 0.25 and tv.x = 0.05 the change of 0.2 is cut to
    // 0.125, and the gain of 3 makes a push of 0.375. Both parts shrink together, so the direction
    // is kept.
    float ax = p.x - tv.x;
    float az = p.z - tv.z;
    const float aLen = std::sqrt(ax * ax + az * az);
    if (aLen > pushLimit) {
        ax = ax / aLen * pushLimit;
        az = az / aLen * pushLimit;
    }
    // Not below zero, so a leg does not drag the torso down; gravity has to do that.
    const float lift = Clamp(p.y - tv.y, 0.0f, 0.125f);
    Vec3 push = VecScale(Vec3{ax, lift, az}, pushGain);

    const float spinLimit = 0.25f * q;
    spinStepLimit *= q;
    // The error is capped before damping comes off, so a large error cannot drown the damping.
    const Vec3 r = VecClampLength(OrientationError(torsoTarget, h->torsoBasis), spinLimit);
    Vec3 d = debug ? VecSub(VecScale(r, 0.75f), VecScale(h->torsoSpin, 2.75f))
                   : VecSub(r, VecScale(h->torsoSpin, 3.0f));
    d = VecClampLength(d, spinStepLimit);
    *footSpin = VecScale(d, spinGain * weight);

    push.x *= weight;
    push.z *= weight;
    // With contact each leg lifts with full strength, whatever its weight. PlanHumanSteps gives a
    // planted foot without contact no weight, so that one lifts with a quarter.
    if (h->bones[BONE_LEFT_FOOT + 3 * foot].contactCount == 0)
        push.y *= 0.25f + 0.75f * weight;

    // The last term below moves the hip with the torso's turn about its centre, so footSpin has to
    // be written before hipTarget.
    const Vec3 rel = VecSub(hip, c);
    *hipTarget = VecAdd(VecAdd(VecAdd(hip, bv), push), VecCross(rel, *footSpin));
    const Vec3 tq = VecCross(push, rel);
    const Mat3& s = h->torsoBasis;
    const Vec3 r0 = Mat3Row(s, 0);
    const Vec3 r1 = Mat3Row(s, 1);
    const Vec3 r2 = Mat3Row(s, 2);
    // The push acts off the torso's centre and would tip it. This counter drive opposes that turn
    // about the torso's three axes, weighted 1, 0.25 and 2.
    h->hipDrive[foot] = VecSub(VecSub(VecScale(r0, -VecDot(r0, tq)), VecScale(r1, 0.25f * VecDot(r1, tq))),
                               VecScale(r2, 2.0f * VecDot(r2, tq)));
    return 0;
}

// Moves a stepping foot one tick along its curve. The landing point is worked out anew on each
// call, so the step follows changes of speed, heading and ground; the start of the curve stays
// fixed.
int UpdateSwingFoot(int human, int foot, const Vec3& hip, const Mat3& heading)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(foot, HUMAN_FOOT_COUNT);
    Human* h = &humans[human];
    HumanFoot* F = &h->feet[foot];
    const HumanBone& footBone = h->bones[BONE_LEFT_FOOT + 3 * foot];
    const float s = foot == 1 ? 1.0f : -1.0f;
    const Vec3 side = VecScale(Mat3Row(heading, 0), 0.0234375f);
    const Vec3 r2 = Mat3Row(heading, 2);
    const Vec3& bv = h->balanceVelocity;

    const Vec3 a = VecSub(VecAdd(h->torsoCentre, VecScale(side, s)), VecScale(r2, 0.03125f));
    // The lead over the torso grows with the balance velocity and is full at 0.025, where 7.5 x
    // 0.025 = 0.1875.
    const Vec3 v = VecClampLength(Vec3{7.5f * bv.x, 0.0f, 7.5f * bv.z}, 0.1875f);
    // The part of the torso's motion that the balance point does not share adds at most 7.5 x
    // 0.015625, about 0.117.
    const Vec3 g = VecClampLength(Vec3{h->torsoRelativeVelocity.x - bv.x, 0.0f, h->torsoRelativeVelocity.z - bv.z},
                                  0.015625f);
    const Vec3 aim{a.x + v.x + 7.5f * g.x, 0.0f, a.z + v.z + 7.5f * g.z};

    // Looks for ground where the body will be when the foot lands: at a progress of 0.5 that is
    // 5.625 ticks of balance motion ahead.
    const float remaining = 11.25f * (1.0f - F->stepProgress);
    const Vec3 from{aim.x + remaining * bv.x, hip.y + remaining * bv.y, aim.z + remaining * bv.z};
    const Vec3 to = VecSub(from, Vec3{0, 1.75f, 0});
    // The height is taken out at once, as the second probe overwrites traceHit. Without a hit the
    // foot's own height stands in.
    float ground = ProbeWorldForHuman(human, &from, &to) ? traceHit.point.y : footBone.position.y;
    const float fy = std::fmin(footBone.position.y, h->bones[BONE_PELVIS].position.y);
    const Vec3 fromFoot{footBone.position.x, fy + 0.25f, footBone.position.z};
    const Vec3 toFoot{footBone.position.x, fy - 0.25f, footBone.position.z};
    // The higher ground of the two wins, so a foot above a step does not aim beneath it.
    if (ProbeWorldForHuman(human, &fromFoot, &toFoot) && traceHit.point.y > ground)
        ground = traceHit.point.y;
    const Vec3 e{aim.x - hip.x, ground - 0.25f * std::sin(F->pitch) - hip.y, aim.z - hip.z};

    // A step takes about 12 ticks on foot and 20 while lying. The value may pass 1 here; the curve
    // uses the capped copy.
    F->stepProgress += 0.05f;
    if (h->moveMode != MOVE_LYING)
        F->stepProgress += 0.033333335f;
    const float t = std::fmin(F->stepProgress, 1.0f);
    const float u = 1.0f - t;
    // Zero up to a speed of about 0.017 and 1 from 0.15 on.
    const float bs = Clamp(7.5f * VecLength(bv) - 0.125f, 0.0f, 1.0f);
    const Vec3& o = F->strideOffset;
    // At a factor of 0 the inner points fall on the ends and the foot goes straight across. At 1
    // the raised inner points lift it about 0.33 halfway, with a level heading axis. The points
    // are relative to the hip.
    const Vec3 path{Cubic(u, t, o.x, o.x + 0.125f * bs * r2.x, e.x, e.x),
                    Cubic(u, t, o.y, o.y + 0.375f * bs + 0.125f * bs * r2.y, e.y + 0.5f * bs, e.y),
                    Cubic(u, t, o.z, o.z + 0.125f * bs * r2.z, e.z, e.z)};
    // Back to world space and one balance step on, so the target fits the hip's place at the end
    // of the tick.
    F->footTarget = VecAdd(VecAdd(hip, path), h->balanceStep);
    F->plantWeight = 0.0f;
    return 0;
}

namespace {

// The posture step; driveLegs false leaves out the leg targets and the limb
// solver calls, whose drives a limp body's joints replace in the same tick.
void UpdatePosture(int human, bool driveLegs)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    const HumanBone& pelvis = h->bones[BONE_PELVIS];

    float legScale[2];
    for (int f = 0; f < 2; f++) {
        const int32_t value = h->partHealth[f == 0 ? PART_LEFT_LEG : PART_RIGHT_LEG];
        legScale[f] = value <= 99 ? 0.01f * (float)value : 1.0f;
    }
    // Zero up to a speed of 1/120 and 1 from 1/40 on; it loosens the contact of a stepping foot.
    const float speedFactor = Clamp(60.0f * VecLength(h->torsoVelocity) - 0.5f, 0.0f, 1.0f);

    // 2. Support switch.
    // An upright pelvis's facing becomes the heading when the support
    // changes; it is worked out only then.
    const bool upright = pelvis.rotation.m[4] > UPRIGHT_PELVIS;
    if (h->moveMode == MOVE_SUPPORTED) {
        h->turnEnabled = 1;
        if (h->feet[0].state == FOOT_FREE && h->feet[1].state == FOOT_FREE) {
            // Support ends above LANDING_RISE and comes back below it, so a speed of exactly that
            // value changes nothing in either direction.
            if (h->footContact == 0 || h->torsoRelativeVelocity.y > LANDING_RISE) {
                h->moveMode = MOVE_UNSUPPORTED;
                h->jumpCharge = 0;
                if (upright)
                    h->yaw = BoneFacing(pelvis);
            }
            h->turnEnabled = 0;
        }
    } else if (h->moveMode == MOVE_UNSUPPORTED) {
        h->turnEnabled = 0;
        h->jumpCharge = 0;
        if (upright)
            h->yaw = BoneFacing(pelvis);
        if (h->footContact != 0 && h->torsoRelativeVelocity.y < LANDING_RISE) {
            h->moveMode = MOVE_SUPPORTED;
            h->turnEnabled = 1;
        }
    }

    // 3. Hip and ankle points.
    h->hipDrive[0] = Vec3{0, 0, 0};
    h->hipDrive[1] = Vec3{0, 0, 0};
    Vec3 hip[2];
    Vec3 ankle[2];
    for (int f = 0; f < 2; f++) {
        const BoneTemplate& thigh = boneTemplates[BONE_LEFT_THIGH + 3 * f];
        const HumanBone& shin = h->bones[BONE_LEFT_SHIN + 3 * f];
        ankle[f] = VecAdd(shin.position,
                          VecScale(Mat3Row(shin.rotation, 1), boneTemplates[BONE_LEFT_FOOT + 3 * f].jointAnchor.y));
        hip[f] = VecAdd(pelvis.position, VecAdd(VecScale(Mat3Row(pelvis.rotation, 0), thigh.jointAnchor.x),
                                                VecScale(Mat3Row(pelvis.rotation, 1), thigh.jointAnchor.y)));
    }
    const Mat3 heading = HeadingFrame(h->yaw);
    Mat3 torsoTarget = heading;

    // 5. Stride balance.
    const Vec3 back = Mat3Row(heading, 2);
    float s = 2.0f * (VecDot(VecSub(hip[1], ankle[1]), back) - VecDot(VecSub(hip[0], ankle[0]), back));
    if (h->feet[0].state == FOOT_FREE && h->feet[1].state == FOOT_FREE)
        s *= 0.5f;
    // Goes half the way each tick: from 0 toward 0.4 it reads 0.2, 0.3, 0.35.
    h->strideBalance += (s - h->strideBalance) * 0.5f;

    UpdateBalancePoint(human);

    // 7. Lean the wanted torso frame.
    const Vec3 r2 = Mat3Row(torsoTarget, 2);
    ZDRotateAndNormalizeMat3(&torsoTarget, &r2, Clamp(7.5f * h->sideLean, -QUARTER_PI, QUARTER_PI));
    // Read after the first turn, so the forward lean goes about the side axis as already tilted.
    const Vec3 r0 = Mat3Row(torsoTarget, 0);
    ZDRotateAndNormalizeMat3(&torsoTarget, &r0, Clamp(-7.5f * h->forwardLean, -QUARTER_PI, QUARTER_PI));

    const Vec3 balanceCopy = h->balancePoint;
    // Flattened before it is used, so any rise in balanceStep comes from the ground's own
    // velocity.
    h->balanceVelocity.y = 0.0f;
    h->balanceStep = VecAdd(h->groundVelocity, h->balanceVelocity);

    PlanHumanSteps(human, hip, ankle);

    float w0 = h->feet[0].plantWeight;
    float w1 = h->feet[1].plantWeight;
    // Shares are scaled down but not up: 1 and 1 become a half each, while a single foot at 0.5
    // stays at 0.5 and takes its load gradually.
    if (w0 + w1 > 1.0f) {
        const float sum = w0 + w1;
        w0 /= sum;
        w1 /= sum;
    }
    const float weight[2] = {w0, w1};
    Vec3 hipTarget[2];
    Vec3 footSpin[2];
    for (int f = 0; f < 2; f++) {
        hipTarget[f] = VecAdd(hip[f], h->torsoVelocity);
        footSpin[f] = Vec3{0, 0, 0};
        if (h->feet[f].state == FOOT_PLANTED)
            DriveSupportLeg(human, f, &hipTarget[f], &footSpin[f], hip[f], ankle[f], balanceCopy, torsoTarget,
                            weight[f]);
        if (h->feet[f].state == FOOT_STEPPING)
            UpdateSwingFoot(human, f, hip[f], heading);
    }

    // Has to follow the planner, so that a foot that began its step this tick already slides free.
    for (int f = 0; f < 2; f++)
        TuneFootContact(h, f, speedFactor);
    if (!driveLegs)
        return;

    // 12. This tick's torso frame: a part of the way toward the lean.
    const Vec3 err = OrientationError(torsoTarget, pelvis.rotation);
    // An upright torso turns a quarter of the error per tick. The share shrinks as it tips, down
    // to 0.03125, so a fallen body is not wrenched upright.
    const float k = 0.25f * std::fmax(std::fmin(h->torsoBasis.m[4] + 0.5f, 1.0f), 0.125f);
    const Vec3 w = VecScale(err, k);
    Mat3 pelvisFrame = pelvis.rotation;
    const float wLen = VecLength(w);
    if ((double)wLen > MIN_TURN) {
        const Vec3 axis = VecScale(w, 1.0f / wLen);
        ZDRotateAndNormalizeMat3(&pelvisFrame, &axis, wLen);
    }

    for (int f = 0; f < 2; f++)
        SolveLeg(human, f, legScale[f], hip[f], ankle[f], hipTarget[f], footSpin[f], pelvisFrame);
}

} // namespace

int UpdateHumanPosture(int human)
{
    UpdatePosture(human, true);
    return 0;
}

int UpdateLimpHumanPosture(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    // The caller must have found the human dead or unconscious: a conscious one sent here would
    // get no leg drive for the tick.
    VL_ASSERT(humans[human].health <= 0 || humans[human].blood <= HUMAN_UNCONSCIOUS_BLOOD);
    UpdatePosture(human, false);
    return 0;
}
