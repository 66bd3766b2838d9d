// The cell-layer mesher: turns the cell layer of one Brick (cube cells with
// their visible faces, BlockType cells with their polygons and triangles)
// into that Brick's GPU mesh, uploaded to geometry pools 1 (vertices), 2
// (indices by material) and 4 (adjacency) under the Brick's number, with the
// material groups stored in the Brick.
//
// The prop, fixture and item-set layers are meshed per quarter by the quarter
// mesher instead.
//
// Face values of a cell (eight per cell) decode into a texture number and a
// texture-array layer:
//   bit 14 set            texture bits 0-7, layer bits 8-12 (both kinds)
//   bit 15 set, 14 clear  cube: the texture array, layer bits 0-9;
//                         BlockType: texture bits 0-7, layer 0
//   neither               cube: the whole value, layer 0 (a value above 255
//                         reads as texture 0); BlockType: bits 0-7, layer 0
#pragma once

#include <cstdint>

#include "foundation/math.h"

struct BlockType;

// ---------------------------------------------------------------------------
// Placing a Brick's geometry (shared by the cell-layer and quarter meshers)
// ---------------------------------------------------------------------------

// Where a Brick's cells lie in the world. A vertex of cell (x, y, z) at p (in
// cell units) has the Brick-local position (p + (x, y, z)) * cellSize and the
// world position (local + brickOrigin) + mapOrigin.
struct BrickFrame
{
    Vec3 brickOrigin;  // float(brick coordinate) * 8 * cellSize per axis
    Vec3 mapOrigin;
    float cellSize;
    float cellsPerUnit;
};

// The frame of Brick `brick`; the caller has checked that the Brick is in
// use and its map number is 0..3.
BrickFrame GetBrickFrame(int32_t brick);

// (p + (x, y, z)) * cellSize.
Vec3 BrickLocalPosition(const BrickFrame& fr, const Vec3& p, int32_t x, int32_t y, int32_t z);

// (local + brickOrigin) + mapOrigin.
Vec3 BrickWorldPosition(const BrickFrame& fr, const Vec3& local);

// A weld-key coordinate: truncation toward zero; a value that an int32
// cannot hold gives 0.
int32_t TruncateWeldCoordinate(float f);

// 1 when each of the n corner numbers lies in 0 .. count - 1.
int CornersInRange(const int32_t* corners, int n, int32_t count);

// Unit normal of staged corners c0, c1, c2: (P2 - P0) x (P1 - P0), a zero
// vector staying zero.
Vec3 StagedQuadNormal(const int32_t corners[4]);

// Appends the vertices of block type `bt` placed at cell (x, y, z) of the
// Brick (texture layer 0), with the weld keys of the cell-layer mesher
// (quarterKeys 0) or of the quarter mesher (quarterKeys 1), and returns the
// number of the first. The caller has checked the type's arrays and the
// staging's room.
int32_t StageBlockTypeVertices(const BrickFrame& fr, const BlockType& bt, int32_t x, int32_t y, int32_t z,
                               int quarterKeys);

// Planar texture coordinates of the four staged corners, following the world
// rather than the block: after `turns` quarter turns of the axes U = (1, 0,
// 0), V = (0, 0, -1) (each turn (U, V) becomes (-V, U)), u = (U . d) *
// cellsPerUnit and v = (V . d) * cellsPerUnit with d the Brick-local
// position. The layer is left alone.
void SetPlanarTexCoords(const BrickFrame& fr, const int32_t corners[4], int32_t turns);

// Cube faces (0 -y, 1 +z, 2 -x, 3 -z, 4 +x, 5 +y): the directions along which
// a face's texture u and v grow.
extern const Vec3 CUBE_FACE_U_AXES[6];
extern const Vec3 CUBE_FACE_V_AXES[6];

// A decoded face value.
struct FaceTexture
{
    int32_t texture;
    int32_t layer;
};

// Decodes a face value (the 16 stored bits) for a cube cell (isCube 1) or a
// BlockType cell (isCube 0).
FaceTexture DecodeFaceValue(int32_t faceValue, int isCube);

// Meshes the cell layer of Brick `brick` and uploads it; always returns 0. A
// Brick number outside 0..4095 or a Brick not in use changes nothing. A
// Brick whose geometry does not fit the staging, or whose vertex block cannot
// be placed, ends with an empty mesh (no blocks, triangleCount and
// groupCount 0).
int32_t MeshBrick(int32_t brick);

// MeshBrick, then the four quarter meshes dropped and `dirty` cleared, for a
// Brick in use.
void RebuildBrick(int32_t brick);

// 1 (the start-up value) lets the per-frame Brick walk mesh; the developer
// key step clears it while F is held, so a developer can freeze the city's
// meshes and look at them while cells change (the changes wait, flagged).
extern int32_t brickMeshingFlag;

// The main loop's per-frame Brick walk, once per frame before the frame is
// drawn: for Bricks 0..4095 in use, a dirty Brick is meshed, its four quarter
// meshes dropped and `dirty` cleared; then changed spawn masks are applied
// (RemeshBrick). While brickMeshingFlag is clear nothing is done and every
// flag stays set. Returns the number of Bricks meshed.
int32_t MeshDirtyBricks();

// The meshing flag back to its start-up value.
void ResetBrickMesher();
