// Declarations of the passes and lists that other parts of the renderer own
// and the world frame calls, with stand-in bodies in render_stubs.cpp. Each
// is replaced by its owner's header at merge, and this file goes then.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "render/building_batches.h"
#include "render/chunk_visibility.h"
#include "render/city_draw.h"
#include "render/transparent_faces.h"

constexpr int DRAW_PASS_COLOR = 0;  // fully shaded with the function's own program
constexpr int DRAW_PASS_DEPTH = 1;  // positions only with the bound program
constexpr int VISIBLE_CHUNK_CAPACITY = MAX_VISIBLE_CHUNKS;

void BuildEntityDrawList();
void RenderShadowMask();
void DrawStaticInstances(int pass);
void DrawRestingDebris(int pass);
void DrawEffects();
void DrawItems();
void DrawObjectsDebug();
void DrawTrackPieces(int mode);
void DrawEditorOverlay();
