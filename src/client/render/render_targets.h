// The render targets: the off-screen scene target (float colour with a
// depth-stencil buffer), the water reflection target, the output texture the
// composited frame lands in, the shadow mask and distance targets of the
// pre-pass, and the 512 x 512 environment cube map, with the framebuffers
// they are attached to. Made again for the render size at each resize.
#pragma once

#include <cstdint>

constexpr int FRAMEBUFFER_COUNT = 8;
constexpr int SCENE_FRAMEBUFFER = 0;       // scene colour (or the output texture) + depth-stencil
constexpr int CUBE_MAP_FRAMEBUFFER = 1;    // one face of cube-map level 0 + a 512 x 512 depth-stencil
constexpr int REFLECTION_FRAMEBUFFER = 2;  // the water reflection + depth-stencil
constexpr int TEXTURE_FRAMEBUFFER = 3;     // colour only: render-to-texture passes attach their target
constexpr int CUBE_LEVEL_FRAMEBUFFER = 4;  // colour only: one face of a filtered cube-map level

// Texture slots (indices of the drawing layer's texture table) of the targets,
// at the top of the table, above every slot the loaders hand out.
constexpr int OUTPUT_TEXTURE_SLOT = 2047;      // the composited frame (RGBA8)
constexpr int SCENE_COLOR_TEXTURE_SLOT = 2046;  // the scene's float colour (RGBA16F)
constexpr int REFLECTION_TEXTURE_SLOT = 2045;   // the water reflection (RGBA8)
constexpr int DISTANCE_TEXTURE_SLOT = 2044;     // encoded eye distance of the pre-pass (RGBA8, nearest)
constexpr int CUBE_MAP_TEXTURE_SLOT = 2043;     // the environment cube map (RGBA16F, 10 levels)

constexpr int CUBE_MAP_SIZE = 512;
constexpr int CUBE_MAP_LEVELS = 10;

struct Framebuffer
{
    uint32_t framebuffer;    // GL framebuffer name
    uint32_t depthStencil;   // GL renderbuffer name (0 for the colour-only framebuffers)
    uint32_t depthFormat;    // GL internal format given to the renderbuffer, 0 before
    int32_t complete;        // 1 when the last CreateFramebuffers found it complete
};

extern Framebuffer framebuffers[FRAMEBUFFER_COUNT];   // the render targets by number
extern int32_t sceneFramebuffer;      // the framebuffer record the 3D frame and the 2D pass draw into
extern int32_t cubeMapFramebuffer;    // the record of the cube map's level 0
extern int32_t reflectionFramebuffer; // the record of the water reflection
extern int32_t textureFramebuffer;    // the record render-to-texture passes use
extern int32_t outputTexture;         // the ZDTexture record of the composited frame
extern int32_t sceneColorTexture;     // slot of the scene colour
extern int32_t reflectionTexture;     // slot of the water reflection
extern int32_t distanceTexture;       // slot of the encoded distance
extern int32_t cubeMapTexture;        // slot of the environment cube map
// The shadow mask's slot is shadowMaskTexture of world/world_memory.h.

// Makes every target's storage for renderWidth x renderHeight (at least
// 1 x 1) and attaches them; an incomplete scene or cube-map framebuffer is
// reported ("Unable to create framebuffer" / "Unable to create cubemap
// framebuffer"). The scene and reflection depth buffers are 32-bit float
// with stencil when floatDepthBuffer is set and the driver accepts it, else
// 24/8. A target or depth buffer whose storage the driver could not make
// (out of GPU memory, said once in the log) is left empty, and the
// framebuffers drawing into it are marked incomplete, with no error box:
// the world frame and the cube map are then not drawn. Leaves framebuffer 0
// bound. Nothing happens without a GL context.
void CreateFramebuffers();

// The targets of the menus before the world's assets load, for
// renderWidth x renderHeight (at least 1 x 1): only the output texture,
// attached to the scene framebuffer with no depth-stencil buffer (the 2D pass
// tests no depth). The scene colour, reflection, distance and shadow mask
// targets and the cube map are left unmade: CreateFramebuffers makes them
// with the assets. Leaves framebuffer 0 bound. Nothing happens without a GL
// context.
void CreateMenuFramebuffers();

// CreateSolidTexture (the missing-image placeholders) is declared in
// render/level_textures.h.

// Sets the stencil function, write mask and operations for back and front
// faces separately.
void SetTwoSidedStencil(uint32_t backFunction, uint32_t frontFunction, int32_t reference, uint32_t mask,
                        uint32_t backStencilFail, uint32_t backDepthFail, uint32_t backDepthPass,
                        uint32_t frontStencilFail, uint32_t frontDepthFail, uint32_t frontDepthPass);

// Forgets the GL names (they belong to a context that may be gone).
void ResetRenderTargets();
