// What the client start-up, the item screens and the options screen use of
// the asset loading. Stand-ins until the asset code lands; each is replaced
// by the real one of the same name.
#pragma once

#include <cstdint>

#include "models/client_world.h"
#include "models/key_names.h"
#include "models/world_assets.h"

constexpr int SCREEN_TEXTURE_COUNT = 256;

// The texture slot each item screen slot renders into.
extern int32_t screenTextures[SCREEN_TEXTURE_COUNT];
