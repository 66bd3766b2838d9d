// The joint solver: row builds, the 32 passes and the rows of node links,
// pins, contacts and point joints. The steered rows (rotation links, bone
// joints, support joints) are in steered_rows.cpp.
#include "sim/joint_solver.h"

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/vehicle.h"
#include "sim/joint.h"
#include "sim/physics_node.h"
#include "sim/rigid_body.h"
#include "sim/sim_calls.h"

NodeScratch nodeScratch[MAX_PHYSICS_NODES];

namespace {

// Below this length a node link has no direction (2^-16, compared in
// double precision).
constexpr double NODE_LINK_MIN_LENGTH = 1.5258789e-05;
// Tangential correction a world contact may keep per pass; the rest is
// scraped (about 49/7200).
constexpr double WORLD_CONTACT_SLIDE_CAP = 0.0068055559;
constexpr float SCRAPE_FACTOR = 480.0f;
// Largest linear correction of a point or bone joint per pass (one
// thirtieth).
constexpr double POINT_JOINT_MAX_CORRECTION = 0.033333335;
// Angular momentum is bounded by this many times the smallest inertia.
constexpr float MAX_MOMENTUM_PER_INERTIA = 8.0f;

bool IsNode(int n) { return n >= 0 && n < physicsNodeCount; }

// A joint in use names only records in use: a node link its two nodes below
// the count, a contact the bodies of its row, every other kind the bodies of
// its record. A joint naming a freed body or a removed node means a delete
// forgot it, and the passes would push whatever holds that record now.
void CheckJointReferences(int j)
{
    const Joint& joint = joints[j];
    const JointRow& row = jointRows[j];
    switch (joint.kind) {
    case JOINT_NODE_LINK:
        VL_ASSERT(IsNode(joint.nodes[0]) && IsNode(joint.nodes[1]));
        break;
    case JOINT_WORLD_CONTACT:
        VL_ASSERT(IsRigidBodyInUse(row.indexA));
        break;
    case JOINT_BODY_CONTACT:
        VL_ASSERT(IsRigidBodyInUse(row.indexA) && IsRigidBodyInUse(row.indexB));
        break;
    case JOINT_PIN:
    case JOINT_SUPPORT:
        VL_ASSERT(IsRigidBodyInUse(joint.bodyA));
        break;
    case JOINT_POINT:
    case JOINT_ROTATION_LINK:
    case JOINT_BONE:
        VL_ASSERT(IsRigidBodyInUse(joint.bodyA) && IsRigidBodyInUse(joint.bodyB));
        break;
    default:
        break;
    }
}

// Shares of a correction between two masses: a gets m_b / (m_a + m_b) and b
// gets m_a / (m_a + m_b), each formed as (1 / sum) x mass; a zero sum splits
// evenly.
void ComputeShares(float massA, float massB, float* shareA, float* shareB)
{
    const float sum = massA + massB;
    if (sum == 0.0f) {
        *shareA = 0.5f;
        *shareB = 0.5f;
        return;
    }
    const float s = 1.0f / sum;
    *shareA = massB * s;
    *shareB = massA * s;
}

Vec3 PointVelocity(const RigidBody& b, const Vec3& arm)
{
    return VecAdd(b.velocity, VecCross(arm, b.angularVelocity));
}

// Applies q at arm r scaled by share into a body's pass accumulators.
void AddImpulse(RigidBody* b, const Vec3& q, const Vec3& arm, float share)
{
    VecAddTo(&b->velocityChange, VecScale(q, share));
    VecAddTo(&b->angularMomentumChange, VecScale(VecCross(q, arm), share));
}

// What a pass needs of one joint in use, gathered once per solve so that the
// 32 passes walk a packed list instead of the whole joint table. Nothing
// claims or frees a joint while the passes run.
struct ActiveRow
{
    int32_t joint;
    int32_t group;
    int32_t kind;          // the row's kind
    int32_t support;       // the joint itself is a support joint
};

ActiveRow activeRows[MAX_JOINTS];
int32_t activeBodies[MAX_RIGID_BODIES];

void SolveRow(const ActiveRow& active)
{
    const int j = active.joint;
    switch (active.kind) {
    case JOINT_NODE_LINK:
        SolveNodeLink(j);
        break;
    case JOINT_PIN:
        SolvePin(j);
        break;
    case JOINT_WORLD_CONTACT:
        SolveWorldContact(j);
        break;
    case JOINT_BODY_CONTACT:
        SolveBodyContact(j);
        break;
    case JOINT_POINT:
        SolvePointJoint(j);
        break;
    case JOINT_ROTATION_LINK:
        SolveRotationLink(j);
        break;
    case JOINT_BONE:
        SolveBoneJoint(j);
        break;
    default:
        break;
    }
    if (active.support)
        SolveSupportJoint(j);
}

void ApplyBodyChanges(int bodyCount)
{
    for (int i = 0; i < bodyCount; i++) {
        RigidBody* body = &rigidBodies[activeBodies[i]];
        if (body->resting)
            continue;
        VecAddTo(&body->velocity, body->velocityChange);
        VecAddTo(&body->angularMomentum, body->angularMomentumChange);
        const float bound = MAX_MOMENTUM_PER_INERTIA * body->minInertia;
        const float len = VecLength(body->angularMomentum);
        if (len > bound)
            body->angularMomentum = VecScale(body->angularMomentum, bound / len);
        ComputeAngularVelocity(&body->angularVelocity, &body->angularMomentum, &body->rotation,
                               body->inverseInertia);
    }
}

// Frees a joint with the list upkeep of DeleteJoint. For contacts and
// support joints, which are on no list, this is just the free.
void RemoveJoint(int j) { DeleteJoint(j); }

} // namespace

// ---------------------------------------------------------------------------
// Row builds
// ---------------------------------------------------------------------------

void BuildNodeLinkRow(int j)
{
    const Joint& joint = joints[j];
    JointRow* row = &jointRows[j];
    const int a = joint.nodes[0];
    const int b = joint.nodes[1];
    VL_ASSERT(IsNode(a) && IsNode(b));
    const PhysicsNode& na = physicsNodes[a];
    const PhysicsNode& nb = physicsNodes[b];
    const Vec3 d = VecSub(nb.position, na.position);
    const float len = VecLength(d);
    if ((double)len > NODE_LINK_MIN_LENGTH)
        row->direction = Vec3{d.x / len, d.y / len, d.z / len};
    else
        row->direction = Vec3{0.0f, 0.0f, 0.0f};
    row->bias = joint.gains[0] * (len - joint.restLength);
    row->gain = joint.gains[1];
    row->indexA = (uint16_t)a;
    row->indexB = (uint16_t)b;
    ComputeShares(na.mass, nb.mass, &row->shareA, &row->shareB);
}

void BuildPinRow(int j)
{
    const Joint& joint = joints[j];
    JointRow* row = &jointRows[j];
    VL_ASSERT(IsRigidBodyInUse(joint.bodyA));
    row->indexA = (uint16_t)joint.bodyA;
    const RigidBody& body = rigidBodies[joint.bodyA];
    const Vec3 r = VecFromFrame(body.rotation, joint.anchorA);
    row->armA = r;
    row->direction = VecScale(VecSub(VecAdd(body.position, r), joint.worldPoint), joint.gains[0]);
    row->gain = joint.gains[1];
}

void BuildAnchorArms(int j, Vec3* d)
{
    const Joint& joint = joints[j];
    JointRow* row = &jointRows[j];
    VL_ASSERT(IsRigidBodyInUse(joint.bodyA) && IsRigidBodyInUse(joint.bodyB));
    row->indexA = (uint16_t)joint.bodyA;
    row->indexB = (uint16_t)joint.bodyB;
    const RigidBody& a = rigidBodies[joint.bodyA];
    const RigidBody& b = rigidBodies[joint.bodyB];
    row->armA = VecFromFrame(a.rotation, joint.anchorA);
    row->armB = VecFromFrame(b.rotation, joint.anchorB);
    *d = VecSub(VecAdd(a.position, row->armA), VecAdd(b.position, row->armB));
}

void BuildPointJointRow(int j)
{
    const Joint& joint = joints[j];
    JointRow* row = &jointRows[j];
    Vec3 d;
    BuildAnchorArms(j, &d);
    const RigidBody& a = rigidBodies[joint.bodyA];
    const RigidBody& b = rigidBodies[joint.bodyB];
    const float len = VecLength(d);
    Vec3 n{0.0f, 0.0f, 0.0f};
    if (len != 0.0f)
        n = Vec3{d.x / len, d.y / len, d.z / len};
    Vec3 error = VecSub(d, VecScale(n, joint.restLength));
    float scale = 0.1875f;
    row->gain = 0.1875f;
    if (a.kind == BODY_VEHICLE && b.kind == BODY_VEHICLE) {
        scale = 0.00390625f;
        row->gain = 0.125f;
    }
    if (b.kind == BODY_ITEM)
        error = VecClampLength(error, 0.125);
    row->direction = VecScale(error, scale);
    ComputeShares(a.mass, b.mass, &row->shareA, &row->shareB);
}

// ---------------------------------------------------------------------------
// Passes
// ---------------------------------------------------------------------------

void SolveNodeLink(int j)
{
    const JointRow& row = jointRows[j];
    const int a = row.indexA;
    const int b = row.indexB;
    VL_ASSERT(IsNode(a) && IsNode(b));
    const Vec3& n = row.direction;
    const Vec3 relative = VecSub(nodeScratch[b].velocity, nodeScratch[a].velocity);
    const float lambda = row.bias + row.gain * VecDot(relative, n);
    VecAddTo(&nodeScratch[a].change, VecScale(n, row.shareA * lambda));
    VecSubFrom(&nodeScratch[b].change, VecScale(n, row.shareB * lambda));
}

void SolvePin(int j)
{
    const JointRow& row = jointRows[j];
    VL_ASSERT_INDEX(row.indexA, MAX_RIGID_BODIES);
    RigidBody* body = &rigidBodies[row.indexA];
    const Vec3& r = row.armA;
    const Vec3 q = VecAdd(row.direction, VecScale(PointVelocity(*body, r), row.gain));
    VecSubFrom(&body->velocityChange, q);
    VecSubFrom(&body->angularMomentumChange, VecCross(q, r));
}

void SolveWorldContact(int j)
{
    const JointRow& row = jointRows[j];
    VL_ASSERT_INDEX(row.indexA, MAX_RIGID_BODIES);
    RigidBody* body = &rigidBodies[row.indexA];
    const Vec3& n = row.direction;
    const Vec3& r = row.armA;
    Vec3 q = VecSub(VecScale(n, row.bias), VecScale(PointVelocity(*body, r), row.gain));
    const float qn = VecDot(q, n);
    if (qn <= 0.0f)
        return;
    const Vec3 normalPart = VecScale(n, qn);
    const Vec3 tangent = VecSub(q, normalPart);
    const float normalLen = VecLength(normalPart);
    const float tangentLen = VecLength(tangent);
    float slide = 0.0f;
    if (tangentLen > 0.0f) {
        const float allowed = row.friction * normalLen;
        float keep;
        if (tangentLen > allowed) {
            keep = allowed;
            slide = (tangentLen - allowed) * normalLen * SCRAPE_FACTOR;
        } else {
            keep = tangentLen;
        }
        if ((double)keep > WORLD_CONTACT_SLIDE_CAP) {
            slide += (keep - (float)WORLD_CONTACT_SLIDE_CAP) * normalLen * SCRAPE_FACTOR;
            keep = (float)WORLD_CONTACT_SLIDE_CAP;
        }
        q = VecAdd(normalPart, VecScale(tangent, keep / tangentLen));
    } else {
        q = normalPart;
    }
    body->scrape += slide;
    VecAddTo(&body->velocityChange, q);
    VecAddTo(&body->angularMomentumChange, VecCross(q, r));
}

void SolveBodyContact(int j)
{
    const JointRow& row = jointRows[j];
    VL_ASSERT(row.indexA < MAX_RIGID_BODIES && row.indexB < MAX_RIGID_BODIES);
    RigidBody* a = &rigidBodies[row.indexA];
    RigidBody* b = &rigidBodies[row.indexB];
    const Vec3& n = row.direction;
    const Vec3 relative = VecSub(PointVelocity(*b, row.armB), PointVelocity(*a, row.armA));
    Vec3 q = VecAdd(VecScale(n, row.bias), VecScale(relative, row.gain));
    const float qn = VecDot(q, n);
    if (qn <= 0.0f)
        return;
    const Vec3 normalPart = VecScale(n, qn);
    const Vec3 tangent = VecSub(q, normalPart);
    const float tangentLen = VecLength(tangent);
    if (tangentLen > 0.0f) {
        float keep = row.friction * VecLength(normalPart);
        if (tangentLen < keep)
            keep = tangentLen;
        q = VecAdd(normalPart, VecScale(tangent, keep / tangentLen));
    } else {
        q = normalPart;
    }
    AddImpulse(a, q, row.armA, row.shareA);
    AddImpulse(b, q, row.armB, -row.shareB);
}

void SolveAnchorPair(int j, const Vec3& bias)
{
    const JointRow& row = jointRows[j];
    VL_ASSERT(row.indexA < MAX_RIGID_BODIES && row.indexB < MAX_RIGID_BODIES);
    RigidBody* a = &rigidBodies[row.indexA];
    RigidBody* b = &rigidBodies[row.indexB];
    const Vec3 relative = VecSub(PointVelocity(*a, row.armA), PointVelocity(*b, row.armB));
    Vec3 q = VecAdd(bias, VecScale(relative, row.gain));
    q = VecClampLength(q, POINT_JOINT_MAX_CORRECTION);
    AddImpulse(a, q, row.armA, -row.shareA);
    AddImpulse(b, q, row.armB, row.shareB);
}

void SolvePointJoint(int j)
{
    SolveAnchorPair(j, jointRows[j].direction);
}

// ---------------------------------------------------------------------------
// The step
// ---------------------------------------------------------------------------

void SolveJoints()
{
    // 1. Row build.
    for (int j = 0; j < MAX_JOINTS; j++) {
        const Joint& joint = joints[j];
        if (!joint.inUse)
            continue;
        CheckJointReferences(j);
        if (joint.group > SOLVER_MAX_GROUP)
            continue;
        switch (joint.kind) {
        case JOINT_NODE_LINK:
            BuildNodeLinkRow(j);
            break;
        case JOINT_PIN:
            BuildPinRow(j);
            break;
        case JOINT_POINT:
            BuildPointJointRow(j);
            break;
        case JOINT_ROTATION_LINK:
            BuildRotationLinkRow(j);
            break;
        case JOINT_BONE:
            BuildBoneJointRow(j);
            break;
        default:
            break;
        }
    }

    // 2. Node velocities into the scratch.
    for (int n = 0; n < physicsNodeCount; n++)
        nodeScratch[n].velocity = physicsNodes[n].velocity;

    // 3. Row group and kind; the highest joint in use. The joints in use are
    // listed in index order for the passes.
    int last = -1;
    int rowCount = 0;
    for (int j = 0; j < MAX_JOINTS; j++) {
        const Joint& joint = joints[j];
        if (!joint.inUse)
            continue;
        JointRow* row = &jointRows[j];
        row->group = joint.group;
        row->kind = joint.kind;
        last = j;
        activeRows[rowCount++] = ActiveRow{j, row->group, row->kind, joint.kind == JOINT_SUPPORT ? 1 : 0};
    }

    // 4. Scrape amounts; the bodies in use are listed for the passes.
    int bodyCount = 0;
    for (int b = 0; b < MAX_RIGID_BODIES; b++) {
        if (!rigidBodies[b].inUse)
            continue;
        rigidBodies[b].scrape = 0.0f;
        activeBodies[bodyCount++] = b;
    }

    // 5. The passes.
    for (int pass = 0; pass < SOLVER_PASSES; pass++) {
        for (int n = 0; n < physicsNodeCount; n++)
            nodeScratch[n].change = Vec3{0.0f, 0.0f, 0.0f};
        for (int i = 0; i < bodyCount; i++) {
            RigidBody* body = &rigidBodies[activeBodies[i]];
            body->velocityChange = Vec3{0.0f, 0.0f, 0.0f};
            body->angularMomentumChange = Vec3{0.0f, 0.0f, 0.0f};
        }
        simCalls.advanceVehiclePartStates();
        for (int r = 0; r < rowCount; r++) {
            const ActiveRow& active = activeRows[r];
            if ((pass & active.group) == active.group)
                SolveRow(active);
        }
        simCalls.prepareVehiclePartContacts();
        for (int n = 0; n < physicsNodeCount; n++)
            VecAddTo(&nodeScratch[n].velocity, nodeScratch[n].change);
        ApplyBodyChanges(bodyCount);
    }

    // 6. Node velocities back.
    for (int n = 0; n < physicsNodeCount; n++)
        physicsNodes[n].velocity = nodeScratch[n].velocity;

    // 7. Contacts and support joints live for this one step.
    for (int j = 0; j <= last; j++)
        if (joints[j].inUse && joints[j].lifetime == 0)
            RemoveJoint(j);
}

void ExpireJoints()
{
    for (int j = 0; j < MAX_JOINTS; j++) {
        Joint* joint = &joints[j];
        if (!joint->inUse)
            continue;
        if (joint->lifetime <= 0xFFFF)
            joint->lifetime -= 1;
        if (joint->lifetime > 0)
            continue;
        RemoveJoint(j);
    }
    RescanFreeJoints();
}
