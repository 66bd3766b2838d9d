// The rows that their owners steer between steps: rotation links (an
// angular drive between two bodies), bone joints (two bones of a human held
// at a shared point, with a drive of their relative rotation) and support
// joints (a body held on the ground for one step).
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "sim/joint.h"
#include "sim/joint_solver.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "sim/solver_rows.h"

namespace {

using solver_rows::STEER_GAIN;
constexpr float BONE_MAX_ERROR = 0.0625f;
constexpr float BONE_MAX_ERROR_TIGHT = 0.015625f;
constexpr float BONE_BIAS_FACTOR = 0.1875f;

// (1 / (m_a + m_b)), or 0 for two massless bodies.
float InverseMassSum(float massA, float massB)
{
    const float sum = massA + massB;
    return sum != 0.0f ? 1.0f / sum : 0.0f;
}

// Scales d to the given length when it is longer, as d x length / |d|.
Vec3 LimitError(const Vec3& d, float length)
{
    const float len = VecLength(d);
    if (len > length)
        return Vec3{d.x * length / len, d.y * length / len, d.z * length / len};
    return d;
}

// Clamps of a rotation link into a bone of a human in the debug pose, by
// the bones involved: a bone held from a hand, and the spine and head
// hardest.
constexpr float POSE_CLAMP_BONE = 0.25f;
constexpr float POSE_CLAMP_FROM_HAND = 0.00390625f;
constexpr float POSE_CLAMP_SPINE = 0.015625f;
constexpr float POSE_CLAMP_UPPER_SPINE = 0.0078125f;
constexpr float POSE_CLAMP_HEAD = 0.00390625f;
constexpr int32_t POSE_LEFT_HAND = 6;
constexpr int32_t POSE_RIGHT_HAND = 9;
constexpr int32_t POSE_WAIST = 1;
constexpr int32_t POSE_CHEST = 2;
constexpr int32_t POSE_HEAD = 3;

// 1 when a player in the game controls `human` and holds the debug pose
// bit. The bit comes with the player's controls (on a host, from the
// client's input), so the physics never looks at a keyboard.
bool HeldInDebugPose(int32_t human)
{
    for (int p = 0; p < MAX_PLAYERS; p++) {
        const Player& player = players[p];
        if (player.inUse && player.humanIndex == human && (player.controlFlags & PLAYER_CONTROL_DEBUG_POSE))
            return true;
    }
    return false;
}

// The debug pose's clamp of a rotation link from body a into body b, or 0
// when the link keeps its own limit (body b is no bone of a posed human).
float PoseClamp(const RigidBody& a, const RigidBody& b)
{
    if (b.kind != BODY_HUMAN_BONE || !HeldInDebugPose(b.owner))
        return 0.0f;
    float limit = POSE_CLAMP_BONE;
    if (a.kind == BODY_HUMAN_BONE && (a.ownerPart == POSE_LEFT_HAND || a.ownerPart == POSE_RIGHT_HAND))
        limit = POSE_CLAMP_FROM_HAND;
    if (b.ownerPart >= POSE_WAIST && b.ownerPart <= POSE_HEAD)
        limit = POSE_CLAMP_SPINE;
    if (b.ownerPart == POSE_CHEST || b.ownerPart == POSE_HEAD)
        limit = POSE_CLAMP_UPPER_SPINE;
    if (b.ownerPart == POSE_HEAD)
        limit = POSE_CLAMP_HEAD;
    return limit;
}

} // namespace

void BuildRotationLinkRow(int j)
{
    const Joint& joint = joints[j];
    JointRow* row = &jointRows[j];
    VL_ASSERT(IsRigidBodyInUse(joint.bodyA) && IsRigidBodyInUse(joint.bodyB));
    row->indexA = (uint16_t)joint.bodyA;
    row->indexB = (uint16_t)joint.bodyB;
    row->gain = STEER_GAIN;
    row->direction = VecScale(row->direction, STEER_GAIN);
    const RigidBody& a = rigidBodies[joint.bodyA];
    const RigidBody& b = rigidBodies[joint.bodyB];
    const float s = InverseMassSum(a.mass, b.mass);
    const float scaleA = b.minInertia * 2.0f * a.mass * s;
    const float scaleB = a.minInertia * 2.0f * b.mass * s;
    const float scale = scaleA < scaleB ? scaleA : scaleB;
    row->shareA = b.mass * s * scale;
    row->shareB = a.mass * s * scale;
    row->poseClamp = PoseClamp(a, b);
}

void BuildBoneJointRow(int j)
{
    const Joint& joint = joints[j];
    JointRow* row = &jointRows[j];
    Vec3 d;
    BuildAnchorArms(j, &d);
    const RigidBody& a = rigidBodies[joint.bodyA];
    const RigidBody& b = rigidBodies[joint.bodyB];
    d = LimitError(d, BONE_MAX_ERROR);
    if (joint.tag == JOINT_TAG_TIGHT_BONE)
        d = LimitError(d, BONE_MAX_ERROR_TIGHT);
    row->boneBias = VecScale(d, BONE_BIAS_FACTOR);
    row->gain = BONE_BIAS_FACTOR;
    const float s = InverseMassSum(a.mass, b.mass);
    row->shareA = b.mass * s;
    row->shareB = a.mass * s;
    row->carriedDrive = VecScale(row->direction, STEER_GAIN);
    const float scaleA = 2.0f * row->shareA * a.minInertia;
    const float scaleB = 2.0f * row->shareB * b.minInertia;
    row->angularScale = scaleA < scaleB ? scaleA : scaleB;
}
