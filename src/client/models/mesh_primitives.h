// Mesh primitives appended to the shared model builder: boxes in four
// variants, a framed shell over eight builder vertices and a closed cylinder.
//
// A primitive numbers its new vertices from the builder's vertexCount at
// entry, appends triangles (with shading words) and quads at the current
// counts, and never clears, finishes or checks the builder: the caller keeps
// the whole model within the builder's capacities.
//
// Box corner n (k = n mod 4) lies at x -X for k 0 and 3, +X for 1 and 2; y -Y
// for n < 4, +Y otherwise; z -Z for k 0 and 1, +Z for 2 and 3. Every outside
// triangle (a, b, c) has (b - a) x (c - a) pointing into the solid, so the
// face normal FinishModel computes points out.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// The six box faces as corner numbers: bottom, +z, -x, -z, +x, top.
extern const int32_t boxFaceQuads[24];
// Each face (a, b, c, d) split into (a, b, c) and (a, c, d), faces in order.
extern const int32_t boxTriangles[36];

// Box of half extents around centre: 8 vertices, 12 triangles, shading -2.
void AddBox(const Vec3* centre, float halfX, float halfY, float halfZ);
// Box of full sizes around centre: 8 vertices and the 6 faces as quads.
void AddBoxQuads(const Vec3* centre, float sizeX, float sizeY, float sizeZ);
// Box whose centre and corners are given in frame; every triangle is also
// added turned the other way. omittedFace 0..5 leaves that face out.
void AddDoubleSidedBox(const Vec3* centre, const Mat3* frame, float halfX, float halfY, float halfZ, int omittedFace);
// Box whose bottom is a keel line a quarter of halfY below the middle of the
// bottom face: 10 vertices, 5 quads, 6 triangles.
void AddKeelBox(const Vec3* centre, float halfX, float halfY, float halfZ);
// Framed shell over eight builder vertices given in box corner order:
// 24 inset vertices and 82 triangles (shading -1, triangleUV written).
void AddHexahedron(const int32_t* corners);
// Closed 16-sided cylinder from centre along the frame's -z for length:
// 34 vertices with normals, 64 triangles (smooth sides, flat caps).
void AddCylinder(const Vec3* centre, const Mat3* frame, float radius, float length);

// [SECTION] Quad operations
// New corners N0..N3 of quad q (corners c0..c3) replace it, and four side
// quads join the old outline to the new one: (N3, N2, c2, c3), (N0, N3, c3,
// c0), (N1, N0, c0, c1), (N2, N1, c1, c2), their quadUV 0.

// Moves quad q out by offset.
void ExtrudeQuad(int quad, const Vec3* offset);
// Moves quad q out by offset, scaled per axis about its centre.
void ExtrudeQuadScaled(int quad, const Vec3* offset, float scaleX, float scaleY, float scaleZ);
// Shrinks quad q inside its outline: 1/8 along edges 0-1 and 2-3, 1/4 along
// edges 0-3 and 1-2.
void InsetQuad(int quad);
