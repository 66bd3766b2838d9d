// Chunk visibility: once per frame, before any city geometry is drawn,
// BuildVisibleChunkList decides which Bricks of the city (block map 0) are
// drawn in detail and prepares what the city passes draw from:
//   - the detail marks (Brick.visible, Brick.quarterVisible) of the Bricks
//     near the camera and in view;
//   - the quarter meshes of those Bricks, built within the quarter mesher's
//     per-frame time budget;
//   - the near list (VisibleChunkList), the marked Bricks whose four quarter
//     meshes exist, farthest first;
//   - the cell meshes of every Brick in use queued material by material as
//     multi-draw lists (CityDrawLists), without the far-only materials of the
//     Bricks drawn in detail.
// A marked Brick whose quarters are not all built yet is drawn as a far one
// (cell mesh only) until its last quarter mesh is ready.
//
// The ray-cast way of marking chunks (render/visibility_rays.h) is not used
// by the frame.
//
// Main thread only, inside the frame's GL work.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "world/quarter_mesher.h"

constexpr int CITY_MATERIALS = 256;
constexpr int MAX_DRAWS_PER_MATERIAL = 16384;
constexpr int MAX_VISIBLE_CHUNKS = 4096;
constexpr float CHUNK_BOX_MARGIN = 8.0f;           // world units added to a chunk's box on every side
constexpr float NEAR_DISTANCE = 192.0f;            // centre distance below which a chunk is drawn in detail
constexpr float ROUND_MAP_KEEP_DISTANCE = 64.0f;   // on the round map, kept within this whatever the view
constexpr uint32_t QUARTER_MESH_BUDGET_MS = MESH_BUDGET_MS;  // meshing time per frame after the first quarter
constexpr uint32_t CHUNK_SORT_KEY_BASE = 1u << 24; // sort key = base - 256 * distance
constexpr int32_t CELL_VERTEX_BYTES = 64;          // stride of a cell-mesh vertex
constexpr int32_t CELL_TRIANGLE_INDEX_BYTES = 12;  // three 32-bit indices

// One listed chunk: its Brick and the distance from the camera to its centre.
struct VisibleChunkEntry
{
    int32_t brick;
    float distance;
};

struct VisibleChunkList
{
    int32_t count;                                 // chunks listed (0..4096)
    int32_t order[MAX_VISIBLE_CHUNKS];             // Brick numbers, farthest first
    VisibleChunkEntry entries[MAX_VISIBLE_CHUNKS]; // the listed chunks in ascending Brick order
    int32_t quartersMeshed;                        // quarter meshes built in this frame
    uint32_t meshFrameStart;                       // clock at the rebuild: start of the meshing budget
};

// Per material m (a CityTexture number), the draws of one
// glMultiDrawElementsBaseVertex call: counts, index byte offsets and base
// vertices laid out as that call takes them.
struct CityDrawLists
{
    int32_t drawCount[CITY_MATERIALS];
    int32_t indexCounts[CITY_MATERIALS][MAX_DRAWS_PER_MATERIAL];   // 3 x triangles
    uint64_t indexOffsets[CITY_MATERIALS][MAX_DRAWS_PER_MATERIAL]; // bytes into the cell index pool
    int32_t baseVertices[CITY_MATERIALS][MAX_DRAWS_PER_MATERIAL];  // vertex byte offset / 64
};

extern VisibleChunkList visibleChunkList;
// The draw lists (64 MB on the heap, allocated zeroed on first use; null
// before). Filled by BuildBuildingBatches and again by BuildVisibleChunkList.
extern CityDrawLists* cityDrawLists;

// The draw lists, allocated on first use; null when the memory cannot be had.
CityDrawLists* GetCityDrawLists();

// Empties every material's list (allocating the lists when needed).
void ClearCityDrawLists();

// Appends one draw of Brick b's cell-mesh group (t triangles from triangle
// f) to material m's list. Returns 1 when queued, 0 when the Brick's cell
// index or vertex slot holds nothing, t is not positive or the list is full.
int AddCityDraw(int32_t m, int32_t b, int32_t t, int32_t f);

// 1 when the box (min, max) may be in view of the frame camera
// (worldCameraPosition, worldCameraBasis: rows right, up, backward, looking
// along minus the third row), 0 when it lies
// wholly outside one of the five view planes through it (45 degrees
// to either side, 4/3 up and down, no far plane).
int32_t BoxInFrustum(const Vec3* min, const Vec3* max);

// Rebuilds the detail marks, the quarter meshes within budget, the near list
// and the draw lists from the camera. Returns 0.
int32_t BuildVisibleChunkList();

// Lists, marks-independent state and the draw lists back to the start-up
// state (the draw lists freed).
void ResetChunkVisibility();
