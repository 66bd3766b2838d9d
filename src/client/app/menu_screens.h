#pragma once

// The front end: the full-screen menu screens shown while no game runs, one
// at a time, named by menuScreen. Every frame the main loop calls the current
// screen's function, which places its widgets and acts at once on those that
// report an activation (a click or the widget's shortcut key); the widgets
// are drawn later in the frame by vl_DrawMenu. Coordinates are units of the
// 1024 x 576 virtual screen.
//
// Shortcut keys are SDL scancodes: Escape (41) on every "Back"/"Cancel" and
// on "Exit", C 6, D 7, J 13, O 18, S 22.
//
// Files: menu_main.cpp (dispatch, main menu, title, practice and solo starts),
// menu_options.cpp, menu_host.cpp, menu_character.cpp, menu_credits.cpp
// (credits and the in-game mute list).

#include <cstdint>

#include "draw/front_end.h"
#include "foundation/scancodes.h"
#include "net/server_browser.h"
#include "records/map_choice.h"
#include "sim/solo_rebuild.h"

constexpr int32_t PRACTICE_ROUND_TICKS = 25200;  // 7 minutes at 60 ticks a second
constexpr int32_t HOST_WARMUP_TICKS = 3600;
constexpr int32_t HOST_ROUND_END_TICKS = 1260;
constexpr int32_t TICKS_PER_MINUTE = 3600;
constexpr int HOST_PLAYERS_MIN = 1;
constexpr int HOST_PLAYERS_MAX = 32;
constexpr int ROUND_MINUTES_MIN = 1;
constexpr int ROUND_MINUTES_MAX = 30;
constexpr int HOST_SERVER_NAME_MAX = 24;
constexpr int VOICE_MIN_LOW = 16;
constexpr int VOICE_MIN_HIGH = 16384;
constexpr int BANDWIDTH_LOW = 10000;
constexpr int BANDWIDTH_HIGH = 1000000000;

extern int pushToTalkCapture;   // 1 while the options screen waits for a key or button

// ---- Dispatch and overlays --------------------------------------------------

// The current screen's widgets; an unknown menuScreen becomes MENU_MAIN and
// nothing is drawn that frame.
void DispatchFrontEnd();
// The overlay texts of the current screen (title, character preview,
// credits), drawn before the widgets.
void DrawFrontEndOverlay();

// ---- Screens -----------------------------------------------------------------

void DrawMainMenu();
void DrawTitleText();
void DrawOptionsMenu();
void DrawHostMenu();
void DrawCharacterMenu();
void DrawCreditsBack();
void DrawCreditsMenu();
// One cell of the Escape menu's mute list: the player's name (larger while
// he talks), his phone number, and "MUTED" while he is muted.
void DrawMuteCell(int player, float x, float y, float w, float h, int flags);

// ---- Server browser and joining: net/server_browser.h ------------------------

// ---- Actions -------------------------------------------------------------------

// The "Practice" button: a local game with this program as host.
void StartPracticeGame();
// The solo game ("-solo=<building>" or "-solo=<map>/<building>"): a local
// game with this program as host whose level is the one building
// data/<map>/building/<building>.wkb (map "sample" when none is named),
// which F5 builds again from its files. 0, with one log line and no game,
// when the choice names no building.
int StartSoloGame(const char* choice);
// Splits a solo choice into its map (PRACTICE_DEFAULT_MAP when it names
// none) and its building: both must be plain file names. 1 when they are;
// 0, with both emptied, otherwise.
int ParseSoloChoice(const char* choice, char map[MAP_NAME_SIZE], char building[SOLO_BUILDING_NAME_SIZE]);
// Watches a replay file (a viewer session); 0 when the file was refused,
// and the main menu then says which file and why (replayNotice).
int StartReplayGame(const char* path);
// The main menu's two lines about a replay that could not be played; empty
// when there is none. Leaving the main menu clears them.
constexpr int REPLAY_NOTICE_SIZE = 128;
extern char replayNotice[2][REPLAY_NOTICE_SIZE];
// Outside a game, moves what the last save of a kept recording did
// (replaySaveNote: leaving a hosted game writes it) into the main menu's
// notice, and empties the note.
void TakeReplaySaveNote();
// The host screen's "Start".
void StartHostedGame();
// The listen server's player limit for the "maxnumofplayers=" setting: the
// host menu's range, 1..32 (the setting itself may hold a dedicated server's
// larger limit).
int HostPlayerLimit(int setting);
// Relative mouse mode on and one read of the relative state into mouseState.
void CaptureRelativeMouse();
// The label of the push-to-talk key button into out.
void PushToTalkLabel(char* out, int size);
// One frame of the push-to-talk capture (keys of the frame, then buttons).
void RunPushToTalkCapture();

// Back to the start-up state.
void ResetMenuState();
