// Loading every game asset at start-up: models, textures, fonts, sounds,
// item and vehicle types, and the texture slots the item screens render into.
#pragma once

#include <cstdint>

constexpr int SCREEN_TEXTURE_COUNT = 256;

// The texture slot each item screen slot renders into.
extern int32_t screenTextures[SCREEN_TEXTURE_COUNT];

// Loads every game asset.

// Clears the screen texture slots (start-up state).
void ResetScreenTextures();
