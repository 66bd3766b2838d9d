// The quarter mesher.
//
// Sections:
//   EMISSION    props, fixtures and item sets of a quarter into the staging
//   MESHING     budget, record claim, triangles and uploads
//   SPAWN MASKS RemeshBrick
#include "world/quarter_mesher.h"

#include <cstdio>
#include <cstring>

#include "foundation/clock.h"
#include "foundation/invariant.h"
#include "gpu/geometry_pool.h"
#include "world/block_map.h"
#include "world/block_staging.h"
#include "world/block_types.h"
#include "world/brick_mesh.h"
#include "world/brick_mesher.h"
#include "world/mesh_tables.h"
#include "world/polygon_merge.h"
#include "world/triangulate.h"

// Builds the mesh of one quarter of a Brick on the CPU and hands it to the geometry pools under a
// claimed record number. MeshBrickQuarter drives the work: it checks the slot and the budget, and
// EmitQuarter then fills the shared staging buffers with props and the static lists below with
// fixtures and item sets. The staged quads are merged and split, a record is claimed, the lists
// are copied into it and the geometry is uploaded. Staging and lists hold one quarter at a time,
// so a quarter must be finished before the next begins. RemeshBrick refreshes spawn masks in
// records that already exist.
int32_t quartersMeshedThisFrame;
uint32_t meshBudgetStart;

// The quarter's entries, gathered before a record is claimed.
static BrickMeshFixture quarterFixtures[BRICK_MESH_MAX_FIXTURES];
// Only entries below this count belong to the current quarter; those above it are left over from
// earlier ones.
static int32_t quarterFixtureCount;
static BrickMeshItem quarterItems[BRICK_MESH_MAX_ITEMS];
static int32_t quarterItemCount;

// Quarter turns as single-precision angles.
static const float QUARTER_TURN_ANGLES[4] = {0.0f, 1.5707964f, 3.1415927f, 4.712389f};

// Material codes of a block type polygon: 0..7 a prop parameter byte, 8..15
// a face value of the cell.
constexpr int32_t MATERIAL_CODE_PARAMS_END = 8;
constexpr int32_t MATERIAL_CODE_FACES_END = 16;
// Other flags are masked off before staging, so the flag comparison in the merge sees only this
// one, and quads that differ in another flag can still join.
constexpr int32_t POLYGON_FLAG_KEPT = POLYGON_FLAG_PLATE;

void BeginQuarterMeshFrame()
{
    quartersMeshedThisFrame = 0;
    meshBudgetStart = vl_GetTicks();
}

// With the quarter count at 0 the next quarter passes the budget whatever the clock says, so a
// start time of 0 does no harm before the first BeginQuarterMeshFrame.
void ResetQuarterMesher()
{
    quartersMeshedThisFrame = 0;
    meshBudgetStart = 0;
    quarterFixtureCount = 0;
    quarterItemCount = 0;
}

// Adding 1 moves normal components from -1..1 to 0..2, which fits two bits. Position (3, 4, 5)
// with normal (0, 1, 0) gives 0x050403 for the position and 1, 2, 1 for the normal, together
// 0x19050403. Fractions are lost, so different positions can share a key; the merge therefore
// compares the real coordinates after the keys. A coordinate of 256 or more would spill into the
// next field.
int32_t QuarterWeldKey(const Vec3* local, const Vec3* normal)
{
    const uint32_t x = (uint32_t)TruncateWeldCoordinate(local->x);
    const uint32_t y = (uint32_t)TruncateWeldCoordinate(local->y);
    const uint32_t z = (uint32_t)TruncateWeldCoordinate(local->z);
    const uint32_t nx = (uint32_t)TruncateWeldCoordinate(1.0f + normal->x);
    const uint32_t ny = (uint32_t)TruncateWeldCoordinate(1.0f + normal->y);
    const uint32_t nz = (uint32_t)TruncateWeldCoordinate(1.0f + normal->z);
    return (int32_t)(x | y << 8 | z << 16 | nx << 24 | ny << 26 | nz << 28);
}

// ===========================================================================
// EMISSION
// ===========================================================================

// The material of a polygon material code: a parameter byte, the texture of
// a face value (a negative one names a wall texture layer), or 0 for codes
// that name neither.
static int32_t PolygonMaterial(int32_t code, const uint8_t params[PROP_PARAMS], const int16_t faces[CELL_FACE_VALUES])
{
    if (code >= 0 && code < MATERIAL_CODE_PARAMS_END)
        return params[code];
    if (code >= MATERIAL_CODE_PARAMS_END && code < MATERIAL_CODE_FACES_END) {
        const int32_t f = faces[code - MATERIAL_CODE_PARAMS_END];
        if (f >= 0)
            return f & 0xFF;
        // The mask is applied to the sign-extended value, so it takes the low bits of the two's
        // complement form: -1 selects the highest index the mask allows.
        return wallTextureLayers[f & WALL_LAYER_INDEX_MASK].texture;
    }
    return 0;
}

// Unpacks the cell's prop word (type in the low bits, broken parts in bits 16-23, quarter turns in
// bits 24-25) and stages the type's vertices first, then parts, quads and triangles that refer to
// them.
static void EmitProp(const BrickFrame& fr, const Brick& br, int32_t x, int32_t y, int32_t z, int32_t slot)
{
    BrickMeshStaging& s = brickMeshStaging;
    const CellValue pw = br.props[slot];
    const BlockType& bt = blockTypes[pw & CELL_BLOCK_TYPE_MASK];
    const int32_t r = (int32_t)((pw >> 24) & 3);
    const uint32_t broken = (pw >> 16) & 0xFF;
    const uint8_t* P = br.propParams[slot];
    const int16_t* F = br.faceData[slot];
    // A type lacking one of the four vertex arrays counts as having no vertices, and V is also the
    // bound for the corner indices accepted below.
    const int32_t V = bt.vertexCount > 0 && bt.positions && bt.normals && bt.tangents && bt.texCoords ? bt.vertexCount : 0;
    const int32_t polygons = bt.polygonCorners && bt.polygonMaterials && bt.polygonFlags && bt.polygonCount > 0
                                 ? bt.polygonCount
                                 : 0;
    // Room is tested for the whole prop before anything is staged, so no half of its quads is left
    // behind. The overflow mark stops further props and makes MeshBrickQuarter drop the quarter's
    // geometry.
    if (!StagingHasRoom(V, polygons)) {
        s.overflow = 1;
        return;
    }

    // Corner indices in the block type start at 0 for each type; adding base turns them into
    // staged vertex numbers.
    const int32_t base = V > 0 ? StageBlockTypeVertices(fr, bt, x, y, z, 1) : s.stagedVertexCount;

    for (int32_t k = 0; k < bt.partCount && bt.parts; ++k) {
        // Broken bits exist for parts 0 to 7 only: a value of 5 leaves out parts 0 and 2, while
        // part 8 and later are kept as long as there is room.
        if ((k < 8 && (broken >> k) & 1u) || s.stagedPartCount >= STAGING_MAX_PARTS)
            continue;
        Vec3 kc[4];
        for (int j = 0; j < 4; ++j)
            kc[j] = BrickWorldPosition(fr, BrickLocalPosition(fr, bt.parts[k].corners[j], x, y, z));
        // Reversing the corner order reverses the winding of the part's quad.
        const Vec3 abcd[4] = {kc[3], kc[2], kc[1], kc[0]};
        const int n = StagePart(abcd);
        StagedPart& sp = s.parts[n];
        sp.cellX = x;
        sp.cellY = y;
        sp.cellZ = z;
        // The type's own part number is stored, not n, because skipped parts make the two differ.
        sp.part = k;
    }

    for (int32_t k = 0; k < polygons; ++k) {
        const int32_t* pc = bt.polygonCorners[k];
        if (!CornersInRange(pc, 4, V))
            continue;
        int32_t c[4];
        for (int j = 0; j < 4; ++j)
            c[j] = pc[j] + base;
        const int32_t word = bt.polygonMaterials[k];
        const int32_t material = PolygonMaterial(word & 0xFF, P, F);
        // The quarter turn stored in the material word adds to the prop's rotation and wraps at 4:
        // 3 with r = 2 gives 1.
        if (bt.polygonFlags[k] & POLYGON_FLAG_PLANAR)
            SetPlanarTexCoords(fr, c, ((word >> 12) + r) & 3);
        const Vec3 normal = StagedQuadNormal(c);
        const int p = StagePolygon(c[0], c[1], c[2], c[3], material, bt.polygonFlags[k] & POLYGON_FLAG_KEPT);
        // The normal comes from the staged corners, after rotation, and the merge compares it
        // between quads; a slot left unset would hold an old value.
        s.polygonNormals[p] = normal;
    }

    for (int32_t k = 0; k < bt.triangleCount && bt.triangleCorners && bt.triangleMaterials; ++k) {
        const int32_t* tc = bt.triangleCorners[k];
        if (!CornersInRange(tc, 3, V))
            continue;
        const int32_t code = bt.triangleMaterials[k];
        // Triangles take parameter codes only; a face code, which a quad would resolve, gives
        // material 0 here.
        const int32_t material = code >= 0 && code < MATERIAL_CODE_PARAMS_END ? P[code] : 0;
        const Vec3 n = s.vertexNormals[tc[0] + base];
        if (StageTriangle(tc[0] + base, tc[1] + base, tc[2] + base, material, &n) < 0)
            return;
    }
}

static void EmitFixture(const BrickFrame& fr, int32_t fw, int32_t x, int32_t y, int32_t z)
{
    if (quarterFixtureCount >= BRICK_MESH_MAX_FIXTURES)
        return;
    const int32_t kind = fw & 0x7F;
    const int32_t r = (fw >> 10) & 3;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    Vec3 o = fixtureAnchorOffsets[kind];
    Mat3 m{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    // Without a turn the matrix stays an exact identity. Otherwise offset and orientation turn by
    // the same angle, so the anchor keeps its place relative to the fixture.
    if (r != 0) {
        ZDRotateVec3(&o, &up, QUARTER_TURN_ANGLES[r]);
        ZDRotateAndNormalizeMat3(&m, &up, QUARTER_TURN_ANGLES[r]);
    }
    const Vec3 local{((float)x + 0.5f) * fr.cellSize + o.x, (float)y * fr.cellSize + o.y,
                     ((float)z + 0.5f) * fr.cellSize + o.z};
    BrickMeshFixture& f = quarterFixtures[quarterFixtureCount++];
    f.kind = kind;
    f.intersection = (fw >> 12) & 0xFFF;
    // The side lies two quarter turns from the rotation: r = 0 gives 2 and r = 3 gives 1.
    f.side = (r + 2) & 3;
    f.position = BrickWorldPosition(fr, local);
    f.orientation = m;
}

static void EmitItemSet(const BrickFrame& fr, const Brick& br, int32_t x, int32_t y, int32_t z, int32_t slot)
{
    if (quarterItemCount >= BRICK_MESH_MAX_ITEMS)
        return;
    const int32_t iw = br.itemSets[slot];
    const Vec3 local{((float)x + 0.5f) * fr.cellSize, (float)y * fr.cellSize, ((float)z + 0.5f) * fr.cellSize};
    BrickMeshItem& it = quarterItems[quarterItemCount++];
    it.itemSet = iw & 0x3FF;
    // The slot lets RemeshBrick find this cell's spawn mask again later.
    it.slot = slot;
    it.spawnMask = br.spawnMasks[slot];
    it.rotation = (iw >> 24) & 3;
    it.position = BrickWorldPosition(fr, local);
}

// The three passes over the quarter's cells: rows 2q and 2q + 1, z, then x.
static void EmitQuarter(const BrickFrame& fr, const Brick& br, int32_t q)
{
    quarterFixtureCount = 0;
    quarterItemCount = 0;
    for (int32_t y = 2 * q; y <= 2 * q + 1; ++y)
        for (int32_t z = 0; z < 8; ++z)
            for (int32_t x = 0; x < 8; ++x) {
                const int32_t slot = BrickSlot(x, y, z);
                if (CellKind(br.props[slot]) == CELL_KIND_BLOCK && !brickMeshStaging.overflow)
                    EmitProp(fr, br, x, y, z, slot);
            }
    // Fixtures and item sets are gathered even after a prop overflowed, because the record keeps
    // them without geometry.
    for (int32_t y = 2 * q; y <= 2 * q + 1; ++y)
        for (int32_t z = 0; z < 8; ++z)
            for (int32_t x = 0; x < 8; ++x) {
                const int32_t fw = br.fixtures[BrickSlot(x, y, z)];
                if (fw > 0)
                    EmitFixture(fr, fw, x, y, z);
            }
    for (int32_t y = 2 * q; y <= 2 * q + 1; ++y)
        for (int32_t z = 0; z < 8; ++z)
            for (int32_t x = 0; x < 8; ++x) {
                const int32_t slot = BrickSlot(x, y, z);
                if (br.itemSets[slot] != 0)
                    EmitItemSet(fr, br, x, y, z, slot);
            }
}

// ===========================================================================
// MESHING
// ===========================================================================

static bool BudgetAllowsQuarter()
{
    // The first non-empty quarter ignores the clock, so meshing advances even in a frame that is
    // already late.
    if (quartersMeshedThisFrame <= 0)
        return true;
    // Unsigned subtraction stays right when the clock wraps: a start of 0xFFFFFFFA and a reading
    // of 4 give 10 ms.
    return (uint32_t)(vl_GetTicks() - meshBudgetStart) <= MESH_BUDGET_MS;
}

// The record keeps its entries but no geometry: vertex, index and adjacency
// slots emptied.
static void UploadEmptyQuarterMesh(BrickMesh& m, int32_t n)
{
    m.vertexCount = 0;
    m.triangleCount = 0;
    m.groupCount = 0;
    UploadGeometrySlot(GEOMETRY_POOL_QUARTER_VERTICES, n, nullptr, 0);
    UploadGeometrySlot(GEOMETRY_POOL_QUARTER_INDICES, n, nullptr, 0);
    UploadGeometrySlot(GEOMETRY_POOL_QUARTER_ADJACENCY, n, nullptr, 0);
}

void MeshBrickQuarter(int32_t brick, int32_t quarter)
{
    if (!bricks || (uint32_t)brick >= (uint32_t)MAX_BRICKS || (uint32_t)quarter >= (uint32_t)BRICK_QUARTERS)
        return;
    Brick& br = bricks[brick];
    if (!br.inUse)
        return;
    VL_ASSERT_INDEX(br.map, MAX_BLOCK_MAPS);
    const int32_t slotState = br.meshSlots[quarter];
    VL_ASSERT(IsBrickMeshSlotState(slotState));
    if (slotState != BRICK_MESH_NONE)
        return;
    // The slot is left as it was, so a later call tries the quarter again.
    if (!BudgetAllowsQuarter())
        return;

    const BrickFrame fr = GetBrickFrame(brick);

    ResetStaging();
    BrickMeshStaging& s = brickMeshStaging;
    EmitQuarter(fr, br, quarter);

    const bool noGeometry = s.stagedPolygonCount == 0 && s.stagedTriangleCount == 0;
    if (noGeometry && quarterFixtureCount == 0 && quarterItemCount == 0) {
        // Marking the slot stops later calls at the state test above, without another walk over
        // the cells.
        br.meshSlots[quarter] = BRICK_MESH_EMPTY;
        return;
    }
    ++quartersMeshedThisFrame;

    bool keepGeometry = !s.overflow;
    if (keepGeometry) {
        // The merge must come before the split because it works on whole quads. It only removes
        // polygons, so it cannot cause an overflow itself.
        MergeBrickPolygonsByMaterial();
        keepGeometry = SplitQuarterPolygons() && !s.overflow;
    }
    if (keepGeometry)
        DropUnusedStagedVertices();
    else
        std::fprintf(stderr, "world: Brick %d quarter %d has more geometry than a mesh can hold; drawn without it\n",
                     brick, quarter);

    // The record is claimed only after the empty case has returned, so empty quarters use none.
    const int32_t n = ClaimBrickMesh(brick, quarter);
    if (n < 0)
        return;
    BrickMesh& m = brickMeshes[n];
    m.fixtureCount = quarterFixtureCount;
    std::memcpy(m.fixtures, quarterFixtures, sizeof(BrickMeshFixture) * (size_t)quarterFixtureCount);
    m.itemCount = quarterItemCount;
    std::memcpy(m.items, quarterItems, sizeof(BrickMeshItem) * (size_t)quarterItemCount);
    // Set before the early return below, so a record without geometry lists no parts.
    m.partCount = 0;

    if (!keepGeometry) {
        UploadEmptyQuarterMesh(m, n);
        return;
    }

    FindQuarterTriangleNeighbours();
    const int32_t V = WriteStagedVertexOutput();
    m.vertexCount = V;
    const int32_t vertexPlaced =
        UploadGeometrySlot(GEOMETRY_POOL_QUARTER_VERTICES, n, s.vertexOutput, V * (int32_t)sizeof(BrickVertex));
    const int32_t T = s.stagedTriangleCount;
    // With V at 0 there was nothing to place, so that case is not treated as a failed upload.
    if (!vertexPlaced && V > 0) {
        // Indices whose vertices are not on the GPU must not be drawn.
        UploadEmptyQuarterMesh(m, n);
    } else {
        m.triangleCount = T;
        m.groupCount = BuildMaterialGroups(m.groups);
        UploadGeometrySlot(GEOMETRY_POOL_QUARTER_INDICES, n, s.indexOutput, T * 12);
        UploadGeometrySlot(GEOMETRY_POOL_QUARTER_ADJACENCY, n, s.adjacencyOutput, T * 24);
    }

    // This also runs when the vertices could not be placed; the parts then stay in the record
    // although nothing is drawn. Parts beyond the record's capacity are left out.
    const int32_t parts = s.stagedPartCount < BRICK_MESH_MAX_PARTS ? s.stagedPartCount : BRICK_MESH_MAX_PARTS;
    m.partCount = parts;
    for (int32_t i = 0; i < parts; ++i) {
        const StagedPart& sp = s.parts[i];
        BrickMeshPart& mp = m.parts[i];
        mp.shown = 1;
        mp.built = sp.built;
        mp.cellX = sp.cellX;
        mp.cellY = sp.cellY;
        mp.cellZ = sp.cellZ;
        mp.part = sp.part;
        for (int j = 0; j < 4; ++j)
            mp.corners[j] = sp.corners[j];
        mp.normal = sp.normal;
    }
}

// ===========================================================================
// SPAWN MASKS
// ===========================================================================

void RemeshBrick(int32_t brick)
{
    if (!bricks || (uint32_t)brick >= (uint32_t)MAX_BRICKS || !bricks[brick].inUse)
        return;
    // Runs before the slots are read, so the loop sees any change it makes to them.
    MeshBrick(brick);
    Brick& br = bricks[brick];
    for (int32_t q = 0; q < BRICK_QUARTERS; ++q) {
        const int32_t s = br.meshSlots[q];
        VL_ASSERT(IsBrickMeshSlotState(s));
        // A negative state means no record; such a quarter takes its masks from the Brick when
        // EmitItemSet runs for it.
        if (s < 0 || !brickMeshes)
            continue;
        BrickMesh& m = brickMeshes[s];
        const int32_t count = m.itemCount < BRICK_MESH_MAX_ITEMS ? m.itemCount : BRICK_MESH_MAX_ITEMS;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t cell = m.items[i].slot;
            if ((uint32_t)cell < (uint32_t)BRICK_CELLS)
                m.items[i].spawnMask = br.spawnMasks[cell];
        }
    }
    br.itemsChanged = 0;
}
