// Physics nodes: point masses linked by joints, the building material of the
// point-mass vehicle model. The table is dense: nodes 0..physicsNodeCount-1
// are in use; removing a node moves the last node into its slot and rewrites
// every joint and vehicle reference to it, so a node index is valid only
// until the next removal.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_PHYSICS_NODES = 16384;
constexpr int PHYSICS_NODE_MAX_JOINTS = 31;
constexpr int PHYSICS_NODE_MAX_OWNERS = 6;
// Nodes and joints with this lifetime never expire; 0xFFFF counts down like
// any other value (unlike items and vehicles, where 0xFFFF is permanent).
constexpr int32_t LIFETIME_PERMANENT_JOINT = 0x10000;
// Gravity of a new node in units per tick per tick (the float nearest the
// decimal, just above 9.8 / 3600).
constexpr float PHYSICS_NODE_GRAVITY = 0.0027222224f;

struct PhysicsNode
{
    int32_t kind;
    int32_t lifetime;
    float mass;
    float gravity;
    float scale;
    Vec3 position;
    Vec3 previousPosition;
    Vec3 velocity;
    Vec3 previousVelocity;
    int32_t jointCount;
    int32_t joints[PHYSICS_NODE_MAX_JOINTS];
    int32_t ownerCount;
    int32_t owners[PHYSICS_NODE_MAX_OWNERS];   // Vehicle indices
};

extern PhysicsNode physicsNodes[MAX_PHYSICS_NODES];
extern int32_t physicsNodeCount;
// While set, the node integration adds no gravity. The world set-up
// (InitWorldMemory) sets it once at start-up and nothing clears it, so the
// program's nodes never fall by themselves; the developer key step sets it
// again (no change). Only the start-up state (the test reset) has it clear.
extern int32_t nodeGravityOff;

// Appends a node; velocity may be null. owner is a Vehicle index or -1 (the
// caller adds the node to the vehicle's list). -1 when the table is full.
int CreatePhysicsNode(int kind, const Vec3* position, const Vec3* velocity, float mass, int ownerVehicle);

// Deletes the node's joints and fills its slot with the last node. An index
// outside 0..physicsNodeCount-1 does nothing.
void RemovePhysicsNode(int node);

// Called by the physics step only.
void IntegratePhysicsNodes();
void ExpirePhysicsNodes();

// Vehicle helpers over Vehicle.physicsNodes.
void SpinVehicleNodes(int vehicle, const Vec3* centre, const Vec3* angularVelocity, float factor);
void UpdateVehicleNodeMomentum(int vehicle, const Vec3* centre);
void SumVehicleNodeMomentum(Vec3* out, int vehicle, const Vec3* centre);
void EstimateVehicleSpin(Vec3* out, int vehicle);

void ResetPhysicsNodes();
