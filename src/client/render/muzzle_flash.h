// The muzzle-flash pass: a brief translucent orange flash at the muzzle of
// every gun item that has just fired, while its flash counter (set to 4 by
// the shot, lowered by one per tick) is above 0. The flash is the level-0
// sphere mesh (an octahedron) scaled by the counter and stretched along the
// gun's barrel axis (its third axis): vertex 1 by 1.5, the others by 3.
#pragma once

#include <cstdint>

constexpr float MUZZLE_FLASH_BASE_SIZE = 0.125f;  // half-size with no ticks left
constexpr float MUZZLE_FLASH_TICK_SIZE = 0.015625f;  // added per tick left
constexpr float MUZZLE_FLASH_FRONT_STRETCH = 1.5f;   // vertex 1, toward the barrel's end
constexpr float MUZZLE_FLASH_STRETCH = 3.0f;         // every other vertex
constexpr float MUZZLE_FLASH_RED = 1.0f, MUZZLE_FLASH_GREEN = 0.75f, MUZZLE_FLASH_BLUE = 0.125f;
constexpr float MUZZLE_FLASH_ALPHA = 0.25f;

// Draws every flash in one batch (depth writes off while it draws, on
// afterwards). Needs the world camera current and blending enabled.
void DrawItems();

// Half-size of a flash with `ticks` ticks left.
float MuzzleFlashSize(int32_t ticks);

// Puts the frame's flash triangles into the batch (triangle mode, the flash
// colour); returns the vertex count. No GL.
int32_t QueueMuzzleFlashes();
