// Stand-ins for the controls until they land. While no controls exist the
// local input step only polls the pads and lets Escape leave a running game,
// so the player is never stuck in it. Each
// body is deleted when the real function of the same name is written (a
// second definition would not link); this file goes with the last of them.
#include "controls/camera_views.h"
#include "controls/local_input.h"
#include "draw/front_end.h"
#include "foundation/gamepads.h"
#include "foundation/input_state.h"
#include "net/session.h"

void UpdateLocalControls(int)
{
    // The pads are polled first in every in-game frame, options screen or not.
    PollGamepads();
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

