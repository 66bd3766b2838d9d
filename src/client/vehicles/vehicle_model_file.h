// The vehicle model file (data/<name>.wkv): a flat run of little-endian
// 32-bit words (version, origin from version 5, then counted blocks of
// vertices, links, polygons, points, parts, panels and wheel points), read
// into the VehicleModel of a vehicle type and turned into centred vertices,
// bound parts and a collision mesh.
//
// A file is accepted whole or refused whole: a short file, a count above its
// capacity, a corner count out of range or an index outside its list refuses
// it with one log line, and the record keeps what it held (empty at
// start-up), so that the type builder can fall back to a code-built body.
#pragma once

#include <cstdint>

#include "vehicles/vehicle_model.h"
#include "world/binary_io.h"

// Versions the reader knows: 0 and 1 carry no part bindings, 2 adds them,
// 3 adds the part kind, 5 adds the origin.
constexpr int32_t VEHICLE_MODEL_FILE_MAX_VERSION = 5;
// Longest model name that goes into the path.
constexpr int VEHICLE_MODEL_NAME_MAX = 31;

// The one layout of the file, for the reader and the writer. Reading fills
// *model's file lists (nothing else) and *version; returns 1 when the whole
// file was accepted, 0 (error flag set) when it was refused.
int StreamVehicleModelFile(BinaryStream* s, VehicleModel* model, int32_t* version);

// Reads data/<name>.wkv into vehicleModels[type] and post-processes it;
// a missing or refused file post-processes the record as it is with
// version 0. Returns 1 when the file was accepted.
int LoadVehicleModel(int type, const char* name);
// The same from bytes in memory (tests, fuzzing).
int LoadVehicleModelFromMemory(int type, const void* data, int64_t size);

// Centres the vertices (by their mean up to version 4, by the origin from
// version 5), binds the parts of version 0 and 1 files and builds the
// collision mesh (faces, unit normals, distinct quad edges).
void PostProcessVehicleModel(int type, int32_t version);
// The collision mesh of a record from its centred vertices and polygons:
// vertices copied, one face and unit normal per polygon, distinct quad edges.
void BuildVehicleCollisionMesh(VehicleModel* m);
// Binds one part of three or more corners to the four model vertices that
// give the smallest largest weight; returns 0.
int PrepareVehicleModelPart(int type, int part);
