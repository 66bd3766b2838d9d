// What process start-up and shut-down use of the audio engine: the device
// start and the two SDL device ids that shut-down closes. Stand-ins until the
// audio subsystem lands (each is replaced by the real one of the same name).
#pragma once

#include <cstdint>

// SDL audio device ids of the open playback and capture devices; 0 none.
extern uint32_t outputDevice;
extern uint32_t inputDevice;

// Opens the playback and capture devices and starts the mixer; returns 1 when
// a playback device is open. The stand-in opens nothing and returns 0.
int ZDInitAudio();
