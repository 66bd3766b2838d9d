// The developer keys: a key step that no normal frame runs. The main loop
// runs it once a frame only while the debug-keys switch is on (the
// environment variable VELMORA_DEBUG_KEYS=1); its keys are chosen so that
// they do not collide with the play keys that matter while debugging.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// What the key step reaches in the folders above this one; the program's
// start-up fills it (app/call_tables.cpp).
struct DebugKeyHooks
{
    const Vec3* cameraPosition;   // the frame's camera, for the nearest driver
    void (*clearStatistics)();    // the per-frame counters, peak frame time and peak packet size
    void (*nextStatisticsPage)(); // the network statistics overlay's next page
};

extern DebugKeyHooks debugKeyHooks;
extern int32_t debugKeysEnabled;     // 1: the main loop runs RunDebugKeys
extern int32_t debugSelectedDriver;  // AI driver picked with Space, -1 none
extern int32_t debugHumansFlag;      // F2: a switch for the human update's debugging
extern int32_t debugViewFlag;        // Home: a switch for the main loop's view debugging

// 1 when the environment asks for the developer keys (VELMORA_DEBUG_KEYS=1).
int DebugKeysRequested();

// One frame of the developer keys from this frame's key tables.
void RunDebugKeys();

// Switch off, hooks and flags cleared, no driver selected.
void ResetDebugKeys();
