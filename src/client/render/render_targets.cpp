// Render targets and framebuffers, the solid placeholder textures and the
// two-sided stencil set-up.
#include "render/render_targets.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/debug_console.h"
#include "foundation/run_options.h"
#include "render/environment_cube_map.h"
#include "foundation/settings_values.h"
#include "render/level_textures.h"
#include "world/world_memory.h"

Framebuffer framebuffers[FRAMEBUFFER_COUNT];
int32_t sceneFramebuffer = SCENE_FRAMEBUFFER;
int32_t cubeMapFramebuffer = CUBE_MAP_FRAMEBUFFER;
int32_t reflectionFramebuffer = REFLECTION_FRAMEBUFFER;
int32_t textureFramebuffer = TEXTURE_FRAMEBUFFER;
int32_t outputTexture = OUTPUT_TEXTURE_SLOT;
int32_t sceneColorTexture = SCENE_COLOR_TEXTURE_SLOT;
int32_t reflectionTexture = REFLECTION_TEXTURE_SLOT;
int32_t distanceTexture = DISTANCE_TEXTURE_SLOT;
int32_t cubeMapTexture = CUBE_MAP_TEXTURE_SLOT;

static const char* const GL_ERROR_TITLE = "OpenGL Error";

// The error box of a framebuffer the driver refuses; drawing goes on with
// whatever the driver accepts.
static void ReportFramebufferError(const char* text)
{
    vl_debug_log("%s: %s", GL_ERROR_TITLE, text);
    if (!DialogsDisabled())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, GL_ERROR_TITLE, text, nullptr);
}

static uint32_t TextureName(int slot)
{
    ZDTexture* t = &zdTextures[slot];
    if (t->glName == 0)
        glGenTextures(1, &t->glName);
    return t->glName;
}

static void EnsureFramebufferNames(Framebuffer* fb, bool withDepth)
{
    if (fb->framebuffer == 0)
        glGenFramebuffers(1, &fb->framebuffer);
    if (withDepth && fb->depthStencil == 0)
        glGenRenderbuffers(1, &fb->depthStencil);
}

// A render-size 2D target: storage of the given format, no data, clamped,
// the given filter on both sides. The slot's record says what it holds.
// Returns 0 when the driver could not make its storage: it is left empty
// (it samples as black) and whatever draws into it is marked incomplete.
static int MakeTarget2D(int slot, int32_t internalFormat, uint32_t type, int32_t filter, int32_t w, int32_t h)
{
    ZDTexture* t = &zdTextures[slot];
    for (int l = 0; l < ZD_TEXTURE_MAX_LEVELS; l++) {
        std::free(t->pixels[l]);
        t->pixels[l] = nullptr;
    }
    t->width = w;
    t->height = h;
    t->mipLevels = 1;
    t->format = GL_RGBA;
    t->internalFormat = internalFormat;
    t->wrapS = GL_CLAMP_TO_EDGE;
    t->wrapT = GL_CLAMP_TO_EDGE;
    t->magFilter = filter;
    t->minFilter = filter;
    glBindTexture(GL_TEXTURE_2D, TextureName(slot));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, GL_RGBA, type, nullptr);
    if (GpuStorageMade(GPU_STORAGE_RENDER_TARGETS))
        return 1;
    BlankBoundTexture(GL_TEXTURE_2D, 1);
    return 0;
}

// Returns 0 when the driver could not make the map's storage: it is left
// empty and its framebuffer is marked incomplete.
static int MakeCubeMap()
{
    ZDTexture* t = &zdTextures[cubeMapTexture];
    t->width = CUBE_MAP_SIZE;
    t->height = CUBE_MAP_SIZE;
    t->mipLevels = CUBE_MAP_LEVELS;
    t->format = GL_RGBA;
    t->internalFormat = GL_RGBA16F;
    t->wrapS = GL_CLAMP_TO_EDGE;
    t->wrapT = GL_CLAMP_TO_EDGE;
    t->magFilter = GL_LINEAR;
    t->minFilter = GL_LINEAR_MIPMAP_NEAREST;
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glBindTexture(GL_TEXTURE_CUBE_MAP, TextureName(cubeMapTexture));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, CUBE_MAP_LEVELS - 1);
    // New storage holds no picture: the next frame must draw the map.
    cubeMapTextureBuilds++;
    for (int face = 0; face < 6; face++)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA16F, CUBE_MAP_SIZE, CUBE_MAP_SIZE, 0, GL_RGBA,
                     GL_FLOAT, nullptr);
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    const int made = GpuStorageMade(GPU_STORAGE_RENDER_TARGETS);
    if (!made)
        for (int face = 0; face < 6; face++)
            BlankBoundTexture(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, CUBE_MAP_LEVELS);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return made;
}

// The bound renderbuffer's storage, w x h of format; 0 when the driver could
// not make it, the renderbuffer then left without storage.
static int MakeDepthStorage(uint32_t format, int32_t w, int32_t h)
{
    glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    if (GpuStorageMade(GPU_STORAGE_RENDER_TARGETS))
        return 1;
    glRenderbufferStorage(GL_RENDERBUFFER, format, 0, 0);
    return 0;
}

static int FramebufferComplete()
{
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? 1 : 0;
}

// Attaches the colour texture and a depth-stencil renderbuffer of the
// render size; a float depth buffer the driver refuses falls back to 24/8
// once. Returns whether the framebuffer ended complete; one whose colour
// (colourMade 0) or depth storage the driver could not make is not, and
// *outOfMemory says so.
static int AttachRenderSizeTarget(Framebuffer* fb, uint32_t colour, int colourMade, int32_t w, int32_t h,
                                  int* outOfMemory)
{
    EnsureFramebufferNames(fb, true);
    glBindFramebuffer(GL_FRAMEBUFFER, fb->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    fb->depthFormat = floatDepthBuffer ? GL_DEPTH32F_STENCIL8 : GL_DEPTH24_STENCIL8;
    glBindRenderbuffer(GL_RENDERBUFFER, fb->depthStencil);
    int depthMade = MakeDepthStorage(fb->depthFormat, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fb->depthStencil);
    fb->complete = colourMade && depthMade && FramebufferComplete();
    if (!fb->complete && depthMade && fb->depthFormat == GL_DEPTH32F_STENCIL8) {
        fb->depthFormat = GL_DEPTH24_STENCIL8;
        depthMade = MakeDepthStorage(fb->depthFormat, w, h);
        fb->complete = colourMade && depthMade && FramebufferComplete();
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    *outOfMemory = !colourMade || !depthMade;
    return fb->complete;
}

void CreateFramebuffers()
{
    if (glFunctions.p_glGenFramebuffers == nullptr)
        return;  // no GL context
    const int32_t w = renderWidth > 0 ? renderWidth : 1;
    const int32_t h = renderHeight > 0 ? renderHeight : 1;

    // The scene framebuffer draws into the scene colour, the output (its
    // composite and 2D pass), the shadow mask and the distances: without any
    // of them it is not drawn into, nor are they drawn from.
    int sceneTargetsMade = MakeTarget2D(sceneColorTexture, GL_RGBA16F, GL_FLOAT, GL_LINEAR, w, h);
    const int reflectionMade = MakeTarget2D(reflectionTexture, GL_RGBA8, GL_UNSIGNED_BYTE, GL_LINEAR, w, h);
    sceneTargetsMade &= MakeTarget2D(outputTexture, GL_RGBA8, GL_UNSIGNED_BYTE, GL_LINEAR, w, h);
    // The shadow mask's slot is handed out with the world memory; before that
    // it is 0, another texture's slot.
    if (shadowMaskTexture > 0)
        sceneTargetsMade &= MakeTarget2D(shadowMaskTexture, GL_RGBA8, GL_UNSIGNED_BYTE, GL_LINEAR, w, h);
    sceneTargetsMade &= MakeTarget2D(distanceTexture, GL_RGBA8, GL_UNSIGNED_BYTE, GL_NEAREST, w, h);
    glBindTexture(GL_TEXTURE_2D, 0);
    const int cubeMade = MakeCubeMap();

    // Storage the driver could not make was said once in the log: no error
    // box at every resize for it.
    int outOfMemory = 0;
    if (!AttachRenderSizeTarget(&framebuffers[sceneFramebuffer], TextureName(sceneColorTexture), sceneTargetsMade,
                                w, h, &outOfMemory)
        && !outOfMemory)
        ReportFramebufferError("Unable to create framebuffer");

    Framebuffer* cube = &framebuffers[cubeMapFramebuffer];
    EnsureFramebufferNames(cube, true);
    glBindFramebuffer(GL_FRAMEBUFFER, cube->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
                           TextureName(cubeMapTexture), 0);
    cube->depthFormat = GL_DEPTH24_STENCIL8;
    glBindRenderbuffer(GL_RENDERBUFFER, cube->depthStencil);
    const int cubeDepthMade = MakeDepthStorage(GL_DEPTH24_STENCIL8, CUBE_MAP_SIZE, CUBE_MAP_SIZE);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, cube->depthStencil);
    cube->complete = cubeMade && cubeDepthMade && FramebufferComplete();
    if (!cube->complete && cubeMade && cubeDepthMade)
        ReportFramebufferError("Unable to create cubemap framebuffer");

    // The reflection gets the scene's check and fallback too: a depth format
    // the scene target was refused would be refused here as well.
    if (!AttachRenderSizeTarget(&framebuffers[reflectionFramebuffer], TextureName(reflectionTexture), reflectionMade,
                                w, h, &outOfMemory)
        && !outOfMemory)
        vl_debug_log("%s: the water reflection framebuffer is incomplete", GL_ERROR_TITLE);

    // Colour-only framebuffers; their passes attach a target before drawing.
    EnsureFramebufferNames(&framebuffers[textureFramebuffer], false);
    EnsureFramebufferNames(&framebuffers[CUBE_LEVEL_FRAMEBUFFER], false);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void CreateMenuFramebuffers()
{
    if (glFunctions.p_glGenFramebuffers == nullptr)
        return;  // no GL context
    const int32_t w = renderWidth > 0 ? renderWidth : 1;
    const int32_t h = renderHeight > 0 ? renderHeight : 1;
    const int outputMade = MakeTarget2D(outputTexture, GL_RGBA8, GL_UNSIGNED_BYTE, GL_LINEAR, w, h);
    glBindTexture(GL_TEXTURE_2D, 0);

    Framebuffer* scene = &framebuffers[sceneFramebuffer];
    EnsureFramebufferNames(scene, false);
    glBindFramebuffer(GL_FRAMEBUFFER, scene->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, TextureName(outputTexture), 0);
    // A depth buffer of an earlier size is let go of: the menus draw none.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    scene->complete = outputMade && FramebufferComplete();
    if (!scene->complete && outputMade)
        ReportFramebufferError("Unable to create framebuffer");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void CreateSolidTexture(int slot, int wrapS, int wrapT, int magFilter, int minFilter, int red, int green, int blue,
                        int alpha)
{
    if (slot < 0 || slot >= ZD_TEXTURE_COUNT)
        return;
    uint32_t* texel = (uint32_t*)std::malloc(sizeof(uint32_t));
    if (!texel)
        return;
    // Bytes r, g, b, a in memory order.
    const uint8_t bytes[4] = {(uint8_t)red, (uint8_t)green, (uint8_t)blue, (uint8_t)alpha};
    std::memcpy(texel, bytes, sizeof bytes);
    ZDTexture* t = &zdTextures[slot];
    for (int level = 0; level < ZD_TEXTURE_MAX_LEVELS; level++) {
        std::free(t->pixels[level]);
        t->pixels[level] = nullptr;
    }
    t->width = 1;
    t->height = 1;
    t->mipLevels = 1;
    t->format = GL_RGBA;
    t->internalFormat = GL_RGBA;
    t->wrapS = wrapS;
    t->wrapT = wrapT;
    t->magFilter = magFilter;
    t->minFilter = minFilter;
    t->pixels[0] = texel;
    if (glFunctions.p_glBindTexture == nullptr)
        return;  // no GL context: the record is ready for a later upload
    TextureName(slot);
    ZDUploadLibraryTexture(slot, 0, 0);
}

void SetTwoSidedStencil(uint32_t backFunction, uint32_t frontFunction, int32_t reference, uint32_t mask,
                        uint32_t backStencilFail, uint32_t backDepthFail, uint32_t backDepthPass,
                        uint32_t frontStencilFail, uint32_t frontDepthFail, uint32_t frontDepthPass)
{
    glStencilFuncSeparate(GL_BACK, backFunction, reference, mask);
    glStencilMaskSeparate(GL_BACK, 0xFFFFFFFFu);
    glStencilOpSeparate(GL_BACK, backStencilFail, backDepthFail, backDepthPass);
    glStencilFuncSeparate(GL_FRONT, frontFunction, reference, mask);
    glStencilMaskSeparate(GL_FRONT, 0xFFFFFFFFu);
    glStencilOpSeparate(GL_FRONT, frontStencilFail, frontDepthFail, frontDepthPass);
}

void ResetRenderTargets()
{
    std::memset(framebuffers, 0, sizeof framebuffers);
    sceneFramebuffer = SCENE_FRAMEBUFFER;
    cubeMapFramebuffer = CUBE_MAP_FRAMEBUFFER;
    reflectionFramebuffer = REFLECTION_FRAMEBUFFER;
    textureFramebuffer = TEXTURE_FRAMEBUFFER;
    outputTexture = OUTPUT_TEXTURE_SLOT;
    sceneColorTexture = SCENE_COLOR_TEXTURE_SLOT;
    reflectionTexture = REFLECTION_TEXTURE_SLOT;
    distanceTexture = DISTANCE_TEXTURE_SLOT;
    cubeMapTexture = CUBE_MAP_TEXTURE_SLOT;
}
