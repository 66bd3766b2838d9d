// The depth pre-pass's static layer kept while its inputs stand: the key,
// the keep's framebuffer and the copies.
#include "render/pre_pass_keep.h"

#include <cstring>

#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/debug_console.h"
#include "gpu/geometry_pool.h"
#include "models/track_buffers.h"
#include "render/chunk_visibility.h"
#include "render/light_state.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/static_instances.h"
#include "render/terrain_draw.h"
#include "render/terrain_light_pass.h"
#include "world/block_map.h"
#include "world/land.h"
#include "world/world_memory.h"

PrePassKeep prePassKeep;
int32_t prePassKeepOn = 1;

static constexpr uint64_t FNV_OFFSET = 14695981039346656037ull;
static constexpr uint64_t FNV_PRIME = 1099511628211ull;

// Word by word: the selection is some 100 KB a frame, which byte by byte
// is as many multiplies in one dependent chain. The hash is only ever
// compared with itself, so any well-mixed sum of the words serves.
static uint64_t HashBytes(uint64_t hash, const void* data, size_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t k = 0;
    for (; k + 8 <= bytes; k += 8) {
        uint64_t word;
        std::memcpy(&word, p + k, sizeof word);
        hash = (hash ^ word) * FNV_PRIME;
        hash ^= hash >> 29;
    }
    for (; k < bytes; k++)
        hash = (hash ^ p[k]) * FNV_PRIME;
    return hash;
}

// What the layer's draws are chosen from this frame: the cell meshes'
// multi-draw lists, the chunks whose quarter meshes are drawn (and which of
// their quarters, from which mesh records) and the terrain's patches.
static uint64_t HashDrawnSelection()
{
    uint64_t hash = FNV_OFFSET;
    if (cityDrawLists != nullptr) {
        const CityDrawLists* lists = cityDrawLists;
        hash = HashBytes(hash, lists->drawCount, sizeof lists->drawCount);
        for (int m = 0; m < CITY_MATERIALS; m++) {
            int draws = lists->drawCount[m];
            if (draws <= 0)
                continue;
            if (draws > MAX_DRAWS_PER_MATERIAL)
                draws = MAX_DRAWS_PER_MATERIAL;
            hash = HashBytes(hash, lists->indexCounts[m], sizeof lists->indexCounts[m][0] * (size_t)draws);
            hash = HashBytes(hash, lists->indexOffsets[m], sizeof lists->indexOffsets[m][0] * (size_t)draws);
            hash = HashBytes(hash, lists->baseVertices[m], sizeof lists->baseVertices[m][0] * (size_t)draws);
        }
    }
    const int count = visibleChunkList.count < MAX_VISIBLE_CHUNKS ? visibleChunkList.count : MAX_VISIBLE_CHUNKS;
    hash = HashBytes(hash, &count, sizeof count);
    hash = HashBytes(hash, visibleChunkList.order, sizeof visibleChunkList.order[0] * (size_t)(count > 0 ? count : 0));
    for (int i = 0; bricks != nullptr && i < count; i++) {
        const int32_t b = visibleChunkList.order[i];
        if ((uint32_t)b >= (uint32_t)MAX_BRICKS)
            continue;
        hash = HashBytes(hash, bricks[b].quarterVisible, sizeof bricks[b].quarterVisible);
        hash = HashBytes(hash, bricks[b].meshSlots, sizeof bricks[b].meshSlots);
    }
    return HashBytes(hash, terrainSelection, sizeof terrainSelection);
}

static uint32_t PoolBuffer(int pool)
{
    return IsGeometryPoolUsable(pool) ? geometryPools[pool].buffer : 0;
}

static void GatherKey(PrePassKeepKey* key, uint32_t sceneFramebufferName, uint32_t depthFormat)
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
    key->terrainCulling = terrainViewCulling;
    key->terrainLight = terrainLightInPrePass;
    key->terrainMeshChanges = terrainMeshChanges;
    key->landMaskUploads = landMaskUploads;
    key->textureUploads = zdTextureUploads;
    key->geometryPoolChanges = geometryPoolChanges;
    key->trackBufferBuilds = trackBufferBuilds;
    key->poolBuffers[0] = PoolBuffer(GEOMETRY_POOL_CELL_VERTICES);
    key->poolBuffers[1] = PoolBuffer(GEOMETRY_POOL_CELL_INDICES);
    key->poolBuffers[2] = PoolBuffer(GEOMETRY_POOL_QUARTER_VERTICES);
    key->poolBuffers[3] = PoolBuffer(GEOMETRY_POOL_QUARTER_INDICES);
    key->normal = ZDTextureName(terrainNormalTexture);
    key->detail = ZDTextureName(terrainDetailTexture);
    key->colour = ZDTextureName(terrainColorTexture);
    key->landMask = ZDTextureName(landMaskTexture);
    key->depthProgram = shaderPrograms[PROGRAM_LANDSCAPE_MASK].program;
    key->terrainProgram = terrainLightPass.prePassProgram;
    key->sceneFramebuffer = sceneFramebufferName;
    key->sceneDistance = RenderTargetName(distanceTexture);
    key->depthFormat = depthFormat;
    key->drawnHash = HashDrawnSelection();
}

// The keep's framebuffer at the render size with the scene's depth format,
// made again when either changed. 0 when the driver refuses it.
static int MakeKeepFramebuffer(uint32_t depthFormat)
{
    PrePassKeep* keep = &prePassKeep;
    const int width = renderWidth > 0 ? renderWidth : 1;
    const int height = renderHeight > 0 ? renderHeight : 1;
    if (keep->framebuffer != 0 && keep->width == width && keep->height == height && keep->depthFormat == depthFormat)
        return 1;
    keep->keptKnown = 0;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (keep->distance == 0)
        glGenTextures(1, &keep->distance);
    glBindTexture(GL_TEXTURE_2D, keep->distance);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    if (keep->depthStencil == 0)
        glGenRenderbuffers(1, &keep->depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, keep->depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLint scene = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &scene);
    if (keep->framebuffer == 0)
        glGenFramebuffers(1, &keep->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, keep->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, keep->distance, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, keep->depthStencil);
    const int complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)scene);
    keep->width = width;
    keep->height = height;
    keep->depthFormat = depthFormat;
    if (!complete) {
        vl_debug_log("pre-pass keep: the framebuffer is incomplete; the layer is drawn every frame");
        prePassKeepOn = 0;
    }
    return complete;
}

// The keep's layer into the scene: its distance colour and depth-stencil,
// texels as stored (a blit of a fixed-point depth goes through floats and
// can come out a step off). The stencil is 0 in both (cleared so, and the
// pre-pass writes none).
static void CopyLayerIntoScene()
{
    const PrePassKeep* keep = &prePassKeep;
    const Framebuffer* scene = &framebuffers[sceneFramebuffer];
    glCopyImageSubData(keep->distance, GL_TEXTURE_2D, 0, 0, 0, 0, RenderTargetName(distanceTexture), GL_TEXTURE_2D, 0,
                       0, 0, 0, keep->width, keep->height, 1);
    glCopyImageSubData(keep->depthStencil, GL_RENDERBUFFER, 0, 0, 0, 0, scene->depthStencil, GL_RENDERBUFFER, 0, 0, 0,
                       0, keep->width, keep->height, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, keep->sceneFramebuffer);
}

// The copies write whole pixels: they give the drawing's bits only while
// the pre-pass writes every channel of the distance and the depth into the
// scene's framebuffer with the distance target attached, at the render size.
static int CopiesAreExact(uint32_t sceneFramebufferName)
{
    const Framebuffer* scene = &framebuffers[sceneFramebuffer];
    if (!hasCopyImage || sceneFramebufferName == 0 || sceneFramebufferName != scene->framebuffer ||
        scene->depthStencil == 0 || scene->depthFormat == 0)
        return 0;
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    GLboolean colour[4] = {};
    GLboolean depth = GL_FALSE;
    glGetBooleanv(GL_COLOR_WRITEMASK, colour);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return (uint32_t)attached == RenderTargetName(distanceTexture) && colour[0] && colour[1] && colour[2] &&
           colour[3] && depth && viewport[0] == 0 && viewport[1] == 0 && viewport[2] == renderWidth &&
           viewport[3] == renderHeight;
}

int BeginPrePassLayer()
{
    PrePassKeep* keep = &prePassKeep;
    keep->way = PRE_PASS_LAYER_DRAW;
    if (!prePassKeepOn) {
        keep->keptKnown = 0;
        keep->lastKnown = 0;
        keep->layersDrawn++;
        return PRE_PASS_LAYER_DRAW;
    }
    GLint scene = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &scene);
    const uint32_t depthFormat = framebuffers[sceneFramebuffer].depthFormat;
    PrePassKeepKey key;
    GatherKey(&key, (uint32_t)scene, depthFormat);
    // A frame whose copies would not be exact draws the layer, but its
    // inputs still count as the last frame's.
    const int exact = CopiesAreExact((uint32_t)scene);
    keep->sceneFramebuffer = (uint32_t)scene;
    if (exact && keep->keptKnown && std::memcmp(&key, &keep->keptKey, sizeof key) == 0) {
        CopyLayerIntoScene();
        keep->way = PRE_PASS_LAYER_RESTORE;
        keep->layersRestored++;
        return PRE_PASS_LAYER_RESTORE;
    }
    // Keeping a layer costs a copy more than drawing it straight into the
    // scene: it is kept from the second frame of the same inputs on, so a
    // moving camera draws as it always did.
    const int resting = keep->lastKnown && std::memcmp(&key, &keep->lastKey, sizeof key) == 0;
    keep->lastKey = key;
    keep->lastKnown = 1;
    keep->keptKnown = 0;
    if (!exact || !resting || !MakeKeepFramebuffer(depthFormat)) {
        keep->layersDrawn++;
        return PRE_PASS_LAYER_DRAW;
    }
    keep->keptKey = key;
    keep->keptKnown = 1;
    keep->way = PRE_PASS_LAYER_KEEP;
    keep->layersKept++;
    // Cleared as the scene was for the pre-pass (every channel: the copy
    // writes them all).
    GLint stencilMask = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    glBindFramebuffer(GL_FRAMEBUFFER, keep->framebuffer);
    glStencilMask(0xFFFFFFFFu);
    const float far[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    glClearBufferfv(GL_COLOR, 0, far);
    glClearBufferfi(GL_DEPTH_STENCIL, 0, reverseDepth ? 0.0f : 1.0f, 0);
    glStencilMask((GLuint)stencilMask);
    return PRE_PASS_LAYER_KEEP;
}

void EndPrePassLayer()
{
    PrePassKeep* keep = &prePassKeep;
    const int way = keep->way;
    keep->way = PRE_PASS_LAYER_DRAW;
    if (way == PRE_PASS_LAYER_KEEP)
        CopyLayerIntoScene();
}

void ResetPrePassKeep()
{
    prePassKeep = PrePassKeep{};
    prePassKeepOn = 1;
}
