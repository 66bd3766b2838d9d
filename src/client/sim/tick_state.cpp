// The words of the game tick that the subsystems read and write (see
// sim/game_tick.h); the tick itself stands in game/, above every folder it
// calls.
#include "sim/game_tick.h"

#include <cstring>

// Globals without an initializer start at zero, so the state at program start equals what
// ResetGameTick restores.
uint32_t lastStepTime;
uint32_t stepStartTime;
int32_t stepTimes[STEP_TIME_RING];
int32_t stepTimeIndex;
float averageStepTime;
int32_t slowMotion;
int32_t simulationPaused;
int32_t singleStepRequest;
int32_t editorActive;

int32_t replayPlaying;
int32_t replayPosition;
int32_t replaySize;
int32_t replaySeekTick;
int32_t replaySnapshotCount;
int32_t replayLengthTicks;
int32_t replayLengthCounted;

int32_t roundElapsed;
int32_t gameSerial;
int32_t serverGameSerial;
int32_t worldClock;

int32_t showPing;
int32_t gamepadControl;
int32_t hudHidden;
float waterPhase;
float sunAngle;
float sunTilt;
float damageFlash;
int32_t lastLocalHealth;
float hurtOverlayAlpha;
float micTextAlpha;
// Needs its explicit -1, since static storage would otherwise start it at 0; the reset must use
// the same value.
int32_t pickupItem = -1;
int32_t clientStepCount;
int32_t lastStoredTick;
int32_t debugMarkerCounts[2];

// Puts every variable above back to its start value, so one added there needs a line here too, or
// it keeps its old value across a reset.
void ResetGameTick()
{
    lastStepTime = 0;
    stepStartTime = 0;
    // sizeof covers the whole array, so this still clears every entry if STEP_TIME_RING changes.
    std::memset(stepTimes, 0, sizeof stepTimes);
    stepTimeIndex = 0;
    averageStepTime = 0.0f;
    slowMotion = 0;
    simulationPaused = 0;
    singleStepRequest = 0;
    editorActive = 0;
    replayPlaying = 0;
    replayPosition = 0;
    replaySize = 0;
    replaySeekTick = 0;
    replaySnapshotCount = 0;
    replayLengthTicks = 0;
    replayLengthCounted = 0;
    roundElapsed = 0;
    gameSerial = 0;
    serverGameSerial = 0;
    worldClock = 0;
    showPing = 0;
    gamepadControl = 0;
    hudHidden = 0;
    waterPhase = 0.0f;
    sunAngle = 0.0f;
    sunTilt = 0.0f;
    damageFlash = 0.0f;
    lastLocalHealth = 0;
    hurtOverlayAlpha = 0.0f;
    micTextAlpha = 0.0f;
    pickupItem = -1;
    clientStepCount = 0;
    lastStoredTick = 0;
    // Cleared entry by entry, so a longer array needs more lines here.
    debugMarkerCounts[0] = 0;
    debugMarkerCounts[1] = 0;
}
