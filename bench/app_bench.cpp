// Speed of the application shell's per-frame work: one front-end frame
// (GUI input step, the screen's widgets, the 2D overlay pass, the letterboxed
// blit and swap) at 1024 x 576 on whatever GL the display gives (llvmpipe
// under Xvfb), for the main menu and the options screen; and the host's voice
// forwarding with eight talkers. Run under xvfb-run with the sample data:
//     VELMORA_DATA_DIR=build/data xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench_app

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "app/app_main.h"
#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "app/settings.h"
#include "audio/voice.h"
#include "draw/batch.h"
#include "draw/font.h"
#include "draw/front_end.h"
#include "draw/gl.h"
#include "draw/gui.h"
#include "draw/view.h"
#include "models/key_names.h"
#include "net/client_state.h"
#include "net/net_reset.h"
#include "sim/game_state.h"

namespace {

constexpr int BENCH_WIDTH = 1024;
constexpr int BENCH_HEIGHT = 576;

bool OpenBenchWindow()
{
    static int state = 0;  // 0 not tried, 1 open, -1 failed
    if (state != 0)
        return state == 1;
    state = -1;
    const char* data = std::getenv("VELMORA_DATA_DIR");
    if (data == nullptr || chdir(data) != 0) {
        if (chdir("data") != 0 && chdir("build/data") != 0)
            return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    mainWindow = SDL_CreateWindow("Velmora bench", 0, 0, BENCH_WIDTH, BENCH_HEIGHT, SDL_WINDOW_OPENGL);
    if (mainWindow == nullptr)
        return false;
    glContext = SDL_GL_CreateContext(mainWindow);
    if (glContext == nullptr || !LoadGLFunctions())
        return false;
    SDL_GL_SetSwapInterval(0);
    ZDInit(0);
    LoadBitmapFont(0, "vcr", 0);
    LoadBitmapFont(1, "osd-white", 2);
    LoadBitmapFont(2, "rockwell", 0);
    LoadBitmapFont(3, "fixedsys", 1);
    LoadBitmapFont(4, "overpass", 0);
    virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
    virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;
    windowWidth = drawableWidth = BENCH_WIDTH;
    windowHeight = drawableHeight = BENCH_HEIGHT;
    SetDefaultSettings();
    FillKeyNames();
    ZDResetGui();
    guiFont = 2;
    ApplyWindowResize();
    state = 1;
    return true;
}

void FrontEndFrame(benchmark::State& state, int screen)
{
    if (!OpenBenchWindow()) {
        state.SkipWithError("no GL 3.3 context (run under xvfb-run with VELMORA_DATA_DIR)");
        return;
    }
    inGame = 0;
    for (auto _ : state) {
        menuScreen = screen;
        SDL_PumpEvents();
        ZDUpdateGui(GUI_SHORTCUTS);
        DispatchFrontEnd();
        DrawOverlayPass();
        PresentFrame();
        glFinish();
    }
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

void BM_FrontEndFrameMainMenu(benchmark::State& state)
{
    FrontEndFrame(state, MENU_MAIN);
}
BENCHMARK(BM_FrontEndFrameMainMenu)->Unit(benchmark::kMillisecond);

void BM_FrontEndFrameOptions(benchmark::State& state)
{
    FrontEndFrame(state, MENU_OPTIONS);
}
BENCHMARK(BM_FrontEndFrameOptions)->Unit(benchmark::kMillisecond);

// Eight talkers, each adding one packet of 200 bytes a frame.
void BM_HostVoiceForwarding8Talkers(benchmark::State& state)
{
    ResetVoiceState();
    ResetNetState();
    ResetMainLoopState();
    for (int k = 0; k < TALKER_STREAMS; k++) {
        VoiceSlot& s = clientStates[HOST_CLIENT_RECORD].voiceSlots[k];
        s.active = 1;
        s.speakerPlayer = k + 1;
        s.speakerHuman = k;
        s.relayItem = -1;
    }
    for (auto _ : state) {
        for (int k = 0; k < TALKER_STREAMS; k++) {
            PlayerVoice& v = playerVoices[k + 1];
            v.packetLengths[v.packetWriteIndex] = 200;
            v.packetWriteIndex = (v.packetWriteIndex + 1) % VOICE_PACKETS;
        }
        ForwardHostVoice();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * TALKER_STREAMS);
}
BENCHMARK(BM_HostVoiceForwarding8Talkers);

}  // namespace
