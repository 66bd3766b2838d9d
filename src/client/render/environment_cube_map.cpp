// The environment cube map: the terrain into level 0, then the filtered mip
// chain.
#include "render/environment_cube_map.h"

#include <cmath>
#include <cstring>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "gpu/gpu_buffers.h"
#include "render/light_state.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/terrain_draw.h"
#include "render/world_frame.h"
#include "world/land.h"
#include "world/world_memory.h"

static constexpr float HALF_PI = 1.5707963f;
static constexpr float PI_F = 3.1415926f;
static constexpr float CUBE_LIGHT_SCALE = 0.5f;  // the reflected terrain is lit at half strength

static void FilterCubeMapLevels(int draw);

void CubeFaceBasis(int face, Mat3* out)
{
    *out = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const int row = (face == 2 || face == 3) ? 0 : 1;
    float angle = 0.0f;
    switch (face) {
    case 0: angle = HALF_PI; break;
    case 1: angle = -HALF_PI; break;
    case 2: angle = HALF_PI; break;
    case 3: angle = -HALF_PI; break;
    case 5: angle = PI_F; break;
    default: return;  // face 4 keeps the identity
    }
    const Vec3 axis = {out->m[3 * row], out->m[3 * row + 1], out->m[3 * row + 2]};
    ZDRotateAndNormalizeMat3(out, &axis, angle);
}

// A 90-degree square frustum, standard depth (the faces ignore reversed Z).
static void MakeCubeProjection(Mat4* out)
{
    const float n = SCENE_NEAR, f = SCENE_FAR;
    *out = Mat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0}};
}

static void BindUnit(int unit, uint32_t target, uint32_t name)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(target, name);
}

static uint32_t SlotName(int32_t slot)
{
    return (slot >= 0 && slot < ZD_TEXTURE_COUNT) ? zdTextures[slot].glName : 0;
}

// A coarse tile mesh exists only once the terrain drawing is set up and the
// tile's mesh uploaded.
static bool TerrainTileDrawable(int tile)
{
    const int32_t id = terrainTileBuffers[tile];
    const int32_t indices = terrainIndexBuffers[TERRAIN_COARSE_LEVEL];
    return id >= 0 && id < gpuBufferPairCount && gpuBufferPairs[id].arrayBuffer != 0 && indices >= 0 &&
           indices < gpuBufferPairCount && gpuBufferPairs[indices].elementBuffer != 0 &&
           terrainLodPools[TERRAIN_COARSE_LEVEL].trianglesPerMesh > 0;
}

int32_t cubeMapTileCulling = 1;
static constexpr float CULL_MARGIN = 1.0f;

// True when all eight corners of the tile's box lie beyond one plane of the
// current clip volume (the face's 90-degree frustum): no triangle of the
// tile can give a fragment on the face. Row vectors: clip = p x MVP.
static bool TileOutsideView(int tile)
{
    const TerrainTileBounds* box = &terrainTileBounds[tile];
    if (!cubeMapTileCulling || !box->known)
        return false;
    const float* m = viewMatrices.mvp.m;
    int beyond[6] = {0, 0, 0, 0, 0, 0};
    // The box grown by a unit keeps a tile that only grazes a face plane
    // (the GPU's rounding of its corners may differ from this test's).
    for (int c = 0; c < 8; c++) {
        const float x = (c & 1) ? box->high.x + CULL_MARGIN : box->low.x - CULL_MARGIN;
        const float y = (c & 2) ? box->high.y + CULL_MARGIN : box->low.y - CULL_MARGIN;
        const float z = (c & 4) ? box->high.z + CULL_MARGIN : box->low.z - CULL_MARGIN;
        float clip[4];
        for (int j = 0; j < 4; j++)
            clip[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
        const float w = clip[3];
        beyond[0] += clip[0] < -w;
        beyond[1] += clip[0] > w;
        beyond[2] += clip[1] < -w;
        beyond[3] += clip[1] > w;
        beyond[4] += clip[2] < -w;
        beyond[5] += clip[2] > w;
    }
    for (int k = 0; k < 6; k++)
        if (beyond[k] == 8)
            return true;
    return false;
}

// The faces look along the ground to the horizon, where anisotropic
// filtering takes its most samples; on a software renderer that made the six
// faces cost some thirty times the main view's terrain. The map is blurred
// into its mip chain anyway, so its faces sample the terrain's textures
// trilinearly only: the textures' own anisotropy is lowered for the faces
// and put back after them.
static float SetCubeFaceAnisotropy(uint32_t name, float anisotropy)
{
    float previous = 1.0f;
    if (name == 0 || glFunctions.p_glGetFloatv == nullptr)
        return previous;
    GLfloat largest = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &largest);
    if (glGetError() != GL_NO_ERROR || largest <= 1.0f)
        return previous;  // no anisotropic filtering on this context
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, &previous);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
    return previous;
}

// Everything the faces are drawn from, compared bit for bit with the inputs
// of the map's last drawing.
struct CubeMapInputs
{
    Vec3 camera;
    Vec3 lightDirection, lightAmbient, lightDiffuse;
    int32_t tileUploads, landMaskUploads, textureUploads, textureBuilds;
    uint32_t cube, framebuffer, levelFramebuffer, terrainProgram, skyProgram;
    uint32_t normal, detail, reflection, landMask, white;
    int32_t culling, reverseDepth, clipControl;
};

int32_t cubeMapKeep = 1;
int32_t cubeMapDraws;
int32_t cubeMapTextureBuilds;
static CubeMapInputs drawnInputs;
static int drawnInputsKnown;
// Whether the last drawing drew any tile (its constant colour attribute is
// GL state the frame keeps).
static int drawnAnyTile;

void ResetEnvironmentCubeMap()
{
    drawnInputsKnown = 0;
    drawnAnyTile = 0;
    cubeMapDraws = 0;
    cubeMapKeep = 1;
}

static uint32_t ProgramName(int program)
{
    return shaderPrograms[program].built ? shaderPrograms[program].program : 0;
}

static void GatherCubeMapInputs(CubeMapInputs* in)
{
    std::memset(in, 0, sizeof *in);  // padding too: the records are compared with memcmp
    in->camera = worldCameraPosition;
    in->lightDirection = lightDirection;
    in->lightAmbient = lightAmbient;
    in->lightDiffuse = lightDiffuse;
    in->tileUploads = terrainTileUploads;
    in->landMaskUploads = landMaskUploads;
    in->textureUploads = zdTextureUploads;
    in->textureBuilds = cubeMapTextureBuilds;
    in->cube = SlotName(cubeMapTexture);
    in->framebuffer = framebuffers[cubeMapFramebuffer].framebuffer;
    in->levelFramebuffer = framebuffers[CUBE_LEVEL_FRAMEBUFFER].framebuffer;
    in->terrainProgram = ProgramName(PROGRAM_TERRAIN);
    in->skyProgram = ProgramName(PROGRAM_SKY_CUBE);
    in->normal = SlotName(terrainNormalTexture);
    in->detail = SlotName(terrainDetailTexture);
    in->reflection = SlotName(terrainReflectionTexture);
    in->landMask = SlotName(landMaskTexture);
    in->white = batchWhiteTexture;
    in->culling = cubeMapTileCulling;
    in->reverseDepth = reverseDepth;
    in->clipControl = hasClipControl;
}

// draw 0: the program, uniforms and bindings only, as a drawing leaves them.
static void DrawCubeFaceTerrain(int draw)
{
    if (!UseShaderProgram(PROGRAM_TERRAIN))
        return;
    const Vec3 ambient = {lightAmbient.x * CUBE_LIGHT_SCALE, lightAmbient.y * CUBE_LIGHT_SCALE,
                          lightAmbient.z * CUBE_LIGHT_SCALE};
    const Vec3 diffuse = {lightDiffuse.x * CUBE_LIGHT_SCALE, lightDiffuse.y * CUBE_LIGHT_SCALE,
                          lightDiffuse.z * CUBE_LIGHT_SCALE};
    glUniform3fv(ShaderUniform(PROGRAM_TERRAIN, UNIFORM_TERRAIN_LIGHTDIRECTION), 1, &lightDirection.x);
    glUniform3fv(ShaderUniform(PROGRAM_TERRAIN, UNIFORM_TERRAIN_LIGHTAMBIENT), 1, &ambient.x);
    glUniform3fv(ShaderUniform(PROGRAM_TERRAIN, UNIFORM_TERRAIN_LIGHTDIFFUSE), 1, &diffuse.x);
    glUniform3fv(ShaderUniform(PROGRAM_TERRAIN, UNIFORM_TERRAIN_VIEWPOSITION), 1, &worldCameraPosition.x);
    glUniform1i(ShaderUniform(PROGRAM_TERRAIN, UNIFORM_TERRAIN_LAND_USEMASK), 1);
    glUniformMatrix4fv(ShaderUniform(PROGRAM_TERRAIN, UNIFORM_TERRAIN_MVP), 1, GL_FALSE, viewMatrices.mvp.m);
    BindUnit(UNIT_TERRAIN_NORMAL, GL_TEXTURE_2D, SlotName(terrainNormalTexture));
    BindUnit(UNIT_TERRAIN_DETAIL, GL_TEXTURE_2D, SlotName(terrainDetailTexture));
    BindUnit(UNIT_TERRAIN_COLOR, GL_TEXTURE_2D, SlotName(terrainReflectionTexture));
    // White in place of the shadow mask: the reflected terrain is fully lit.
    BindUnit(UNIT_TERRAIN_SHADOW, GL_TEXTURE_2D, batchWhiteTexture);
    BindUnit(UNIT_TERRAIN_MASK, GL_TEXTURE_2D, SlotName(landMaskTexture));
    glActiveTexture(GL_TEXTURE0);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    if (draw) {
        for (int tile = 0; tile < TERRAIN_TILE_COUNT; tile++) {
            if (TerrainTileDrawable(tile) && !TileOutsideView(tile)) {
                DrawTerrainPatch(tile);
                drawnAnyTile = 1;
            }
        }
    } else if (drawnAnyTile) {
        glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void RenderEnvironmentCubeMap()
{
    const Framebuffer* fb = &framebuffers[cubeMapFramebuffer];
    const uint32_t cube = SlotName(cubeMapTexture);
    if (fb->framebuffer == 0 || cube == 0)
        return;  // no render targets yet
    float clearDepth = 1.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    CubeMapInputs inputs;
    GatherCubeMapInputs(&inputs);
    const int draw = !cubeMapKeep || !drawnInputsKnown || std::memcmp(&inputs, &drawnInputs, sizeof inputs) != 0;
    if (draw) {
        drawnAnyTile = 0;
        cubeMapDraws++;
    }
    const Mat4 projection = viewMatrices.projection, view = viewMatrices.view, model = viewMatrices.model;

    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, fb->framebuffer);
    glDisable(GL_SCISSOR_TEST);
    glClearDepth(1.0);
    const uint32_t sampled[3] = {SlotName(terrainNormalTexture), SlotName(terrainDetailTexture),
                                 SlotName(terrainReflectionTexture)};
    float anisotropy[3];
    glActiveTexture(GL_TEXTURE0);
    for (int k = 0; k < 3; k++)
        anisotropy[k] = SetCubeFaceAnisotropy(sampled[k], 1.0f);
    for (int face = 0; face < 6; face++) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, cube, 0);
        glClearColor(1, 1, 1, 0);
        glClearStencil(0);
        glStencilMask(0xFFFFFFFFu);
        if (draw)
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glStencilMask(0);
        Mat3 basis;
        CubeFaceBasis(face, &basis);
        glViewport(0, 0, CUBE_MAP_SIZE, CUBE_MAP_SIZE);
        MakeCubeProjection(&viewMatrices.projection);
        ZDMakeCameraMatrix(&viewMatrices.view, &worldCameraPosition, &basis);
        viewMatrices.model = Mat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        ZDUpdateViewProducts();
        DrawCubeFaceTerrain(draw);
    }
    glActiveTexture(GL_TEXTURE0);
    for (int k = 0; k < 3; k++)
        if (anisotropy[k] > 1.0f)
            SetCubeFaceAnisotropy(sampled[k], anisotropy[k]);
    if (worldFramePassDone != nullptr)
        worldFramePassDone("cube map terrain");
    glClearDepth(clearDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    FilterCubeMapLevels(draw);
    drawnInputs = inputs;
    drawnInputsKnown = 1;

    glDepthFunc(reverseDepth ? GL_GEQUAL : GL_LEQUAL);
    if (hasClipControl)
        glClipControl(GL_LOWER_LEFT, reverseDepth ? GL_ZERO_TO_ONE : GL_NEGATIVE_ONE_TO_ONE);
    viewMatrices.projection = projection;
    viewMatrices.view = view;
    viewMatrices.model = model;
    ZDUpdateViewProducts();
}

// Four corners of the unit square as a fan, 9 floats each: position, view
// vector and up vector of the face.
static void BuildFilterQuad(const Mat3* basis, float out[36])
{
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float* r0 = &basis->m[0];
    const float* r1 = &basis->m[3];
    const float* r2 = &basis->m[6];
    for (int c = 0; c < 4; c++) {
        const float x = corners[c][0], y = corners[c][1];
        float* v = &out[9 * c];
        v[0] = x;
        v[1] = y;
        v[2] = 0;
        for (int k = 0; k < 3; k++) {
            v[3 + k] = (2 * x - 1) * r0[k] + (2 * y - 1) * r1[k] - r2[k];
            v[6 + k] = r1[k];
        }
    }
}

void RenderSkyCubeMap()
{
    FilterCubeMapLevels(1);
}

// draw 0: the state changes of a filtering only, without its draws.
static void FilterCubeMapLevels(int draw)
{
    const Framebuffer* fb = &framebuffers[CUBE_LEVEL_FRAMEBUFFER];
    const uint32_t cube = SlotName(cubeMapTexture);
    if (fb->framebuffer == 0 || cube == 0 || !UseShaderProgram(PROGRAM_SKY_CUBE))
        return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    viewMatrices.projection = Mat4{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}};
    viewMatrices.view = Mat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    viewMatrices.model = viewMatrices.view;
    ZDUpdateViewProducts();
    glUniformMatrix4fv(ShaderUniform(PROGRAM_SKY_CUBE, UNIFORM_SKY_CUBE_MVP), 1, GL_FALSE, viewMatrices.mvp.m);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    glBindFramebuffer(GL_FRAMEBUFFER, fb->framebuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    int size = CUBE_MAP_SIZE / 2;
    for (int level = 1; level < CUBE_MAP_LEVELS; level++) {
        // Only level - 1 may be sampled while level is written: reading the
        // level being drawn would be a feedback loop.
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, level - 1);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, level - 1);
        glUniform1f(ShaderUniform(PROGRAM_SKY_CUBE, UNIFORM_SKY_CUBE_TEXLOD), (float)(level - 1));
        for (int face = 0; face < 6; face++) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, cube,
                                   level);
            glViewport(0, 0, size, size);
            Mat3 basis;
            CubeFaceBasis(face, &basis);
            if (!draw)
                continue;
            float quad[36];
            BuildFilterQuad(&basis, quad);
            if (!StreamFrameVertices(quad, sizeof quad))
                break;
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 36, (void*)0);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 36, (void*)12);
            glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 36, (void*)24);
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        }
        size /= 2;
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, CUBE_MAP_LEVELS - 1);
    glDisableVertexAttribArray(2);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}
