// The local input step: once per in-game frame the key events and the mouse
// become the local player's commands, the chat line and the player menu.
#pragma once

#include <cstdint>

constexpr int CHAT_TEXT_SIZE = 64;       // the chat line holds at most 60 characters
constexpr int CHAT_TEXT_MAX_LENGTH = 60;

// The mouse words that the controls read; the practice and host starts
// write them when they switch the mouse to relative mode.
struct MouseState
{
    int32_t buttons;       // raw SDL button mask
    int32_t left;          // mask bit 0
    int32_t right;         // mask bit 2
    float centreX;         // 512: the reference point of the relative motion
    float centreY;         // 320
    float dx;
    float dy;
};

extern MouseState mouseState;
extern int32_t chatOpen;                // the chat line takes the keys
extern char chatText[CHAT_TEXT_SIZE];   // the chat line being typed
extern int32_t playerMenuOpen;          // the player menu is shown

// The per-frame local input step: polls the game pads (PollGamepads) first,
// then returns at once while the options screen is shown.
void UpdateLocalControls(int player);

// The mouse words, the chat line and the player menu back to the start-up
// state.
void ResetLocalInput();
