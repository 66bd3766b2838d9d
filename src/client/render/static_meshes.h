// Solid markers of the debug and editor overlays: the unit-sphere meshes of
// models/sphere_meshes.h drawn at a point with a uniform scale through the
// drawing layer's batch program, which the caller has bound with its white
// texture. The colour is the constant value of vertex attribute 2 that the
// caller sets; only the positions come from a buffer.
#pragma once

#include "foundation/math.h"

// Draws sphere level `level` (0..6) scaled by `scale` around position (the
// world origin when null). Leaves the model matrix at the identity, no
// buffer bound and attribute 0 disabled. A level out of range or a level
// without GL buffers draws nothing.
void DrawStaticMesh(const Vec3* position, float scale, int level);
