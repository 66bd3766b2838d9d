// Keyboard, wheel and window events into the frame's input state.
#include "app/input_events.h"

#include "app/app_main.h"
#include "app/window_mode.h"
#include "draw/batch.h"
#include "draw/view.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "net/dedicated_server.h"

namespace {

// Alt+Enter is caught on the press alone; its release and every other key, auto-repeats included,
// go on to the ring.
void HandleKey(const SDL_KeyboardEvent& key, int released)
{
    int modifiers = (int)key.keysym.mod;
    if (!released && key.keysym.scancode == SCANCODE_RETURN && (modifiers & KEY_MOD_ALT)) {
        // Alt+Enter: no entry for this Return press (its release is written).
        fullscreenActive = !fullscreenActive;
        vl_tarvek_window_toggle(mainWindow, (unsigned)fullscreenActive);
        return;
    }
    AppendKeyEvent(released, (int)key.keysym.scancode, (int)key.keysym.sym, modifiers, key.repeat ? 1 : 0);
}

// Only records the new size and raises windowResized. RunClientFrame calls ApplyWindowResize after
// the queue is drained, so several size changes in one frame rebuild the render targets once.
void HandleSizeChanged(const SDL_WindowEvent& event)
{
    int w = event.data1;
    int h = event.data2;
    // The window's current size wins over the event's, which may be out of date by the time it is
    // read; the event's numbers stay when the id finds no window.
    SDL_Window* window = SDL_GetWindowFromID(event.windowID);
    if (window)
        SDL_GetWindowSize(window, &w, &h);
    windowWidth = w;
    windowHeight = h;
    // Holds only until ApplyWindowResize replaces it with the 16:9 render size.
    drawableWidth = w;
    drawableHeight = h;
    ZDComputeLetterbox();
    windowResized = 1;
    if (zdVirtualFollowsWindow) {
        virtualScreenWidth = (float)w;
        virtualScreenHeight = (float)h;
    }
}

void HandleWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_MAXIMIZED:
        // The flag stops a second toggle when the window is already fullscreen.
        if (fullscreenActive)
            return;
        // The maximised state is undone first, so fullscreen is entered from an ordinary window.
        if (mainWindow)
            SDL_RestoreWindow(mainWindow);
        vl_tarvek_window_toggle(mainWindow, 1);
        fullscreenActive = 1;
        return;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        HandleSizeChanged(event);
        return;
    case SDL_WINDOWEVENT_RESIZED:
        if (!fullscreenActive && mainWindow) {
            // SDL reports the size change before the resize, so the window
            // size is already the new one here.
            int w, h;
            ComputeWindowSnap(windowWidth, windowHeight, &w, &h);
            // A size that equals its own snap is left alone; without this test each resize would
            // ask for another.
            if (w != windowWidth || h != windowHeight)
                SDL_SetWindowSize(mainWindow, w, h);
        }
        return;
    default:
        return;
    }
}

// Buttons beyond the 32 bits of a mask are not latched.
void LatchButton(const SDL_MouseButtonEvent& button, int released)
{
    if (button.button < 1 || button.button > 32)
        return;
    // Button 1 takes bit 0 and button 3 bit 2, as in SDL's button masks; a button number of 0
    // would give a shift of -1.
    const uint32_t bit = 1u << (button.button - 1);
    // A click that starts and ends within one frame sets its bit in both masks, though a query of
    // the held buttons would miss it.
    if (released)
        mouseButtonLatch.released |= bit;
    else
        mouseButtonLatch.pressed |= bit;
}

void FillButtons(MouseSnapshot* out, Uint32 mask)
{
    out->mask = (int)mask;
    out->left = (mask & SDL_BUTTON_LMASK) ? 1 : 0;
    out->right = (mask & SDL_BUTTON_RMASK) ? 1 : 0;
}

} // namespace

void ComputeWindowSnap(int width, int height, int* outWidth, int* outHeight)
{
    // For example 1000x600: 600 * 16 / 9 = 1066, the mean with 1000 is 1033, and (9297 + 8) / 16
    // gives 581. The 8 rounds the height to the nearest pixel.
    int w = (width + height * 16 / 9) / 2;
    *outWidth = w;
    *outHeight = (w * 9 + 8) / 16;
}

void PollInputEvents()
{
    // Must come before the loop: KeyWentDownThisFrame reads from this mark up to the write cursor.
    // The wheel sum and latch are cleared here too, so a frame without events reports none.
    keyEventFrameStart = keyEventWrite;
    mouseWheel = 0;
    mouseButtonLatch = MouseButtonLatch{};
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_MOUSEWHEEL:
            mouseWheel += event.wheel.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
            LatchButton(event.button, 0);
            break;
        case SDL_MOUSEBUTTONUP:
            LatchButton(event.button, 1);
            break;
        case SDL_KEYDOWN:
            HandleKey(event.key, 0);
            break;
        case SDL_KEYUP:
            HandleKey(event.key, 1);
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        case SDL_QUIT:
            // The loop goes on, so events queued behind the quit are still handled.
            windowClosed = 1;
            break;
        default:
            break;
        }
    }
}

int QuitAskedWhileLoading()
{
    // The environment is read on the first call only; text that is no number gives 0, hence no
    // wait.
    static const int delay = std::getenv(LOAD_SLICE_DELAY_ENV) ? std::atoi(std::getenv(LOAD_SLICE_DELAY_ENV)) : 0;
    if (delay > 0)
        SDL_Delay((Uint32)(delay < LOAD_SLICE_DELAY_MAX_MS ? delay : LOAD_SLICE_DELAY_MAX_MS));
    if (windowClosed || dedicatedStopRequested)
        return 1;
    // Without SDL's event subsystem there is no queue to ask.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return 0;
    // Pumping gathers new events and SDL_HasEvent only looks, so nothing is removed and
    // PollInputEvents still finds them all, the quit included.
    SDL_PumpEvents();
    if (SDL_HasEvent(SDL_QUIT) == SDL_FALSE)
        return 0;
    windowClosed = 1;
    return 1;
}

bool KeyWentDownThisFrame(int scancode)
{
    if (keyEventFrameStart < 0 || keyEventFrameStart >= KEY_EVENT_RING)
        return false;
    // Equal cursors mean no events; the modulo carries the walk from the last slot to slot 0.
    for (int i = keyEventFrameStart; i != keyEventWrite; i = (i + 1) % KEY_EVENT_RING) {
        const KeyEvent& e = keyEvents[i];
        if (e.scancode == scancode && !e.released && !e.repeat)
            return true;
    }
    return false;
}

void GetKeyboardSnapshot(uint8_t* out)
{
    if (!out)
        return;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // Fills all KEYBOARD_SNAPSHOT_SIZE bytes, which out must have room for; scancodes SDL does not
    // report read as not held.
    for (int i = 0; i < KEYBOARD_SNAPSHOT_SIZE; i++)
        out[i] = (state && i < count) ? state[i] : 0;
}

int GetMouseSnapshot(MouseSnapshot* out)
{
    if (!out)
        return 0;
    int x = 0, y = 0;
    Uint32 mask = SDL_GetMouseState(&x, &y);
    // Window pixels scale to virtual units: x = 512 in a 2048 wide window with a 1024 wide virtual
    // screen gives 256. A window size of 0 gives 0 instead of a division by zero.
    out->x = windowWidth > 0 ? virtualScreenWidth * (float)x / (float)windowWidth : 0.0f;
    out->y = windowHeight > 0 ? virtualScreenHeight * (float)y / (float)windowHeight : 0.0f;
    FillButtons(out, mask);
    return out->right;
}

int GetRelativeMouseSnapshot(MouseSnapshot* out)
{
    if (!out)
        return 0;
    int dx = 0, dy = 0;
    // SDL resets the motion on each call, so a second reader in the same frame would get only what
    // is left.
    Uint32 mask = SDL_GetRelativeMouseState(&dx, &dy);
    out->x = RELATIVE_MOUSE_X;
    out->y = RELATIVE_MOUSE_Y;
    out->dx = (float)dx;
    out->dy = (float)dy;
    FillButtons(out, mask);
    return out->right;
}
