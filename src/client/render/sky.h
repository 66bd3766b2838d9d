// The sun's light colours from its direction: a planet inside a shell of
// air dims the light by exp(-extinction x path), with more extinction for
// blue than for red, so a low sun turns the diffuse light red and the sky's
// ambient light fades out towards the horizon.
#pragma once

#include "foundation/math.h"

constexpr float PLANET_RADIUS = 496.0f;        // the observer stands on this sphere, on the y axis
constexpr float ATMOSPHERE_RADIUS = 512.0f;    // the outer edge of the air
constexpr float OPTICAL_DEPTH_SCALE = 0.029296875f;  // optical depth per unit of path (15/512)
constexpr float HORIZON_PATH_SCALE = 0.3125f;  // extra factor on the paths of the sky samples

extern const float skyExtinction[3];  // per channel: red 0.5, green 0.625, blue 1.0

// The path from the observer along a unit d to the edge of the air, times
// |d| (d.y is used as given, so a longer d also lengthens the path).
float AtmospherePathLength(Vec3 d);

// lightAmbient and lightDiffuse from lightDirection. Nothing is clamped: with
// the sun below the horizon the ambient colour goes negative.
void ComputeSkyColors();
