#include "sim/physics_node.h"

#include <cstring>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/human.h"
#include "records/vehicle.h"
#include "sim/joint.h"

PhysicsNode physicsNodes[MAX_PHYSICS_NODES];
int32_t physicsNodeCount;
int32_t nodeGravityOff;

namespace {

bool IsVehicleIndex(int v) { return v >= 0 && v < MAX_VEHICLES; }

// Number of usable entries of a vehicle's node list (the stored count,
// bounded by the list's room).
int VehicleNodeCount(const Vehicle& v)
{
    if (v.physicsNodeCount < 0)
        return 0;
    return v.physicsNodeCount < VEHICLE_MAX_NODES ? v.physicsNodeCount : VEHICLE_MAX_NODES;
}

bool IsNodeIndex(int n) { return n >= 0 && n < physicsNodeCount; }

// Removes node n (valid index): its joints first, then the last node moves
// into the slot and every reference to it is rewritten.
void RemoveNodeAt(int n)
{
    PhysicsNode* node = &physicsNodes[n];
    int jointCount = node->jointCount;
    if (jointCount > PHYSICS_NODE_MAX_JOINTS)
        jointCount = PHYSICS_NODE_MAX_JOINTS;
    for (int j = jointCount - 1; j >= 0; j--) {
        // DeleteJoint edits this list (swap-removal); the top-down walk keeps
        // the entries below j in place. Re-read the bound in case it shrank.
        if (j < node->jointCount)
            DeleteJoint(node->joints[j]);
    }

    physicsNodeCount -= 1;
    const int last = physicsNodeCount;
    if (n == last)
        return;

    physicsNodes[n] = physicsNodes[last];
    PhysicsNode* moved = &physicsNodes[n];

    int movedJoints = moved->jointCount < PHYSICS_NODE_MAX_JOINTS ? moved->jointCount : PHYSICS_NODE_MAX_JOINTS;
    for (int k = 0; k < movedJoints; k++) {
        int j = moved->joints[k];
        VL_ASSERT_INDEX(j, MAX_JOINTS);
        Joint* joint = &joints[j];
        int count = joint->nodeCount < JOINT_MAX_NODES ? joint->nodeCount : JOINT_MAX_NODES;
        for (int e = 0; e < count; e++)
            if (joint->nodes[e] == last)
                joint->nodes[e] = n;
    }

    int owners = moved->ownerCount < PHYSICS_NODE_MAX_OWNERS ? moved->ownerCount : PHYSICS_NODE_MAX_OWNERS;
    for (int k = 0; k < owners; k++) {
        int v = moved->owners[k];
        VL_ASSERT(IsVehicleIndex(v));
        Vehicle* vehicle = &vehicles[v];
        int count = VehicleNodeCount(*vehicle);
        for (int e = 0; e < count; e++)
            if (vehicle->physicsNodes[e] == last)
                vehicle->physicsNodes[e] = n;
    }
    // Humans hold no node references of their own in this program; joints
    // and vehicles are the only owners that name nodes.
}

} // namespace

int CreatePhysicsNode(int kind, const Vec3* position, const Vec3* velocity, float mass, int ownerVehicle)
{
    if (physicsNodeCount >= MAX_PHYSICS_NODES)
        return -1;
    const int index = physicsNodeCount;
    PhysicsNode* node = &physicsNodes[index];
    std::memset(node, 0, sizeof(*node));
    node->kind = kind;
    node->lifetime = LIFETIME_PERMANENT_JOINT;
    node->position = *position;
    node->previousPosition = *position;
    if (velocity)
        node->velocity = *velocity;
    node->mass = mass;
    node->gravity = PHYSICS_NODE_GRAVITY;
    node->scale = 1.0f;
    if (ownerVehicle != -1) {
        node->owners[0] = ownerVehicle;
        node->ownerCount = 1;
    }
    physicsNodeCount += 1;
    return index;
}

void RemovePhysicsNode(int node)
{
    if (!IsNodeIndex(node))
        return;
    RemoveNodeAt(node);
}

void IntegratePhysicsNodes()
{
    for (int i = 0; i < physicsNodeCount; i++) {
        PhysicsNode* node = &physicsNodes[i];
        node->previousPosition = node->position;
        VecAddTo(&node->position, node->velocity);
        node->previousVelocity = node->velocity;
        if (!nodeGravityOff)
            node->velocity.y -= node->gravity;
    }
}

void ExpirePhysicsNodes()
{
    int i = 0;
    while (i < physicsNodeCount) {
        PhysicsNode* node = &physicsNodes[i];
        if (node->lifetime <= 0xFFFF)
            node->lifetime -= 1;
        if (node->lifetime > 0) {
            i++;
            continue;
        }
        // The last node moves into slot i and is looked at next, so it is
        // counted down exactly once in this walk.
        RemoveNodeAt(i);
    }
}

void SpinVehicleNodes(int vehicle, const Vec3* centre, const Vec3* angularVelocity, float factor)
{
    if (!IsVehicleIndex(vehicle))
        return;
    const Vehicle& v = vehicles[vehicle];
    const int count = VehicleNodeCount(v);
    for (int e = 0; e < count; e++) {
        int n = v.physicsNodes[e];
        if (!IsNodeIndex(n))
            continue;
        PhysicsNode* node = &physicsNodes[n];
        Vec3 r = VecSub(node->position, *centre);
        VecAddTo(&node->velocity, VecScale(VecCross(r, *angularVelocity), factor));
    }
}

void UpdateVehicleNodeMomentum(int vehicle, const Vec3* centre)
{
    if (!IsVehicleIndex(vehicle))
        return;
    Vehicle* v = &vehicles[vehicle];
    float sum[3] = {0.0f, 0.0f, 0.0f};
    const int count = VehicleNodeCount(*v);
    for (int e = 0; e < count; e++) {
        int n = v->physicsNodes[e];
        if (!IsNodeIndex(n))
            continue;
        const PhysicsNode& node = physicsNodes[n];
        Vec3 r = VecSub(node.position, *centre);
        Vec3 vr = VecCross(node.velocity, r);
        for (int k = 0; k < 3; k++)
            sum[k] += VecDot(Mat3Row(v->rotation, k), vr);
    }
    v->angularMomentum = Vec3{sum[0], sum[1], sum[2]};
}

void SumVehicleNodeMomentum(Vec3* out, int vehicle, const Vec3* centre)
{
    *out = Vec3{0.0f, 0.0f, 0.0f};
    if (!IsVehicleIndex(vehicle))
        return;
    const Vehicle& v = vehicles[vehicle];
    const int count = VehicleNodeCount(v);
    for (int e = 0; e < count; e++) {
        int n = v.physicsNodes[e];
        if (!IsNodeIndex(n))
            continue;
        const PhysicsNode& node = physicsNodes[n];
        Vec3 r = VecSub(node.position, *centre);
        VecAddTo(out, VecScale(VecCross(node.velocity, r), 0.0078125f));
    }
}

void EstimateVehicleSpin(Vec3* out, int vehicle)
{
    // The eight box corners of a node-built vehicle.
    static const int CORNER_ENTRIES[8] = {2, 3, 4, 5, 10, 11, 12, 13};
    *out = Vec3{0.0f, 0.0f, 0.0f};
    if (!IsVehicleIndex(vehicle))
        return;
    const Vehicle& v = vehicles[vehicle];
    // A vehicle without all eight corners (or with a stale corner index) has
    // no spin to estimate.
    if (VehicleNodeCount(v) <= CORNER_ENTRIES[7])
        return;
    const PhysicsNode* corners[8];
    for (int c = 0; c < 8; c++) {
        int n = v.physicsNodes[CORNER_ENTRIES[c]];
        if (!IsNodeIndex(n))
            return;
        corners[c] = &physicsNodes[n];
    }

    Vec3 m{0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 8; c++)
        m = VecAdd(m, corners[c]->position);
    m = VecScale(m, 0.125f);

    for (int k = 0; k < 3; k++) {
        const Vec3 axis = Mat3Row(v.rotation, k);
        float axisSum = 0.0f;
        float radiusSum = 0.0f;
        for (int c = 0; c < 8; c++) {
            Vec3 r = VecSub(corners[c]->position, m);
            Vec3 p = VecSub(r, VecScale(axis, VecDot(axis, r)));
            float d = VecLength(p);
            Vec3 u = d != 0.0f ? Vec3{p.x / d, p.y / d, p.z / d} : Vec3{0.0f, 0.0f, 0.0f};
            axisSum += VecDot(axis, VecCross(corners[c]->velocity, u));
            radiusSum += d;
        }
        // All corners on the axis: no lever to measure a spin with.
        float w = radiusSum != 0.0f ? axisSum / radiusSum : 0.0f;
        VecAddTo(out, VecScale(axis, w));
    }
}

void ResetPhysicsNodes()
{
    physicsNodeCount = 0;
    nodeGravityOff = 0;
}
