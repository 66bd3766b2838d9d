// Brick mesh records: the mesh of one quarter of a Brick (its props,
// fixtures and item sets), taken from a ring of 1024 records whose GPU
// geometry lives in geometry pools 0 (vertices), 3 (indices) and 5
// (adjacency) under the record's number. The cell-layer mesh of a whole
// Brick lives in pools 1, 2 and 4 under the Brick's number.
//
// A Brick's `meshSlots`[q] holds a record number 0..1023 or one of the two
// slot states below; any other value is treated like BRICK_MESH_NONE.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "gpu/geometry_pool.h"
#include "world/block_staging.h"

constexpr int BRICK_MESH_NONE = -1;   // to be built when visible
constexpr int BRICK_MESH_EMPTY = -2;  // built, nothing to draw

constexpr int MAX_BRICK_MESHES = 1024;

// 1 when s is what a Brick's mesh slot may hold: BRICK_MESH_NONE,
// BRICK_MESH_EMPTY or a BrickMesh record.
inline bool IsBrickMeshSlotState(int32_t s)
{
    return s >= BRICK_MESH_EMPTY && s < MAX_BRICK_MESHES;
}
constexpr int BRICK_MESH_MAX_FIXTURES = 128;
constexpr int BRICK_MESH_MAX_ITEMS = 128;
constexpr int BRICK_MESH_MAX_PARTS = 256;

// Geometry pool numbers.
constexpr int POOL_QUARTER_VERTICES = 0;
constexpr int POOL_BRICK_VERTICES = 1;
constexpr int POOL_BRICK_INDICES = 2;
constexpr int POOL_QUARTER_INDICES = 3;
constexpr int POOL_BRICK_ADJACENCY = 4;
constexpr int POOL_QUARTER_ADJACENCY = 5;

struct BrickMeshFixture
{
    int32_t kind;          // bits 0-6 of the fixture word
    int32_t intersection;  // bits 12-23 of the fixture word
    int32_t side;          // (rotation + 2) & 3, rotation = bits 10-11
    Vec3 position;         // world position of the anchor
    Mat3 orientation;
};

struct BrickMeshItem
{
    int32_t itemSet;    // bits 0-9 of the item-set word
    int32_t slot;       // brick slot of the cell
    int32_t spawnMask;  // copy of the cell's spawn mask
    int32_t rotation;   // bits 24-25 of the item-set word
    Vec3 position;      // centre of the cell's floor, world
};

struct BrickMeshPart
{
    int32_t shown;  // 1 when built; cleared by HideBrickMeshPart
    int32_t built;
    int32_t cellX, cellY, cellZ;
    int32_t part;
    Vec3 corners[4];
    Vec3 normal;
};

struct BrickMesh
{
    int32_t owner;    // Brick number served, -1 none
    int32_t quarter;  // 0..3
    int32_t vertexCount;
    int32_t triangleCount;
    int32_t fixtureCount;
    BrickMeshFixture fixtures[BRICK_MESH_MAX_FIXTURES];
    int32_t itemCount;
    BrickMeshItem items[BRICK_MESH_MAX_ITEMS];
    int32_t groupCount;
    BrickMeshGroup groups[BRICK_MESH_GROUPS];
    int32_t partCount;
    BrickMeshPart parts[BRICK_MESH_MAX_PARTS];
};

// The ring (heap, MAX_BRICK_MESHES records; allocated by
// InitBlockWorldMemory) and the next record to claim.
extern BrickMesh* brickMeshes;
extern int32_t nextBrickMesh;


// Drops the quarter's mesh so that it is built again: the slot becomes
// BRICK_MESH_NONE (also from BRICK_MESH_EMPTY); a record number frees the
// record and returns its slots in pools 0, 3 and 5. Brick numbers outside
// 0..4095 and quarters outside 0..3 do nothing.
void ReleaseBrickMesh(int32_t brick, int32_t quarter);

// Switches off, in the current record of the cell's quarter, every part
// entry of that cell with that part number. Cells without a Brick and
// quarters without a record do nothing.
void HideBrickMeshPart(int32_t map, int32_t x, int32_t y, int32_t z, int32_t part);

// Claims the next ring record for (brick, quarter), evicting its previous
// owner's slot to BRICK_MESH_NONE; returns the record number, -1 when the
// records are not allocated or the arguments are out of range.
int32_t ClaimBrickMesh(int32_t brick, int32_t quarter);

// Frees every record (owner -1) and restarts the ring at 0, returning the
// GPU slots of records that held a mesh.
void ResetBrickMeshRing();

// Drops every BrickMesh of every Brick in use: broken-part bits of kind-4
// prop words cleared, spawn masks zeroed, the four quarter slots set to -1
// and the records they held freed with their pool 0, 3 and 5 blocks.
void ResetBrickMeshes();
