#pragma once

// Once per frame, PollInputEvents empties SDL's event queue: key presses and
// releases go into the key-event ring of app/input_state.h, wheel steps are
// summed, Alt+Enter switches between windowed and fullscreen, size changes
// update the window size and the 16:9 letterbox, a windowed resize snaps
// toward 16:9, maximising turns into fullscreen, and a quit request sets
// windowClosed. Mouse button events only fill the frame's button latch (see
// mouseButtonLatch); the pointer and the held buttons are not taken from
// events: the GUI and the controls query SDL themselves (or use the readers
// below).

#include "foundation/input_state.h"
#include "foundation/scancodes.h"

#include <cstdint>

constexpr int KEYBOARD_SNAPSHOT_SIZE = 323;   // scancodes 0..322
// The reference point of relative mouse readings (a fixed point, not the
// screen centre: only the motion matters).
constexpr float RELATIVE_MOUSE_X = 512.0f;
constexpr float RELATIVE_MOUSE_Y = 320.0f;

void PollInputEvents();

// Between two frames, during a long load: whether a quit was asked (the
// window closed, SIGTERM or SIGINT, which SDL turns into a quit request) or
// the dedicated server's stop. Sets windowClosed when so, leaving the other
// events queued for the next frame. Where VELMORA_LOAD_SLICE_DELAY_MS is
// set (a test's slow disk) each question waits that long first, at most
// LOAD_SLICE_DELAY_MAX_MS.
constexpr const char* LOAD_SLICE_DELAY_ENV = "VELMORA_LOAD_SLICE_DELAY_MS";
constexpr int LOAD_SLICE_DELAY_MAX_MS = 1000;
int QuitAskedWhileLoading();

// Whether this frame's events (from keyEventFrameStart on, read without
// moving the cursor) hold a press of the key; an auto-repeat is not one.
// Menus and the game alike see it: keyDown follows the keys only in a game.
bool KeyWentDownThisFrame(int scancode);

// SDL's key state of scancodes 0..322 (1 = held) into out.
void GetKeyboardSnapshot(uint8_t* out);
// Pointer in virtual-screen units and buttons; returns the right-button flag.
int GetMouseSnapshot(MouseSnapshot* out);
// Motion since the last query (relative mode); x, y = (512, 320); returns the
// right-button flag.
int GetRelativeMouseSnapshot(MouseSnapshot* out);

// The snap of a windowed size toward 16:9: width = (w + h * 16 / 9) / 2,
// height = (width * 9 + 8) / 16, integers truncating.
void ComputeWindowSnap(int width, int height, int* outWidth, int* outHeight);
