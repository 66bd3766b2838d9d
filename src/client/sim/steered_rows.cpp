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

namespace {

// The fade of a rotation link's drive at each build and the share of the
// relative angular velocity both steered kinds correct per pass.
constexpr float STEER_GAIN = 0.875f;
constexpr float ROTATION_LINK_BLEND = 0.125f;
constexpr float BONE_DEFAULT_BLEND = 0.125f;
constexpr float BONE_MAX_ERROR = 0.0625f;
constexpr float BONE_MAX_ERROR_TIGHT = 0.015625f;
constexpr float BONE_BIAS_FACTOR = 0.1875f;

// (1 / (m_a + m_b)), or 0 for two massless bodies.
float InverseMassSum(float massA, float massB)
{
    const float sum = massA + massB;
    return sum != 0.0f ? 1.0f / sum : 0.0f;
}

// Scales u to the limit when it is longer; a limit of 0 means none. A NaN
// limit counts as set (and then clamps nothing).
bool HasLimit(float limit) { return !(limit == 0.0f); }

Vec3 ClampTo(const Vec3& u, float limit)
{
    const float len = VecLength(u);
    if (len > limit)
        return VecScale(u, limit / len);
    return u;
}

// The unit axis n of an axis drive a (0 when a is zero) and the relative
// spin p = n . relative about it.
void AxisOfDrive(const Vec3& a, const Vec3& relative, Vec3* n, float* p)
{
    const float len = VecLength(a);
    *n = Vec3{0.0f, 0.0f, 0.0f};
    if (len != 0.0f)
        *n = Vec3{a.x / len, a.y / len, a.z / len};
    *p = VecDot(*n, relative);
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

void SolveRotationLink(int j)
{
    const JointRow& row = jointRows[j];
    VL_ASSERT(row.indexA < MAX_RIGID_BODIES && row.indexB < MAX_RIGID_BODIES);
    RigidBody* a = &rigidBodies[row.indexA];
    RigidBody* b = &rigidBodies[row.indexB];
    const Vec3 relative = VecSub(b->angularVelocity, a->angularVelocity);
    Vec3 u = VecAdd(VecScale(relative, row.gain), row.direction);
    if (row.planeOn)
        u = VecSub(u, VecScale(row.planeNormal, VecDot(u, row.planeNormal)));
    const float limit = joints[j].angularLimit;
    if (row.poseClamp > 0.0f) {
        // The debug pose replaces the link's own limit with its hard one,
        // on the drive and on the blend alike.
        u = ClampTo(u, row.poseClamp);
        u = VecAdd(u, ClampTo(VecScale(relative, ROTATION_LINK_BLEND), row.poseClamp));
    } else if (HasLimit(limit)) {
        u = ClampTo(u, limit);
        u = VecAdd(u, VecScale(relative, ROTATION_LINK_BLEND));
    }
    if (row.axisDriveOn) {
        Vec3 n;
        float p;
        AxisOfDrive(row.axisDrive, relative, &n, &p);
        u = VecAdd(u, VecScale(VecAdd(row.axisDrive, VecScale(n, p)), row.gain));
    }
    VecAddTo(&a->angularMomentumChange, VecScale(u, row.shareA));
    VecSubFrom(&b->angularMomentumChange, VecScale(u, row.shareB));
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

void SolveBoneJoint(int j)
{
    const JointRow& row = jointRows[j];
    VL_ASSERT(row.indexA < MAX_RIGID_BODIES && row.indexB < MAX_RIGID_BODIES);
    RigidBody* a = &rigidBodies[row.indexA];
    RigidBody* b = &rigidBodies[row.indexB];
    // The angular part reads the angular velocities as the pass found them;
    // the linear part only adds into the accumulators, so the order of the
    // two parts does not matter.
    const Vec3 relative = VecSub(b->angularVelocity, a->angularVelocity);

    // Linear part: hold the two anchors together.
    SolveAnchorPair(j, row.boneBias);

    // Angular part: follow the owner's drive.
    Vec3 u = VecAdd(row.carriedDrive, VecScale(relative, STEER_GAIN));
    const float limit = joints[j].angularLimit;
    if (row.poseClamp > 0.0f) {
        // The debug pose replaces the link's own limit with its hard one,
        // on the drive and on the blend alike.
        u = ClampTo(u, row.poseClamp);
        u = VecAdd(u, ClampTo(VecScale(relative, ROTATION_LINK_BLEND), row.poseClamp));
    } else if (HasLimit(limit)) {
        u = ClampTo(u, limit);
        const float blend = row.angularBlend != 0.0f ? row.angularBlend : BONE_DEFAULT_BLEND;
        u = VecAdd(u, VecScale(relative, blend));
    }
    if (row.axisDriveOn) {
        Vec3 n;
        float p;
        AxisOfDrive(row.axisDrive, relative, &n, &p);
        u = VecAdd(u, VecAdd(VecScale(row.axisDrive, STEER_GAIN), VecScale(VecScale(n, p), STEER_GAIN)));
    }
    VecAddTo(&a->angularMomentumChange, VecScale(u, row.angularScale * row.shareA));
    VecSubFrom(&b->angularMomentumChange, VecScale(u, row.angularScale * row.shareB));
}

void SolveSupportJoint(int j)
{
    const Joint& joint = joints[j];
    VL_ASSERT(IsRigidBodyInUse(joint.bodyA));
    RigidBody* body = &rigidBodies[joint.bodyA];
    const float g1 = joint.gains[0];
    const float g2 = joint.gains[1];
    const Vec3& n = joint.normal;
    Vec3 q = VecScale(VecSub(body->velocity, joint.surfaceVelocity), -g2);
    q = VecAdd(q, VecScale(joint.anchorA, g1 * 0.125f));
    q = VecAdd(q, VecScale(n, g1 * joint.restLength));
    const float qn = VecDot(q, n);
    if (qn <= 0.0f)
        return;
    const Vec3 normalPart = VecScale(n, qn);
    const Vec3 tangent = VecSub(q, normalPart);
    const float tangentLen = VecLength(tangent);
    if (tangentLen > 0.0f) {
        float keep = VecLength(normalPart) * joint.friction;
        if (tangentLen < keep)
            keep = tangentLen;
        q = VecAdd(normalPart, VecScale(tangent, keep / tangentLen));
    }
    VecAddTo(&body->velocityChange, Vec3{q.x, joint.verticalFactor * q.y, q.z});
    float k = qn * 1024.0f;
    if (k > 1.0f)
        k = 1.0f;
    const Vec3 steer = VecSub(VecScale(joint.worldPoint, g1), VecScale(body->angularVelocity, g2));
    VecAddTo(&body->angularMomentumChange, VecScale(steer, joint.angularFactor * k));
}
