// Vehicle mesh files (.tst) made into drawable models.
#pragma once

#include "records/vehicle_model.h"
#include "world/binary_io.h"

// Every type's .tst vertices but the van's (type 8, used as stored) are
// raised by this on y and z.
constexpr float TST_MODEL_OFFSET = 0.625f;

// Builds model slot modelSlot from the first mesh block of path: y and z
// raised by 0.625 unless vehicleType is 8, quads split into (0, 1, 2) and
// (0, 2, 3), every corner textured with the first per-car colour marker,
// finished flat. A missing file, or one whose mesh block is refused (wrong
// version, short, counts or indices outside their lists, more triangles than
// the builder holds), leaves the slot untouched; a refusal logs one line.
void LoadTstModel(int vehicleType, int modelSlot, const char* path);

// Replaces the drawn and traced mesh of vehicleModels[vehicleType] (its
// centred vertices and each polygon's corner count and four corners) and its
// panels from path: the mesh block, then one four-point panel per point set
// (a set of three repeats its third point); y and z raised by 0.625 unless
// vehicleType is 8. For type 8 a third block, the collision mesh, replaces
// the collision vertices and faces as stored. Every other field keeps its
// value. A missing file changes nothing; a file with a refused block, a
// count beyond the model's lists or a point set of fewer than three points
// changes nothing and logs one line.
void LoadVehicleModelTst(int vehicleType, const char* path);

// Reads the .tst variant with bounds (header word 2; bounds, collision mesh,
// mesh, bounds, hull mesh) into vehicle type vehicleType: the collision
// faces and the centred vertices and polygons, both made relative to the
// first bounds' origin; no panels; the type's inertia from the first bounds'
// extent; sub-body 0 at the second origin less the first, mass 100, inertia
// the second extent, with the convex hull of the third mesh (relative to the
// second origin; its first 512 vertices) as the model's subBodyHull; one
// sub-body. A missing file changes nothing; a wrong header, a refused block,
// counts beyond the model's lists or a hull face naming a vertex past the
// hull's 512 change nothing and log one line.
void LoadVehicleModelTstWithHull(int vehicleType, const char* path);

// Writes a .tst file from the workspace: mesh block, point-set block, and a
// second mesh block (the collision mesh) when withCollisionMesh is set.
int WriteTstFile(BinaryStream* s, int withCollisionMesh);
