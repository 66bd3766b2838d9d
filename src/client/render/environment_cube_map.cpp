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
#include "render/terrain_horizon.h"
#include "render/world_frame.h"
#include "world/land.h"
#include "world/world_memory.h"

static constexpr float HALF_PI = 1.5707963f;
static constexpr float PI_F = 3.1415926f;
static constexpr float CUBE_LIGHT_SCALE = 0.5f;  // the reflected terrain is lit at half strength

static int FilterCubeMapLevels(int draw, const float* covered);

// What terrain covered in the filtered levels at their last drawing (see
// CoveredElevations), and of which texture.
static float coveredElevation[CUBE_MAP_LEVELS];
static int coveredKnown;
static int32_t coveredTextureBuild;
static uint32_t coveredCube;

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
    coveredKnown = 0;
    cubeMapSkyKeep = 1;
    ResetTerrainHorizon();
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
    in->cube = ZDTextureName(cubeMapTexture);
    in->framebuffer = framebuffers[cubeMapFramebuffer].framebuffer;
    in->levelFramebuffer = framebuffers[CUBE_LEVEL_FRAMEBUFFER].framebuffer;
    in->terrainProgram = ProgramName(PROGRAM_TERRAIN);
    in->skyProgram = ProgramName(PROGRAM_SKY_CUBE);
    in->normal = ZDTextureName(terrainNormalTexture);
    in->detail = ZDTextureName(terrainDetailTexture);
    in->reflection = ZDTextureName(terrainReflectionTexture);
    in->landMask = ZDTextureName(landMaskTexture);
    in->white = batchWhiteTexture;
    in->culling = cubeMapTileCulling;
    in->reverseDepth = reverseDepth;
    in->clipControl = hasClipControl;
}

// The filtered levels above the terrain. Level 0 is white wherever no tile
// covers a texel, and a filtered texel whose footprint, level by level up to
// level 0, reaches only such texels comes out of the filter with a value
// that depends on the texel's place alone, whatever the camera. Such texels
// therefore keep the value of an earlier drawing: each level is drawn only
// over the rows (or columns) of each face that may look at terrain now or
// did at the last drawing. The bounds are elevations above the horizontal,
// in radians, under which a level's texels may depend on terrain.
int32_t cubeMapSkyKeep = 1;
static constexpr float NO_TERRAIN = HORIZON_NO_TERRAIN;
static constexpr float WHOLE_FACE = 1.4f;     // from here on a side face is covered to its top
// atan(sqrt(2) sin(pi/32)): the farthest a filter tap looks from its texel.
static constexpr float FILTER_REACH = 0.1378f;
// In texels of the level read: its bilinear footprint and the seams
// between faces stay within this many texels of a tap (a texel spans at
// most 2 / size radians).
static constexpr float FOOTPRINT_TEXELS = 4.0f;

// Per level, the elevation under which its texels may depend on terrain:
// level 0 the tiles' bound with a margin of rasterisation, each filtered
// level the level above widened by the filter's reach and footprint.
static void CoveredElevations(float out[CUBE_MAP_LEVELS])
{
    const float bound = TerrainHorizonElevation(&worldCameraPosition);
    for (int level = 0; level < CUBE_MAP_LEVELS; level++) {
        if (bound <= NO_TERRAIN) {
            out[level] = NO_TERRAIN;
            continue;
        }
        // Level 0 is drawn at its own size; level L reads level L - 1.
        const int read = CUBE_MAP_SIZE >> (level == 0 ? 0 : level - 1);
        const float previous = level == 0 ? bound : out[level - 1] + FILTER_REACH;
        out[level] = std::fmin(previous + FOOTPRINT_TEXELS * 2.0f / (float)read, WHOLE_FACE);
    }
}

// The rectangle {x, y, width, height} of the pixels of face `face` at
// `size` whose directions may lie below `elevation`. A side face's pixel
// (u, v) in -1..1 looks along u right + v up - back; with up the world's up
// its elevation is at least atan(v / sqrt(2)) (at its side edges) and at
// most atan(v) above the horizon.
static void CoveredRect(int face, int size, float elevation, int rect[4])
{
    rect[0] = rect[1] = 0;
    rect[2] = rect[3] = size;
    if (elevation <= NO_TERRAIN) {
        rect[2] = rect[3] = 0;
        return;
    }
    if (elevation >= WHOLE_FACE)
        return;
    Mat3 basis;
    CubeFaceBasis(face, &basis);
    const float rightUp = basis.m[1], upUp = basis.m[4], forwardUp = -basis.m[7];
    if (forwardUp > 0.99f) {
        // Looking up: every direction at least atan(1 / sqrt(2)) high.
        if (elevation < 0.6154f)
            rect[2] = rect[3] = 0;
        return;
    }
    const float along = std::fabs(upUp) > 0.99f ? upUp : (std::fabs(rightUp) > 0.99f ? rightUp : 0.0f);
    if (along == 0.0f)
        return;  // looking down (or no face of ours): all of it
    const float t = std::tan(elevation) * (elevation > 0.0f ? 1.4142136f : 1.0f);
    // Pixels whose centre's signed v (or u) lies below t, a pixel more each way.
    const float edge = (t + 1.0f) * 0.5f * (float)size;
    int low = 0, high = size;
    if (along > 0.0f)
        high = (int)std::ceil(edge) + 1;
    else
        low = (int)std::floor((float)size - edge) - 1;
    low = low < 0 ? 0 : low;
    high = high > size ? size : high;
    if (high < low)
        high = low;
    const int axis = std::fabs(upUp) > 0.99f ? 1 : 0;
    rect[axis] = low;
    rect[axis + 2] = high - low;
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
    glUniform1i(ShaderUniform(PROGRAM_TERRAIN, UNIFORM_TERRAIN_LAND_USEMASK), landMaskStored);
    glUniformMatrix4fv(ShaderUniform(PROGRAM_TERRAIN, UNIFORM_TERRAIN_MVP), 1, GL_FALSE, viewMatrices.mvp.m);
    BindUnit(UNIT_TERRAIN_NORMAL, GL_TEXTURE_2D, ZDTextureName(terrainNormalTexture));
    BindUnit(UNIT_TERRAIN_DETAIL, GL_TEXTURE_2D, ZDTextureName(terrainDetailTexture));
    BindUnit(UNIT_TERRAIN_COLOR, GL_TEXTURE_2D, ZDTextureName(terrainReflectionTexture));
    // White in place of the shadow mask: the reflected terrain is fully lit.
    BindUnit(UNIT_TERRAIN_SHADOW, GL_TEXTURE_2D, batchWhiteTexture);
    BindUnit(UNIT_TERRAIN_MASK, GL_TEXTURE_2D, ZDTextureName(landMaskTexture));
    glActiveTexture(GL_TEXTURE0);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    if (draw) {
        for (int tile = 0; tile < TERRAIN_TILE_COUNT; tile++) {
            if (CoarseTileDrawable(tile) && !TileOutsideView(tile)) {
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
    const uint32_t cube = ZDTextureName(cubeMapTexture);
    if (fb->framebuffer == 0 || cube == 0 || !fb->complete)
        return;  // no render targets yet, or a map the driver could not make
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
    const uint32_t sampled[3] = {ZDTextureName(terrainNormalTexture), ZDTextureName(terrainDetailTexture),
                                 ZDTextureName(terrainReflectionTexture)};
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
    if (draw) {
        float covered[CUBE_MAP_LEVELS];
        CoveredElevations(covered);
        const int keepSky = cubeMapSkyKeep && coveredKnown && coveredTextureBuild == inputs.textureBuilds &&
                            coveredCube == cube;
        // Drawn over what terrain covers now or covered at the last drawing:
        // the rest holds the sky's filtered values already.
        float drawnOver[CUBE_MAP_LEVELS];
        for (int level = 0; level < CUBE_MAP_LEVELS; level++)
            drawnOver[level] = std::fmax(covered[level], coveredElevation[level]);
        coveredKnown = 0;
        if (FilterCubeMapLevels(1, keepSky ? drawnOver : nullptr)) {
            std::memcpy(coveredElevation, covered, sizeof covered);
            coveredKnown = 1;
            coveredTextureBuild = inputs.textureBuilds;
            coveredCube = cube;
        }
    } else {
        FilterCubeMapLevels(0, nullptr);
    }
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
    FilterCubeMapLevels(1, nullptr);
}

// draw 0: the state changes of a filtering only, without its draws.
// covered, when given: per level, the elevation under which texels are
// drawn (CoveredRect); the others are left as they are. Returns 1 when
// every level was filtered.
static int FilterCubeMapLevels(int draw, const float* covered)
{
    const Framebuffer* fb = &framebuffers[CUBE_LEVEL_FRAMEBUFFER];
    const uint32_t cube = ZDTextureName(cubeMapTexture);
    if (fb->framebuffer == 0 || cube == 0 || !UseShaderProgram(PROGRAM_SKY_CUBE))
        return 0;
    int complete = 1;
    GLint scissorBox[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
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
            int rect[4] = {0, 0, size, size};
            if (covered != nullptr)
                CoveredRect(face, size, covered[level], rect);
            if (rect[2] <= 0 || rect[3] <= 0)
                continue;
            const int part = rect[2] < size || rect[3] < size;
            if (part) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(rect[0], rect[1], rect[2], rect[3]);
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            float quad[36];
            BuildFilterQuad(&basis, quad);
            if (!StreamFrameVertices(quad, sizeof quad)) {
                complete = 0;
                break;
            }
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 36, (void*)0);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 36, (void*)12);
            glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 36, (void*)24);
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        }
        if (!complete)
            break;
        size /= 2;
    }
    glDisable(GL_SCISSOR_TEST);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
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
    return complete;
}
