/*
 * Gives the 256-entry screen texture table its storage, zero-filled at start.
 */
#include "models/models_loop_placeholders.h"

int32_t screenTextures[SCREEN_TEXTURE_COUNT];
