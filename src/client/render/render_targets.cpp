#include "render/render_targets.h"

#include <cstring>

Framebuffer framebuffers[FRAMEBUFFER_COUNT];
int32_t sceneFramebuffer = SCENE_FRAMEBUFFER;
int32_t outputTexture = OUTPUT_TEXTURE_SLOT;

void ResetRenderTargets()
{
    std::memset(framebuffers, 0, sizeof framebuffers);
    sceneFramebuffer = SCENE_FRAMEBUFFER;
    outputTexture = OUTPUT_TEXTURE_SLOT;
}
