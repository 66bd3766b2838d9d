#pragma once

#include <cstdint>

// Keyboard, wheel and window-event state of one frame.
//
// The event poller of the application shell is the only producer: once per
// frame it sets keyEventFrameStart = keyEventWrite and mouseWheel = 0, then
// appends every key press and release to the ring. The consumers read the
// ring in frame order: the GUI's shortcut step (with its own private cursor),
// the GUI text editor and then the game controls, both of which advance the
// shared cursor keyEventFrameStart past what they take, so that keys typed
// into a text field never reach the controls.

constexpr int KEY_EVENT_RING = 1024;

// Modifier bits as SDL reports them (widened to 32 bits).
constexpr int KEY_MOD_SHIFT = 0x0003;  // left or right Shift
constexpr int KEY_MOD_ALT = 0x0300;    // left or right Alt

// One keyboard event: five 32-bit words (20 bytes).
struct KeyEvent {
    int released;   // 0 the key went down, 1 it came up
    int scancode;   // SDL scancode (Return = 40)
    int keycode;    // SDL key code of the layout (97 for the A key)
    int modifiers;  // SDL key-modifier bits at the time
    int repeat;     // 1 for a press the keyboard's auto-repeat made while the
                    // key stays down: text fields take it, a shortcut or a
                    // game key never does (a held key acts once)
};

extern KeyEvent keyEvents[KEY_EVENT_RING];
extern int keyEventWrite;       // where the next event goes, 0..1023, wraps
extern int keyEventFrameStart;  // the shared read cursor of this frame's events

// Wheel steps summed over this frame's events, positive away from the user.
// A widget that uses them sets it back to 0.
extern int mouseWheel;

// The held keys by SDL scancode, filled by the controls from this frame's
// key events; read by the game tick and the per-step human control.
constexpr int KEY_STATE_COUNT = 512;

// 1 while the key with that SDL scancode is held.
extern uint8_t keyDown[KEY_STATE_COUNT];
// The state already acted on: a copy of keyDown made once per frame before
// the frame's key events apply; code that acts on a press edge sets the
// key's entry to 1 so later calls in the same frame do not act again.
extern uint8_t keyWasDown[KEY_STATE_COUNT];

extern int windowClosed;      // set by a quit request; never reset
extern int windowResized;     // set at each size change, cleared by the main loop
extern int fullscreenActive;  // flipped by Alt+Enter

// The pointer as the GUI and the state readers see it. x and y are in
// virtual-screen units; the 128 spare bytes are kept so that the record has
// the size its users expect.
struct MouseSnapshot {
    float x, y;
    float dx, dy;
    unsigned char spare[128];
    int left;   // 1 while the left button is held
    int right;  // 1 while the right button is held
    int mask;   // the raw SDL button mask
};

// Mouse buttons pressed and released among this frame's events, as SDL
// button masks (bit b - 1 for button b). The event poller clears both at the
// start of each poll and sets them from the button events. The GUI reads the
// buttons once a frame, after the events: a press and release that both fall
// between two readings would never be seen without these.
struct MouseButtonLatch {
    uint32_t pressed;
    uint32_t released;
};

extern MouseButtonLatch mouseButtonLatch;

// The buttons a once-a-frame reader shows this frame, from heldNow (the state
// after this frame's events), shownBefore (what it showed last frame) and the
// frame's latch: a button pressed and already released is shown held for this
// frame (its release shows in the next), and a held button released and
// pressed again is shown released for this frame (the new press shows in the
// next). Otherwise heldNow, so a held button is never pressed twice.
uint32_t ApplyMouseButtonLatch(uint32_t heldNow, uint32_t shownBefore, MouseButtonLatch latch);

// Appends one entry to the ring at keyEventWrite and advances it modulo the
// ring size (the oldest entries are overwritten when a frame brings more than
// the ring holds).
void AppendKeyEvent(int released, int scancode, int keycode, int modifiers, int repeat = 0);

// Back to the start-up state: empty ring, both cursors 0, no wheel steps, no
// key held, no latched buttons, flags clear.
void ClearInputState();
