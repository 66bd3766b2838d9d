// From staged quads to what the GPU draws: splitting polygons into
// triangles, dropping vertices that no triangle uses, finding each
// triangle's neighbours for the adjacency records (triangles with adjacency,
// six indices each: c0, a0, c1, a1, c2, a2, where ak is the far corner of
// the triangle across edge k, or ck itself for an open edge), the material
// groups with the index buffer ordered by material, and the 64-byte GPU
// vertices.
//
// Two flavours share these steps:
// - the cell layer of a Brick (MeshBrick): polygons split plainly; every
//   ordered pair of triangles is searched by position and the first match
//   of an edge is kept;
// - a quarter's props (MeshBrickQuarter): each quad's diagonal is linked
//   when it is split; pairs i < j are searched by weld key first, then by
//   position.
// Edge k of a triangle runs from its corner k to corner (k + 1) mod 3; only
// edges that run in opposite directions are neighbours.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "world/block_staging.h"

// Weld-key bits that the quarter mesher fills with the vertex normal; they
// are cleared before the shared-edge search.
constexpr int32_t QUARTER_WELD_NORMAL_BITS = (int32_t)0xFF000000u;

// Appends a triangle (neighbours -1) and returns its number, or -1 (raising
// the staging's overflow flag) when the list is full.
int StageTriangle(int32_t c0, int32_t c1, int32_t c2, int32_t material, const Vec3* normal);

// Cell layer: each polygon (c0..c3) becomes (c0, c1, c2) and (c0, c2, c3),
// both with its material and the vertex normal of c0, after the triangles
// already staged. Returns 0 when the triangle list overflowed.
int SplitBrickPolygons();

// Quarter: every triangle already staged gets neighbours (-1, -1, -1) and
// the vertex normal of its corner 0; then each polygon becomes A = (c0, c1,
// c2) and B = (c0, c2, c3) with A's edge 2 and B's edge 0 (the diagonal)
// linked to each other. Returns 0 when the triangle list overflowed.
int SplitQuarterPolygons();

// Removes vertices that no triangle uses: each hole takes the last vertex
// (all its fields), and triangle corners follow the moved vertices.
void DropUnusedStagedVertices();

// Cell layer neighbours and adjacency records: every ordered pair of
// triangles, positions alone decide (each coordinate within 0.0001), the
// first match of an edge is kept. Writes the adjacency output buffer.
void FindBrickTriangleNeighbours();

// Quarter neighbours and adjacency records: clears the normal bits of the
// weld keys, then searches pairs i < j whose edges have no neighbour yet,
// weld keys first, then positions. Writes the adjacency output buffer.
void FindQuarterTriangleNeighbours();

// Writes the index output buffer ordered by material (0..255 ascending,
// triangles in their order inside a group), sets stagedIndexTriangleCount
// and fills groups; returns the group count. Triangles whose material is
// outside 0..255 belong to no group.
int32_t BuildMaterialGroups(BrickMeshGroup groups[BRICK_MESH_GROUPS]);

// Writes one BrickVertex per staged vertex into the vertex output buffer;
// returns the vertex count.
int32_t WriteStagedVertexOutput();
