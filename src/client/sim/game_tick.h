// The words of the game tick that the subsystems read and write: the step
// clock, the replay playback words, the game and round state the tick reads,
// and the values it produces for the renderer, the HUD and the controls. They
// live here, below every folder that reads them; the tick itself
// (game/game_tick.h) stands at the top and calls down.
#pragma once

#include <cstdint>

#include "sim/game_state.h"
#include "foundation/scancodes.h"

// Step lengths in milliseconds.
constexpr uint32_t STEP_LENGTH_MS = 16;
constexpr uint32_t SLOW_MOTION_STEP_MS = 100;
constexpr uint32_t REPLAY_FAST_STEP_MS = 3;       // key F held during a replay
constexpr uint32_t REPLAY_FASTEST_STEP_MS = 0;    // key G held during a replay
constexpr uint32_t STEP_RESYNC_MS = 250;
constexpr int STEP_TIME_RING = 32;
// Game ticks per second of game time (replay seeks count in seconds).
constexpr int32_t TICKS_PER_SECOND = 60;

// ---- Step clock -------------------------------------------------------------
extern uint32_t lastStepTime;      // when the last step was due
extern uint32_t stepStartTime;     // clock read at the start of the current due call
extern int32_t stepTimes[STEP_TIME_RING];   // ms taken by each of the last 32 due calls
extern int32_t stepTimeIndex;
extern float averageStepTime;
extern int32_t slowMotion;
extern int32_t simulationPaused;
extern int32_t singleStepRequest;  // lets exactly one step run while paused
extern int32_t editorActive;       // the world editor owns the view: no steps

// ---- Replay playback (the replication fills the buffer and reads the frames;
// the words the tick reads live here, below it) --------------------------------
extern int32_t replayPlaying;
extern int32_t replayPosition;     // byte offset of the next frame
extern int32_t replaySize;         // bytes of replay data; playback ends at replayPosition >= replaySize
extern int32_t replaySeekTick;     // fast playback until gameTick reaches it; 0 none
extern int32_t replaySnapshotCount;   // entities in the last tick frame's snapshot
extern int32_t replayLengthTicks;     // tick frames the loaded replay plays before it stops; 0 unknown
extern int32_t replayLengthCounted;   // 1 when replayLengthTicks was counted to the end, 0 an estimate

// ---- Game and round state read by the tick (the rules and the replication
// set them; they live here, below both) ----------------------------------------
extern int32_t roundElapsed;       // ticks since the round started running
extern int32_t gameSerial;
extern int32_t serverGameSerial;
extern int32_t worldClock;         // time of day, 216,000 units per game hour

// ---- Values the tick produces for the renderer, HUD and controls -------------
extern int32_t showPing;           // F11
extern int32_t gamepadControl;     // F3
extern int32_t hudHidden;          // F4
extern float waterPhase;           // radians, kept in (-pi, pi]
extern float sunAngle;
extern float sunTilt;
extern float damageFlash;          // 0..1
extern int32_t lastLocalHealth;
extern float hurtOverlayAlpha;     // 0..0.875
extern float micTextAlpha;
extern int32_t pickupItem;         // the item the local human could pick up, -1 none
extern int32_t clientStepCount;
extern int32_t lastStoredTick;
extern int32_t debugMarkerCounts[2];

// Puts every global of this file back to its start-up state.
void ResetGameTick();
