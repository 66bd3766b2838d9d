// Block types: pieces of fixed geometry (slabs, ramps, walls with windows,
// safes, garage doors) that a kind-4 cell names by a 16-bit id. A builder
// stages a type's geometry in the brick mesh staging area and calls
// FinishBlockType, which finds the face polygons, computes texture
// coordinates and copies everything into the type's record;
// RotateBlockMeshQuarterTurn turns the staged geometry so that a type and its
// three turned copies come from one staging.
//
// Face numbers of a cell: 0 -x, 1 -y, 2 -z, 3 +z, 4 +y, 5 +x (opposite face
// 5 - f). Staged material word: bits 0-11 material code, 12-13 quarter turns
// of a horizontal polygon's texture, 16-19 projection code.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_BLOCK_TYPES = 65536;
constexpr int BLOCK_TYPE_NAME_SIZE = 64;
// Offsets in an extension word are 8 bits, so a type spans at most 255 cells
// per axis.
constexpr int BLOCK_TYPE_MAX_SIZE = 255;

constexpr int32_t MATERIAL_CODE_MASK = 0xFFF;
constexpr int32_t MATERIAL_TURNS_SHIFT = 12;
constexpr int32_t MATERIAL_PROJECTION_SHIFT = 16;

// Projection codes.
constexpr int PROJECTION_NONE = 0;
constexpr int PROJECTION_NEG_X = 1;
constexpr int PROJECTION_POS_X = 2;
constexpr int PROJECTION_DOWN = 3;
constexpr int PROJECTION_UP = 4;
constexpr int PROJECTION_NEG_Z = 5;
constexpr int PROJECTION_POS_Z = 6;

// Polygon flags.
constexpr int32_t POLYGON_FLAG_PLANAR = 0x1;
constexpr int32_t POLYGON_FLAG_PLATE = 0x80;

struct BlockTypePart
{
    Vec3 corners[4];
};

struct BlockType
{
    char name[BLOCK_TYPE_NAME_SIZE];
    int32_t vertexCount;
    Vec3* positions;
    Vec3* normals;
    Vec3* tangents;
    float (*texCoords)[2];
    int32_t polygonCount;
    int32_t facePolygonCount;
    uint32_t faceClearMasks[6];
    int32_t (*polygonCorners)[4];
    int32_t* polygonMaterials;
    int32_t* polygonFlags;
    int32_t* polygonFaces;
    int32_t triangleCount;
    int32_t (*triangleCorners)[3];
    int32_t* triangleMaterials;
    int32_t sizeX, sizeY, sizeZ;
    int32_t garageDoor;
    int32_t partCount;
    BlockTypePart* parts;
};

extern BlockType blockTypes[MAX_BLOCK_TYPES];
extern int32_t blockTypeCount;

// The projection code for a unit normal: n.y > 0.707 up (4), n.y < -0.707
// down (3), n.x > 0.707 +x (2), n.x < -0.707 -x (1), n.z > 0.707 +z (6),
// otherwise -z (5).
int ProjectionCodeForNormal(const Vec3* n);

// Takes the staged geometry over into type t (0..65535; other ids do
// nothing). A staging that overflowed gives an empty type.
void FinishBlockType(int32_t t);

// Turns the staged geometry a quarter turn about the vertical axis and sets
// type t's size from the staged type's size (x, y, z) -> (z, y, x).
void RotateBlockMeshQuarterTurn(int32_t t, const int32_t sourceSize[3]);

// Sets the size of type t (ignored for ids outside the table).
void SetBlockTypeSize(int32_t t, int32_t sizeX, int32_t sizeY, int32_t sizeZ);

// The size of type t in cells, each clamped to 0..BLOCK_TYPE_MAX_SIZE (0 for
// an id outside the table).
void GetBlockTypeSize(int32_t t, int32_t size[3]);

// Frees every type's arrays and clears the table to its start-up state.
void ResetBlockTypes();
