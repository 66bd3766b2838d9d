// The world shaders' light: direction, ambient and diffuse colour, kept
// current by the renderer (the direction also by the game reset).
#pragma once

#include "foundation/math.h"

extern Vec3 lightDirection;  // unit vector toward the light
extern Vec3 lightAmbient;
extern Vec3 lightDiffuse;

// Start-up light (tests).
void ResetLightState();
