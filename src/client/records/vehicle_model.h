// The collision geometry of the vehicle types, read by the collision
// queries: per type whether its geometry comes from a model file and its own
// mesh, and per type the loaded model's collision faces, breakable panels
// and polygons. The vehicle type set-up and the model loader fill them.
//
// The asset code reads a code-built type's body definition (nodes, weighted
// points, faces, edges) to build its drawn models, and the vehicle mesh
// files (.tst) replace a model's polygons, panels and (for the van) its
// collision faces. Record 17 is the type the host's pickup command creates:
// it has no type set-up and its drawn models come from its model record.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/convex_hull.h"
#include "records/vehicle_type_body.h"
#include "records/vehicle_type_names.h"

constexpr int VEHICLE_TYPE_COUNT = 18;  // types 0 to 17
constexpr int VEHICLE_TYPE_NAME_SIZE = 32;
constexpr int VEHICLE_TYPE_MAX_SEAT_COUNT = 8;
constexpr int VEHICLE_MESH_MAX_POINTS = 1024;
constexpr int VEHICLE_MESH_MAX_FACES = 1024;
constexpr int VEHICLE_MODEL_MAX_VERTICES = 1024;
constexpr int VEHICLE_MODEL_MAX_FACES = 1024;
constexpr int VEHICLE_MODEL_MAX_PANELS = 128;
constexpr int VEHICLE_MODEL_MAX_POLYGONS = 1024;
constexpr int VEHICLE_POLYGON_MAX_CORNERS = 5;
constexpr int MAX_MODEL_VERTICES = 256;      // model file vertices (body nodes come from them)
constexpr int MAX_MODEL_LINKS = 1024;
constexpr int MAX_MODEL_POINTS = 1024;
constexpr int MAX_VEHICLE_MODEL_PARTS = 1024;
constexpr int MAX_MODEL_WHEEL_POINTS = 16;
constexpr int MAX_MODEL_EDGES = 256;         // collision edges kept from the quads
constexpr int MODEL_PART_MAX_CORNERS = 4;
// The largest .wkv file: version and origin, then every list at its capacity
// with its largest records (a polygon of 4 corners, a part of the newest
// version with 4 weighted corners and 4 nodes, a panel of 4 corners).
constexpr int64_t VEHICLE_MODEL_FILE_MAX_BYTES =
    4 + 12 + 4 + (int64_t)MAX_MODEL_VERTICES * 16 + 4 + (int64_t)MAX_MODEL_LINKS * 12 + 4 +
    (int64_t)VEHICLE_MODEL_MAX_POLYGONS * (4 + 4 * 4) + 4 + (int64_t)MAX_MODEL_POINTS * 12 + 4 +
    (int64_t)MAX_VEHICLE_MODEL_PARTS * (8 + MODEL_PART_MAX_CORNERS * (4 + 16) + 16) + 4 +
    (int64_t)VEHICLE_MODEL_MAX_PANELS * (4 + 4 * 12) + 4 + (int64_t)MAX_MODEL_WHEEL_POINTS * 20;

constexpr int VEHICLE_BODY_MAX_NODES = 64;
constexpr int VEHICLE_BODY_MAX_FACES = 256;
constexpr int VEHICLE_BODY_MAX_POINTS = 256;
constexpr int VEHICLE_BODY_MAX_EDGES = 1024;
constexpr int VEHICLE_TYPE_MAX_SUB_BODIES = 4;

constexpr int32_t VEHICLE_FACE_TRIANGLE = 3;
constexpr int32_t VEHICLE_FACE_QUAD = 4;
constexpr int32_t VEHICLE_FACE_PART = 1;  // partFlag of a quad that is a breakable part

// A node of a code-built body: its position between two words the body
// code names.
struct VehicleBodyNode
{
    int32_t lead;
    Vec3 position;
    int32_t trail;
};

// A face of a code-built body over its points.
struct VehicleBodyFace
{
    int32_t kind;             // 3 triangle, 4 quad, anything else ignored
    int32_t corners[4];       // point indices
    int32_t lerpTargets[4];   // per corner a point it is drawn toward, -1 none
    float lerpFactors[4];
    int32_t spare[2];         // not read by the mesh builders
    int32_t partFlag;         // VEHICLE_FACE_PART: a part quad
};

// A point of a body: the first nodeCount points stand for the nodes, every
// later one is the weighted sum of four nodes.
struct VehicleBodyPoint
{
    int32_t nodes[4];
    float weights[4];
};

struct VehicleSubBody
{
    Vec3 offset;
    float mass;
    Vec3 inertia;
};

// A face of three or four corners over a point list.
struct VehicleMeshFace
{
    int32_t cornerCount;  // 3 or 4
    int32_t corners[4];   // point indices
};

// A breakable quad of the body, in the model frame.
struct VehiclePanel
{
    Vec3 corners[4];
};

struct VehicleModelPolygon
{
    int32_t cornerCount;
    int32_t corners[VEHICLE_POLYGON_MAX_CORNERS];  // indices into the centred vertices
    int32_t kind;  // the model file's own; 1 and 2 pick fixed texture spots in the drawn model
};

// A vertex of a model file; the tag is kept as read.
struct ModelVertex
{
    Vec3 position;
    int32_t tag;
};

// An explicit vertex pair of a model file (an extra body edge).
struct ModelLink
{
    int32_t tag;
    int32_t vertexA;
    int32_t vertexB;
};

// A polygon of the visible mesh over `points`, each corner bound to four
// model vertices by weights (weights[c][k]: share of nodes[k] in corner c).
struct VehicleModelPart
{
    int32_t kind;
    int32_t cornerCount;
    int32_t points[MODEL_PART_MAX_CORNERS];
    int32_t nodes[4];
    float weights[MODEL_PART_MAX_CORNERS][4];
};

// A wheel attachment point; the tags are kept as read.
struct ModelWheelPoint
{
    int32_t tagA;
    Vec3 position;
    int32_t tagB;
};

struct VehicleType
{
    int32_t hasModelFile;   // non-zero: traced on the model's faces and panels
    int32_t meshPointCount;
    Vec3 meshPoints[VEHICLE_MESH_MAX_POINTS];  // the type's frame
    int32_t meshFaceCount;
    VehicleMeshFace meshFaces[VEHICLE_MESH_MAX_FACES];
    // The body definition of a code-built type.
    int32_t nodeCount;
    VehicleBodyNode nodes[VEHICLE_BODY_MAX_NODES];
    int32_t faceCount;
    VehicleBodyFace faces[VEHICLE_BODY_MAX_FACES];
    int32_t pointCount;
    VehicleBodyPoint points[VEHICLE_BODY_MAX_POINTS];
    int32_t edgeCount;
    int32_t edges[VEHICLE_BODY_MAX_EDGES][2];  // point index pairs
    Vec3 inertia;
    int32_t subBodyCount;
    VehicleSubBody subBodies[VEHICLE_TYPE_MAX_SUB_BODIES];
    // The type's definition (vl_SetupVehicleTypes).
    int32_t defined;        // 1 once the set-up gave the type a usable body; creation refuses the others
    int32_t vehicleClass;   // 0 towed or rail, 1 car, 2 helicopter
    char name[VEHICLE_TYPE_NAME_SIZE];
    int32_t price;
    float mass;             // of the vehicle's rigid body
    float engineFactor;     // a new vehicle's engine power is 213 times this
    float boundingRadius;   // 1.125 x the farthest node from the hull nodes' mean
    Vec3 originShift;       // mean node position
    int32_t seatCount;
    Vec3 seats[VEHICLE_TYPE_MAX_SEAT_COUNT];  // body axes; seat 0 is the driver's
    VehicleTypeBody body;   // nodes (masses summing to 1), edges, parts, wheels, mass model, hull
    // The parts that cannot be shot off (plus type 0's extra face), as
    // corner lists over the body nodes.
    int32_t collisionFaceCount;
    VehicleTypeHullFace collisionFaces[VEHICLE_TYPE_MAX_PARTS + 1];
};

struct VehicleModel
{
    int32_t collisionVertexCount;
    Vec3 collisionVertices[VEHICLE_MODEL_MAX_VERTICES];  // model frame
    int32_t collisionFaceCount;
    VehicleMeshFace collisionFaces[VEHICLE_MODEL_MAX_FACES];
    int32_t panelCount;
    VehiclePanel panels[VEHICLE_MODEL_MAX_PANELS];
    int32_t polygonCount;
    VehicleModelPolygon polygons[VEHICLE_MODEL_MAX_POLYGONS];
    int32_t centredVertexCount;
    Vec3 centredVertices[VEHICLE_MODEL_MAX_VERTICES];  // relative to the model's origin
    ConvexHull subBodyHull;  // of a body fixed to the vehicle (the .tst variant with bounds)
    // What the .wkv model file holds (LoadVehicleModel).
    int32_t loaded;   // 1 once a model file was accepted into this record
    int32_t version;  // the accepted file's version
    Vec3 origin;
    int32_t vertexCount;
    ModelVertex vertices[MAX_MODEL_VERTICES];
    int32_t linkCount;
    ModelLink links[MAX_MODEL_LINKS];
    int32_t pointCount;
    Vec3 points[MAX_MODEL_POINTS];
    int32_t partCount;
    VehicleModelPart parts[MAX_VEHICLE_MODEL_PARTS];
    int32_t panelCornerCounts[VEHICLE_MODEL_MAX_PANELS];  // used corners of each panel (file panels)
    int32_t wheelPointCount;
    ModelWheelPoint wheelPoints[MAX_MODEL_WHEEL_POINTS];
    // The collision mesh's face normals and edges (its vertices and faces
    // are collisionVertices and collisionFaces; its one group indexes every
    // vertex in order).
    Vec3 collisionNormals[VEHICLE_MODEL_MAX_FACES];
    int32_t collisionEdgeCount;
    int32_t collisionEdges[MAX_MODEL_EDGES][2];
};

extern VehicleType vehicleTypes[VEHICLE_TYPE_COUNT];
extern VehicleModel vehicleModels[VEHICLE_TYPE_COUNT];
