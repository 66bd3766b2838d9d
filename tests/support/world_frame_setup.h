// The world frame as the program sets it up, at the size of a test.
#pragma once

#include "foundation/math.h"

// The render size (the virtual screen the program's), the framebuffers of
// that size and the shader programs. The caller has reset the renderer's
// state and started the batch renderer.
void StartRenderer(int width, int height);

// StartRenderer, then a level camera at eye looking along -z under the sun
// at angle 0.
void StartWorldFrame(int width, int height, Vec3 eye);

// What an empty world leaves the frame: nothing drew the pre-pass (the
// distance texture white, so the whole view is sky) nor a reflection (the
// water mirrors black). Errors earlier tests left pending are dropped.
void ClearWorldFramePrePass(int width, int height);
