/*
 * Holds the input state shared as plain globals, with the ring append, the button-latch merge and
 * the reset that work on it.
 */
#include "foundation/input_state.h"

#include <cstring>

KeyEvent keyEvents[KEY_EVENT_RING];
int keyEventWrite = 0;
int keyEventFrameStart = 0;
int mouseWheel = 0;
MouseButtonLatch mouseButtonLatch;
uint8_t keyDown[KEY_STATE_COUNT];
uint8_t keyWasDown[KEY_STATE_COUNT];
int windowClosed = 0;
int windowResized = 0;
int fullscreenActive = 0;

void AppendKeyEvent(int released, int scancode, int keycode, int modifiers, int repeat)
{
    KeyEvent& e = keyEvents[keyEventWrite];
    e.released = released;
    e.scancode = scancode;
    e.keycode = keycode;
    e.modifiers = modifiers;
    e.repeat = released ? 0 : (repeat ? 1 : 0);
    // Slot 0 follows slot 1023, so compare the cursors for inequality, not order.
    keyEventWrite = (keyEventWrite + 1) % KEY_EVENT_RING;
}

uint32_t ApplyMouseButtonLatch(uint32_t heldNow, uint32_t shownBefore, MouseButtonLatch latch)
{
    // For a quick left click, pressed 1, heldNow 0 and shownBefore 0 give 1.
    const uint32_t clickedWithinFrame = latch.pressed & ~heldNow & ~shownBefore;
    // With released, heldNow and shownBefore all 1, the result is 0, which lets the next frame
    // show a new press.
    const uint32_t pressedAgain = latch.released & heldNow & shownBefore;
    return (heldNow | clickedWithinFrame) & ~pressedAgain;
}

void ClearInputState()
{
    std::memset(keyEvents, 0, sizeof(keyEvents));
    keyEventWrite = 0;
    // Must match keyEventWrite, or zeroed entries would read as unread presses of scancode 0.
    keyEventFrameStart = 0;
    mouseWheel = 0;
    mouseButtonLatch = MouseButtonLatch{};
    std::memset(keyDown, 0, sizeof(keyDown));
    std::memset(keyWasDown, 0, sizeof(keyWasDown));
    windowClosed = 0;
    windowResized = 0;
    fullscreenActive = 0;
}
