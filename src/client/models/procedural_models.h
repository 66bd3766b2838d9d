// Procedural models built once at start-up from the mesh primitives: the
// tree and the textured box.
#pragma once

#include "foundation/math.h"

// Appends one six-sided tapered segment with pointed ends: base point, frame
// (row 1 the growth direction), radii at base and top, length. 14 vertices,
// 24 triangles (shading -1, every texture coordinate 0.375).
void AddTreeSegment(const Vec3* base, const Mat3* frame, float baseRadius, float topRadius, float length);

// The tree (a trunk and four branches) finished flat into model slot `slot`.
void BuildTreeModel(int slot);

// A box of half sizes around the origin finished into `slot`: the bottom face
// shows the lower half of the texture, the top face the upper half, the sides
// the texel at (0, 0).
void BuildBoxModel(int slot, float halfX, float halfY, float halfZ);
