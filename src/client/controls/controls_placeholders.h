// The local controls' state and calls that the game tick uses. The key
// arrays are the real ones (the controls fill them from the key-event ring
// once per frame); the camera call is a stand-in until the controls land.
#pragma once

#include <cstdint>

constexpr int KEY_STATE_COUNT = 512;

// 1 while the key with that SDL scancode is held.
extern uint8_t keyDown[KEY_STATE_COUNT];
// The state already acted on: a copy of keyDown made once per frame before
// the frame's key events apply; code that acts on a press edge sets the
// key's entry to 1 so later calls in the same frame do not act again.
extern uint8_t keyWasDown[KEY_STATE_COUNT];

// This client's player record, -1 none.
extern int32_t localPlayer;

// Camera view numbers that MoveFreeCamera takes.
constexpr int CAMERA_VIEW_FREE = 0;
constexpr int CAMERA_VIEW_EDITOR = 2;

// Moves a free camera view (0 without a local player, 2 the editor camera)
// with the movement keys and the mouse. Stand-in: does nothing yet.
void MoveFreeCamera(int view);

// Clears the key arrays and sets localPlayer to -1.
void ResetControlState();
