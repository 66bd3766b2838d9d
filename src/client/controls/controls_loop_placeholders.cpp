/*
 * Keeps the controls' shared state and a small per-frame input step. UpdateLocalControls drains
 * the key-event ring and turns an Escape press during a game into a return to the main menu.
 * QueueTextCommand writes a text into the player's command ring, stamped with the current
 * speechRange. ResetControlLoopState puts the globals back to their starting values.
 */
#include "controls/controls_loop_placeholders.h"

#include <cstring>

#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "foundation/gamepads.h"
#include "foundation/input_state.h"
#include "net/net_loop_placeholders.h"
#include "sim/player.h"

CameraView cameraViews[CAMERA_VIEW_COUNT];
int32_t spectatorCameraMode = 1;
int32_t editorEnabled;
int32_t chatOpen;
char chatText[CHAT_TEXT_SIZE];
int32_t speechRange = 1;
int32_t playerMenuOpen;
MouseState mouseState;

void UpdateLocalControls(int)
{
    // The pads are polled first in every in-game frame, options screen or not.
    PollGamepads();
    // While the options screen shows, the key events stay unread in the ring.
    if (menuScreen == MENU_OPTIONS)
        return;
    // Take this frame's key events so nothing reaches later readers twice.
    while (keyEventFrameStart != keyEventWrite) {
        const KeyEvent& e = keyEvents[keyEventFrameStart];
        keyEventFrameStart = (keyEventFrameStart + 1) % KEY_EVENT_RING;
        if (!e.released && e.scancode == SCANCODE_ESCAPE && inGame) {
            LeaveGame();
            menuScreen = MENU_MAIN;
        }
    }
}

void QueueTextCommand(int player, const char* text)
{
    if (player < 0 || player >= MAX_PLAYERS || text == nullptr)
        return;
    Player* p = &players[player];
    int32_t w = p->commandWrite;
    // A write index outside the ring restarts at slot 0.
    if (w < 0 || w >= PLAYER_COMMAND_RING_SIZE)
        w = 0;
    PlayerCommand* c = &p->commands[w];
    std::memset(c, 0, sizeof *c);
    // One byte is held back, so the zeroed record leaves a terminator after the longest text.
    size_t length = strnlen(text, sizeof c->text - 1);
    c->kind = 1;
    c->a = (int32_t)(length % 64);
    c->b = speechRange;
    std::memcpy(c->text, text, length);
    p->commandWrite = (w + 1) % PLAYER_COMMAND_RING_SIZE;
}

void ResetControlLoopState()
{
    std::memset(cameraViews, 0, sizeof cameraViews);
    spectatorCameraMode = 1;
    editorEnabled = 0;
    chatOpen = 0;
    std::memset(chatText, 0, sizeof chatText);
    speechRange = 1;
    playerMenuOpen = 0;
    std::memset(&mouseState, 0, sizeof mouseState);
}
