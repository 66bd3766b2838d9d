// The atmosphere pass: aerial perspective and the sky's scattered light added
// over the opaque scene, one full-screen quad through the atmosphere program
// reading the eye distance the shadow-mask pre-pass left in the distance
// target. Where nothing was drawn the ray runs to the ground or the top of
// the air, which makes the sky; the sun shows as a small bright disc.
#pragma once

#include "foundation/math.h"

// Draws the quad into the bound colour target; a is the view's height over
// its width (0.5625 for 16:9). Expects the scene framebuffer bound and the
// distance target filled this frame. Leaves depth test on with the frame's
// function, depth writes on, culling on (clockwise front faces), blending on,
// colour writes red, green and blue (alpha off), no program.
void RenderAtmosphere(float a);

// The four corners of the quad, 6 floats each (position at z -16383.9375,
// then the world-space view vector), in the order (0, 1), (1, 1), (1, 0),
// (0, 0) of the unit square: the view vector of corner (x, y) is
// (2x - 1) t R0 + (2y - 1) a t R1 - R2 for the camera basis rows R and
// tangent t.
void BuildAtmosphereQuad(float a, float tangent, const Mat3* basis, float out[24]);
