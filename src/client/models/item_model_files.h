// Item model files: .it3 (a mesh with texture coordinates per polygon corner
// and convex hulls) and .itm (a mesh with texture coordinates per vertex, an
// origin, an inverse inertia and kind-tagged points), read into the item
// types' drawn meshes, hulls and points.
//
// .it3: version 3, tag 0, mesh section (version 2, vertexCount <= 512,
//       positions, polygonCount <= 512, {cornerCount 3..4, {vertex, u, v}}),
//       tag 1, hull section (the hull block of model_file_blocks.h, faces of
//       3..4 indices).
// .itm: version, origin, inverseInertia, pointCount <= 32, {kind, xyz},
//       vertexCount, {xyz, uv}, polygonCount, {cornerCount 3..4, indices}.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "models/model_file_blocks.h"
#include "world/binary_io.h"

constexpr int32_t IT3_FILE_VERSION = 3;
constexpr int32_t IT3_MESH_VERSION = 2;
constexpr int IT3_MAX_VERTICES = 512;
constexpr int IT3_MAX_POLYGONS = 512;
constexpr int ITEM_HULL_FACE_MAX_INDICES = 4;
constexpr int ITM_MAX_POINTS = 32;
constexpr int ITM_MAX_VERTICES = 16384;
constexpr int ITM_MAX_POLYGONS = 16384;
// The largest files: every list at its capacity with its largest records.
constexpr int64_t IT3_FILE_MAX_BYTES = 4 + 4 + 4 + 4 + (int64_t)IT3_MAX_VERTICES * 12 + 4 +
                                       (int64_t)IT3_MAX_POLYGONS * (4 + 4 * 12) + 4 + HULL_BLOCK_MAX_BYTES;
constexpr int64_t ITM_FILE_MAX_BYTES = 4 + 12 + 12 + 4 + (int64_t)ITM_MAX_POINTS * 16 + 4 +
                                       (int64_t)ITM_MAX_VERTICES * 20 + 4 + (int64_t)ITM_MAX_POLYGONS * (4 + 4 * 4);

struct It3Polygon
{
    int32_t cornerCount;
    int32_t corners[4];
    float cornerUV[4][2];
};

struct It3MeshBlock
{
    int32_t vertexCount;
    Vec3 positions[IT3_MAX_VERTICES];
    int32_t polygonCount;
    It3Polygon polygons[IT3_MAX_POLYGONS];
};

// The .it3 staging: two mesh blocks (the reader uses block 0).
struct It3Workspace
{
    It3MeshBlock meshes[2];
};
extern It3Workspace it3Workspace;

struct ItmPoint
{
    int32_t kind;  // 0 muzzle, 1 and 2 the hands' hold points, others kept only
    Vec3 point;
};

struct ItmFile
{
    Vec3 origin;
    Vec3 inverseInertia;
    int32_t pointCount;
    ItmPoint points[ITM_MAX_POINTS];
    int32_t vertexCount;
    Vec3 positions[ITM_MAX_VERTICES];
    float uvs[ITM_MAX_VERTICES][2];
    int32_t polygonCount;
    int32_t polygons[ITM_MAX_POLYGONS][5];  // corner count, up to 4 vertex indices
};
extern ItmFile itmFile;

// The mesh section body of block 0 or 1 (version word first). A reader
// returns 0 having read only the word for another version, and 0 with the
// stream's error set (block emptied) for a bad count, corner count or index.
int SerializeIt3Mesh(int block, BinaryStream* s);
// The hull section body (the shared hull block) with faces of 3 or 4 indices.
int SerializeIt3Hulls(BinaryStream* s);
// A whole .it3 file from or into mesh block 0 and the hull block.
int StreamIt3File(BinaryStream* s);
// A whole .itm file from or into itmFile.
int StreamItmFile(BinaryStream* s);

// Per item type: u, v of each corner of each drawn triangle (.it3 models),
// null for none.
extern float* itemModelTriangleUV[256];

// Reads an .it3 file into item type `type`: its drawn mesh (vertex uv 0, the
// triangles' corner uv kept apart) and its hulls (12 box edges each, unit
// face normals). A missing or refused file leaves the type as it was.
void LoadItemModelIt3(int type, const char* path);

// Reads an .itm file into item type `type`: positions and points relative to
// the origin, the inverse inertia, the muzzle and hold points by kind; a
// model beyond the unit sphere keeps no triangles. A missing or refused file
// leaves the type as it was.
void LoadItemTypeItm(int type, const char* path);

// Frees what the readers gave item types and empties the staging.
void ResetItemModelFiles();

// [SECTION] Item models into model slots

// Copies item type `type`'s drawn mesh into the builder and finishes it flat
// into `slot`: the watermelon scaled by 1.5, the computer and arcade slots
// with the file's per-corner texture coordinates, the cube wall on one
// palette texel, every other with its vertices' coordinates. A type without
// a mesh gives an empty slot.
void BuildItemTypeModel(int type, int slot);

// Writes the six-sided prism of `type` (bottle or watermelon profile) into
// the type's collision hull: 24 points, one hull of 22 quad faces with unit
// normals and 42 edges.
void BuildItemPrismMesh(int type, float radius1, float radius2, float height);
