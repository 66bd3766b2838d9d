#pragma once

// The client main loop vl_ClientMain: its start-up steps, one iteration per
// frame until the window closes or the player quits, then its shut-down.
//
// One frame, in this order: poll input; the GUI input step; Steam callbacks;
// a pending platform join; the master-server login; the render targets again
// after a resize (16:9); the front-end screen, or in a game the options
// screen or the chat line; in a game the local controls, item screens, brick
// re-meshing, interpolation, camera and world frame; the host's voice
// forwarding; the sound scene and voice capture; the 2D overlay pass ending
// with the GUI draw; the frame time; the game-tick pacing; the letterboxed
// present. Everything runs on the main thread.
//
// The pieces are separate functions so that tests can run them one by one
// with a scripted clock and a counting game tick.

#include <cstdint>

#include "draw/front_end.h"
#include "sim/game_tick.h"

constexpr int FRAME_TIME_RING = 32;
constexpr int TICK_RETRY_LIMIT = 20;        // further calls until a step ran
constexpr int TICK_EXTRA_CALLS = 4;         // then unconditionally
constexpr int TICK_EXTRA_CALLS_FAST = 16;   // during a replay while F is held
constexpr int TICK_EXTRA_CALLS_FASTEST = 64; // during a replay while G is held
constexpr int SERVER_FRAME_WAIT_PASSES = 50; // joined client without smoothing
constexpr int CHAT_LINE_X = 60;
constexpr int CHAT_LINE_Y = 320;
constexpr int ESCAPE_QUIT = 2;
constexpr int SCANCODE_SCREENSHOT = SCANCODE_F12;    // F12: a press saves the screenshot

// The clear colour of the front end and the start-up splash (9, 16, 21, 0).
extern const float BACKGROUND_COLOR[4];

extern int escapeState;         // 0 normal, 1 in-game Escape menu, 2 quit
extern int serverFrameArrived;  // a new server state was applied this frame
// Show the ping and packet-loss lines: the flag F11 toggles in the game tick.
inline int32_t& pingDisplay = showPing;

// Frame timing: the clock at the start of the frame (before polling), the
// last 32 frame durations in ms, the largest one seen and their mean.
extern uint32_t frameStartTime;
extern int32_t frameTimes[FRAME_TIME_RING];
extern int32_t frameTimeIndex;
extern int32_t peakFrameTime;
extern float averageFrameTime;

// The game tick the pacing calls (argument 1; returns 0 when no step was
// due, non-zero after a step). RunGameTick by default; tests count calls
// through their own.
using GameTickFunction = int (*)(int);
extern GameTickFunction gameTickFunction;

// ---- The loop --------------------------------------------------------------

// Start-up, frames until the window closes or escapeState rises above 1,
// shut-down. Called once by AppMain.
void vl_ClientMain();

// The client's own start-up (seed, GUI, splash, assets, master server,
// server files, Steam identity and friends, client socket, login timer) and
// shut-down (leave the game, close the socket, free the voice codecs).
void ClientStartup();
void ClientShutdown();

// The same start-up in two halves, so that the menu shows before the games'
// assets load: StartClientForMenu does all but the world assets (no splash
// is drawn), FinishClientStartup loads them and the start-up fonts other
// than the menus' own and prepares the client world (the menu is ready for
// input then). The loop calls the second after the first menu frame.
// ClientStartup loads those fonts too.
void StartClientForMenu();
void FinishClientStartup();

// 1 from StartClientForMenu until FinishClientStartup: the frames of that
// time draw only the menu, with the drawing layer's own program, so a
// resize then makes only the menu's render targets (the cube map and the
// world's targets and programs are made by the resize after the assets).
// Where the render size is the window's (no bars), such a frame draws
// straight into the window and makes no target at all; the sound scene
// waits for the assets too.
extern int menuOnlyFrame;

// The loop's hooks at their real functions: the game tick, the reset's
// progress screen and the developer keys' calls (which only run while the
// developer keys are switched on).
void InstallMainLoopHooks();
// The Escape menu's view of the platform, the mute list and the host's
// player directory.
void InstallEscapeMenuHooks();

// One iteration of the frame loop.
void RunClientFrame();

// ---- Frame steps -------------------------------------------------------------

// Takes a platform join request (only outside a game).
void TakePendingPlatformJoin();

// Render size after a resize: the largest 16:9 rectangle of the window
// (width from the height, capped at the window's width).
void ComputeRenderSize(int32_t windowW, int32_t windowH, int32_t* renderW, int32_t* renderH);
// Applies a pending resize: render size, render targets and programs.
void ApplyWindowResize();

// The input steps of an in-game frame, after the GUI's input step: the
// options screen or the open chat line, then the local controls; a chat line
// that this frame's Return opened runs at once and takes the keys typed after
// that Return.
void RunGameInputSteps();

// The chat line of a running game (text box at (60, 320)). Return queues the
// text for the local player (nothing without one); Return or Escape closes.
// A key released among the keys it took is let go in the game as well.
void RunChatLine();

// The host hears the other players through the eight playback streams.
void ForwardHostVoice();

// The 2D overlay pass into the scene render target.
void DrawOverlayPass();

// Stores the frame's duration (now - frameStartTime) in the ring.
void RecordFrameTime(uint32_t now);

// The game-tick pacing of one in-game frame. Returns the number of calls.
int PaceGameTick();

// The least length of a frame in ms, 0 for none (the default: frames follow
// one another as fast as they draw). Copies of the program started by the
// whole-program tests get one through FRAME_LEAST_MS_ENV: on a software GL
// driver a menu or a quiet game otherwise draws hundreds of frames a second
// that nothing looks at, processor time the other tests of a busy machine
// wait for.
constexpr const char* FRAME_LEAST_MS_ENV = "VELMORA_FRAME_LEAST_MS";
constexpr int32_t FRAME_LEAST_MS_MAX = 100;
extern int32_t frameLeastMs;
// The value of FRAME_LEAST_MS_ENV: 0 when unset or not a number of ms,
// capped at FRAME_LEAST_MS_MAX.
int32_t FrameLeastMsFromText(const char* text);
// Sleeps out the rest of frameLeastMs since frameStartTime. A replay wound
// forward (F or G held) does not wait: its frames are what it is asked to
// run as fast as it can.
void RestAfterFrame();

// Where the render target lands in the window (centred, never negative).
void ComputePresentOffset(int32_t windowW, int32_t windowH, int32_t renderW, int32_t renderH,
                          int32_t* dx, int32_t* dy);
// Blits the scene target letterboxed into the window and swaps; with
// takeScreenshot, the window's picture is saved as the screenshot before the
// swap.
void PresentFrame(bool takeScreenshot = false);
// The GL framebuffer the present step draws into: 0, the window. Tests aim it
// at a target of their own to read the result back.
extern uint32_t presentFramebuffer;

// Every global of the loop back to the start-up state.
void ResetMainLoopState();
