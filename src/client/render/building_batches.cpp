// Building batches and the quarter-mesh draw.
#include "render/building_batches.h"

#include "draw/gl.h"
#include "foundation/invariant.h"
#include "gpu/geometry_pool.h"
#include "records/map_choice.h"
#include "render/chunk_visibility.h"
#include "render/city_draw.h"
#include "render/water_reflection.h"
#include "world/block_map.h"
#include "world/brick_mesh.h"
#include "world/mesh_tables.h"

// Sends a Brick's geometry to the GPU by two separate routes. Cell-mesh groups are queued by
// material into the shared city draw lists, which must be filled before the water reflection is
// rendered from them. Quarter meshes bypass those lists and are drawn at once, after their pool
// slots are resolved to a base vertex and an index offset. Both routes skip meshes without pool
// data.
int32_t buildingDrawCalls;

void QueueBuildingBatches()
{
    // Comes before the early return so that stale draws never survive, and also creates the lists
    // on first use, which AddCityDraw does not do itself.
    ClearCityDrawLists();
    if (isRoundMap || !bricks)
        return;
    for (int32_t b = 0; b < brickPoolExtent; ++b) {
        const Brick& br = bricks[b];
        if (!br.inUse)
            continue;
        const int32_t groups = br.groupCount < BRICK_MESH_GROUPS ? br.groupCount : BRICK_MESH_GROUPS;
        for (int32_t g = 0; g < groups; ++g)
            AddCityDraw(br.groups[g].material, b, br.groups[g].count, br.groups[g].first);
    }
}

void BuildBuildingBatches()
{
    QueueBuildingBatches();
    RenderWaterReflection();
}

// Where quarter mesh e's data starts: its first vertex in pool 0 and the byte
// offset of its indices in pool 3. False when either slot holds nothing (a
// mesh that found no room has nothing on the GPU to draw).
static bool QuarterMeshPlace(int32_t e, int32_t* vertexBase, int32_t* indexBytes)
{
    const int32_t vertexBytes = GetGeometrySlotOffset(GEOMETRY_POOL_QUARTER_VERTICES, e);
    *indexBytes = GetGeometrySlotOffset(GEOMETRY_POOL_QUARTER_INDICES, e);
    // A negative offset marks a slot without data. By now *indexBytes may already hold that
    // negative value, so callers must test the result before using either output.
    if (vertexBytes < 0 || *indexBytes < 0)
        return false;
    *vertexBase = vertexBytes / CELL_VERTEX_BYTES;
    return true;
}

void DrawBuilding(int32_t brick, int32_t mode)
{
    if (!IsGeometryPoolUsable(GEOMETRY_POOL_QUARTER_VERTICES) || !IsGeometryPoolUsable(GEOMETRY_POOL_QUARTER_INDICES))
        return;
    // The unsigned cast lets one comparison reject negative indices too: -1 becomes 4294967295.
    if (!bricks || !brickMeshes || (uint32_t)brick >= (uint32_t)MAX_BRICKS)
        return;
    const bool full = mode == DRAW_BUILDING_FULL;
    // Set once for all quarters, since the attribute offsets are relative to a vertex and the base
    // vertex of each draw selects the mesh within the pool.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, CELL_VERTEX_BYTES, (const void*)0);
    if (full) {
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, CELL_VERTEX_BYTES, (const void*)36);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, CELL_VERTEX_BYTES, (const void*)12);
    }
    const Brick& br = bricks[brick];
    for (int32_t q = 0; q < BRICK_QUARTERS; ++q) {
        const int32_t e = br.meshSlots[q];
        VL_ASSERT(IsBrickMeshSlotState(e));
        int32_t vertexBase = 0;
        int32_t indexBytes = 0;
        // Only the quarter flags are tested, not br.visible, which ListNearChunks may have cleared
        // while they stay set. The test of e must come before it is used to look up a slot or
        // index brickMeshes.
        if (!br.quarterVisible[q] || e < 0 || !QuarterMeshPlace(e, &vertexBase, &indexBytes))
            continue;
        const BrickMesh& mesh = brickMeshes[e];
        const int32_t groups = mesh.groupCount < BRICK_MESH_GROUPS ? mesh.groupCount : BRICK_MESH_GROUPS;
        for (int32_t g = 0; g < groups; ++g) {
            const BrickMeshGroup& group = mesh.groups[g];
            // A group must lie wholly within its mesh: first 90 with count 20 in a mesh of 100
            // triangles is skipped whole, not shortened.
            if (cityTextures[group.material].farOnly || group.count <= 0 || group.first < 0 ||
                group.first + group.count > mesh.triangleCount)
                continue;
            if (full)
                BindCityMaterialTextures(group.material);
            // group.first counts triangles, so it is scaled to bytes and added to the start of the
            // mesh's indices.
            const uint64_t offset = (uint64_t)indexBytes + (uint64_t)CELL_TRIANGLE_INDEX_BYTES * (uint64_t)group.first;
            glDrawElementsBaseVertex(GL_TRIANGLES, 3 * group.count, GL_UNSIGNED_INT, (const void*)offset, vertexBase);
            ++buildingDrawCalls;
        }
    }
}

void ResetBuildingBatches()
{
    buildingDrawCalls = 0;
}
