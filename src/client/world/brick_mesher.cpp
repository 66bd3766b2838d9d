// The cell-layer mesher.
//
// Sections:
//   TABLES      cube texture axes, face value decoding, weld keys
//   PLACING     Brick frame, positions, quad normals, planar mapping
//   EMISSION    cube faces and BlockType cells into the staging
//   UPLOAD      merge, triangles, groups and the three pool uploads
//   WALK        RebuildBrick and the per-frame walk over dirty Bricks
#include "world/brick_mesher.h"

#include <cmath>
#include <cstdio>

#include "gpu/geometry_pool.h"
#include "world/block_map.h"
#include "world/block_staging.h"
#include "world/block_types.h"
#include "world/brick_mesh.h"
#include "world/mesh_tables.h"
#include "world/polygon_merge.h"
#include "world/quarter_mesher.h"
#include "world/triangulate.h"

// ===========================================================================
// TABLES
// ===========================================================================

// Texture axes of the cube faces, matching the planar projections of the
// block types: -y (x, z), +z (x, y), -x (z, y), -z (-x, y), +x (-z, y),
// +y (x, -z).
const Vec3 CUBE_FACE_U_AXES[6] = {
    {1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0},
};
// Indexed by cube face, where 5 is +y. This is not the numbering of BlockType faces, where 5 is
// +x, so an index from one must not be used for the other.
const Vec3 CUBE_FACE_V_AXES[6] = {
    {0, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, -1},
};

constexpr int32_t FACE_VALUE_PLAIN_LAYERED = 0x4000;  // bit 14
constexpr int32_t FACE_VALUE_ARRAY = 0x8000;          // bit 15
constexpr int32_t FACE_SLOT_MASK = 0xFF;

// Bit 14 is tested before bit 15. Value 0x4305 gives texture 5, layer 3 for either kind of cell.
// Value 0x8123 gives a cube layer 0x123 of the texture array, but a block type just texture 0x23,
// layer 0. With neither bit set, 300 is past the table and reads as texture 0 on a cube, while a
// block type takes the low byte, 44.
FaceTexture DecodeFaceValue(int32_t faceValue, int isCube)
{
    // Drops any sign extension, so only the low 16 bits are decoded.
    const int32_t v = faceValue & 0xFFFF;
    FaceTexture ft{v & 0xFF, 0};
    if (v & FACE_VALUE_PLAIN_LAYERED) {
        ft.layer = (v >> 8) & 0x1F;
    } else if (v & FACE_VALUE_ARRAY) {
        if (isCube) {
            ft.texture = textureArrayMaterial;
            ft.layer = v & 0x3FF;
        }
    } else if (isCube) {
        // The whole value names the texture; the city texture table has 256
        // entries, so a larger number reads as texture 0.
        ft.texture = v < MAX_CITY_TEXTURES ? v : 0;
    }
    return ft;
}

// Weld key of the cell-layer mesher: x | y << 10 | z << 20 of the truncated
// Brick-local position.
static int32_t CellWeldKey(const Vec3& local)
{
    // Unsigned values keep the shifts well defined for negative input. Each axis has 10 bits
    // before it runs into the next, so keys stay distinct for whole coordinates 0 to 1023; (3, 2,
    // 1) gives 3 + 2048 + 1048576 = 1050627.
    const uint32_t x = (uint32_t)TruncateWeldCoordinate(local.x);
    const uint32_t y = (uint32_t)TruncateWeldCoordinate(local.y);
    const uint32_t z = (uint32_t)TruncateWeldCoordinate(local.z);
    return (int32_t)(x | y << 10 | z << 20);
}

static float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// ===========================================================================
// PLACING (shared with the quarter mesher)
// ===========================================================================

BrickFrame GetBrickFrame(int32_t brick)
{
    // Neither the Brick number nor its map is checked here; the caller must do that first, as
    // MeshBrick does.
    const Brick& br = bricks[brick];
    const BlockMap& bm = blockMaps[br.map];
    BrickFrame fr;
    fr.cellSize = bm.cellSize;
    fr.cellsPerUnit = bm.cellsPerUnit;
    // A Brick is 8 cells wide, so with a cell size of 32, brickX 3 starts at 768. The map's origin
    // is kept apart because Brick-local positions, weld keys and texture coordinates leave it out.
    fr.brickOrigin = Vec3{(float)br.brickX * 8.0f * fr.cellSize, (float)br.brickY * 8.0f * fr.cellSize,
                          (float)br.brickZ * 8.0f * fr.cellSize};
    fr.mapOrigin = bm.origin;
    return fr;
}

Vec3 BrickLocalPosition(const BrickFrame& fr, const Vec3& p, int32_t x, int32_t y, int32_t z)
{
    // p is in cell units within the cell and x, y, z is the cell within the Brick; the result is
    // in world units measured from the Brick's corner.
    return Vec3{(p.x + (float)x) * fr.cellSize, (p.y + (float)y) * fr.cellSize, (p.z + (float)z) * fr.cellSize};
}

Vec3 BrickWorldPosition(const BrickFrame& fr, const Vec3& local)
{
    return Vec3{local.x + fr.brickOrigin.x + fr.mapOrigin.x, local.y + fr.brickOrigin.y + fr.mapOrigin.y,
                local.z + fr.brickOrigin.z + fr.mapOrigin.z};
}

int32_t TruncateWeldCoordinate(float f)
{
    // Converting a float outside the int32_t range is undefined. Writing the test as a negation
    // also sends NaN, which fails every comparison, to 0.
    if (!(f > -2147483648.0f && f < 2147483648.0f))
        return 0;
    return (int32_t)f;
}

int CornersInRange(const int32_t* corners, int n, int32_t count)
{
    for (int k = 0; k < n; ++k)
        if (corners[k] < 0 || corners[k] >= count)
            return 0;
    return 1;
}

// Uses the first three corners only, so the quad is taken to be flat. The product is (P2 - P0) x
// (P1 - P0), so corner order sets the side: (0,0,0), (1,0,0), (1,0,1) gives +y, and swapping the
// last two gives -y.
Vec3 StagedQuadNormal(const int32_t corners[4])
{
    const BrickMeshStaging& s = brickMeshStaging;
    const Vec3& P0 = s.vertexPositions[corners[0]];
    const Vec3& P1 = s.vertexPositions[corners[1]];
    const Vec3& P2 = s.vertexPositions[corners[2]];
    const Vec3 e2{P2.x - P0.x, P2.y - P0.y, P2.z - P0.z};
    const Vec3 e1{P1.x - P0.x, P1.y - P0.y, P1.z - P0.z};
    const Vec3 cross{e2.y * e1.z - e2.z * e1.y, e2.z * e1.x - e2.x * e1.z, e2.x * e1.y - e2.y * e1.x};
    Vec3 n;
    ZDNormalizeVec3(&n, &cross);
    return n;
}

// Returns the index of the first vertex added; callers add it to the type's own corner indices, so
// the vertices must go in without gaps and in order. Callers should check StagingHasRoom first,
// because a full staging ends the loop early and the return value does not show it.
int32_t StageBlockTypeVertices(const BrickFrame& fr, const BlockType& bt, int32_t x, int32_t y, int32_t z,
                               int quarterKeys)
{
    BrickMeshStaging& s = brickMeshStaging;
    const int32_t base = s.stagedVertexCount;
    for (int32_t i = 0; i < bt.vertexCount; ++i) {
        const Vec3 local = BrickLocalPosition(fr, bt.positions[i], x, y, z);
        const Vec3 position = BrickWorldPosition(fr, local);
        const int v = StageVertex(&position, &bt.normals[i], &bt.tangents[i], bt.texCoords[i][0], bt.texCoords[i][1]);
        if (v < 0)
            break;
        s.vertexWeldKeys[v] = quarterKeys ? QuarterWeldKey(&local, &bt.normals[i]) : CellWeldKey(local);
    }
    return base;
}

// Takes both origins off again to get back to the Brick-local position, then scales it to cells,
// so the texture repeats per cell and joins up between neighbours. A corner 2 cells along x and 3
// along z gets (2, -3) with no turn and (3, 2) with one.
void SetPlanarTexCoords(const BrickFrame& fr, const int32_t corners[4], int32_t turns)
{
    static const Vec3 us[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
    static const Vec3 vs[4] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    const Vec3& U = us[turns & 3];
    const Vec3& V = vs[turns & 3];
    BrickMeshStaging& s = brickMeshStaging;
    for (int j = 0; j < 4; ++j) {
        const Vec3& pos = s.vertexPositions[corners[j]];
        const Vec3 d{pos.x - fr.brickOrigin.x - fr.mapOrigin.x, pos.y - fr.brickOrigin.y - fr.mapOrigin.y,
                     pos.z - fr.brickOrigin.z - fr.mapOrigin.z};
        s.vertexTexCoords[corners[j]][0] = Dot(U, d) * fr.cellsPerUnit;
        s.vertexTexCoords[corners[j]][1] = Dot(V, d) * fr.cellsPerUnit;
    }
}

// ===========================================================================
// EMISSION
// ===========================================================================

static void EmitCubeCell(const BrickFrame& fr, int32_t x, int32_t y, int32_t z, CellValue cell,
                         const FaceTexture tex[CELL_FACE_VALUES])
{
    BrickMeshStaging& s = brickMeshStaging;
    // Bits 24-25 hold the cell's quarter turns; for a cube they affect only the top face's
    // texture.
    const int32_t r = (int32_t)((cell >> 24) & 3);
    for (int f = 0; f < 6; ++f) {
        // Bits 0-5 of the cell say which faces are drawn.
        if (!(cell & (1u << f)))
            continue;
        // Room for the whole face is checked up front, which is why the indices from StageVertex
        // and StagePolygon are used below without a test. Setting overflow ends the cell loops in
        // MeshBrick and makes FinishBrickMesh draw the Brick empty.
        if (!StagingHasRoom(4, 1)) {
            s.overflow = 1;
            return;
        }
        const int32_t t = tex[f].texture;
        const float scaleU = CityTextureScaleU(t);
        const float scaleV = CityTextureScaleV(t);
        int32_t corner[4];
        float uv[4][2];
        for (int k = 0; k < 4; ++k) {
            const Vec3 local = BrickLocalPosition(fr, CUBE_CORNERS[CUBE_FACE_CORNERS[f][k]], x, y, z);
            // Measured from the Brick's corner and not the cell's, so the texture continues from
            // one cube to the next.
            uv[k][0] = Dot(local, CUBE_FACE_U_AXES[f]) * scaleU;
            uv[k][1] = Dot(local, CUBE_FACE_V_AXES[f]) * scaleV;
            const Vec3 position = BrickWorldPosition(fr, local);
            corner[k] = StageVertex(&position, &CUBE_FACE_NORMALS[f], &CUBE_FACE_U_AXES[f], uv[k][0], uv[k][1]);
            s.vertexWeldKeys[corner[k]] = CellWeldKey(local);
            s.vertexTexCoords[corner[k]][2] = (float)tex[f].layer;
        }
        if (f == 5) {
            // A turned cube turns the texture of its top face with it.
            for (int32_t turn = 0; turn < r; ++turn) {
                // One turn shifts the coordinates round the corners: 0 takes from 3, 3 from 2, 2
                // from 1, and 1 gets the saved old value of 0. The positions stay put.
                const float u0 = uv[0][0], v0 = uv[0][1];
                uv[0][0] = uv[3][0], uv[0][1] = uv[3][1];
                uv[3][0] = uv[2][0], uv[3][1] = uv[2][1];
                uv[2][0] = uv[1][0], uv[2][1] = uv[1][1];
                uv[1][0] = u0, uv[1][1] = v0;
            }
            // The vertices were staged with the unturned coordinates, so these replace them. The
            // layer in the third component is left as set.
            for (int k = 0; k < 4; ++k) {
                s.vertexTexCoords[corner[k]][0] = uv[k][0];
                s.vertexTexCoords[corner[k]][1] = uv[k][1];
            }
        }
        const int p = StagePolygon(corner[0], corner[1], corner[2], corner[3], t, 0);
        s.polygonNormals[p] = CUBE_FACE_NORMALS[f];
    }
}

static void EmitBlockTypeCell(const BrickFrame& fr, int32_t x, int32_t y, int32_t z, CellValue cell, int32_t faceMask,
                              const FaceTexture tex[CELL_FACE_VALUES])
{
    BrickMeshStaging& s = brickMeshStaging;
    const BlockType& bt = blockTypes[cell & CELL_BLOCK_TYPE_MASK];
    const int32_t r = (int32_t)((cell >> 24) & 3);
    const int32_t V = bt.vertexCount;
    // An empty type, such as FinishBlockType leaves after a failed build, draws nothing.
    if (V <= 0 || !bt.positions || !bt.normals || !bt.tangents || !bt.texCoords)
        return;
    // Covers vertices and polygons only; triangles are checked one at a time through the result of
    // StageTriangle.
    if (!StagingHasRoom(V, bt.polygonCount > 0 ? bt.polygonCount : 0)) {
        s.overflow = 1;
        return;
    }

    const int32_t base = StageBlockTypeVertices(fr, bt, x, y, z, 0);

    for (int32_t k = 0; k < bt.polygonCount && bt.polygonCorners && bt.polygonMaterials && bt.polygonFlags; ++k) {
        // The mask applies only to the face polygons that FinishBlockType moved to the front, so
        // polygons inside the cell are drawn whatever the neighbours are.
        if (k < bt.facePolygonCount && ((uint32_t)faceMask >> (k % 32)) & 1u)
            continue;  // covered by a neighbour
        // Tested against the type's own vertex count before base is added; a bad index could
        // otherwise reach vertices of another cell.
        if (!CornersInRange(bt.polygonCorners[k], 4, V))
            continue;
        int32_t c[4];
        for (int j = 0; j < 4; ++j)
            c[j] = bt.polygonCorners[k][j] + base;
        // The low byte of the material code picks one of the cell's face values, so the same type
        // can carry different textures in different cells.
        int32_t slot = bt.polygonMaterials[k] & FACE_SLOT_MASK;
        if (slot >= CELL_FACE_VALUES)
            slot = 0;  // names no face value of the cell
        for (int j = 0; j < 4; ++j)
            s.vertexTexCoords[c[j]][2] = (float)tex[slot].layer;
        if (bt.polygonFlags[k] & POLYGON_FLAG_PLANAR)
            SetPlanarTexCoords(fr, c, (r + (bt.polygonMaterials[k] >> 12)) & 3);
        // Computed from the staged world positions, so it follows the polygon's real plane even
        // where the vertex normals are smoothed.
        const Vec3 n = StagedQuadNormal(c);
        const int p = StagePolygon(c[0], c[1], c[2], c[3], tex[slot].texture, 0);
        s.polygonNormals[p] = n;
    }

    for (int32_t k = 0; k < bt.triangleCount && bt.triangleCorners && bt.triangleMaterials; ++k) {
        const int32_t* tc = bt.triangleCorners[k];
        if (!CornersInRange(tc, 3, V))
            continue;
        int32_t slot = bt.triangleMaterials[k];
        if (slot < 0 || slot >= CELL_FACE_VALUES)
            slot = 0;
        // A triangle takes the normal of its first corner instead of computing one.
        const Vec3 n = s.vertexNormals[tc[0] + base];
        if (StageTriangle(tc[0] + base, tc[1] + base, tc[2] + base, tex[slot].texture, &n) < 0)
            return;
    }
}

// ===========================================================================
// UPLOAD
// ===========================================================================

// The Brick draws nothing: its three pool slots are emptied.
static void UploadEmptyBrickMesh(Brick& br, int32_t brick)
{
    br.triangleCount = 0;
    br.groupCount = 0;
    UploadGeometrySlot(GEOMETRY_POOL_CELL_VERTICES, brick, nullptr, 0);
    UploadGeometrySlot(GEOMETRY_POOL_CELL_INDICES, brick, nullptr, 0);
    UploadGeometrySlot(GEOMETRY_POOL_CELL_ADJACENCY, brick, nullptr, 0);
}

// The order matters: polygons are merged while they are still polygons, then split into triangles,
// and unused vertices are dropped before the vertex output is written. Any failure on the way
// uploads empty slots, so the Brick does not keep showing its previous mesh.
static void FinishBrickMesh(Brick& br, int32_t brick)
{
    BrickMeshStaging& s = brickMeshStaging;
    MergeBrickPolygons();
    if (!SplitBrickPolygons() || s.overflow) {
        std::fprintf(stderr, "world: Brick %d has more geometry than a mesh can hold; drawn empty\n", brick);
        UploadEmptyBrickMesh(br, brick);
        return;
    }
    DropUnusedStagedVertices();

    const int32_t V = WriteStagedVertexOutput();
    const int32_t vertexPlaced =
        UploadGeometrySlot(GEOMETRY_POOL_CELL_VERTICES, brick, s.vertexOutput, V * (int32_t)sizeof(BrickVertex));
    const int32_t T = s.stagedTriangleCount;
    if (!vertexPlaced) {
        // No vertices on the GPU (none at all, or too many for one block):
        // indices without their vertices must not be drawn.
        UploadEmptyBrickMesh(br, brick);
        return;
    }
    br.triangleCount = T;
    FindBrickTriangleNeighbours();
    br.groupCount = BuildMaterialGroups(br.groups);
    // Each triangle takes 12 bytes of index data and 24 of adjacency, so 100 triangles send 1200
    // and 2400 bytes.
    UploadGeometrySlot(GEOMETRY_POOL_CELL_INDICES, brick, s.indexOutput, T * 12);
    UploadGeometrySlot(GEOMETRY_POOL_CELL_ADJACENCY, brick, s.adjacencyOutput, T * 24);
}

// Builds the cell layer only. It neither clears dirty nor drops the quarter meshes; RebuildBrick
// and MeshDirtyBricks do both after calling it. The result is 0 on every path and says nothing
// about success.
int32_t MeshBrick(int32_t brick)
{
    if (!bricks || (uint32_t)brick >= (uint32_t)MAX_BRICKS)
        return 0;
    Brick& br = bricks[brick];
    if (!br.inUse || (uint32_t)br.map >= (uint32_t)MAX_BLOCK_MAPS)
        return 0;
    const BrickFrame fr = GetBrickFrame(brick);

    // The staging is one shared area, so a Brick has to be finished before the next one starts.
    ResetStaging();
    BrickMeshStaging& s = brickMeshStaging;
    for (int32_t y = 0; y < 8 && !s.overflow; ++y)
        for (int32_t z = 0; z < 8 && !s.overflow; ++z)
            for (int32_t x = 0; x < 8 && !s.overflow; ++x) {
                const int32_t slot = BrickSlot(x, y, z);
                const CellValue cell = br.cells[slot];
                const CellValue kind = CellKind(cell);
                if (kind != CELL_KIND_CUBE && kind != CELL_KIND_BLOCK)
                    continue;
                const int isCube = kind == CELL_KIND_CUBE;
                FaceTexture tex[CELL_FACE_VALUES];
                for (int i = 0; i < CELL_FACE_VALUES; ++i)
                    tex[i] = DecodeFaceValue((uint16_t)br.faceData[slot][i], isCube);
                if (isCube)
                    EmitCubeCell(fr, x, y, z, cell, tex);
                else
                    EmitBlockTypeCell(fr, x, y, z, cell, br.faceMasks[slot], tex);
            }

    FinishBrickMesh(br, brick);
    return 0;
}

// ===========================================================================
// WALK
// ===========================================================================

static void DropQuarterMeshes(int32_t brick)
{
    // Sets the four slots to BRICK_MESH_NONE, so the quarters are built again after the cell layer
    // has changed.
    for (int32_t q = 0; q < BRICK_QUARTERS; ++q)
        ReleaseBrickMesh(brick, q);
}

// Ignores both the dirty flag and brickMeshingFlag, so it rebuilds at once even while the
// per-frame walk is switched off.
void RebuildBrick(int32_t brick)
{
    if (!bricks || (uint32_t)brick >= (uint32_t)MAX_BRICKS || !bricks[brick].inUse)
        return;
    MeshBrick(brick);
    DropQuarterMeshes(brick);
    bricks[brick].dirty = 0;
}

// While this is 0, MeshDirtyBricks returns at once and the dirty flags stay set, so the waiting
// Bricks are meshed when it is turned on again.
int32_t brickMeshingFlag = 1;

int32_t MeshDirtyBricks()
{
    if (!bricks || !brickMeshingFlag)
        return 0;
    int32_t meshed = 0;
    for (int32_t b = 0; b < brickPoolExtent; ++b) {
        Brick& br = bricks[b];
        if (!br.inUse)
            continue;
        if (br.dirty) {
            MeshBrick(b);
            DropQuarterMeshes(b);
            br.dirty = 0;
            ++meshed;
        }
        // Checked for clean Bricks too, and not counted in the result, which covers dirty Bricks
        // only.
        if (br.itemsChanged)
            RemeshBrick(b);
    }
    return meshed;
}

void ResetBrickMesher()
{
    brickMeshingFlag = 1;
}
