// The versioned binary blocks of the vehicle mesh (.tst) files and the
// mesh-table files, the one workspace they are decoded into, and the block
// serializers (one function per block kind serves both the reader and the
// writer, through a BinaryStream).
//
// Every value is a little-endian int32 or float32; a block starts with its
// version word, every list with its count. Blocks:
//   mesh (2):       tag, vertexCount, {x, y, z, tag}, faceCount,
//                   {cornerCount, {vertex, u, v} x cornerCount, material}
//   point set (1):  setCount, {pointCount, {x, y, z} x pointCount}
//   bounds (1):     origin xyz, extent xyz
//   hull (1):       pointCount, points, hullCount, {position, indexCount,
//                   indices, faceCount, {indexCount, indices}}
//   mesh table (1): materialCount, {rgb, 3 attributes}, pointCount, points,
//                   triangleCount, triangles, materials, uv sets
// .tst files: mesh block, point-set block (the van adds a second mesh block
// as its collision mesh).
//
// A serializer reading returns 1 when the block was read whole and every
// count and index lies inside the workspace and the block's own lists. A
// wrong version word returns 0 having read only that word, the workspace
// untouched; a short or invalid block returns 0 with the stream's error set
// and that block of the workspace emptied, so nothing of an earlier file is
// mistaken for this one's.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/math.h"
#include "world/binary_io.h"

constexpr int32_t MESH_BLOCK_VERSION = 2;
constexpr int32_t POINT_SET_BLOCK_VERSION = 1;
constexpr int32_t BOUNDS_BLOCK_VERSION = 1;
constexpr int32_t HULL_BLOCK_VERSION = 1;
constexpr int32_t MESH_TABLE_BLOCK_VERSION = 1;

constexpr int TST_MAX_VERTICES = 16384;
constexpr int TST_MAX_FACES = 16384;
constexpr int TST_FACE_MAX_CORNERS = 4;
constexpr int TST_MAX_POINT_SETS = 64;
constexpr int TST_POINT_SET_MAX_POINTS = 4;
constexpr int TST_MAX_HULL_POINTS = 512;
constexpr int TST_MAX_HULLS = 8;
constexpr int TST_HULL_MAX_INDICES = 512;
constexpr int TST_HULL_MAX_FACES = 682;
constexpr int TST_HULL_FACE_MAX_INDICES = 8;
constexpr int MESH_TABLE_MAX_MATERIALS = 256;
constexpr int MESH_TABLE_MAX_POINTS = 16384;
constexpr int MESH_TABLE_MAX_TRIANGLES = 16384;

// The most bytes each block can take, every list at its capacity with its
// largest records.
constexpr int64_t MESH_BLOCK_MAX_BYTES =
    4 + 4 + 4 + (int64_t)TST_MAX_VERTICES * 16 + 4 + (int64_t)TST_MAX_FACES * (4 + TST_FACE_MAX_CORNERS * 12 + 4);
constexpr int64_t POINT_SET_BLOCK_MAX_BYTES = 4 + 4 + (int64_t)TST_MAX_POINT_SETS * (4 + TST_POINT_SET_MAX_POINTS * 12);
constexpr int64_t BOUNDS_BLOCK_MAX_BYTES = 4 + 24;
constexpr int64_t HULL_BLOCK_MAX_BYTES =
    4 + 4 + (int64_t)TST_MAX_HULL_POINTS * 12 + 4 +
    (int64_t)TST_MAX_HULLS *
        (12 + 4 + TST_HULL_MAX_INDICES * 4 + 4 + (int64_t)TST_HULL_MAX_FACES * (4 + TST_HULL_FACE_MAX_INDICES * 4));
constexpr int64_t MESH_TABLE_BLOCK_MAX_BYTES = 4 + 4 + (int64_t)MESH_TABLE_MAX_MATERIALS * 24 + 4 +
                                               (int64_t)MESH_TABLE_MAX_POINTS * 12 + 4 +
                                               (int64_t)MESH_TABLE_MAX_TRIANGLES * 40;
// No .tst reader takes more than a header word, two bounds blocks, three
// mesh blocks and a point-set block.
constexpr int64_t TST_FILE_MAX_BYTES = 4 + 2 * BOUNDS_BLOCK_MAX_BYTES + 3 * MESH_BLOCK_MAX_BYTES + POINT_SET_BLOCK_MAX_BYTES;

struct MeshMaterial
{
    float colour[3];
    float attributes[3];
};

struct TstFace
{
    int32_t cornerCount;  // 3 or 4
    int32_t corners[TST_FACE_MAX_CORNERS];
    float cornerUV[TST_FACE_MAX_CORNERS][2];
    int32_t material;     // kept, never interpreted
};

struct TstHullFace
{
    int32_t indexCount;
    int32_t indices[TST_HULL_FACE_MAX_INDICES];
};

struct TstHull
{
    Vec3 position;
    int32_t indexCount;
    int32_t indices[TST_HULL_MAX_INDICES];
    int32_t faceCount;
    TstHullFace faces[TST_HULL_MAX_FACES];
};

struct TstPointSet
{
    int32_t pointCount;  // 3 or 4 expected
    Vec3 points[TST_POINT_SET_MAX_POINTS];
};

struct ModelFileWorkspace
{
    // Mesh-table block.
    int32_t materialCount;
    MeshMaterial materials[MESH_TABLE_MAX_MATERIALS];
    int32_t pointCount;
    Vec3 points[MESH_TABLE_MAX_POINTS];
    int32_t triangleCount;
    int32_t triangles[MESH_TABLE_MAX_TRIANGLES][3];
    int32_t triangleMaterials[MESH_TABLE_MAX_TRIANGLES];
    float triangleUV[MESH_TABLE_MAX_TRIANGLES][6];
    // Mesh block.
    int32_t meshTag;
    int32_t vertexCount;
    Vec3 vertexPositions[TST_MAX_VERTICES];
    int32_t vertexTags[TST_MAX_VERTICES];
    int32_t faceCount;
    TstFace faces[TST_MAX_FACES];
    // Hull block.
    int32_t hullPointCount;
    Vec3 hullPoints[TST_MAX_HULL_POINTS];
    int32_t hullCount;
    TstHull hulls[TST_MAX_HULLS];
    // Bounds block.
    Vec3 boundsOrigin;
    Vec3 boundsExtent;
    // Point-set block.
    int32_t pointSetCount;
    TstPointSet pointSets[TST_MAX_POINT_SETS];
};

extern ModelFileWorkspace modelFileWorkspace;

// Block serializers: read into or write from the workspace (see the header
// comment for results).
int SerializeMeshBlock(BinaryStream* s);
int SerializePointSetBlock(BinaryStream* s);
int SerializeBoundsBlock(BinaryStream* s);
int SerializeHullBlock(BinaryStream* s);
// The version word is written as 1 and not compared when reading.
int SerializeMeshTables(BinaryStream* s);

// Big-endian elements of 1, 2 or 4 bytes (any other size moves nothing);
// both return count. A byte read past the end of the file reads as 0xFF.
size_t ReadBigEndian(void* buffer, int elementSize, size_t count, FILE* file);
size_t WriteBigEndian(const void* buffer, int elementSize, size_t count, FILE* file);

// Runs write(s) over an in-memory writer and saves the bytes crash-safely to
// path (game data mode). 1 when the file is in place.
int SaveStreamedFile(const char* path, int (*write)(BinaryStream* s));
// The same with a record handed to the writer.
int SaveStreamedRecord(const char* path, int (*write)(BinaryStream* s, void* record), void* record);

// Every block of the workspace empty.
void ResetModelFileWorkspace();
