// GUI frame cost: the input step plus the widget calls of a 25-widget screen
// (an options menu's size), with the widget table nearly empty and with 1000
// of its 1024 records in use (every call then scans a full table); and the
// same frame drawn on a GL context when one can be made (run under Xvfb,
// with VELMORA_DATA_DIR naming the sample data set for the font).

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/gui.h"
#include "draw/view.h"
#include "foundation/input_state.h"
#include "support/draw_layer.h"

namespace {

struct Screen {
    int toggles[6] = {1, 0, 1, 0, 1, 0};
    int volume = 80;
    int voiceMin = 1024;
    int port = 27584;
    int choice = 1;
    int device = 0;
    char name[32] = "Agent 7";
    char devices[4][32] = {"Default", "Speakers", "Headset", "HDMI"};
};

Screen screen;

// 25 widgets: 8 buttons, 6 toggles, 3 selectables, 2 sliders, 2 integer
// boxes, a text box, a drop-down and, in a window, a list and a button (plus
// the window's close button).
void PlaceScreen()
{
    static const char* const buttons[8] = {"Back", "Apply", "Window", "Fullscreen",
                                           "Desktop", "Copy System Info", "Credits", "Help"};
    static const char* const toggles[6] = {"V-Sync", "Smoothing", "Sprites",
                                           "Invert Mouse", "Advanced", "Push to Talk"};
    guiLayout.nextShortcut = 41;
    for (const char* b : buttons) {
        vl_DrawMenuButton(b);
    }
    guiLayout.x = 220;
    guiLayout.y = 4;
    for (int i = 0; i < 6; i++) {
        vl_DrawMenuToggle(toggles[i], &screen.toggles[i]);
    }
    vl_DrawMenuButtonSelectable("Low", &screen.choice, 0);
    vl_DrawMenuButtonSelectable("Medium", &screen.choice, 1);
    vl_DrawMenuButtonSelectable("High", &screen.choice, 2);
    vl_DrawMenuSlider("Sound Volume", &screen.volume, 0, 100, 10);
    vl_DrawMenuSlider("Mic Volume", &screen.volume, 0, 100, 10);
    vl_DrawMenuTextBox("Voice Min", &screen.voiceMin, 16, 16384);
    vl_DrawMenuTextBox("Port", &screen.port, 0, 65535);
    ZDTextBox("Name", screen.name, 24);
    vl_DrawMenuList("Audio Output", 200, 80, 200, 20, 0, &screen.device, screen.devices[0], 32, 4);
    ZDBeginWindow("Devices", 600, 100, 300, 200, 0, 0);
    ZDList("devices", 200, 100, 200, 20, 0, &screen.device, screen.devices[0], 32, 4);
    vl_DrawMenuButton("Refresh");
    ZDEndWindow();
}

void InputStep()
{
    keyEventFrameStart = keyEventWrite;
    mouseWheel = 0;
    guiPointer.x = 100;
    guiPointer.y = 40;
    ZDUpdateGui(GUI_KEEP_POINTER | GUI_SHORTCUTS);
}

// Fills the table with records of other screens (state 1, kept) up to used.
void FillTable(int used)
{
    char label[32];
    InputStep();
    for (int i = 0; i < used; i++) {
        std::snprintf(label, sizeof(label), "old row %d", i);
        vl_DrawMenuButton(label);
    }
    InputStep();
    InputStep();
}

void BM_GuiFrameLogic(benchmark::State& state)
{
    ClearInputState();
    ZDResetGui();
    FillTable((int)state.range(0));
    for (auto _ : state) {
        InputStep();
        PlaceScreen();
        guiLabelCount = 0;
    }
    int used = 0;
    for (const Widget& w : guiWidgets) {
        used += w.state != GUI_FREE;
    }
    state.counters["records"] = used;
    ZDResetGui();
}
BENCHMARK(BM_GuiFrameLogic)->Arg(0)->Arg(975)->Unit(benchmark::kMicrosecond);

void BM_FindWidgetInFullTable(benchmark::State& state)
{
    ClearInputState();
    ZDResetGui();
    FillTable(1000);
    InputStep();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZDFindWidget(0xDEADBEEFu, 0, 0, 10, 10, 13));
        guiWidgets[1000].state = GUI_FREE;
    }
    ZDResetGui();
}
BENCHMARK(BM_FindWidgetInFullTable);

// ---- With drawing -------------------------------------------------------------

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;

bool OpenContext()
{
    if (context) {
        return true;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("gui bench", 0, 0, 1024, 576, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context || !LoadGLFunctions()) {
        return false;
    }
    StartTestDrawLayer();
    const char* data = std::getenv("VELMORA_DATA_DIR");
    if (data && chdir(data) != 0) {
        return false;
    }
    LoadBitmapFont(2, "rockwell", 0);
    guiFont = 2;
    currentFont = 2;
    return true;
}

void BM_GuiFrameDrawn(benchmark::State& state)
{
    if (!OpenContext()) {
        state.SkipWithError("no GL 3.3 core context (run under Xvfb)");
        return;
    }
    ClearInputState();
    ZDResetGui();
    FillTable((int)state.range(0));
    for (auto _ : state) {
        InputStep();
        PlaceScreen();
        ZDBegin2D();
        vl_DrawMenu(0);
        glFinish();
    }
    ZDResetGui();
}
BENCHMARK(BM_GuiFrameDrawn)->Arg(0)->Arg(975)->Unit(benchmark::kMicrosecond);

}  // namespace
