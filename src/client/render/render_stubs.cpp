// Stand-ins for the renderer until it lands. The render-target stand-in
// makes one real scene target (colour texture plus depth-stencil) so the
// front end has somewhere to draw; the world frame clears it to black; the
// solid texture is made for real (the fallback of a city texture must not
// sample an undefined texture); the other functions do nothing. Each body is
// deleted when the real function of the same name is written (a second
// definition would not link); this file goes with the last of them.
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
void RenderShadowMask() {}
void DrawCityChunks() {}
void DrawBuilding(int, int) {}
void DrawStaticInstances(int) {}
void DrawRestingDebris(int) {}
void CollectTransparentFaces(int) {}
void DrawEffects() {}
void DrawItems() {}
void DrawObjectsDebug() {}
void DrawTrackPieces(int) {}
void DrawEditorOverlay() {}
