// Vehicle mesh files (.tst) made into drawable models.
#pragma once

#include "world/binary_io.h"

constexpr int VEHICLE_TYPE_VAN2 = 8;  // its .tst data is used as stored
// Every other type's .tst vertices are raised by this on y and z.
constexpr float TST_MODEL_OFFSET = 0.625f;

// Builds model slot modelSlot from the first mesh block of path: y and z
// raised by 0.625 unless vehicleType is 8, quads split into (0, 1, 2) and
// (0, 2, 3), every corner textured with the first per-car colour marker,
// finished flat. A missing file, or one whose mesh block is refused (wrong
// version, short, counts or indices outside their lists, more triangles than
// the builder holds), leaves the slot untouched; a refusal logs one line.
void LoadTstModel(int vehicleType, int modelSlot, const char* path);

// Writes a .tst file from the workspace: mesh block, point-set block, and a
// second mesh block (the collision mesh) when withCollisionMesh is set.
int WriteTstFile(BinaryStream* s, int withCollisionMesh);
