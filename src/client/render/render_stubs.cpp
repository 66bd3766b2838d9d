// Stand-ins for the parts of the renderer that are not written yet: the
// screen and level textures, and the passes of the world frame that other
// parts own (declared in render/frame_pass_standins.h). They draw nothing;
// the shadow-mask stand-in leaves what an empty pre-pass would (cleared
// depth and stencil, an all-sky distance target) so the frame's later passes
// see a defined scene. Each body is deleted when the real function of the
// same name is written (a second definition would not link); this file goes
// with the last of them.
#include <cstdint>
#include <cstdlib>
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "render/level_textures.h"
#include "render/render_targets.h"
#include "render/screen_textures.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "render/frame_pass_standins.h"

void RenderReadmeTexture(int, int) {}
void RenderDocumentTexture(int, int) {}
void RenderComputerScreenTexture(int, int) {}
void RenderTextModeScreenTexture(int, int) {}

void RenderTextureArrayLayers(int, int, int, int, int, int) {}

void RenderSignTexture(int, int) {}

void RenderCityMapTexture() {}

// Passes of the world frame that other parts of the renderer own: nothing
// drawn, empty lists.
int32_t eliminatorSavior = -1;
int32_t eliminatorPartner = -1;
Vec3 eliminatorMarker;
TransparentFace transparentFaces[MAX_TRANSPARENT_FACES];
int32_t transparentFaceCount;
VisibleChunkList visibleChunkList;

void BuildEntityDrawList() { transparentFaceCount = 0; }
void BuildBuildingBatches() {}
int BuildVisibleChunkList()
{
    visibleChunkList.count = 0;
    return 0;
}
void RenderShadowMask()
{
    glClearDepth(reverseDepth ? 0.0 : 1.0);
    glClearStencil(0);
    glStencilMask(0xFFFFFFFFu);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glStencilMask(0);
    // An empty scene's distances: white, which the atmosphere reads as sky.
    const Framebuffer* target = &framebuffers[textureFramebuffer];
    if (target->framebuffer == 0 || distanceTexture < 0 || distanceTexture >= ZD_TEXTURE_COUNT)
        return;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, zdTextures[distanceTexture].glName, 0);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
}
void DrawCityChunks() {}
void DrawBuilding(int, int) {}
void DrawStaticInstances(int) {}
void DrawRestingDebris(int) {}
void CollectTransparentFaces(int) {}
void DrawEffects() {}
void DrawItems() {}
void DrawObjectsDebug() {}
void DrawEditorOverlay() {}
