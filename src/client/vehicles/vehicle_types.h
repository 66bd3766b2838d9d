// The vehicle type table and the loaded vehicle models, one record of each
// per vehicle type. Only what the asset code reads and writes is declared
// so far (the body definition of a code-built type, the face mesh, hulls and
// collision mesh of a model-file type); the vehicle code adds the rest with
// its type set-up.
//
// Both tables hold an eighteenth record, 17: the type that the host's pickup
// command creates and that the start-up builds from its model record, so
// that nothing reads past the last record.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int VEHICLE_TYPE_COUNT = 17;    // types 0..16 with a type set-up
constexpr int VEHICLE_TYPE_RECORDS = 18;  // and record 17
constexpr int VEHICLE_TYPE_MODEL_RECORD = 17;
constexpr int VEHICLE_TYPE_VAN2 = 8;
constexpr int VEHICLE_TYPE_HELICOPTER = 12;
constexpr int VEHICLE_TYPE_TRAIN = 13;

constexpr int VEHICLE_TYPE_MAX_NODES = 64;
constexpr int VEHICLE_TYPE_MAX_FACES = 256;
constexpr int VEHICLE_TYPE_MAX_POINTS = 256;
constexpr int VEHICLE_TYPE_MAX_EDGES = 1024;
constexpr int VEHICLE_TYPE_MAX_SUB_BODIES = 4;

constexpr int VEHICLE_MODEL_MAX_COLLISION_VERTICES = 1024;
constexpr int VEHICLE_MODEL_MAX_COLLISION_POLYGONS = 1023;
constexpr int VEHICLE_MODEL_POLYGON_CORNERS = 5;
constexpr int VEHICLE_MODEL_MAX_MESH_VERTICES = 1024;
constexpr int VEHICLE_MODEL_MAX_MESH_FACES = 1024;
constexpr int VEHICLE_MODEL_MAX_HULLS = 128;

constexpr int32_t VEHICLE_FACE_TRIANGLE = 3;
constexpr int32_t VEHICLE_FACE_QUAD = 4;
constexpr int32_t VEHICLE_FACE_PART = 1;  // partFlag of a quad that is a breakable part

// A node of a code-built body: its position between two words the body
// code names.
struct VehicleTypeNode
{
    int32_t lead;
    Vec3 position;
    int32_t trail;
};

// A face of a code-built body over its points.
struct VehicleTypeFace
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
struct VehicleTypePoint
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

struct VehicleType
{
    int32_t hasModelFile;     // non-zero: the shape comes from the VehicleModel
    int32_t nodeCount;
    VehicleTypeNode nodes[VEHICLE_TYPE_MAX_NODES];
    int32_t faceCount;
    VehicleTypeFace faces[VEHICLE_TYPE_MAX_FACES];
    int32_t pointCount;
    VehicleTypePoint points[VEHICLE_TYPE_MAX_POINTS];
    int32_t edgeCount;
    int32_t edges[VEHICLE_TYPE_MAX_EDGES][2];  // point index pairs
    Vec3 inertia;
    int32_t subBodyCount;
    VehicleSubBody subBodies[VEHICLE_TYPE_MAX_SUB_BODIES];
};

// A collision polygon: its corner count and corner indices into the
// collision vertices.
struct VehicleModelPolygon
{
    int32_t cornerCount;
    int32_t corners[VEHICLE_MODEL_POLYGON_CORNERS];
};

// A face of the drawn mesh. The kind word is the model file's own; 1 and 2
// pick fixed texture spots when the mesh is drawn.
struct VehicleMeshFace
{
    int32_t kind;
    int32_t cornerCount;  // 3 or 4
    int32_t corners[4];   // indices into meshVertices
};

// A window pane of a model: up to four points.
struct VehicleHull
{
    int32_t pointCount;
    Vec3 points[4];
};

struct VehicleModel
{
    int32_t collisionVertexCount;
    Vec3 collisionVertices[VEHICLE_MODEL_MAX_COLLISION_VERTICES];
    int32_t collisionPolygonCount;
    VehicleModelPolygon collisionPolygons[VEHICLE_MODEL_MAX_COLLISION_POLYGONS];
    int32_t meshVertexCount;
    Vec3 meshVertices[VEHICLE_MODEL_MAX_MESH_VERTICES];
    int32_t meshFaceCount;
    VehicleMeshFace meshFaces[VEHICLE_MODEL_MAX_MESH_FACES];
    int32_t hullCount;
    VehicleHull hulls[VEHICLE_MODEL_MAX_HULLS];
};

extern VehicleType vehicleTypes[VEHICLE_TYPE_RECORDS];
extern VehicleModel vehicleModels[VEHICLE_TYPE_RECORDS];

// Clears both tables to the start-up state.
void ResetVehicleTypeTables();
