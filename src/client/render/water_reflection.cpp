// The water reflection.
#include "render/water_reflection.h"

#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "render/chunk_visibility.h"
#include "render/city_draw.h"
#include "render/light_state.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "world/world_memory.h"

int32_t waterReflectionsDrawn;

// The stream buffer of the sky quad (4 vertices: position and normal).
static uint32_t skyQuadBuffer;

static constexpr int SKY_QUAD_FLOATS = 6;

Mat4 MakeWaterMirrorMatrix(float level)
{
    Mat4 m{};
    m.m[0] = 1.0f;
    m.m[5] = -1.0f;
    m.m[10] = 1.0f;
    m.m[13] = 2.0f * level;
    m.m[15] = 1.0f;
    return m;
}

// The sky on the water: one quad at the water level over the water area,
// lit and reflecting the environment cube map like glass.
static void DrawSkyOnWater(float level)
{
    const float x0 = terrainOrigin.x, z0 = terrainOrigin.z;
    const float quad[4][SKY_QUAD_FLOATS] = {
        {x0, level, z0, 0, 1, 0},
        {WATER_FAR_EDGE, level, z0, 0, 1, 0},
        {WATER_FAR_EDGE, level, WATER_FAR_EDGE, 0, 1, 0},
        {x0, level, WATER_FAR_EDGE, 0, 1, 0},
    };
    if (skyQuadBuffer == 0)
        glGenBuffers(1, &skyQuadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, skyQuadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STREAM_DRAW);
    if (UseShaderProgram(PROGRAM_SIMPLE)) {
        glUniform3f(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_VIEWPOSITION), worldCameraPosition.x, worldCameraPosition.y,
                    worldCameraPosition.z);
        glUniform3f(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_LIGHTDIRECTION), lightDirection.x, lightDirection.y,
                    lightDirection.z);
        glUniformMatrix4fv(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_MVP), 1, GL_FALSE, viewMatrices.mvp.m);
        glUniform3f(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_LIGHTAMBIENT), lightAmbient.x, lightAmbient.y,
                    lightAmbient.z);
        glUniform3f(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_LIGHTDIFFUSE), lightDiffuse.x, lightDiffuse.y,
                    lightDiffuse.z);
        glDisable(GL_CULL_FACE);
        BindCityTextureSlot(UNIT_SIMPLE_CUBEMAP, GL_TEXTURE_CUBE_MAP, cubeMapTexture);
        glActiveTexture(GL_TEXTURE0);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, SKY_QUAD_FLOATS * 4, (const void*)0);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, SKY_QUAD_FLOATS * 4, (const void*)12);
        // The triangles (0, 1, 2) and (0, 2, 3) of the quad index list, as a
        // fan: no index buffer is needed, so the reflection does not depend on
        // the drawing layer's batch having been made.
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glDisableVertexAttribArray(2);
        glDisableVertexAttribArray(0);
        glActiveTexture(GL_TEXTURE0 + UNIT_SIMPLE_CUBEMAP);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDepthMask(GL_TRUE);
}

static void SetClipPlane(int32_t program, float a, float b, float c, float d)
{
    if (!UseShaderProgram(program))
        return;
    glUniform4f(ShaderUniform(program, UNIFORM_WORLD_CLIPPLANE), a, b, c, d);
}

void RenderWaterReflection()
{
    if (glFunctions.p_glBindFramebuffer == nullptr)
        return;
    const Framebuffer& fb = framebuffers[reflectionFramebuffer];
    // A target the driver refused is not drawn into.
    if (fb.framebuffer == 0 || !fb.complete)
        return;
    // The same height as the water plane the frame draws.
    const float level = WATER_LEVEL;

    glBindFramebuffer(GL_FRAMEBUFFER, fb.framebuffer);
    ZDSetSceneViewport(0, 0, (int32_t)VIRTUAL_SCREEN_WIDTH, (int32_t)VIRTUAL_SCREEN_HEIGHT, SCENE_NEAR, SCENE_FAR,
                       fieldOfViewTangent);
    ZDSetCamera(&worldCameraPosition, &worldCameraBasis);
    const uint32_t colour = (reflectionTexture >= 0 && reflectionTexture < ZD_TEXTURE_COUNT)
                                ? zdTextures[reflectionTexture].glName
                                : 0;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);

    glStencilMask(0xFFFFFFFFu);
    glClearStencil(0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (reverseDepth)
        glClearDepth(0.0);  // the far value of the reversed convention
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (reverseDepth)
        glClearDepth(1.0);
    glStencilMask(0);
    glDepthMask(GL_FALSE);

    DrawSkyOnWater(level);

    viewMatrices.model = MakeWaterMirrorMatrix(level);
    ZDUpdateViewProducts();
    SetClipPlane(PROGRAM_WORLD, 0.0f, 1.0f, 0.0f, -level);
    SetClipPlane(PROGRAM_WORLD_ARRAY, 0.0f, 1.0f, 0.0f, -level);
    glUseProgram(0);
    glEnable(GL_CLIP_DISTANCE0);
    DrawCityChunks();
    glDisable(GL_CLIP_DISTANCE0);
    // Some drivers (Mesa's llvmpipe among them) clip by a written clip
    // distance even while it is disabled: the plane goes back to one that
    // keeps everything, so the main view is not cut at the water.
    SetClipPlane(PROGRAM_WORLD, 0.0f, 0.0f, 0.0f, 1.0f);
    SetClipPlane(PROGRAM_WORLD_ARRAY, 0.0f, 0.0f, 0.0f, 1.0f);
    glUseProgram(0);
    ++waterReflectionsDrawn;
}

void ResetWaterReflection()
{
    skyQuadBuffer = 0;
    waterReflectionsDrawn = 0;
}
