// The render targets: the off-screen scene framebuffer and the texture the
// composited frame lands in, made again at each resize.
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

extern Framebuffer framebuffers[FRAMEBUFFER_COUNT];   // the render targets by number
extern int32_t sceneFramebuffer;   // the framebuffer record the 3D frame and the 2D pass draw into
extern int32_t outputTexture;      // the ZDTexture record of its colour

// Makes the render targets again at renderWidth x renderHeight.
void CreateFramebuffers();

// Forgets the GL names (they belong to a context that may be gone).
void ResetRenderTargets();
