#pragma once

// The process from its entry to its exit: command-line switches, the
// per-user folder, settings, Steam, SDL, the window with its GL 3.3 core
// context, the drawing layer and fonts, then the client main loop (which
// opens the gamepads and the sound after its first menu frame), then
// shut-down in a fixed order. Everything runs on the main thread.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/run_options.h"

struct SDL_Window;

// The screen settings start-up asks the window for, in this order.
struct DisplayRequest {
    int width;
    int height;
    float aspect;      // height / width
    int depthBits;
    int stencilBits;
    int colorBits;
    int fullscreen;
};

constexpr int NET_STATS_RECORD_END = 116;
constexpr int NET_STATS_PAGE_SPLIT = 93;
constexpr int STARTUP_WINDOW_X = 16;
constexpr int STARTUP_WINDOW_Y = 16;
constexpr int FONT_COUNT_AT_START = 5;

// Results of vl_create_startup_window.
constexpr int STARTUP_WINDOW_OK = 0;
constexpr int STARTUP_WINDOW_NO_WINDOW = 1;
constexpr int STARTUP_WINDOW_NO_CONTEXT = 2;

// Exit statuses of AppMain.
constexpr int APP_EXIT_OK = 0;
constexpr int APP_EXIT_STARTUP_FAILED = 1;

#define STARTUP_STAGE_TEXT "Startup: initialize shared client state and runtime"

using AssetFileFunction = size_t (*)(void* data, size_t size, size_t count, FILE* stream);
using AssetFileWriteFunction = size_t (*)(const void* data, size_t size, size_t count, FILE* stream);

extern int hasSse41;
extern int steamAvailable;
// The replay file named by "-replay <file>", watched once the front end is up; "" none.
extern char replayOption[512];
// "-solo=<building>" or "-solo=<map>/<building>": the solo game of that
// building started once the front end is up (StartSoloGame); "" none.
constexpr int SOLO_OPTION_SIZE = 128;
extern char soloOption[SOLO_OPTION_SIZE];
extern DisplayRequest displayRequest;
extern SDL_Window* mainWindow;
extern void* glContext;          // SDL_GLContext
extern int netStatsRecordEnd;
extern int netStatsPageSplit;
extern AssetFileFunction assetFileRead;
extern AssetFileWriteFunction assetFileWrite;
extern int pixelByteOrderFlag;

// The whole start-up, the client main loop and the shut-down. Returns the
// process exit status: APP_EXIT_OK after a normal end, APP_EXIT_STARTUP_FAILED
// when start-up had to stop.
int AppMain(int argc, char** argv);

// A dedicated server's start before its loop: the display request filled
// from the settings (for the save at the stop), the loop at its clean state,
// every player's voice record at rest (silent, its quiet frames at the cap,
// its packet ring empty) and the talker streams idle, and the start-up
// hooks installed. Sound never starts on a dedicated server, so nothing
// else resets the voice records there.
void PrepareDedicatedStart();

// The game pads (SDL's joystick and controller parts) and the sound device
// (SDL audio, the mixer thread, playback and capture): the program opens
// them after its first menu frame, which needs neither, or before a game
// started from the command line.
void OpenGamepadsAndSound();

// Reads "-test1" and "-test2" (exact, case-sensitive) from argv[1..];
// test2Option ends up 1 whatever was given. Also "-dedicated",
// "-replay <file>", "-editor[=<mode>]" and "-solo=<choice>".
void ParseCommandLine(int argc, char** argv);
// Start-up's own hooks at their real functions: the asset file reads and
// writes, the window maker and the dedicated server's master connection
// (which falls back to the fixed master address).
void InstallStartupHooks();

// The start-up fonts (slots 0 to 4) in two steps, so that the first menu
// frame decodes only the font it draws with. LoadMenuStartupFont loads the
// menus' font (slot 2) and, when it cannot, every other start-up font at
// once, so that the menus have one to fall back on; it returns how many
// fonts are loaded (0: none could be). LoadRemainingStartupFonts loads every
// start-up font not loaded yet (the games and the HUD draw with them) and
// returns how many of the five are loaded then. Each font that cannot be
// loaded is logged with its files by the loader.
int LoadMenuStartupFont();
int LoadRemainingStartupFonts();

// Sets the GL attributes and creates the window at (16, 16) with a GL 3.3
// core context from displayRequest. Returns STARTUP_WINDOW_*.
int vl_create_startup_window();

// What start-up calls to make the window and its context: vl_create_startup_window,
// replaced by tests to fail on chosen requests.
using StartupWindowFunction = int (*)();
extern StartupWindowFunction startupWindowMaker;

// Makes the window and context through startupWindowMaker. When that fails and
// a video setting differs from its default, the window made so far is closed,
// the video settings get their defaults (logged with the values replaced; the
// other settings stay), displayRequest is filled again and the maker is tried
// once more. Returns the last attempt's STARTUP_WINDOW_* (a failed context
// leaves mainWindow for the version probe).
int CreateStartupWindowWithFallback();

// Deletes the context and the window, if made, and sets both globals to null.
void DestroyStartupWindow();

// A start-up failure that ends the program: an SDL message box, or, with
// VELMORA_NO_DIALOGS=1 in the environment, the title and text to the
// diagnostics log and stderr only, so that nothing waits on a dialog.
void ShowFatalError(const char* title, const char* text);

// Every global of this file and the command-line switches back to the
// start-up state.
void ResetStartupState();

// The screen settings into displayRequest and the window globals (start-up
// step of the same name).
void CopyScreenSettings();
