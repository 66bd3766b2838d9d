// Playing the effects of the game events in the event ring: particles,
// debris, bullets and sounds everywhere, and on a joined client the state
// the events carry.
#pragma once

#include <cstdint>

// An event plays its sound, and its text line enters the feed, only while
// it is younger than this many ticks.
constexpr uint32_t EVENT_FRESH_TICKS = 100;

// Plays every event from gameEventRead up to gameEventWrite.
void PlayEventEffects();
