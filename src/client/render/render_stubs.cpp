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
// drawn.
int32_t eliminatorSavior = -1;
int32_t eliminatorPartner = -1;
Vec3 eliminatorMarker;
void DrawEffects() {}
void DrawItems() {}
void DrawEditorOverlay() {}
