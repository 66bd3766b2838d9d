// Item meshes (data/item/<file>): textured triangle meshes with their
// picture, read and written through one layout function, and made into
// item models.
//
// Layout: version 2, textureName[64], vertexCount, {xyz, uv} x vertexCount,
// triangleCount, {3 indices} x triangleCount.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "world/binary_io.h"

constexpr int32_t ITEM_MESH_FILE_VERSION = 2;
constexpr int MAX_ITEM_MESHES = 128;
constexpr int ITEM_MESH_NAME_SIZE = 64;

// A textured triangle mesh with its picture's file name.
struct ItemMeshFile
{
    char textureName[ITEM_MESH_NAME_SIZE];
    int32_t vertexCount;
    Vec3* positions;   // owned
    float* uvs;        // owned, 2 per vertex
    int32_t triangleCount;
    int32_t* triangles;  // owned, 3 per triangle
};

extern ItemMeshFile itemMeshes[MAX_ITEM_MESHES];
extern int32_t itemMeshCount;  // records the start-up builds models of

// Reads or writes an item mesh body (after the version word); a reader
// refuses counts above the model builder's, indices outside the vertices
// and texture names that are not plain .png file names.
int StreamItemMeshFile(BinaryStream* s, ItemMeshFile* mesh);

// Reads data/item/<fileName> into itemMeshes[n] and loads its picture from
// data/item into itemMeshTextures[n]. A missing, other-version or refused
// file changes nothing and loads no picture.
void LoadItemMesh(int n, const char* fileName);

// Writes itemMeshes[n] to data/item/<fileName>; with overwrite 0 an existing
// file is kept. 1 when written.
int SaveItemMesh(int n, const char* fileName, int overwrite);

// Item mesh n finished flat into `slot`, every corner with its vertex's uv.
void BuildItemMeshModel(int mesh, int slot);

// Frees every item mesh and empties the table.
void ResetItemMeshes();
