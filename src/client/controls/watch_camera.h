// Watching other humans: the spectator's target, the replay keys and
// cameras, and the developer keys.
#pragma once

#include <cstdint>

// The Human the spectator view follows, -1 none (sent to the host with the
// input; the frame camera places the view on it).
extern int32_t followedHuman;
// Frames left of the view on the own dead body; the frame camera keeps it
// at 180 while the local human lives and counts it down after the death.
extern int32_t deathCameraTimer;
// 1 while a World-mode admin watches other humans.
extern int32_t worldSpectate;

// Which humans a spectator may follow.
enum SpectatorFilter
{
    SPECTATE_ANY_LIVING = 0,   // in use, health above 0
    SPECTATE_TEAM_LIVING = 1,  // and on one of the three teams
};

// The next human after `target` that passes the filter, stepping down while
// Left Shift is held; indices wrap as 8-bit values. From -1 the search runs
// 0..254 (or only 0 backwards). The target itself when none passes.
int32_t CycleSpectatorTarget(int32_t target, int filter);
// Chooses followedHuman for a local player without a living human.
void SelectSpectatorTarget(int player);
// The pause, step and slow-motion keys and the three replay cameras, while
// a replay is watched.
void ControlSpectatorCamera();

// Target, World spectating and timer cleared (start-up state).
void ResetSpectator();
