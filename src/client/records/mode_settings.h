// The game modes' settings, read by the modes and by a death's release.
#pragma once

#include <cstdint>

// The settings the modes read ("config_round.txt", "config_versus.txt",
// "config_world.txt"), copied in by the program's settings code.
struct ModeSettings
{
    int32_t roundMinutes;       // Round running phase, minutes (1..60)
    int32_t versusMinutes;      // Versus running phase, minutes (1..60)
    int32_t versusAllowRespawn; // not 0: Versus respawns the fallen
    int32_t worldTraffic;       // traffic cars of a World day
    int32_t worldCrimeNoBuy;    // crime points that bar purchases for a period
    int32_t worldRespawnTeam;   // not 0: a World death keeps the corporation
};

extern ModeSettings modeSettings;
// The server's info text the newspapers carry (NUL-terminated).
extern char serverInfoText[1024];
