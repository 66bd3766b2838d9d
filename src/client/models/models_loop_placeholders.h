// What the client start-up, the item screens and the options screen use of
// the asset loading. Stand-ins until the asset code lands; each is replaced
// by the real one of the same name.
#pragma once

#include <cstdint>

constexpr int KEY_NAME_COUNT = 323;     // SDL scancodes 0..322
constexpr int KEY_NAME_SIZE = 16;
constexpr int SCREEN_TEXTURE_COUNT = 256;

// The key-name table by SDL scancode: entry 0 "None"; keys without a name
// stay empty and cannot be chosen as the push-to-talk key.
extern char keyNames[KEY_NAME_COUNT][KEY_NAME_SIZE];
// The texture slot each item screen slot renders into.
extern int32_t screenTextures[SCREEN_TEXTURE_COUNT];

// Loads every game asset. Stand-in: fills only the key-name table.
void LoadWorldAssets();
// Sets the initial camera record and loads the map's building files.
void PrepareClientWorld();

// Fills keyNames from SDL's scancode names (cut to 15 characters).
void FillKeyNames();
