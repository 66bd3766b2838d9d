// The render clock and the interpolation between stored tick states: the
// ring of 64 tick states (slot = tick & 63) that the tick code fills, and
// once a frame the blend of the two states around the render clock into
// renderState, from which the drawing, the HUD and the camera take their
// positions.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/render_interpolation.h"

// Copies the live humans, vehicles and items into slot; an item that was
// not in use in slot previous goes into every slot, so that no blend starts
// from where it was not.
void CaptureTickState(int slot, int previous);
// Moves tickArrivalGap 1/8 of the way towards ticksSincePrevious (0..16).
void NoteTickArrival(int32_t ticksSincePrevious);
// Advances the render clock and blends the two tick states around it into
// renderState, localViewPosition/Basis, humanRenderStates and
// interpolatedViewBasis.
void UpdateRenderInterpolation();

// Ring, clock and blended state cleared, the view basis the identity.
void ResetRenderInterpolation();
