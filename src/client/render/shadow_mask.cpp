// The shadow mask: depth pre-pass, volumes, and the mask quad.
#include "render/shadow_mask.h"

#include <cstdint>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/view.h"
#include "gpu/geometry_pool.h"
#include "models/track_buffers.h"
#include "render/building_batches.h"
#include "render/chunk_visibility.h"
#include "render/debris_lists.h"
#include "render/pre_pass_keep.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/shadow_volumes.h"
#include "render/static_instances.h"
#include "render/terrain_draw.h"
#include "render/terrain_light_pass.h"
#include "render/world_frame.h"
#include "world/block_map.h"
#include "world/brick_mesh.h"
#include "world/land.h"
#include "world/world_memory.h"

static constexpr float MASK_QUAD_DEPTH_SCALE = -0.0625f;

static void AttachColour(int slot)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, RenderTargetName(slot), 0);
}

// The cell meshes as the visibility pass listed them (one multi-draw per
// material), the track pieces, then the quarter meshes of the Bricks drawn
// in detail.
static void DrawBrickDepth()
{
    if (cityDrawLists != nullptr && IsGeometryPoolUsable(GEOMETRY_POOL_CELL_VERTICES) &&
        IsGeometryPoolUsable(GEOMETRY_POOL_CELL_INDICES))
    {
        glBindBuffer(GL_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_CELL_VERTICES].buffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_CELL_INDICES].buffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, CELL_VERTEX_BYTES, (const void*)0);
        for (int m = 0; m < CITY_MATERIALS; m++)
        {
            int draws = cityDrawLists->drawCount[m];
            if (draws <= 0)
                continue;
            if (draws > MAX_DRAWS_PER_MATERIAL)
                draws = MAX_DRAWS_PER_MATERIAL;
            glMultiDrawElementsBaseVertex(GL_TRIANGLES, cityDrawLists->indexCounts[m], GL_UNSIGNED_INT,
                                          (const void* const*)cityDrawLists->indexOffsets[m], draws,
                                          cityDrawLists->baseVertices[m]);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisableVertexAttribArray(0);
    }
    // The track lies in world space: it draws with the matrices just uploaded.
    DrawTrackPieces(DRAW_PASS_DEPTH);
    if (bricks == nullptr || !IsGeometryPoolUsable(GEOMETRY_POOL_QUARTER_VERTICES) ||
        !IsGeometryPoolUsable(GEOMETRY_POOL_QUARTER_INDICES))
        return;
    glEnableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_QUARTER_VERTICES].buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_QUARTER_INDICES].buffer);
    int count = visibleChunkList.count < MAX_VISIBLE_CHUNKS ? visibleChunkList.count : MAX_VISIBLE_CHUNKS;
    for (int i = 0; i < count; i++)
        DrawBuilding(visibleChunkList.order[i], DRAW_BUILDING_POSITIONS);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(0);
}

// The pre-pass's static layer, drawn into the bound framebuffer (the
// scene's or the keep's): the cell meshes, the track, the quarter meshes
// and the terrain, cut away where the land mask says the city stands and
// lit here when it can be (the colour pass then only adds its shadow). With
// kept set the layer is in the scene already: the terrain's walk over its
// patches runs without drawing (its slots stay as a drawing leaves them).
static void DrawStaticLayer(int kept, int32_t useMask)
{
    if (!kept)
        DrawBrickDepth();
    const int terrainMode = BeginTerrainLightTargets(kept);
    if (terrainMode != 0) {
        DrawTerrain(terrainMode);
        EndTerrainLightTargets();
    } else if (!kept) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, RenderTargetName(landMaskTexture));
        glUniform1i(useMask, landMaskStored);
        DrawTerrain(DRAW_PASS_DEPTH);
        glUniform1i(useMask, 0);
    }
}

static void DepthPrePass()
{
    const ShaderProgram* p = &shaderPrograms[PROGRAM_LANDSCAPE_MASK];
    if (!p->built)
        return;
    uint32_t program = p->program;
    int32_t mvp = p->uniformLocations[UNIFORM_LANDSCAPE_MASK_MVP];
    int32_t modelView = p->uniformLocations[UNIFORM_LANDSCAPE_MASK_MODELVIEW];
    int32_t useMask = p->uniformLocations[UNIFORM_LANDSCAPE_MASK_LAND_USEMASK];
    glUseProgram(program);
    glUniform1i(useMask, 0);
    glUniformMatrix4fv(mvp, 1, GL_FALSE, viewMatrices.mvp.m);
    glUniformMatrix4fv(modelView, 1, GL_FALSE, viewMatrices.modelView.m);

    // The terrain's programs first: the keep compares their names.
    PrepareTerrainLightPass();
    const int layer = BeginPrePassLayer();
    DrawStaticLayer(layer == PRE_PASS_LAYER_RESTORE, useMask);
    EndPrePassLayer();
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, RenderTargetName(landMaskTexture));

    // What moves or changes every frame, on top of the layer.
    DrawStaticInstances(DRAW_PASS_DEPTH);
    DrawMovingDebris(DRAW_PASS_DEPTH);

    ZDSetModelTransform(nullptr, nullptr);
    glUniformMatrix4fv(mvp, 1, GL_FALSE, viewMatrices.mvp.m);
    glUniformMatrix4fv(modelView, 1, GL_FALSE, viewMatrices.modelView.m);
    DrawDynamicLists(DRAW_PASS_DEPTH);
    glUseProgram(0);
}

// One quad over the viewport where the stencil count is 0.
static void DrawMaskQuad()
{
    if (batchProgram.program == 0 || quadIndexBuffer == 0 || batchStreamBuffer == 0)
    {
        // Without the drawing layer's batch (a frame before its set-up) the
        // mask says lit everywhere rather than drawing from unset buffers.
        glColorMask(GL_TRUE, GL_TRUE, GL_FALSE, GL_FALSE);
        glClearColor(SHADOW_MASK_LIT_RED, SHADOW_MASK_LIT_GREEN, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_EQUAL, 0, 0xFFFFFFFFu);
    glViewport(0, 0, renderWidth, renderHeight);
    Mat4 projection = {};
    projection.m[0] = 1.0f;
    projection.m[5] = 1.0f;
    projection.m[10] = MASK_QUAD_DEPTH_SCALE;
    projection.m[15] = 1.0f;
    viewMatrices.projection = projection;
    Mat4 identity = {};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
    viewMatrices.view = identity;
    viewMatrices.model = identity;
    ZDUpdateViewProducts();
    // The quad's colour must land unchanged: no blending for it (the volume
    // stage's blending is switched on again below).
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batchProgram.whiteTexture);
    batchState.mode = BATCH_QUADS;
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
    SetBatchColor(SHADOW_MASK_LIT_RED, SHADOW_MASK_LIT_GREEN, 1.0f, 1.0f);
    ZDVertex3f(-1.0f, -1.0f, 0.0f);
    ZDVertex3f(1.0f, -1.0f, 0.0f);
    ZDVertex3f(1.0f, 1.0f, 0.0f);
    ZDVertex3f(-1.0f, 1.0f, 0.0f);
    ZDFlushBatch();
    glEnable(GL_BLEND);
}

void RenderShadowMask()
{
    AttachColour(distanceTexture);
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glStencilMask(0xFFFFFFFFu);
    glClearStencil(0);
    if (reverseDepth)
        glClearDepth(0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (reverseDepth)
        glClearDepth(1.0);
    glStencilMask(0);
    glDisable(GL_BLEND);

    DepthPrePass();
    if (worldFramePassDone != nullptr)
        worldFramePassDone("shadow depth");

    AttachColour(shadowMaskTexture);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    SetShadowVolumeState();
    DrawShadowVolumes();
    if (worldFramePassDone != nullptr)
        worldFramePassDone("shadow volumes");
    DrawMaskQuad();

    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(reverseDepth ? GL_GEQUAL : GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
}
