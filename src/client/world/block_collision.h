// Block collision queries: explicit geometry of the block grid for the
// collision layer. CollectBlockFaces gathers the faces of the cubes and
// BlockTypes around a box into a welded face set with each edge once;
// CollectBlockEdges gathers the edge segments of the cells inside a box.
// Both read the grid and never change it. Full lists stop growing silently.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "world/block_map.h"

constexpr int FACE_SET_MAX_VERTICES = 2048;
constexpr int FACE_SET_MAX_FACES = 1024;
constexpr int FACE_SET_MAX_EDGES = 1024;
constexpr int EDGE_LIST_MAX_SEGMENTS = 256;
constexpr int MULTI_CELL_LIST_SIZE = 256;
// Two vertices weld when every coordinate differs by less than this
// (differences taken in single precision, compared in double).
constexpr double FACE_WELD_TOLERANCE = 6.1035156e-05;

struct BlockFace
{
    int32_t cornerCount;  // always 4
    int32_t corners[4];   // vertex indices
    Vec3 normal;
};

struct BlockFaceSet
{
    int32_t vertexCount;
    Vec3 vertices[FACE_SET_MAX_VERTICES];
    int32_t faceCount;
    BlockFace faces[FACE_SET_MAX_FACES];
    int32_t edgeCount;
    int32_t edges[FACE_SET_MAX_EDGES][2];
};

struct BlockEdgeSegment
{
    Vec3 start;
    Vec3 end;
};

struct BlockEdgeList
{
    int32_t count;
    BlockEdgeSegment segments[EDGE_LIST_MAX_SEGMENTS];
};

// Resets the set and fills it with the faces of the cell and prop layers of
// map `map` around the box, given (and answered) in the map's own frame:
// world units from the map's origin. A multi-cell BlockType is added once
// per layer. A face whose corners do not all fit the vertex list is left
// out whole.
void CollectBlockFaces(BlockFaceSet* set, int32_t map, const Vec3* boxMin, const Vec3* boxMax);
void AddCubeFaces(BlockFaceSet* set, int32_t x, int32_t y, int32_t z, CellValue cubeWord, float cellSize);
void AddBlockTypeFaces(BlockFaceSet* set, int32_t x, int32_t y, int32_t z, CellValue blockWord, float cellSize,
                       const Vec3* boxMin, const Vec3* boxMax);

// Appends the edge segments (world coordinates) of the cubes and BlockTypes
// in the box; the caller sets the count to 0 first.
void CollectBlockEdges(BlockEdgeList* list, int32_t map, const Vec3* boxMin, const Vec3* boxMax);
void AddCubeEdges(BlockEdgeList* list, int32_t map, const int32_t cell[3], CellValue cubeWord, float cellSize);
// The outline segments of every polygon of the BlockType in bits 0-15 of
// cellWord, placed at the cell.
void AddBlockTypeEdges(BlockEdgeList* list, int32_t map, const int32_t cell[3], CellValue cellWord, float cellSize);
