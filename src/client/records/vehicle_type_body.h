// The point-mass body of a vehicle type: nodes with relative masses,
// distance links between them, the quadrilateral parts of the shell and the
// wheels hung between two nodes; one record per type.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int VEHICLE_TYPE_MAX_NODES = 64;
constexpr int VEHICLE_TYPE_MAX_EDGES = 256;
constexpr int VEHICLE_TYPE_MAX_PARTS = 256;
constexpr int VEHICLE_TYPE_MAX_WHEELS = 32;

struct VehicleTypeNode
{
    Vec3 position;
    float mass;  // relative
};

struct VehicleTypeEdge
{
    int32_t kind;
    int32_t nodeA;
    int32_t nodeB;
};

struct VehicleTypePart
{
    int32_t cornerCount;
    int32_t corners[4];
    int32_t cornerLinks[4];      // a second node per corner, or -1
    float cornerFractions[4];    // corner = node + (link - node) x fraction
    float param;
    float toughness;             // a hit takes 8 - toughness while below 8
    int32_t breakable;           // 1: a pane that can be shot off
};

struct VehicleTypeWheel
{
    int32_t kind;
    int32_t nodeA, nodeB;
    float weightA, weightB;
    float mass;
    float radius;
    float inverseSpinInertia;
    Vec3 position;  // nodeA + (nodeB - nodeA) x weightB, heightOffset added to y
    float heightOffset;
    float tuneA, tuneB, tuneC;
    int32_t tag;
    Vec3 restPosition;
    Vec3 mountOffset;  // the node point (without the height offset) from the mass centre
};

struct VehicleTypeHullFace
{
    int32_t cornerCount;
    int32_t corners[4];  // node indices, which are also hull vertex indices
};

struct VehicleTypeBody
{
    int32_t nodeCount;
    VehicleTypeNode nodes[VEHICLE_TYPE_MAX_NODES];
    int32_t hullNodeCount;
    int32_t edgeCount;
    VehicleTypeEdge edges[VEHICLE_TYPE_MAX_EDGES];
    int32_t partCount;
    VehicleTypePart parts[VEHICLE_TYPE_MAX_PARTS];
    int32_t wheelCount;
    VehicleTypeWheel wheels[VEHICLE_TYPE_MAX_WHEELS];
    float wheelSpanX;
    float wheelSpanZ;
    // Mass model and hull (ComputeVehicleTypeMassModel, FinishVehicleTypeBody).
    Vec3 massCentre;    // weighted mean of the nodes
    Vec3 originOffset;  // plain mean of the nodes minus the mass centre
    Vec3 inertia;       // per unit mass about x, y, z through the mass centre
    Vec3 centroid;      // plain mean of the nodes
    int32_t hullVertexCount;
    Vec3 hullVertices[VEHICLE_TYPE_MAX_NODES];  // nodes from the mean of the hull nodes
    int32_t hullFaceCount;
    VehicleTypeHullFace hullFaces[VEHICLE_TYPE_MAX_PARTS + 1];
};
