// The terrain lit once a frame: the pre-pass's targets and programs and the
// finishing pass.
#include "render/terrain_light_pass.h"

#include <cstring>

#include "draw/gl.h"
#include "draw/view.h"
#include "foundation/debug_console.h"
#include "draw/texture.h"
#include "render/light_state.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/static_instances.h"
#include "render/terrain_draw.h"
#include "render/terrain_shader.h"
#include "world/land.h"
#include "world/world_memory.h"

TerrainLightPass terrainLightPass;
int32_t terrainLightInPrePass = 1;
int32_t terrainLightKeep = 1;
// The patch selection the kept terrain was drawn with (beside keptKey), and
// that of the last frame (beside lastKey).
static TerrainTileSelection keptSelection[TERRAIN_TILE_COUNT];
static TerrainTileSelection lastSelection[TERRAIN_TILE_COUNT];
// What EndTerrainLightTargets has to do after the terrain Begin chose.
enum TerrainLightEnd
{
    TERRAIN_END_NOTHING,
    TERRAIN_END_DETACH,        // drawn into the scene: detach the targets
    TERRAIN_END_BIND_AND_LAY,  // drawn into its own framebuffer: the scene's again, then lay it in
    TERRAIN_END_LAY,           // kept: lay it in
};
static int terrainLightEnd;

// The stage text: the version line, the define that picks the program's
// part of the terrain sources, the shared functions, the stage's file.
static constexpr int STAGE_TEXT_SIZE = 32768;
static char vertexText[STAGE_TEXT_SIZE];
static char fragmentText[STAGE_TEXT_SIZE];

static const char* ComposeStage(char* out, const char* define, const char* const* files, int fileCount)
{
    size_t used = 0;
    const char* head[2] = {"#version 330 core\n", define};
    for (int i = 0; i < 2 + fileCount; i++) {
        const char* part = i < 2 ? head[i] : FindEmbeddedShader(files[i - 2]);
        if (part == nullptr) {
            vl_debug_log("Shader source %s is missing from the build", files[i - 2]);
            return nullptr;
        }
        const size_t n = std::strlen(part);
        if (used + n + 1 > (size_t)STAGE_TEXT_SIZE)
            return nullptr;
        std::memcpy(out + used, part, n);
        used += n;
    }
    out[used] = 0;
    return out;
}

static uint32_t BuildLightProgram(const char* define, const char* vertexFile, const char* what)
{
    const char* vertexFiles[2] = {"landmask.glsl", vertexFile};
    const char* fragmentFiles[3] = {"landmask.glsl", "lighting.glsl", "terrain.frag"};
    // The full-picture triangles need no land mask in their vertex stage.
    const int vertexCount = std::strcmp(vertexFile, "terrain.vert") == 0 ? 2 : 1;
    const char* vs = ComposeStage(vertexText, define, vertexCount == 2 ? vertexFiles : vertexFiles + 1, vertexCount);
    const char* fs = ComposeStage(fragmentText, define, fragmentFiles, 3);
    if (vs == nullptr || fs == nullptr)
        return 0;
    return LinkTerrainStages(vs, fs, what);
}

static int BuildLightPrograms()
{
    TerrainLightPass* pass = &terrainLightPass;
    if (pass->built != 0)
        return pass->built > 0;
    pass->built = -1;
    const uint32_t prePass = BuildLightProgram("#define TERRAIN_PREPASS\n", "terrain.vert", "terrain pre-pass program");
    if (!prePass)
        return 0;
    const uint32_t finish = BuildLightProgram("#define TERRAIN_FINISH\n", "hdr_composite.vert", "terrain light program");
    const uint32_t lay =
        finish ? BuildLightProgram("#define TERRAIN_LAY\n", "hdr_composite.vert", "kept terrain program") : 0;
    if (!lay) {
        glDeleteProgram(prePass);
        if (finish)
            glDeleteProgram(finish);
        return 0;
    }
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    pass->prePassProgram = prePass;
    pass->modelViewProjection = glGetUniformLocation(prePass, "modelviewprojectionmatrix");
    pass->modelView = glGetUniformLocation(prePass, "modelviewmatrix");
    pass->lightDirection = glGetUniformLocation(prePass, "lightdirection");
    pass->lightAmbient = glGetUniformLocation(prePass, "lightambient");
    pass->lightDiffuse = glGetUniformLocation(prePass, "lightdiffuse");
    pass->viewPosition = glGetUniformLocation(prePass, "viewposition");
    pass->landUseMask = glGetUniformLocation(prePass, "land_usemask");
    glUseProgram(prePass);
    glUniform1i(glGetUniformLocation(prePass, "tex_normal"), UNIT_TERRAIN_NORMAL);
    glUniform1i(glGetUniformLocation(prePass, "tex_detail"), UNIT_TERRAIN_DETAIL);
    glUniform1i(glGetUniformLocation(prePass, "tex_color"), UNIT_TERRAIN_COLOR);
    glUniform1i(glGetUniformLocation(prePass, "tex_mask"), UNIT_TERRAIN_MASK);
    pass->finishProgram = finish;
    pass->finishLightDiffuse = glGetUniformLocation(finish, "lightdiffuse");
    glUseProgram(finish);
    glUniform1i(glGetUniformLocation(finish, "tex_shadow"), UNIT_TERRAIN_SHADOW);
    glUniform1i(glGetUniformLocation(finish, "tex_unshadowed"), TERRAIN_UNIT_UNSHADOWED);
    glUniform1i(glGetUniformLocation(finish, "tex_sun"), TERRAIN_UNIT_SUN);
    pass->layProgram = lay;
    glUseProgram(lay);
    glUniform1i(glGetUniformLocation(lay, "tex_sun"), TERRAIN_UNIT_SUN);
    glUniform1i(glGetUniformLocation(lay, "tex_kept_distance"), TERRAIN_UNIT_KEPT_DISTANCE);
    glUseProgram((GLuint)current);
    pass->built = 1;
    return 1;
}

static void MakeTarget(uint32_t* name, int width, int height, GLint format, GLenum type)
{
    if (*name == 0)
        glGenTextures(1, name);
    glBindTexture(GL_TEXTURE_2D, *name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GL_RGBA, type, nullptr);
}

// The terrain's framebuffer at the render size with the depth format of the
// pre-pass's framebuffer (bound now) (so that its fragments meet each other's depth as they would
// there), made again when either changed. 0 when the driver refuses it.
static int MakeTargets()
{
    TerrainLightPass* pass = &terrainLightPass;
    const int width = renderWidth > 0 ? renderWidth : 1;
    const int height = renderHeight > 0 ? renderHeight : 1;
    GLint framebuffer = 0, depthObject = GL_NONE, depthType = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    pass->sceneFramebuffer = (uint32_t)framebuffer;
    const GLenum depthAttachment = framebuffer != 0 ? GL_DEPTH_ATTACHMENT : GL_DEPTH;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, depthAttachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &depthObject);
    // (Asking a missing attachment for its type is an error.)
    if (depthObject != GL_NONE)
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, depthAttachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &depthType);
    const uint32_t depthFormat =
        depthType == GL_FLOAT ? (uint32_t)GL_DEPTH32F_STENCIL8 : (uint32_t)GL_DEPTH24_STENCIL8;
    if (pass->keptFramebuffer != 0 && pass->width == width && pass->height == height &&
        pass->keptDepthFormat == depthFormat)
        return 1;
    pass->keptKnown = 0;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    MakeTarget(&pass->unshadowedTarget, width, height, GL_RGBA32F, GL_FLOAT);
    MakeTarget(&pass->sunTarget, width, height, GL_RGBA32F, GL_FLOAT);
    MakeTarget(&pass->keptDistance, width, height, GL_RGBA8, GL_UNSIGNED_BYTE);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    if (pass->keptDepth == 0)
        glGenRenderbuffers(1, &pass->keptDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, pass->keptDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (pass->keptFramebuffer == 0)
        glGenFramebuffers(1, &pass->keptFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, pass->keptFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pass->keptDistance, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, pass->unshadowedTarget, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, pass->sunTarget, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, pass->keptDepth);
    static const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    glDrawBuffers(3, buffers);
    const int complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
    pass->width = width;
    pass->height = height;
    pass->keptDepthFormat = depthFormat;
    if (!complete) {
        // A driver that cannot draw into the float targets: the colour
        // pass draws the terrain from now on.
        vl_debug_log("terrain light targets: the framebuffer is incomplete; the terrain is drawn twice");
        pass->built = -1;
    }
    return complete;
}

// One triangle over the picture (its corners made in the vertex program),
// drawn whichever way it turns.
static void DrawTriangleOverPicture()
{
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (culling)
        glEnable(GL_CULL_FACE);
}

static void GatherKeepKey(TerrainKeepKey* key)
{
    std::memset(key, 0, sizeof *key);  // padding too: the records are compared with memcmp
    key->modelViewProjection = viewMatrices.mvp;
    key->modelView = viewMatrices.modelView;
    key->viewer = SelectedTerrainViewer();
    key->lightDirection = lightDirection;
    key->lightAmbient = lightAmbient;
    key->lightDiffuse = lightDiffuse;
    glGetIntegerv(GL_VIEWPORT, key->viewport);
    key->width = renderWidth;
    key->height = renderHeight;
    key->reverseDepth = reverseDepth;
    key->clipControl = hasClipControl;
    key->culling = terrainViewCulling;
    key->meshChanges = terrainMeshChanges;
    key->landMaskUploads = landMaskUploads;
    key->textureUploads = zdTextureUploads;
    key->normal = ZDTextureName(terrainNormalTexture);
    key->detail = ZDTextureName(terrainDetailTexture);
    key->colour = ZDTextureName(terrainColorTexture);
    key->landMask = ZDTextureName(landMaskTexture);
    key->depthFormat = terrainLightPass.keptDepthFormat;
    key->program = terrainLightPass.prePassProgram;
    key->sceneFramebuffer = terrainLightPass.sceneFramebuffer;
}

static int SameKey(const TerrainKeepKey* a, const TerrainKeepKey* b, const TerrainTileSelection* selection)
{
    return std::memcmp(a, b, sizeof *a) == 0 && std::memcmp(terrainSelection, selection, sizeof keptSelection) == 0;
}

static void SaveColorMask()
{
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int k = 0; k < 4; k++)
        terrainLightPass.savedColorMask[k] = mask[k];
}

// The float targets as draw buffers 1 and 2 beside the scene's distance
// colour; 0 when the framebuffer is incomplete with them.
static int AttachTargetsToScene()
{
    const TerrainLightPass* pass = &terrainLightPass;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, pass->unshadowedTarget, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, pass->sunTarget, 0);
    static const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    glDrawBuffers(3, buffers);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return 1;
    vl_debug_log("terrain light targets: the framebuffer is incomplete with them; the terrain is drawn twice");
    static const GLenum first = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &first);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, 0, 0);
    return 0;
}

int BeginTerrainLightTargets()
{
    TerrainLightPass* pass = &terrainLightPass;
    pass->filled = 0;
    terrainLightEnd = TERRAIN_END_NOTHING;
    if (!terrainLightInPrePass || !BuildLightPrograms() || !MakeTargets())
        return 0;
    TerrainKeepKey key;
    GatherKeepKey(&key);
    if (terrainLightKeep && pass->keptKnown && SameKey(&key, &pass->keptKey, keptSelection)) {
        pass->filled = 1;
        terrainLightEnd = TERRAIN_END_LAY;
        return TERRAIN_PASS_KEPT;
    }
    // A frame that keeps its terrain for the next costs more than drawing it
    // straight into the scene, where the surfaces drawn before hide much of
    // it: it is kept from the second frame of the same inputs on, so a
    // moving camera draws as it always did.
    const int resting = terrainLightKeep && pass->lastKnown && SameKey(&key, &pass->lastKey, lastSelection);
    pass->lastKey = key;
    std::memcpy(lastSelection, terrainSelection, sizeof lastSelection);
    pass->lastKnown = 1;
    pass->keptKnown = 0;
    SaveColorMask();
    const float nothingKept[4] = {0.0f, 0.0f, 0.0f, -1.0f};
    if (!resting) {
        if (!AttachTargetsToScene()) {
            pass->built = -1;
            return 0;
        }
        // The distance colour keeps its mask; the kept light is written whole.
        glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glColorMaski(2, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearBufferfv(GL_COLOR, 2, nothingKept);
        pass->filled = 1;
        terrainLightEnd = TERRAIN_END_DETACH;
        return TERRAIN_PASS_LIGHT;
    }
    pass->keptKey = key;
    std::memcpy(keptSelection, terrainSelection, sizeof keptSelection);
    pass->keptKnown = 1;
    pass->filled = 1;
    terrainLightEnd = TERRAIN_END_BIND_AND_LAY;
    // The terrain's own framebuffer, every channel written, cleared as the
    // scene's is for the pre-pass; the sun target's depth says where no
    // fragment was kept.
    GLint stencilMask = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    glBindFramebuffer(GL_FRAMEBUFFER, pass->keptFramebuffer);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    const float far[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    glClearBufferfv(GL_COLOR, 0, far);
    glClearBufferfv(GL_COLOR, 2, nothingKept);
    glClearBufferfi(GL_DEPTH_STENCIL, 0, reverseDepth ? 0.0f : 1.0f, 0);
    glStencilMask((GLuint)stencilMask);
    return TERRAIN_PASS_LIGHT;
}

static void BindUnit(int unit, uint32_t name, GLint* was)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    if (was != nullptr)
        glGetIntegerv(GL_TEXTURE_BINDING_2D, was);
    glBindTexture(GL_TEXTURE_2D, name);
}

void EndTerrainLightTargets()
{
    const TerrainLightPass* pass = &terrainLightPass;
    const int end = terrainLightEnd;
    terrainLightEnd = TERRAIN_END_NOTHING;
    if (end == TERRAIN_END_NOTHING)
        return;
    if (end != TERRAIN_END_LAY)
        glColorMask(pass->savedColorMask[0], pass->savedColorMask[1], pass->savedColorMask[2],
                    pass->savedColorMask[3]);
    if (end == TERRAIN_END_DETACH) {
        static const GLenum first = GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, &first);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, 0, 0);
        return;
    }
    if (end == TERRAIN_END_BIND_AND_LAY)
        glBindFramebuffer(GL_FRAMEBUFFER, pass->sceneFramebuffer);
    // The kept terrain laid into the scene's depth and distance: one
    // triangle over the picture under the pre-pass's depth test.
    GLint was[2] = {};
    glUseProgram(pass->layProgram);
    BindUnit(TERRAIN_UNIT_SUN, pass->sunTarget, &was[0]);
    BindUnit(TERRAIN_UNIT_KEPT_DISTANCE, pass->keptDistance, &was[1]);
    glActiveTexture(GL_TEXTURE0);
    DrawTriangleOverPicture();
    BindUnit(TERRAIN_UNIT_SUN, (uint32_t)was[0], nullptr);
    BindUnit(TERRAIN_UNIT_KEPT_DISTANCE, (uint32_t)was[1], nullptr);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
}

int DrawTerrainLightFinish()
{
    TerrainLightPass* pass = &terrainLightPass;
    if (!pass->filled)
        return 0;
    pass->filled = 0;
    glUseProgram(pass->finishProgram);
    glUniform3f(pass->finishLightDiffuse, lightDiffuse.x, lightDiffuse.y, lightDiffuse.z);
    glActiveTexture(GL_TEXTURE0 + UNIT_TERRAIN_SHADOW);
    glBindTexture(GL_TEXTURE_2D, RenderTargetName(shadowMaskTexture));
    glActiveTexture(GL_TEXTURE0 + TERRAIN_UNIT_UNSHADOWED);
    glBindTexture(GL_TEXTURE_2D, pass->unshadowedTarget);
    glActiveTexture(GL_TEXTURE0 + TERRAIN_UNIT_SUN);
    glBindTexture(GL_TEXTURE_2D, pass->sunTarget);
    glActiveTexture(GL_TEXTURE0);
    DrawTriangleOverPicture();
    glUseProgram(0);
    return 1;
}

void ResetTerrainLightPass()
{
    terrainLightPass = TerrainLightPass{};
    terrainLightInPrePass = 1;
    terrainLightKeep = 1;
    terrainLightEnd = TERRAIN_END_NOTHING;
}
