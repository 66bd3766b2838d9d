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

// Splits terrain lighting over two passes: the depth pre-pass stores light without its shadow in
// two float textures, and one triangle over the picture later joins them with the shadow mask.
// BeginTerrainLightTargets builds what is needed, attaches the textures and marks them filled;
// EndTerrainLightTargets detaches them; DrawTerrainLightFinish uses up the mark and draws. They
// share terrainLightPass, so they must run in that order. A failed build or attachment leaves
// built at -1, and Begin then returns 0 until ResetTerrainLightPass.
TerrainLightPass terrainLightPass;
// Read at each PrepareTerrainLightPass, so a change takes effect at the next Begin. Programs and
// textures already made are kept while it is 0.
int32_t terrainLightInPrePass = 1;
// 1 from a Begin that attached the targets until its End detaches them.
static int terrainTargetsAttached;

// The stage text: the version line, the define that picks the program's
// part of the terrain sources, the shared functions, the stage's file.
static constexpr int STAGE_TEXT_SIZE = 32768;
// Both texts must exist at once for linking, hence two buffers. The next program overwrites them,
// which is fine because glShaderSource copies its input.
static char vertexText[STAGE_TEXT_SIZE];
static char fragmentText[STAGE_TEXT_SIZE];

// Joins the parts in a fixed order: GLSL wants #version ahead of any other code, and the define
// must precede the files it applies to. Returns out, or null when a file is not found or the text
// does not fit.
static const char* ComposeStage(char* out, const char* define, const char* const* files, int fileCount)
{
    size_t used = 0;
    const char* head[2] = {"#version 330 core\n", define};
    for (int i = 0; i < 2 + fileCount; i++) {
        const char* part = i < 2 ? head[i] : FindEmbeddedShader(files[i - 2]);
        // The two heads take i = 0 and 1, so files[0] is reached at i = 2. Only a file can be null
        // here, which keeps the index in the log message in range.
        if (part == nullptr) {
            vl_debug_log("Shader source %s is missing from the build", files[i - 2]);
            return nullptr;
        }
        const size_t n = std::strlen(part);
        // The extra 1 keeps room for the closing zero: the text itself may reach 32767 characters.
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
    // With a count of 1 the list starts at its second entry, so the land mask is skipped and
    // vertexFile is the only file.
    const char* vs = ComposeStage(vertexText, define, vertexCount == 2 ? vertexFiles : vertexFiles + 1, vertexCount);
    const char* fs = ComposeStage(fragmentText, define, fragmentFiles, 3);
    if (vs == nullptr || fs == nullptr)
        return 0;
    return LinkTerrainStages(vs, fs, what);
}

// Tries the build once and afterwards answers from built. The fields are filled only after both
// programs have linked, so no half-built pair is ever used.
static int BuildLightPrograms()
{
    TerrainLightPass* pass = &terrainLightPass;
    if (pass->built != 0)
        return pass->built > 0;
    // Marked as failed before the work starts, so each early return below leaves it so and later
    // frames do not compile again.
    pass->built = -1;
    const uint32_t prePass = BuildLightProgram("#define TERRAIN_PREPASS\n", "terrain.vert", "terrain pre-pass program");
    if (!prePass)
        return 0;
    const uint32_t finish = BuildLightProgram("#define TERRAIN_FINISH\n", "hdr_composite.vert", "terrain light program");
    if (!finish) {
        glDeleteProgram(prePass);
        return 0;
    }
    // glUniform1i writes to the current program, so each program is made current in turn and the
    // caller's is put back at the end.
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
    // These units must match the ones DrawTerrainLightFinish binds its textures to.
    glUniform1i(glGetUniformLocation(finish, "tex_shadow"), UNIT_TERRAIN_SHADOW);
    glUniform1i(glGetUniformLocation(finish, "tex_unshadowed"), TERRAIN_UNIT_UNSHADOWED);
    glUniform1i(glGetUniformLocation(finish, "tex_sun"), TERRAIN_UNIT_SUN);
    glUseProgram((GLuint)current);
    pass->built = 1;
    return 1;
}

// Makes the texture on first use and afterwards gives the same name new storage, with undefined
// contents. Leaves it bound; MakeTargets restores the binding.
static void MakeTarget(uint32_t* name, int width, int height, GLint format, GLenum type)
{
    if (*name == 0)
        glGenTextures(1, name);
    glBindTexture(GL_TEXTURE_2D, *name);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GL_RGBA, type, nullptr);
}

// The float targets at the render size, made again when it changed.
static void MakeTargets()
{
    TerrainLightPass* pass = &terrainLightPass;
    // A texture of zero size cannot be a complete attachment, so each side is at least 1. The
    // clamped size is what gets stored, so a 0 x 0 render size does not remake the targets each
    // frame.
    const int width = renderWidth > 0 ? renderWidth : 1;
    const int height = renderHeight > 0 ? renderHeight : 1;
    if (pass->unshadowedTarget != 0 && pass->width == width && pass->height == height)
        return;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    MakeTarget(&pass->unshadowedTarget, width, height, GL_RGBA32F, GL_FLOAT);
    MakeTarget(&pass->sunTarget, width, height, GL_RGBA32F, GL_FLOAT);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    pass->width = width;
    pass->height = height;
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

// The query gives the mask of draw buffer 0, so it must run before Begin sets separate masks for
// buffers 1 and 2.
static void SaveColorMask()
{
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int k = 0; k < 4; k++)
        terrainLightPass.savedColorMask[k] = mask[k];
}

// The float targets as draw buffers 1 and 2 beside the bound framebuffer's
// distance colour; 0 when the framebuffer is incomplete with them.
static int AttachTargets()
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
    // Undoes the attachment, so that the depth-only terrain drawing finds the framebuffer with its
    // first colour buffer alone.
    glDrawBuffers(1, &first);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, 0, 0);
    return 0;
}

int PrepareTerrainLightPass()
{
    if (!terrainLightInPrePass || !BuildLightPrograms())
        return 0;
    MakeTargets();
    return 1;
}

int BeginTerrainLightTargets(int kept)
{
    TerrainLightPass* pass = &terrainLightPass;
    // Cleared before anything can fail, so the finishing pass cannot draw an earlier frame's
    // light.
    pass->filled = 0;
    terrainTargetsAttached = 0;
    if (!PrepareTerrainLightPass())
        return 0;
    if (kept) {
        // The finishing pass cleared the mark last frame; the contents are still wanted, so it is
        // set again without attaching or clearing.
        pass->filled = 1;
        return TERRAIN_PASS_KEPT;
    }
    SaveColorMask();
    if (!AttachTargets()) {
        // Turns the whole path off until a reset, so the attachment is not tried, nor its message
        // logged, every frame.
        pass->built = -1;
        return 0;
    }
    // The distance colour keeps its mask; the kept light is written whole.
    glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColorMaski(2, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Window depth lies in 0 to 1, so -1 cannot be a real fragment's. The clear obeys the colour
    // mask, so the masks above must be opened first.
    const float nothingKept[4] = {0.0f, 0.0f, 0.0f, -1.0f};
    glClearBufferfv(GL_COLOR, 2, nothingKept);
    pass->filled = 1;
    terrainTargetsAttached = 1;
    return TERRAIN_PASS_LIGHT;
}

void EndTerrainLightTargets()
{
    const TerrainLightPass* pass = &terrainLightPass;
    // Nothing was attached when Begin returned 0 or TERRAIN_PASS_KEPT, so calling this is harmless
    // then.
    if (!terrainTargetsAttached)
        return;
    terrainTargetsAttached = 0;
    // glColorMask sets every draw buffer, which also removes the separate masks of buffers 1 and
    // 2.
    glColorMask(pass->savedColorMask[0], pass->savedColorMask[1], pass->savedColorMask[2], pass->savedColorMask[3]);
    static const GLenum first = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &first);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, 0, 0);
}

int DrawTerrainLightFinish()
{
    TerrainLightPass* pass = &terrainLightPass;
    if (!pass->filled)
        return 0;
    // One Begin allows one finishing draw; a second call returns 0.
    pass->filled = 0;
    glUseProgram(pass->finishProgram);
    glUniform3f(pass->finishLightDiffuse, lightDiffuse.x, lightDiffuse.y, lightDiffuse.z);
    glActiveTexture(GL_TEXTURE0 + UNIT_TERRAIN_SHADOW);
    glBindTexture(GL_TEXTURE_2D, RenderTargetName(shadowMaskTexture));
    glActiveTexture(GL_TEXTURE0 + TERRAIN_UNIT_UNSHADOWED);
    // The targets must be detached from the bound framebuffer by now: GL leaves sampling a texture
    // that is also being drawn into undefined.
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
    // Sets built to 0, so the next Prepare builds programs and textures afresh.
    terrainLightPass = TerrainLightPass{};
    terrainLightInPrePass = 1;
    terrainTargetsAttached = 0;
}
