/*
 * Leaves both device ids at 0 and reports no playback.
 */
#include "audio/audio_placeholders.h"

uint32_t outputDevice = 0;
uint32_t inputDevice = 0;

int ZDInitAudio() { return 0; }
