// Round shapes of the HUD on the vertex batch: circles, discs, a pointer,
// a needle dial, a ray and capsules. A point at angle a around (x, y) at
// radius r is (x + r sin a, y - r cos a): angle 0 points up the screen and
// angles grow clockwise. Every round shape has 64 segments.
#pragma once

#include "foundation/math.h"

constexpr int HUD_SEGMENTS = 64;
constexpr float HUD_SEGMENT_ANGLE = 0.098174773f;   // pi / 32

// Outline circle in the colour; line mode; keeps the bound texture.
void DrawHudCircle(float x, float y, float radius, float r, float g, float b, float a);
// Filled circle on the white texture.
void DrawHudDisc(float x, float y, float radius, float r, float g, float b, float a);
// A disc whose rim reaches out toward the heading: 1.75 x radius at the
// heading, a quarter less per segment away from it, never below the radius.
void DrawHudPointer(float x, float y, float radius, float r, float g, float b, float a, float heading);
// A gauge: dark face, black rim and a light needle from the centre.
void DrawHudDial(float x, float y, float radius, float needleAngle);
// One line from (x, y) of the length toward the angle; keeps the bound texture.
void DrawHudRay(float x, float y, float length, float angle, float r, float g, float b, float a);
// Filled capsule around P0-P1 in the current batch colour (triangle mode);
// keeps the bound texture, as do the outline and the circle.
void DrawHudCapsule(float x0, float y0, float x1, float y1, float radius);
// The capsule's outline in the current batch colour (line mode).
void DrawHudCapsuleOutline(float x0, float y0, float x1, float y1, float radius);

// The 64 rim points of a capsule (x, y pairs): the first half-circle around
// P1, the second around P0.
void BuildHudCapsulePoints(float out[HUD_SEGMENTS][2], float x0, float y0, float x1, float y1, float radius);
// The rim factor of a pointer point k segments from the heading.
float HudPointerScale(int k);

// A drag term along n: -0.75 (u.n) a b L^2 / c for the speed L of v,
// limited to +-L/8 (u = v / L, 0 when L is 0).
float ClampedDragTerm(const Vec3* v, const Vec3* n, float a, float b, float c);
