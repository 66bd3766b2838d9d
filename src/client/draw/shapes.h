#pragma once

// Ready-made draws on the 2D program: rectangles with alignment flags (one GL
// draw each, colour as the constant of vertex attribute 2) and the debug wire
// shapes (line batches in 3D).

#include "foundation/math.h"

// Alignment flags of rectangles, atlas entries and text.
constexpr int ALIGN_CENTER_X = 1;    // x is the horizontal centre
constexpr int ALIGN_RIGHT = 2;       // x is the right edge (when bit 1 is clear)
constexpr int ALIGN_CENTER_Y = 4;    // y is the vertical centre
constexpr int ALIGN_BOTTOM = 8;      // y is the bottom edge (when bit 4 is clear)
constexpr int RECT_FLIP_V = 0x80;    // ZDDrawTextureRect: flip the texture vertically

// Vertex counts of the wire shapes.
constexpr int WIRE_BOX_VERTICES = 24;
constexpr int WIRE_CAPSULE_VERTICES = 896;
constexpr int WIRE_CYLINDER_VERTICES = 164;

// Applies the alignment flags to a rectangle's origin (pure).
void ZDAlignRect(int flags, float* x, float* y, float w, float h);

// Draws the bound texture over the rectangle (triangle strip; v = 1 at the
// top unless RECT_FLIP_V). Leaves the 2D program bound. Returns 0.
int ZDDrawTextureRect(float x, float y, float w, float h, int flags, float r, float g, float b, float a);

// A filled rectangle: the colour times texel (0, 0) of the bound texture (the
// current font's, white, or whiteTexture). Returns 0.
int ZDDrawSolidRect(float x, float y, float w, float h, int flags, float r, float g, float b, float a);

// Twelve white lines of the axis-aligned box with opposite corners a and b,
// in the space of the current matrices (24 vertices).
void ZDDrawWireBounds(const Vec3* a, const Vec3* b);
// The name the renderer's debug pass uses for it.
inline void ZDDrawWireMarker(const Vec3* a, const Vec3* b) { ZDDrawWireBounds(a, b); }

// Box of half sizes (sx, sy, sz) placed by position and orientation (either
// may be null), in colour (r, g, b, 1). Model matrix back to identity after.
void ZDDrawWireBox(const Vec3* position, const Mat3* orientation, float sx, float sy, float sz,
                   float r, float g, float b);

// Green capsule: axis = row `axis` (0..2) of the orientation, hemisphere
// centres at +-length/2, radius. 8 rings of 16 points, 896 vertices. Any
// other axis draws nothing. Returns 0.
int ZDDrawWireCapsule(const Vec3* centre, const Mat3* orientation, int axis, float length, float radius);
// The name the renderer's debug pass uses for it.
inline int ZDDrawWireCircle(const Vec3* centre, const Mat3* orientation, int axis, float length, float radius)
{
    return ZDDrawWireCapsule(centre, orientation, axis, length, radius);
}

// Red cylinder along the local x axis: two rims of 32 segments, 16 side lines
// (164 vertices). Returns 0.
int ZDDrawWireCylinder(const Vec3* position, const Mat3* orientation, float radius, float halfLength);

// Builds the 128 world-space points of the capsule (ring-major, 8 x 16) for
// tests and for ZDDrawWireCapsule. Returns 0 for a bad axis.
int ZDBuildCapsulePoints(Vec3 out[128], const Vec3* centre, const Mat3* orientation, int axis,
                         float length, float radius);
