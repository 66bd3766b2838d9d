// Resetting the game: tables, level and the mode's spawns.
#pragma once

#include <cstdint>

constexpr int VERSUS_MAP_COUNT = 8;
constexpr int VERSUS_MAP_ENTRY_SIZE = 64;

// The settings the reset reads, copied in by the program's settings code
// (the rules cannot read the settings files themselves).
struct ResetSettings
{
    int32_t roundStartCash;
    int32_t roundWeekly;
    int32_t roundTeamDamage;
    int32_t versusStartCash;
    int32_t versusTeamDamage;
    int32_t versusMapIndex;
    char versusMaps[VERSUS_MAP_COUNT][VERSUS_MAP_ENTRY_SIZE];
    int32_t versusMoveDelay;     // seconds a Versus round starts without walking
    int32_t worldCrimeNoSpawn;   // crime points from which a player may not respawn
};

constexpr int32_t DEFAULT_CRIME_NO_SPAWN = 500;

extern ResetSettings resetSettings;

// Recordings that "/savereplay" asked for; the reset writes one and lowers it.
extern int32_t replayPendingSaves;

// The reset writes a pending recording through rulesCalls.writePendingReplay
// (net/replays.h).
constexpr int REPLAY_NUMBER_MAX = 9999;
// What the last WritePendingReplay that had a save to do did ("Replay
// saved: replay003.vlp" or "Replay not saved: ..."; "" when none); the reset
// posts it to the admins and empties it.
constexpr int REPLAY_SAVE_NOTE_SIZE = 128;
extern char replaySaveNote[REPLAY_SAVE_NOTE_SIZE];
// The seed the reset gives the random generator before spawning; the clock
// in seconds unless a test replaces it.
extern uint32_t (*resetSeedSource)();
// The clock in seconds, resetSeedSource's real source.
uint32_t ClockSeconds();

// Draws one progress screen of the reset with the given line (the program's
// start-up installs the main loop's, which owns the window; until then, and
// after the folder's reset, ShowNoResetProgress draws nothing).
extern void (*resetProgressScreen)(const char* text);
void ShowNoResetProgress(const char* text);

// Resets the running game (tables, level, spawns); on the host gameSerial
// advances, on a client it takes serverGameSerial.
void vl_ResetGame();

// Copies the Versus map-list entry at the current index into mapName; a name
// too long for mapName, or an index outside the list, leaves mapName as it
// is. Returns 1 when the name was taken.
int ChooseVersusMap();
// The host's map choice of the reset for the mode in gameMode.
void ChooseMapForMode();

// Settings and seed source back to their start-up values.
void ResetGameResetState();
