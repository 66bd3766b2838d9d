// Starting and leaving a game session (practice, host, join or replay), and
// removing one player from the running game.
#pragma once

#include <cstdint>

#include "foundation/math.h"

struct ClientViewSource;

// The join token of the host's own ticket; its account is found with it.
constexpr int32_t HOST_JOIN_TOKEN = 0x484F5354;
// Where the free camera starts, over the middle of the city.
constexpr Vec3 FREE_CAMERA_START = {1508.0f, 64.0f, 1528.0f};
// The spectator view starts this far from the city's spawn area (x, up).
constexpr float SPECTATOR_START_ALONG_X = 32.0f;
constexpr float SPECTATOR_START_UP = 16.0f;
constexpr int32_t MIN_HOST_START_MONEY = 1000;

// The calls into the folders above the network layer (cameras, menus, HUD,
// mixer) that a session start and leave make. The table is defined here,
// empty; the program's start-up (FillCallTables in the app, the one folder
// that may include them all) installs the real functions; a test replaces
// entries to record the calls.
struct SessionCalls
{
    // Free camera to FREE_CAMERA_START, camera smoothing reset, the
    // spectator follows no human, the HUD lines cleared, camera mode 1.
    void (*resetClientView)();
    // After the reset: spectator view 1 at point (yaw -pi/2, pitch 0), the
    // in-game menu closed on page 0 with no selection; the player menu open
    // when openPlayerMenu is 1.
    void (*enterGameView)(const Vec3* spectatorPoint, int openPlayerMenu);
    // The platform's id of the local user (for the host's own ticket).
    uint64_t (*platformUserId)();
    // A stop request for every playing mixer voice.
    void (*stopAllVoices)();
    // The relative mouse mode on (1) or off (0).
    void (*setRelativeMouse)(int on);
    // The joined Versus game's move delay into the app's Versus settings.
    void (*setVersusMoveDelay)(int32_t moveDelay);
};

extern SessionCalls sessionCalls;
extern int32_t mouseCaptured;    // 1 while the game holds the mouse in relative mode

// Begins a game (host, join or replay); sets inGame.
void StartGameSession();
// Ends the running game and clears inGame; a client tells its server.
void LeaveGame();
// Ends a joined game the player did not choose to leave: logs the cause,
// leaves, goes back to the main menu and keeps "Disconnected: " and the
// cause in leaveNotice for the main menu to show.
void LeaveGameBecause(const char* cause);
// Why the last game ended without the player's asking; empty when it did
// not. A new game clears it; the main menu shows it until it is left.
constexpr int LEAVE_NOTICE_SIZE = 128;
extern char leaveNotice[LEAVE_NOTICE_SIZE];
// Frees the player's record: his shares are sold, a corporation he manages
// loses him, his lasting values go back into his account, his body stays
// without an owner; clients hear of it.
void RemovePlayer(int player);
// Cleans the player's name in place: no '/', no leading or trailing blanks,
// "Noname" when nothing is left, always NUL-terminated.
void SanitizePlayerName(int player);

// Mouse free (start-up state).
void ResetSession();
// Makes calls the running table and viewSource the client's view source,
// and both what ResetSessionCalls restores (the app's start-up passes the
// real functions and its camera).
void InstallSessionCalls(const SessionCalls* calls, const ClientViewSource* viewSource);
// Every entry of sessionCalls and the client's view source back to what was
// installed; empty before the install.
void ResetSessionCalls();
