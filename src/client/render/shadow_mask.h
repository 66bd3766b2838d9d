// The screen-space shadow mask: a depth pre-pass draws every opaque caster
// and receiver with the distance program into the scene's distance target
// (the view distance of each pixel, read later by the atmosphere), the
// stencil shadow volumes then count over that depth, and one full-screen
// quad writes red 1, green 0.5 into the mask wherever the count is 0. The
// scene programs read the mask's red channel at their window position as
// the sun's visibility (1 lit, 0 shadowed). The pre-pass's terrain is drawn
// with its own program that also keeps the terrain's light for the colour
// pass (terrain_light_pass.h); the distance it writes is the same.
#pragma once

#include <cstdint>

constexpr float SHADOW_MASK_LIT_RED = 1.0f;
constexpr float SHADOW_MASK_LIT_GREEN = 0.5f;

// Runs the three stages into the bound scene framebuffer (its viewport and
// the scene camera set, depth test on). Afterwards the caller attaches its
// own colour target and sets viewport and camera again.
void RenderShadowMask();
