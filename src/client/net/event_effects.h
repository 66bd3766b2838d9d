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

// On a joined client: the event at eventIndex came into the ring (in order)
// with the host's state message of tick. A text line is judged by its age
// then, not by its age when a slow step comes to play it.
void NoteEventArrival(int eventIndex, int32_t tick);

// On a joined client: tick is that of the first state message of the game.
// A text line made since then was sent while this client played, and is
// shown however late a resend after a lost message brought it.
void NoteGameJoined(int32_t tick);

// Forgets the joined game's first tick.
void ResetEventEffects();
