/*
 * Keeps the item screens' texture slots and resets them to 0.
 */
#include "models/asset_loading.h"

#include <cstring>

int32_t screenTextures[SCREEN_TEXTURE_COUNT];

void ResetScreenTextures()
{
    std::memset(screenTextures, 0, sizeof screenTextures);
}
