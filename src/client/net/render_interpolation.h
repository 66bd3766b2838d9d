// The render clock and the interpolation of the last two received states,
// which the camera and the drawing read each frame.
#pragma once

#include "foundation/math.h"

constexpr int RENDER_STATE_COUNT = 256;      // one per Human

struct HumanRenderState
{
    Vec3 position;
    Vec3 eyePosition;
};

extern HumanRenderState humanRenderStates[RENDER_STATE_COUNT];   // by Human
extern Mat3 interpolatedViewBasis;                                // the local view's axes this frame

// Advances the render clock and fills humanRenderStates and
// interpolatedViewBasis for this frame.
void UpdateRenderInterpolation();

// Every state cleared, the view basis the identity (start-up state).
void ResetRenderInterpolation();
