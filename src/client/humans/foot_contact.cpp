// Foot contacts and the start of a jump take-off.
#include "humans/foot_contact.h"

#include <cmath>

#include "humans/human_tick.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "collision/trace.h"
#include "humans/body_frames.h"
#include "humans/human.h"
#include "humans/world_probe.h"
#include "sim/joint.h"

namespace {

// Supports one foot on the ground per call: PlaceFootContact probes vertically near the foot,
// reads the hit from the shared traceHit and fills a claimed support joint from the foot's state,
// pitch and wanted heading. It also leaves the ground height and contact count that the balance
// height code reads. Once a planted foot finds a jump charge with the jump control released, it
// hands over to StartJumpTakeOff, which switches the move mode and records both legs' stance.
constexpr float PROBE_RISE = 0.375f;
constexpr float PROBE_PITCH_REACH = 0.1875f;
constexpr float PROBE_DROP = 0.03125f;
constexpr float MAX_FOOT_DEPTH = 0.0625f;
constexpr float PLANTED_GAIN = 0.5f;
constexpr float LOOSE_GAIN = 0.015625f;
constexpr float PLANTED_FRICTION = 4.0f;
constexpr float STANDING_VERTICAL_FACTOR = 0.1875f;
constexpr float TAKE_OFF_VERTICAL_FACTOR = 1.0f;
constexpr float MAX_FOOT_TURN = 0.25f;
constexpr float DEBUG_FOOT_TURN = 0.0625f;
constexpr float TAKE_OFF_GAIT_PHASE = 2.3561945f;
constexpr int CONTROL_JUMP = 0x4;

// The rotation vector that turns qF onto qT (the shorter way).
Vec3 TurningVector(Quat f, const Quat& q)
{
    // q and -q describe the same rotation, so a negative dot product flips f; w is then not
    // negative and the angle stays within half a turn.
    if (f.x * q.x + f.y * q.y + f.z * q.z + f.w * q.w < 0.0f)
        f = Quat{-f.x, -f.y, -f.z, -f.w};
    const Vec3 axis{q.x * f.w - q.w * f.x - q.y * f.z + q.z * f.y, q.y * f.w - q.w * f.y - q.z * f.x + q.x * f.z,
                    q.z * f.w - q.w * f.z - q.x * f.y + q.y * f.x};
    const float w = q.w * f.w + q.x * f.x + q.y * f.y + q.z * f.z;
    const float len = VecLength(axis);
    // Equal orientations give a zero axis, which the division by len below could not take.
    if (len == 0.0f)
        return Vec3{0, 0, 0};
    // Rounding can push w just past 1, where acos gives NaN. For a quarter turn about y from the
    // identity, axis.y and w are 0.7071, the angle is 1.5708 and the result is (0, 1.5708, 0).
    const float angle = 2.0f * std::acos(std::fmin(std::fmax(w, -1.0f), 1.0f));
    return VecScale(axis, angle / len);
}

} // namespace

void StartJumpTakeOff(int human, int lead)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    h->moveMode = MOVE_JUMP_TAKE_OFF;
    h->leadFoot = lead;
    h->jumpSpin[0] = h->mouseSway[1];
    h->jumpSpin[1] = h->mouseSway[0];
    h->gaitPhase = TAKE_OFF_GAIT_PHASE;
    const HumanBone& pelvis = h->bones[BONE_PELVIS];
    for (int leg = 0; leg < HUMAN_FOOT_COUNT; leg++) {
        h->feet[leg].stepProgress = 0.0f;
        const HumanBone& shin = h->bones[BONE_LEFT_SHIN + 3 * leg];
        // Leg bones of the two sides lie three apart. The offset is taken between world positions,
        // so it is not relative to the pelvis's rotation.
        const Vec3 ankle = VecAdd(shin.position, VecScale(Mat3Row(shin.rotation, 1),
                                                          boneTemplates[BONE_LEFT_FOOT + 3 * leg].jointAnchor.y));
        const Vec3 hip = VecAdd(pelvis.position, VecScale(Mat3Row(pelvis.rotation, 0),
                                                          boneTemplates[BONE_LEFT_THIGH + 3 * leg].jointAnchor.x));
        h->feet[leg].strideOffset = VecSub(ankle, hip);
    }
}

void PlaceFootContact(int human, int side)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(side, HUMAN_FOOT_COUNT);
    Human* h = &humans[human];
    const int footBone = BONE_LEFT_FOOT + 3 * side;
    HumanBone* foot = &h->bones[footBone];
    const HumanBone& shin = h->bones[footBone - 1];
    HumanFoot* f = &h->feet[side];
    const Vec3 up{0, 1, 0};

    const Vec3 start = VecAdd(foot->position, VecScale(up, PROBE_RISE));
    // At pitch 0 the probe ends 0.03125 below the foot; at a pitch of half pi the end rises to
    // 0.15625 above it.
    const float reach = (float)(PROBE_PITCH_REACH * std::sin((double)f->pitch)) - PROBE_DROP;
    const Vec3 end = VecAdd(foot->position, VecScale(up, reach));
    if (!ProbeWorldForHuman(human, &start, &end))
        return;
    if (shin.rotation.m[4] < 0.0f)
        return;
    const Vec3 hitPoint = traceHit.point;
    f->groundHeight = hitPoint.y;

    const int j = ClaimJoint(JOINT_SUPPORT, 0, 0);
    if (j < 0)
        return;
    Joint* joint = &joints[j];
    joint->bodyA = foot->bodyIndex;
    // How far the probe's end lies under the ground: a foot at height 1 with pitch 0 over ground
    // at 1 gives 0.03125. The cap keeps a deep foot from asking for more than 0.0625.
    joint->restLength = std::fmin(VecDot(up, VecSub(hitPoint, end)), MAX_FOOT_DEPTH);
    const bool planted = f->state == FOOT_PLANTED;
    joint->gains[0] = planted ? PLANTED_GAIN : LOOSE_GAIN;
    joint->gains[1] = joint->gains[0];
    joint->normal = up;
    joint->friction = planted ? PLANTED_FRICTION : 0.0f;
    joint->surfaceVelocity = h->groundVelocity;
    joint->angularFactor = 2.0f * foot->minInverseInertia;
    joint->verticalFactor = h->moveMode == MOVE_JUMP_TAKE_OFF ? TAKE_OFF_VERTICAL_FACTOR : STANDING_VERTICAL_FACTOR;

    // The wanted foot frame: the heading, then the foot's pitch about the
    // turned side axis.
    Mat3 target;
    Quat qT;
    // A planted foot keeps the heading it was planted with, so turning the body does not twist it.
    FootFrame(planted ? f->plantHeading : h->yaw, f->pitch, &target, &qT);
    Quat qF;
    ZDMakeQuatFromMat3(&qF, &foot->rotation);
    Vec3 turn = f->state == FOOT_FREE ? Vec3{0, 0, 0} : TurningVector(qF, qT);
    const float unlimited = VecLength(turn);
    turn = VecClampLength(turn, MAX_FOOT_TURN);
    // The test uses the length before the clamp; a turn above 0.0625 is rescaled to exactly that
    // length.
    if (humanDebugPose && unlimited > DEBUG_FOOT_TURN)
        turn = VecScale(turn, DEBUG_FOOT_TURN / VecLength(turn));
    Vec3 carried{0, 0, 0};
    for (int i = 0; i < 3; i++) {
        const float vi = i == 0 ? turn.x : (i == 1 ? turn.y : turn.z);
        carried.x += vi * foot->rotation.m[3 * i];
        carried.y += vi * foot->rotation.m[3 * i + 1];
        carried.z += vi * foot->rotation.m[3 * i + 2];
    }
    // worldPoint carries the turn here, not a position: its components weight the rows of the
    // foot's rotation.
    joint->worldPoint = carried;

    f->contactJoint = j;
    foot->contactCount += 1;
    h->footContact = 1;

    // The mode test keeps the second foot from restarting a take-off the first one began. The
    // other foot leads, and this foot's joint, filled above, still has the standing vertical
    // factor.
    if (h->moveMode != MOVE_JUMP_TAKE_OFF && h->jumpCharge > 0 && !(h->controlFlags & CONTROL_JUMP) && planted &&
        f->plantWeight == 0.0f) {
        f->state = FOOT_PLANTED;
        StartJumpTakeOff(human, 1 - side);
    }
}
