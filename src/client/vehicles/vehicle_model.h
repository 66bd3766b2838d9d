// The collision geometry of the vehicle types, read by the collision
// queries: per type whether its geometry comes from a model file and its own
// mesh, and per type the loaded model's collision faces, breakable panels
// and polygons. The vehicle type set-up and the model loader fill them.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int VEHICLE_TYPE_COUNT = 18;  // types 0 to 17
constexpr int VEHICLE_MESH_MAX_POINTS = 1024;
constexpr int VEHICLE_MESH_MAX_FACES = 1024;
constexpr int VEHICLE_MODEL_MAX_VERTICES = 1024;
constexpr int VEHICLE_MODEL_MAX_FACES = 1024;
constexpr int VEHICLE_MODEL_MAX_PANELS = 128;
constexpr int VEHICLE_MODEL_MAX_POLYGONS = 1024;
constexpr int VEHICLE_POLYGON_MAX_CORNERS = 5;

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
};

struct VehicleType
{
    int32_t hasModelFile;   // non-zero: traced on the model's faces and panels
    int32_t meshPointCount;
    Vec3 meshPoints[VEHICLE_MESH_MAX_POINTS];  // the type's frame
    int32_t meshFaceCount;
    VehicleMeshFace meshFaces[VEHICLE_MESH_MAX_FACES];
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
};

extern VehicleType vehicleTypes[VEHICLE_TYPE_COUNT];
extern VehicleModel vehicleModels[VEHICLE_TYPE_COUNT];
