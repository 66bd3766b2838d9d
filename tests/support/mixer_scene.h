#pragma once

// The mixer's scene that the mixer hash test pins and the mixer benchmark
// measures: one filter set and the sounds its voices play.

// The filter set: 9 elevations of 16 azimuths, 32 taps, a different delay
// per azimuth, parsed as the program parses an HRTF file.
void LoadMixerTestHrtf();

// A 100000-sample sine wave in sound slot 1 (reference distance 10) and a
// talker ring in the first talker slot.
void LoadMixerTestSounds();
