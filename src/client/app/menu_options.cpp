// The options screen: window mode, vertical sync, rendering and control
// choices, volume, the audio devices, voice activation and the push-to-talk
// key, the game port, the listen server's bandwidth and the system report.
// Every control writes straight into its setting; a few apply at once.

#include "app/menu_screens.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "app/app_main.h"
#include "app/settings.h"
#include "app/window_mode.h"
#include "audio/audio_engine.h"
#include "audio/voice.h"
#include "draw/gui.h"
#include "foundation/input_state.h"
#include "foundation/platform.h"
#include "models/key_names.h"

int pushToTalkCapture;

namespace {

constexpr int MOUSE_BUTTON_BITS = 16;
constexpr int FIRST_EXTRA_MOUSE_BUTTON = 3;  // bits 0..2: left, middle, right

// The screen's layout, in units of the 1024 x 576 virtual screen: the Back button, then
// two columns of controls that start at the same height.
constexpr float BACK_BUTTON_WIDTH = 160;
constexpr float BACK_BUTTON_HEIGHT = 20;
constexpr float FIRST_COLUMN_X = 4;
constexpr float SECOND_COLUMN_X = 512;
constexpr float COLUMNS_TOP = 64;
constexpr float CONTROL_WIDTH = 240;
constexpr float CONTROL_HEIGHT = 32;
// A device list's popup: as wide as the control, 256 high.
constexpr float DEVICE_LIST_WIDTH = 240;
constexpr float DEVICE_LIST_HEIGHT = 256;
constexpr int VOLUME_STEP = 10;
constexpr int PORT_BOX_MIN = 0;  // the settings bring a port below GAME_PORT_MIN up when read
constexpr int AUDIO_OUTPUT = 0;  // ReopenAudioDevice's capture argument
constexpr int AUDIO_INPUT = 1;

// Closes the open device and opens the chosen one; a failed open leaves the
// id 0 and is not retried until another entry is chosen.
void ReopenAudioDevice(int capture)
{
    ZDApplyAudioDeviceChoice(capture);
}

int MouseButtonNumber(int mask)
{
    for (int i = 0; i < 8; i++)
        if (mask == (1 << i))
            return i + 1;
    return 0;
}

// An empty line of a column. The columns step by the widget height plus the
// gap (36), so the spacer's empty label is laid out at the widget height:
// a text-size label would move the cursor by only 17.
void Spacer()
{
    float textSize = guiLayout.textSize;
    guiLayout.textSize = guiLayout.itemHeight;
    ZDLayoutLabel("");
    guiLayout.textSize = textSize;
}

}  // namespace

void PushToTalkLabel(char* out, int size)
{
    if (size <= 0)
        return;
    out[0] = 0;
    if (pushToTalkCapture == 1)
        std::snprintf(out, (size_t)size, "%s", "Press a key or mouse button");
    else if (voiceKey > 0 && voiceKey < KEY_NAME_COUNT)
        std::snprintf(out, (size_t)size, "%.*s", KEY_NAME_SIZE - 1, keyNames[voiceKey]);
    else if (voiceMouseButton != 0)
        std::snprintf(out, (size_t)size, "Mouse %d", MouseButtonNumber(voiceMouseButton));
}

void RunPushToTalkCapture()
{
    if (pushToTalkCapture != 1)
        return;
    // a. The keys of this frame, consumed.
    while (keyEventFrameStart != keyEventWrite) {
        const KeyEvent& e = keyEvents[keyEventFrameStart];
        keyEventFrameStart = (keyEventFrameStart + 1) % KEY_EVENT_RING;
        if (!e.released) {
            if (e.scancode == SCANCODE_ESCAPE)
                pushToTalkCapture = 0;
            continue;
        }
        if (e.scancode < 0 || e.scancode >= KEY_NAME_COUNT) {
            pushToTalkCapture = 0;
            continue;
        }
        if (keyNames[e.scancode][0] != 0)
            voiceKey = e.scancode;
        pushToTalkCapture = 0;
    }
    // b. Buttons held now: one beyond left, middle and right is taken.
    for (int i = 0; i < MOUSE_BUTTON_BITS; i++) {
        if ((guiPointer.mask & (1 << i)) == 0)
            continue;
        if (i >= FIRST_EXTRA_MOUSE_BUTTON) {
            voiceKey = 0;
            voiceMouseButton = 1 << i;
        }
        pushToTalkCapture = 0;
    }
}

void DrawOptionsMenu()
{
    // 1. Back (Escape belongs to the capture while it runs).
    guiLayout.itemWidth = BACK_BUTTON_WIDTH;
    guiLayout.itemHeight = BACK_BUTTON_HEIGHT;
    if (pushToTalkCapture == 0)
        guiLayout.nextShortcut = SCANCODE_ESCAPE;
    // A shortcut registered in the frame the capture began could still fire
    // in the next one; while capturing, Escape only ends the capture.
    if (vl_DrawMenuButton("Back") && pushToTalkCapture == 0)
        menuScreen = MENU_MAIN;

    // 2. First column.
    guiLayout.x = FIRST_COLUMN_X;
    guiLayout.y = COLUMNS_TOP;
    guiLayout.itemWidth = CONTROL_WIDTH;
    guiLayout.itemHeight = CONTROL_HEIGHT;
    vl_borderless_selected = vl_tarvek_window_mode == WINDOW_MODE_DESKTOP;
    vl_fullscreen_selected = vl_tarvek_window_mode == WINDOW_MODE_EXCLUSIVE;
    if (vl_DrawMenuToggle("Borderless", &vl_borderless_selected)) {
        vl_tarvek_window_set(mainWindow, vl_borderless_selected ? WINDOW_MODE_DESKTOP : WINDOW_MODE_WINDOWED, 1);
        fullscreenActive = vl_tarvek_window_mode != WINDOW_MODE_WINDOWED;
        vl_fullscreen_selected = vl_tarvek_window_mode == WINDOW_MODE_EXCLUSIVE;
    }
    if (vl_DrawMenuToggle("Fullscreen", &vl_fullscreen_selected)) {
        vl_tarvek_window_set(mainWindow, vl_fullscreen_selected ? WINDOW_MODE_EXCLUSIVE : WINDOW_MODE_WINDOWED, 1);
        fullscreenActive = vl_tarvek_window_mode != WINDOW_MODE_WINDOWED;
    }
    if (vl_DrawMenuToggle("V-Sync", &verticalSync))
        SDL_GL_SetSwapInterval(verticalSync);
    vl_DrawMenuToggle("Frame Smoothing", &frameSmoothing);
    vl_DrawMenuToggle("Sprite Models", &spriteModels);
    Spacer();
    Spacer();
    vl_DrawMenuToggle("Invert Mouse", &invertMouse);
    vl_DrawMenuToggle("Use advanced inventory", &manualHands);

    // 3. Second column.
    guiLayout.x = SECOND_COLUMN_X;
    guiLayout.y = COLUMNS_TOP;
    vl_DrawMenuSlider("Sound Volume", &soundVolume, 0, VOLUME_MAX, VOLUME_STEP);
    vl_DrawMenuList("Audio Output", DEVICE_LIST_WIDTH, DEVICE_LIST_HEIGHT, CONTROL_WIDTH, CONTROL_HEIGHT, 0,
                    &outputDeviceChoice, outputDeviceNames[0], AUDIO_DEVICE_NAME_SIZE, outputDeviceCount);
    Spacer();
    vl_DrawMenuList("Audio Input", DEVICE_LIST_WIDTH, DEVICE_LIST_HEIGHT, CONTROL_WIDTH, CONTROL_HEIGHT, 0,
                    &inputDeviceChoice, inputDeviceNames[0], AUDIO_DEVICE_NAME_SIZE, inputDeviceCount);
    Spacer();
    vl_DrawMenuToggle("Use Push to Talk", &voiceHoldToTalk);
    if (voiceHoldToTalk == 0)
        vl_DrawMenuTextBox("Voice Min", &voiceMin, VOICE_MIN_LOW, VOICE_MIN_HIGH);
    char label[64];
    PushToTalkLabel(label, sizeof label);
    // The visible text changes with the key; the identity stays the same.
    char widgetLabel[96];
    std::snprintf(widgetLabel, sizeof widgetLabel, "%s##pushtotalk", label);
    vl_DrawMenuButtonSelectable(widgetLabel, &pushToTalkCapture, 1);
    RunPushToTalkCapture();
    Spacer();
    Spacer();
    vl_DrawMenuTextBox("Port", &gamePort, PORT_BOX_MIN, GAME_PORT_MAX);
    vl_DrawMenuTextBox("Bandwidth", &serverMaxBytesPerSecond, BANDWIDTH_LOW, BANDWIDTH_HIGH);
    Spacer();
    // 4. The system report to the clipboard.
    if (vl_DrawMenuButton("Copy System Info"))
        CopySystemInfoToClipboard();

    // 5, 6. Devices chosen in the lists.
    ReopenAudioDevice(AUDIO_OUTPUT);
    ReopenAudioDevice(AUDIO_INPUT);
}
