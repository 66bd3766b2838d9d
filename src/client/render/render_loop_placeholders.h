// What the client main loop uses of the renderer: the render targets, the
// world frame and the item screens rendered into textures. The render-target
// stand-in makes one real scene target (colour texture plus depth-stencil) so
// the front end has somewhere to draw until the renderer lands; the other
// functions have empty bodies. Each is replaced by the real one of the same
// name.
#pragma once

#include <cstdint>

constexpr int FRAMEBUFFER_COUNT = 8;
constexpr int SCENE_FRAMEBUFFER = 0;
constexpr int OUTPUT_TEXTURE_SLOT = 2047;   // the ZDTexture record of the composited frame

struct Framebuffer
{
    uint32_t framebuffer;    // GL framebuffer name
    uint32_t depthStencil;   // GL renderbuffer name
};

extern Framebuffer framebuffers[FRAMEBUFFER_COUNT];
extern int32_t sceneFramebuffer;
extern int32_t outputTexture;

// Makes the render targets again at renderWidth x renderHeight.
void CreateFramebuffers();
// Builds the shader programs again for the new resolution.
void SetupShaderPrograms();
// Draws the 3D frame from the camera globals into the scene target.
void RenderWorldFrame();

void RenderReadmeTexture(int item, int textureSlot);
void RenderDocumentTexture(int item, int textureSlot);
void RenderComputerScreenTexture(int item, int textureSlot);
void RenderTextModeScreenTexture(int item, int textureSlot);

// Forgets the GL names (they belong to a context that may be gone).
void ResetRenderLoopState();
