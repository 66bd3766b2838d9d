// The brick mesh staging area: the one scratch space in which every
// block-world mesh is assembled (the cell-layer mesher, the quarter mesher
// and the block type builders), plus the three output buffers whose bytes go
// to the GPU geometry pools, and the unit-cube tables shared by every
// builder.
//
// Only one mesh is built at a time: a builder resets the counts, appends,
// and copies the result out (to the GPU or into a BlockType) before the next
// build starts. Every append goes through the Stage* functions below, which
// check the capacities: an append that does not fit is refused and the
// sticky `overflow` flag is raised, so a build that ran out of room can be
// recognised once at its end and thrown away whole (the block type finisher
// then builds an empty type; the meshers upload nothing).
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "sim/unit_cube.h"

constexpr int STAGING_MAX_VERTICES = 16384;
constexpr int STAGING_MAX_POLYGONS = 16384;
constexpr int STAGING_MAX_TRIANGLES = 16384;
constexpr int STAGING_MAX_OUTPUT = 16384;
constexpr int STAGING_MAX_PARTS = 256;
constexpr int BRICK_MESH_GROUPS = 256;

// Polygon merge states (used only by the material-aware merge pass).
constexpr int MERGE_STATE_OPEN = 0;
constexpr int MERGE_STATE_FINISHED = 1;
constexpr int MERGE_STATE_EXCLUDED = 2;

// One breakable part of the mesh being built.
struct StagedPart
{
    int32_t built;                 // 1
    int32_t cellX, cellY, cellZ;   // the cell inside the Brick
    int32_t part;                  // the part's number in its BlockType
    Vec3 corners[4];               // a, b, c, d
    Vec3 normal;                   // unit normal of (c - a) x (b - a)
};

// The 64-byte GPU vertex. Positions at byte 0, normal at 12, tangent at 24,
// texture u, v and array layer at 36; the last 16 bytes are not written by
// the meshers nor read by the renderer.
struct BrickVertex
{
    Vec3 position;
    Vec3 normal;
    Vec3 tangent;
    float texCoord[3];
    float unused[4];
};
static_assert(sizeof(BrickVertex) == 64, "the GPU vertex stride is 64 bytes");

// One draw range: `count` triangles from triangle `first` of the uploaded
// index buffer, all of material `material`.
struct BrickMeshGroup
{
    uint8_t material;
    int32_t count;
    int32_t first;
};

// The staging lists, stored as parallel arrays indexed by vertex, polygon or
// triangle number.
struct BrickMeshStaging
{
    int32_t stagedVertexCount;
    int32_t stagedPolygonCount;
    int32_t stagedTriangleCount;
    int32_t stagedIndexTriangleCount;
    int32_t stagedPartCount;

    // 1 once an append was refused for lack of room since the last
    // ResetStaging(); the build in progress is then incomplete.
    int32_t overflow;

    // Vertices.
    Vec3 vertexPositions[STAGING_MAX_VERTICES];
    Vec3 vertexNormals[STAGING_MAX_VERTICES];
    Vec3 vertexTangents[STAGING_MAX_VERTICES];
    float vertexTexCoords[STAGING_MAX_VERTICES][3];
    int32_t vertexWeldKeys[STAGING_MAX_VERTICES];

    // Polygons (quads; (P2 - P0) x (P1 - P0) points to the front side).
    int32_t polygonCorners[STAGING_MAX_POLYGONS][4];
    int32_t polygonMaterials[STAGING_MAX_POLYGONS];
    int32_t polygonFaces[STAGING_MAX_POLYGONS];
    int32_t polygonFlags[STAGING_MAX_POLYGONS];
    Vec3 polygonNormals[STAGING_MAX_POLYGONS];
    int32_t polygonMergeStates[STAGING_MAX_POLYGONS];

    // Triangles.
    int32_t triangleCorners[STAGING_MAX_TRIANGLES][3];
    int32_t triangleMaterials[STAGING_MAX_TRIANGLES];
    Vec3 triangleNormals[STAGING_MAX_TRIANGLES];
    int32_t triangleNeighbours[STAGING_MAX_TRIANGLES][3];

    // Output buffers handed to the geometry pools.
    BrickVertex vertexOutput[STAGING_MAX_OUTPUT];
    uint32_t indexOutput[STAGING_MAX_OUTPUT][3];
    uint32_t adjacencyOutput[STAGING_MAX_OUTPUT][6];

    // Breakable parts of the mesh being built.
    StagedPart parts[STAGING_MAX_PARTS];
};

extern BrickMeshStaging brickMeshStaging;

// The unit-cube tables are the core's (sim/unit_cube.h).

// Sets every count to 0 and clears the overflow flag.
void ResetStaging();

// Sets the vertex, polygon and triangle counts to 0 (the part list and the
// overflow flag are left alone).
void ResetStagedGeometry();

// 1 when `vertices` more vertices and `polygons` more polygons fit.
int StagingHasRoom(int vertices, int polygons);

// Appends a vertex (weld key 0, layer 0); returns its number, or -1 (and
// raises `overflow`) when the list is full.
int StageVertex(const Vec3* position, const Vec3* normal, const Vec3* tangent, float u, float v);

// Appends a four-cornered polygon with the given material word and flags,
// normal (0, 0, 0), face -1 and merge state open; returns its number, or -1
// (and raises `overflow`) when the list is full.
int StagePolygon(int c0, int c1, int c2, int c3, int32_t material, int32_t flags);

// Appends a breakable part (built = 1, cell 0, part number = its index in the
// list, normal from the corners); returns its number, or -1 (and raises
// `overflow`) when the list is full.
int StagePart(const Vec3 corners[4]);

// Clears the staging area to its start-up state (all zero).
void ClearStagingForTests();
