// Chunk visibility.
//
// Sections:
//   VIEW TEST   BoxInFrustum
//   DRAW LISTS  the per-material multi-draw lists
//   FRAME       BuildVisibleChunkList
#include "render/chunk_visibility.h"

#include <cmath>
#include <cstdlib>

#include "foundation/hash_sort.h"
#include "foundation/invariant.h"
#include "foundation/kept_tables.h"
#include "gpu/geometry_pool.h"
#include "records/map_choice.h"
#include "render/world_frame.h"
#include "world/block_map.h"
#include "world/brick_mesh.h"
#include "world/mesh_tables.h"
#include "world/quarter_mesher.h"

static_assert(sizeof(void*) == sizeof(uint64_t), "index offsets are handed to GL as pointers");

VisibleChunkList visibleChunkList;
CityDrawLists* cityDrawLists;

// ===========================================================================
// VIEW TEST
// ===========================================================================

// The five view planes' normals in camera terms (right, up, backward),
// normalised once: ahead, the two sides at 45 degrees, top and bottom at
// 4/3 of the distance ahead.
struct ViewPlaneNormal
{
    float right, up, back;
};

static ViewPlaneNormal NormalisedPlane(float r, float u, float b)
{
    const float len = std::sqrt(r * r + u * u + b * b);
    return ViewPlaneNormal{r / len, u / len, b / len};
}

static const ViewPlaneNormal VIEW_PLANES[5] = {
    NormalisedPlane(0.0f, 0.0f, 1.0f),   NormalisedPlane(1.0f, 0.0f, 1.0f),  NormalisedPlane(-1.0f, 0.0f, 1.0f),
    NormalisedPlane(0.0f, 0.75f, 1.0f),  NormalisedPlane(0.0f, -0.75f, 1.0f),
};

int32_t BoxInFrustum(const Vec3* min, const Vec3* max)
{
    const float* b = worldCameraBasis.m;
    for (const ViewPlaneNormal& n : VIEW_PLANES) {
        // The plane's normal in world space; a point is kept while it lies on
        // the side the normal points away from.
        const Vec3 w{n.right * b[0] + n.up * b[3] + n.back * b[6], n.right * b[1] + n.up * b[4] + n.back * b[7],
                     n.right * b[2] + n.up * b[5] + n.back * b[8]};
        bool anyInside = false;
        for (int corner = 0; corner < 8 && !anyInside; ++corner) {
            const float x = ((corner & 1) ? max->x : min->x) - worldCameraPosition.x;
            const float y = ((corner & 2) ? max->y : min->y) - worldCameraPosition.y;
            const float z = ((corner & 4) ? max->z : min->z) - worldCameraPosition.z;
            anyInside = x * w.x + y * w.y + z * w.z < 0.0f;
        }
        if (!anyInside)
            return 0;
    }
    return 1;
}

// ===========================================================================
// DRAW LISTS
// ===========================================================================

CityDrawLists* GetCityDrawLists()
{
    if (!cityDrawLists)
        cityDrawLists = (CityDrawLists*)ZDTakeTable(sizeof(CityDrawLists));
    return cityDrawLists;
}

void ClearCityDrawLists()
{
    CityDrawLists* lists = GetCityDrawLists();
    if (!lists)
        return;
    for (int32_t m = 0; m < CITY_MATERIALS; ++m)
        lists->drawCount[m] = 0;
}

int AddCityDraw(int32_t m, int32_t b, int32_t t, int32_t f)
{
    VL_ASSERT_INDEX(m, CITY_MATERIALS);
    CityDrawLists* lists = cityDrawLists;
    if (!lists || t <= 0 || f < 0)
        return 0;
    // A cell mesh that found no room in its pools has no GPU data to draw.
    const int32_t indexBytes = GetGeometrySlotOffset(GEOMETRY_POOL_CELL_INDICES, b);
    const int32_t vertexBytes = GetGeometrySlotOffset(GEOMETRY_POOL_CELL_VERTICES, b);
    if (indexBytes < 0 || vertexBytes < 0)
        return 0;
    const int32_t k = lists->drawCount[m];
    if (k >= MAX_DRAWS_PER_MATERIAL)
        return 0;
    lists->indexCounts[m][k] = 3 * t;
    lists->indexOffsets[m][k] = (uint64_t)indexBytes + (uint64_t)CELL_TRIANGLE_INDEX_BYTES * (uint64_t)f;
    lists->baseVertices[m][k] = vertexBytes / CELL_VERTEX_BYTES;
    lists->drawCount[m] = k + 1;
    return 1;
}

// ===========================================================================
// FRAME
// ===========================================================================

// Squared distance from the camera to the centre of Brick br's chunk.
static float ChunkCentreDistance2(const Brick& br, float cellSize)
{
    const float dx = (8.0f * (float)br.brickX + 4.0f) * cellSize - worldCameraPosition.x;
    const float dy = (8.0f * (float)br.brickY + 4.0f) * cellSize - worldCameraPosition.y;
    const float dz = (8.0f * (float)br.brickZ + 4.0f) * cellSize - worldCameraPosition.z;
    return dx * dx + dy * dy + dz * dz;
}

static bool ChunkIsCandidate(const Brick& br, float cellSize, float d2)
{
    if (isRoundMap && d2 <= ROUND_MAP_KEEP_DISTANCE * ROUND_MAP_KEEP_DISTANCE)
        return true;
    const float span = 8.0f * cellSize;
    const Vec3 min{(float)br.brickX * span - CHUNK_BOX_MARGIN, (float)br.brickY * span - CHUNK_BOX_MARGIN,
                   (float)br.brickZ * span - CHUNK_BOX_MARGIN};
    const Vec3 max{(float)(br.brickX + 1) * span + CHUNK_BOX_MARGIN, (float)(br.brickY + 1) * span + CHUNK_BOX_MARGIN,
                   (float)(br.brickZ + 1) * span + CHUNK_BOX_MARGIN};
    return BoxInFrustum(&min, &max) != 0;
}

static void MarkDetailChunks(float cellSize)
{
    for (int32_t b = 0; b < brickPoolExtent; ++b) {
        Brick& br = bricks[b];
        if (!br.inUse)
            continue;
        br.visible = 0;
        for (int32_t q = 0; q < BRICK_QUARTERS; ++q)
            br.quarterVisible[q] = 0;
        const float d2 = ChunkCentreDistance2(br, cellSize);
        if (ChunkIsCandidate(br, cellSize, d2) && d2 < NEAR_DISTANCE * NEAR_DISTANCE) {
            br.visible = 1;
            for (int32_t q = 0; q < BRICK_QUARTERS; ++q)
                br.quarterVisible[q] = 1;
        }
    }
}

// Offers the wanted quarters in ascending Brick and quarter order; the mesher
// returns at once for built or empty quarters and once the budget is spent.
static void MeshWantedQuarters()
{
    for (int32_t b = 0; b < brickPoolExtent; ++b) {
        const Brick& br = bricks[b];
        if (!br.inUse || !br.visible)
            continue;
        for (int32_t q = 0; q < BRICK_QUARTERS; ++q)
            if (br.quarterVisible[q])
                MeshBrickQuarter(b, q);
    }
    visibleChunkList.quartersMeshed = quartersMeshedThisFrame;
}

// Lists the marked chunks whose four quarters are built (or known empty);
// the others lose their detail mark for this frame.
static void ListNearChunks(float cellSize)
{
    for (int32_t b = 0; b < brickPoolExtent; ++b) {
        Brick& br = bricks[b];
        if (!br.inUse || !br.visible)
            continue;
        bool allBuilt = true;
        for (int32_t q = 0; q < BRICK_QUARTERS; ++q)
            allBuilt = allBuilt && br.meshSlots[q] != BRICK_MESH_NONE;
        if (!allBuilt) {
            br.visible = 0;
            continue;
        }
        VL_ASSERT(visibleChunkList.count < MAX_VISIBLE_CHUNKS);
        VisibleChunkEntry& e = visibleChunkList.entries[visibleChunkList.count++];
        e.brick = b;
        e.distance = std::sqrt(ChunkCentreDistance2(br, cellSize));
    }
}

static void QueueCellMeshes()
{
    for (int32_t b = 0; b < brickPoolExtent; ++b) {
        const Brick& br = bricks[b];
        if (!br.inUse)
            continue;
        const int32_t groups = br.groupCount < BRICK_MESH_GROUPS ? br.groupCount : BRICK_MESH_GROUPS;
        for (int32_t g = 0; g < groups; ++g) {
            const BrickMeshGroup& group = br.groups[g];
            const int32_t m = group.material;
            if (br.visible && cityTextures[m].farOnly)
                continue;
            AddCityDraw(m, b, group.count, group.first);
        }
    }
}

// Farthest first: keys 2^24 - 256 * distance ascend as the distance falls;
// the sort is stable, so equal keys keep ascending Brick order.
static void SortNearList()
{
    const int32_t n = visibleChunkList.count;
    for (int32_t k = 0; k < n; ++k)
        sortKeys[k] = (uint32_t)((float)CHUNK_SORT_KEY_BASE - 256.0f * visibleChunkList.entries[k].distance);
    sortCount = n;
    ZDRadixSortKeys();
    for (int32_t j = 0; j < n; ++j) {
        const int32_t k = sortOrder[j];
        VL_ASSERT_INDEX(k, n);
        visibleChunkList.order[j] = visibleChunkList.entries[k].brick;
    }
}

int32_t BuildVisibleChunkList()
{
    ClearCityDrawLists();
    visibleChunkList.count = 0;
    BeginQuarterMeshFrame();
    visibleChunkList.quartersMeshed = 0;
    visibleChunkList.meshFrameStart = meshBudgetStart;
    if (!bricks)
        return 0;
    const float cellSize = blockMaps[0].cellSize;

    MarkDetailChunks(cellSize);
    MeshWantedQuarters();
    ListNearChunks(cellSize);
    QueueCellMeshes();
    SortNearList();
    return 0;
}

void ResetChunkVisibility()
{
    visibleChunkList.count = 0;
    visibleChunkList.quartersMeshed = 0;
    visibleChunkList.meshFrameStart = 0;
    ZDGiveBackTable(cityDrawLists);
    cityDrawLists = nullptr;
}
