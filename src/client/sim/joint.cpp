#include "sim/joint.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/human.h"
#include "records/vehicle.h"
#include "sim/fixed_table.h"
#include "sim/physics_node.h"
#include "sim/rigid_body.h"

Joint joints[MAX_JOINTS];
JointRow jointRows[MAX_JOINTS];
int32_t jointHighMark = 0;

namespace {

// Every joint below this index is in use, so the lowest-free search starts
// here. Contacts are made by the thousand per step above a few thousand
// permanent joints; scanning from 0 each time would cost O(contacts x
// permanent joints) per step while giving the same index.
int jointSearchStart = 0;

void NoteJointFree(int j)
{
    if (j < jointSearchStart)
        jointSearchStart = j;
    if (j + 1 == jointHighMark)
        while (jointHighMark > 0 && joints[jointHighMark - 1].inUse == 0)
            jointHighMark--;
}

// Claims the lowest free record: clears the joint after its in-use word and
// the whole row, then sets inUse, kind, lifetime and group.
int Claim(int32_t kind, int32_t lifetime, int32_t group)
{
    int j = FindFreeJoint();
    if (j < 0)
        return -1;
    Joint* joint = &joints[j];
    ClearAfterInUse(joint);
    joint->inUse = 1;
    joint->kind = kind;
    joint->lifetime = lifetime;
    joint->group = group;
    std::memset(&jointRows[j], 0, sizeof(JointRow));
    jointSearchStart = j + 1;
    if (j >= jointHighMark)
        jointHighMark = j + 1;
    return j;
}

// Removes every occurrence of value from a count-and-array list by moving
// the last entry into its place and testing the same slot again.
void RemoveFromList(int32_t* count, int32_t* list, int capacity, int32_t value)
{
    if (*count > capacity)
        *count = capacity;
    int k = 0;
    while (k < *count) {
        if (list[k] == value) {
            *count -= 1;
            list[k] = list[*count];
        } else {
            k++;
        }
    }
}

bool NodeListLinks(const PhysicsNode& node, int a, int b)
{
    int count = node.jointCount < PHYSICS_NODE_MAX_JOINTS ? node.jointCount : PHYSICS_NODE_MAX_JOINTS;
    for (int k = 0; k < count; k++) {
        int j = node.joints[k];
        VL_ASSERT_INDEX(j, MAX_JOINTS);
        const Joint& joint = joints[j];
        if ((joint.nodes[0] == a && joint.nodes[1] == b) || (joint.nodes[0] == b && joint.nodes[1] == a))
            return true;
    }
    return false;
}

} // namespace

int FindFreeJoint()
{
    for (int j = jointSearchStart; j < MAX_JOINTS; j++)
        if (joints[j].inUse == 0)
            return j;
    return -1;
}

int ClaimJoint(int32_t kind, int32_t lifetime, int32_t group)
{
    return Claim(kind, lifetime, group);
}

int LinkPhysicsNodes(int linkType, int nodeA, int nodeB, int vehicle)
{
    if (nodeA == nodeB)
        return -1;
    if (nodeA < 0 || nodeA >= physicsNodeCount)
        return -1;
    if (nodeB < 0 || nodeB >= physicsNodeCount)
        return -1;
    PhysicsNode* a = &physicsNodes[nodeA];
    PhysicsNode* b = &physicsNodes[nodeB];
    if (a->jointCount >= PHYSICS_NODE_MAX_JOINTS)
        return -1;
    if (b->jointCount >= PHYSICS_NODE_MAX_JOINTS)
        return -1;
    if (vehicle != -1) {
        if (vehicle < 0 || vehicle >= MAX_VEHICLES)
            return -1;
        if (vehicles[vehicle].jointCount >= VEHICLE_MAX_JOINTS)
            return -1;
    }
    if (NodeListLinks(*a, nodeA, nodeB) || NodeListLinks(*b, nodeA, nodeB))
        return -1;

    const int32_t group = linkType == 1 ? 0 : JOINT_GROUP_NODE_LINK;
    int j = Claim(JOINT_NODE_LINK, LIFETIME_PERMANENT_JOINT, group);
    if (j < 0)
        return -1;
    Joint* joint = &joints[j];
    joint->nodeCount = 2;
    joint->linkType = linkType;
    joint->nodes[0] = nodeA;
    joint->nodes[1] = nodeB;
    joint->gains[0] = 0.25f;
    joint->gains[1] = 0.25f;

    a->joints[a->jointCount++] = j;
    b->joints[b->jointCount++] = j;
    joint->restLength = VecLength(VecSub(b->position, a->position));

    if (vehicle != -1) {
        joint->vehicleCount = 1;
        joint->bodyA = vehicle;
        Vehicle* v = &vehicles[vehicle];
        v->joints[v->jointCount++] = j;
    }
    return j;
}

int PinBodyToWorld(int body, const Vec3* anchor, const Vec3* worldPoint)
{
    int j = Claim(JOINT_PIN, LIFETIME_PERMANENT_JOINT, 0);
    if (j < 0)
        return -1;
    Joint* joint = &joints[j];
    joint->bodyA = body;
    joint->anchorA = *anchor;
    joint->worldPoint = *worldPoint;
    joint->gains[0] = 0.0625f;
    joint->gains[1] = 0.125f;
    return j;
}

int JoinBodiesAtDistance(int bodyA, int bodyB, const Vec3* anchorA, const Vec3* anchorB, float restLength)
{
    int j = Claim(JOINT_POINT, LIFETIME_PERMANENT_JOINT, 0);
    if (j < 0)
        return -1;
    Joint* joint = &joints[j];
    joint->bodyA = bodyA;
    joint->bodyB = bodyB;
    joint->human = -1;
    joint->gains[0] = 0.25f;
    joint->gains[1] = 0.375f;
    joint->anchorA = *anchorA;
    joint->anchorB = *anchorB;
    joint->restLength = restLength;
    return j;
}

int JoinBodies(int bodyA, int bodyB, const Vec3* anchorA, const Vec3* anchorB)
{
    return JoinBodiesAtDistance(bodyA, bodyB, anchorA, anchorB, 0.0f);
}

int LinkBodyRotations(int bodyA, int bodyB)
{
    int j = Claim(JOINT_ROTATION_LINK, LIFETIME_PERMANENT_JOINT, 0);
    if (j < 0)
        return -1;
    Joint* joint = &joints[j];
    joint->bodyA = bodyA;
    joint->bodyB = bodyB;
    joint->human = -1;
    joint->gains[0] = 0.0625f;
    joint->gains[1] = 0.125f;
    return j;
}

int CreateBoneJoint(int human, int boneA, int boneB, const Vec3* point)
{
    if (human < 0 || human >= MAX_HUMANS)
        return -1;
    if (boneA < 0 || boneA >= HUMAN_BONE_COUNT || boneB < 0 || boneB >= HUMAN_BONE_COUNT)
        return -1;
    Human* h = &humans[human];
    // The list has room for MAX_HUMAN_JOINTS entries; a further joint would
    // overwrite the fields after it, so it is refused before anything
    // changes.
    if (h->jointCount < 0 || h->jointCount >= MAX_HUMAN_JOINTS)
        return -1;
    int j = Claim(JOINT_BONE, LIFETIME_PERMANENT_JOINT, 0);
    if (j < 0)
        return -1;
    HumanJointEntry* entry = &h->joints[h->jointCount++];
    entry->joint = j;
    entry->boneA = boneA;
    entry->boneB = boneB;

    Joint* joint = &joints[j];
    joint->human = human;
    joint->bodyA = h->bones[boneA].bodyIndex;
    joint->bodyB = h->bones[boneB].bodyIndex;
    joint->gains[0] = 0.25f;
    joint->gains[1] = 0.375f;
    joint->anchorA = *point;
    joint->anchorB = VecSub(*point, boneTemplates[boneB].offset);
    return j;
}

void AddWorldContact(int body, const Vec3* arm, const Vec3* normal, float depth, float friction, float depthFactor,
                     float gain)
{
    // The row keeps 16 bits of the index: one outside the table would name
    // another body.
    VL_ASSERT_INDEX(body, MAX_RIGID_BODIES);
    int j = Claim(JOINT_WORLD_CONTACT, 0, 0);
    if (j < 0)
        return;
    JointRow* row = &jointRows[j];
    row->indexA = (uint16_t)body;
    row->armA = *arm;
    row->direction = *normal;
    row->bias = depth * depthFactor;
    row->gain = gain;
    row->friction = friction;
}

void AddBodyContact(int bodyA, int bodyB, const Vec3* armA, const Vec3* armB, const Vec3* normal, float depth,
                    float friction, float depthFactor, float gain)
{
    // The shares read both bodies' masses.
    VL_ASSERT_INDEX(bodyA, MAX_RIGID_BODIES);
    VL_ASSERT_INDEX(bodyB, MAX_RIGID_BODIES);
    int j = Claim(JOINT_BODY_CONTACT, 0, 0);
    if (j < 0)
        return;
    JointRow* row = &jointRows[j];
    row->indexA = (uint16_t)bodyA;
    row->indexB = (uint16_t)bodyB;
    row->armA = *armA;
    row->armB = *armB;
    row->direction = *normal;
    row->bias = depth * depthFactor;
    row->friction = friction;
    row->gain = gain;
    const float massA = rigidBodies[bodyA].mass;
    const float massB = rigidBodies[bodyB].mass;
    const float sum = massA + massB;
    if (sum != 0.0f) {
        const float s = 1.0f / sum;
        row->shareA = s * massB;
        row->shareB = s * massA;
    } else {
        // Two massless bodies: split evenly instead of dividing by zero.
        row->shareA = 0.5f;
        row->shareB = 0.5f;
    }
}

void DeleteJoint(int joint)
{
    if (joint < 0 || joint >= MAX_JOINTS)
        return;
    Joint* j = &joints[joint];
    // A free joint was already taken out of its lists when it was freed; a
    // second delete (a stale index) must not touch the lists again, which
    // may by now hold a new joint under the same index.
    if (j->inUse == 0)
        return;
    int nodeCount = j->nodeCount < JOINT_MAX_NODES ? j->nodeCount : JOINT_MAX_NODES;
    for (int k = 0; k < nodeCount; k++) {
        int n = j->nodes[k];
        VL_ASSERT(n >= 0 && n < physicsNodeCount);
        PhysicsNode* node = &physicsNodes[n];
        RemoveFromList(&node->jointCount, node->joints, PHYSICS_NODE_MAX_JOINTS, joint);
    }
    const int32_t owners[2] = {j->bodyA, j->bodyB};
    int vehicleCount = j->vehicleCount < 2 ? j->vehicleCount : 2;
    for (int k = 0; k < vehicleCount; k++) {
        int v = owners[k];
        VL_ASSERT_INDEX(v, MAX_VEHICLES);
        Vehicle* vehicle = &vehicles[v];
        RemoveFromList(&vehicle->jointCount, vehicle->joints, VEHICLE_MAX_JOINTS, joint);
    }
    j->inUse = 0;
    NoteJointFree(joint);
}

void DeleteStepJointsOfFreedBodies()
{
    // Every delete of an entity walks here, so the walk stops at the high
    // mark rather than reading the whole table (the deletes below only lower
    // the mark, past joints no longer in use).
    for (int j = 0; j < jointHighMark; j++) {
        const Joint* joint = &joints[j];
        if (!joint->inUse || joint->lifetime != 0)
            continue;
        const JointRow* row = &jointRows[j];
        bool freed = false;
        switch (joint->kind) {
        case JOINT_WORLD_CONTACT:
            freed = !IsRigidBodyInUse(row->indexA);
            break;
        case JOINT_BODY_CONTACT:
            freed = !IsRigidBodyInUse(row->indexA) || !IsRigidBodyInUse(row->indexB);
            break;
        case JOINT_SUPPORT:
            freed = !IsRigidBodyInUse(joint->bodyA);
            break;
        default:
            break;
        }
        if (freed)
            DeleteJoint(j);
    }
}

void ReleaseJoint(int joint)
{
    if (joint < 0 || joint >= MAX_JOINTS)
        return;
    joints[joint].inUse = 0;
    NoteJointFree(joint);
}

void RescanFreeJoints()
{
    int j = 0;
    while (j < MAX_JOINTS && joints[j].inUse != 0)
        j++;
    jointSearchStart = j;
}

void RescanJointHighMark()
{
    int j = MAX_JOINTS;
    while (j > 0 && joints[j - 1].inUse == 0)
        j--;
    jointHighMark = j;
}

bool JointHighMarkHolds()
{
    if (jointHighMark < 0 || jointHighMark > MAX_JOINTS)
        return false;
    for (int j = jointHighMark; j < MAX_JOINTS; j++)
        if (joints[j].inUse != 0)
            return false;
    return true;
}

void ResetJointTables()
{
    ZDClearTable(joints, sizeof(joints));
    ZDClearTable(jointRows, sizeof(jointRows));
    jointSearchStart = 0;
    jointHighMark = 0;
}
