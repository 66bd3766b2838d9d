// The terrain's drawing started as the GL tests of whole frames need it:
// every land cell open, flat textures, the land mask uploaded.
#pragma once

#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "gpu/gpu_buffers.h"
#include "render/gl_state_restore.h"
#include "render/render_reset.h"
#include "render/terrain_draw.h"
#include "render/terrain_shader.h"
#include "world/land.h"
#include "world/terrain_fixture.h"
#include "world/terrain_texture.h"
#include "world/world_memory.h"

// 1 once the terrain can be drawn; the caller builds the ground it wants
// and its tile meshes after.
inline int StartTerrainDrawingOnOpenLand()
{
    TerrainTest::ResetAll();
    ResetRenderState();
    ResetGpuBufferPairs();
    if (InitWorldMemory() != 1)
        return 0;
    SetWholeLandMask();
    GenerateTerrainTexture(terrainColorTexture, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    GenerateTerrainTexture(terrainDetailTexture, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    UploadLandMaskTexture();
    return InitTerrainDrawing();
}

// Undoes StartTerrainDrawingOnOpenLand and what the test drew with it: the
// buffers and terrain program deleted, GL state and the tables back to their
// start. The caller binds its own framebuffer again.
inline void StopTerrainDrawing()
{
    for (int i = 0; i < gpuBufferPairCount; i++) {
        glDeleteBuffers(1, &gpuBufferPairs[i].arrayBuffer);
        glDeleteBuffers(1, &gpuBufferPairs[i].elementBuffer);
    }
    if (terrainProgram.program)
        glDeleteProgram(terrainProgram.program);
    RestoreDefaultGLState();
    ResetGpuBufferPairs();
    ResetRenderState();
    TerrainTest::ResetAll();
    renderWidth = renderHeight = 0;
}
