// Ray-cast chunk visibility: a second way of setting the detail marks of the
// city's Bricks (Brick.visible, Brick.quarterVisible), by walking a fan of
// rays from the camera through the cells of block map 0 until a solid cube
// stops them. The frame does not use it: BuildVisibleChunkList marks by
// distance and view test, and the setting that would choose the rays is off
// in every frame. It is kept working (and tested) for the occlusion
// experiments it was made for.
//
// Main thread only.
#pragma once

#include <cstdint>

constexpr int VISIBILITY_RAY_ROWS = 60;
constexpr int VISIBILITY_RAY_COLUMNS = 96;
constexpr int VISIBILITY_RAY_STEPS = 48;
constexpr int VISIBILITY_RAY_NEAR_STEPS = 16;   // steps that mark one quarter; later ones the whole Brick
constexpr int VISIBILITY_RAY_SIDE_STEPS = 4;    // steps that also mark the four side neighbours
constexpr int VISIBILITY_RAY_UP_STEPS = 2;      // steps that also mark the cell above
constexpr int32_t VISIBILITY_RAY_REACH = 8;     // cells to those neighbours (one Brick)

// Marks the Brick holding cell (map, x, y, z) visible, with the quarter of
// row y. A cell outside the map or without a Brick marks nothing.
void MarkChunkVisible(int32_t map, int32_t x, int32_t y, int32_t z);

// Casts the fan of rays from the frame camera (worldCameraPosition,
// worldCameraBasis) through block map 0 and marks what they pass. Marks are
// only set, never cleared. Nothing happens before the block world exists.
void CastVisibilityRays();
