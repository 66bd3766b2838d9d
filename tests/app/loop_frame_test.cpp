// The client loop's start-up, whole frames and shut-down in this process
// (GL context, no window to swap): the start-up's globals and stage lines,
// the main menu's Exit through a real key event, and the in-game frame with
// the options screen over the game.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "app/app_main.h"
#include "app/camera.h"
#include "app/client_start.h"
#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "app/settings.h"
#include "audio/audio_engine.h"
#include "audio/voice.h"
#include "controls/camera_views.h"
#include "controls/controls_reset.h"
#include "controls/debug_keys.h"
#include "draw/batch.h"
#include "draw/font.h"
#include "draw/front_end.h"
#include "draw/gui.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "foundation/input_state.h"
#include "foundation/settings_values.h"
#include "hud/hud_draw.h"
#include "models/key_names.h"
#include "net/datagram_transport.h"
#include "net/master_server.h"
#include "net/net_reset.h"
#include "render/render_targets.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "support/draw_layer.h"
#include "support/folder_scope.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "world/city_chunks.h"
#include "world/world_memory.h"

namespace {

int tickCalls;

int AlwaysDueTick(int)
{
    tickCalls++;
    return 1;
}

int NamedLibraryTextures()
{
    int named = 0;
    for (int i = 0; i < ZD_TEXTURE_COUNT; i++)
        named += zdTextures[i].glName != 0;
    return named;
}

class ClientFrameTest : public GLTestBase {
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        Clear();
        windowWidth = drawableWidth = 1024;
        windowHeight = drawableHeight = 576;
        virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
        virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;
        // The frames below poll SDL's queue: nothing another test left
        // there may reach them.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        Clear();
        BindTestFramebuffer();
    }
    static void Clear()
    {
        ResetMainLoopState();
        ResetMenuState();
        ResetNetState();
        ResetRenderTargets();
        ResetFrameCamera();
        ResetControlsState();
        ClearInputState();
        localPlayer = -1;
        ResetClientStartState();
        ClearInputState();
        ZDResetGui();
        isHost = 0;
        tickCalls = 0;
    }
    static int Placed(const char* label)
    {
        for (int i = 0; i < GUI_WIDGETS; i++)
            if (guiWidgets[i].state == GUI_PLACED && std::strcmp(guiWidgets[i].label, label) == 0)
                return i;
        return -1;
    }
};

}  // namespace

TEST_F(ClientFrameTest, StartupMenuExitAndShutdown)
{
    TempDir dir;
    std::string log = dir.file("client.log");
    vl_debug_log_name = log.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();

    unsetenv(MASTER_ADDRESS_ENV);
    // The drawing layer started as the program starts it, whatever a test
    // before this one left of it: the assets draw the computers' screens
    // with it.
    ZDInit(ZD_INIT_TEXTURE_NAMES_LATER);
    uint32_t before = vl_GetTicks();
    editorStreetWidthA = editorStreetWidthB = 0;
    ClientStartup();
    const uint32_t after = vl_GetTicks();
    EXPECT_EQ(editorStreetWidthA, 3);
    EXPECT_EQ(editorStreetWidthB, 3);
    EXPECT_EQ(masterAddress, 0x7F000001u);
    EXPECT_EQ(masterPort, 27592);
    EXPECT_EQ(currentConnection, 1);
    EXPECT_EQ(clientSocketOpen[1], 1);
    EXPECT_EQ(guiFont, 2);
    EXPECT_EQ(inGame, 0);
    EXPECT_EQ(escapeState, 0);
    EXPECT_EQ(steamAvailable, 0);
    EXPECT_LE(loginTimer + 1000u - before, after - before) << "the login timer starts 1000 ms in the past";
    EXPECT_STREQ(keyNames[0], "None");

    RunClientFrame();
    EXPECT_GE(Placed("Practice"), 0);
    EXPECT_EQ(renderWidth, 1024);
    EXPECT_EQ(renderHeight, 576);

    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    RunClientFrame();
    EXPECT_EQ(escapeState, ESCAPE_QUIT);

    ClientShutdown();
    EXPECT_EQ(clientSocketOpen[1], 0);
    vl_debug_console_stop(0);
    vl_debug_reset();
    vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;
    vl_debug_to_stderr = 1;

    std::string text = ReadWholeFile(log);
    size_t at = 0;
    for (const char* stage : {"Startup: load world assets, entity types and audio (0x139E90)",
                              "Initial asset loading returned", "Startup: prepare client world (0x13CDF0)",
                              "Startup: connect to master server", "Startup complete: menu ready"}) {
        size_t next = text.find(stage, at);
        ASSERT_NE(next, std::string::npos) << stage;
        at = next;
    }
}

// A frame of the loop ends with its rest: under a least frame length a menu
// frame lasts at least that long.
TEST_F(ClientFrameTest, AMenuFrameLastsTheLeastFrameLength)
{
    TempDir dir;
    std::string log = dir.file("client.log");
    vl_debug_log_name = log.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    unsetenv(MASTER_ADDRESS_ENV);
    ZDInit(ZD_INIT_TEXTURE_NAMES_LATER);
    ClientStartup();

    vl_UseScriptedClock(5000);
    frameLeastMs = FRAME_LEAST_MS_MAX;
    RunClientFrame();
    EXPECT_GE(vl_ScriptedSleepTotal(), (uint64_t)FRAME_LEAST_MS_MAX);
    vl_ResetClock();

    ClientShutdown();
    vl_debug_console_stop(0);
    vl_debug_reset();
    vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;
    vl_debug_to_stderr = 1;
}

// The program's own start-up draws the menu before the games' assets load:
// the first half leaves them unloaded and the menu draws without them; the
// second half loads them, and its stage lines follow the connection's.
TEST_F(ClientFrameTest, TheMenuDrawsBeforeTheAssetsLoadAndTheyLoadAfter)
{
    TempDir dir;
    std::string log = dir.file("client.log");
    vl_debug_log_name = log.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    unsetenv(MASTER_ADDRESS_ENV);
    ResetKeyNames();
    editorStreetWidthA = editorStreetWidthB = 0;
    // The drawing layer as the program starts it: the library's texture
    // names wait for the assets.
    ZDResetDrawLayer();
    ZDInit(ZD_INIT_TEXTURE_NAMES_LATER);

    StartClientForMenu();
    EXPECT_EQ(editorStreetWidthA, 3);
    EXPECT_EQ(currentConnection, 1);
    EXPECT_EQ(clientSocketOpen[1], 1);
    EXPECT_EQ(guiFont, 2);
    EXPECT_STREQ(keyNames[0], "") << "the assets are not loaded before the first menu frame";

    RunClientFrame();
    EXPECT_GE(Placed("Practice"), 0);
    EXPECT_EQ(inGame, 0);
    EXPECT_EQ(NamedLibraryTextures() - (zdTextures[outputTexture].glName != 0), 0)
        << "the menu draws no library texture, only into its target";

    FinishClientStartup();
    EXPECT_STREQ(keyNames[0], "None");
    EXPECT_EQ(WorldMemoryReady(), 1);
    EXPECT_EQ(NamedLibraryTextures(), ZD_TEXTURE_COUNT);

    ClientShutdown();
    vl_debug_console_stop(0);
    vl_debug_reset();
    vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;
    vl_debug_to_stderr = 1;

    std::string text = ReadWholeFile(log);
    size_t at = 0;
    for (const char* stage : {"Startup: connect to master server",
                              "Startup: load world assets, entity types and audio (0x139E90)",
                              "Initial asset loading returned", "Startup: prepare client world (0x13CDF0)",
                              "Startup complete: menu ready"}) {
        size_t next = text.find(stage, at);
        ASSERT_NE(next, std::string::npos) << stage << "\n" << text;
        at = next;
    }
}

// The first menu frame decodes only the menus' font and makes only the
// target the menus draw into; the other start-up fonts follow with the
// assets, and the frame after them makes the cube map and the world's
// targets.
TEST_F(ClientFrameTest, TheFirstMenuFrameMakesOnlyWhatTheMenusDraw)
{
    DataDirScope data;
    ASSERT_TRUE(data.ok());
    unsetenv(MASTER_ADDRESS_ENV);
    // The drawing layer as the program starts it: no font, no target made.
    StartTestDrawLayer();
    windowWidth = 1100;
    windowHeight = 700;

    ASSERT_EQ(LoadMenuStartupFont(), 1);
    const int otherFonts[] = {0, 1, 3, 4};
    EXPECT_EQ(fontRecords[2].loaded, 1);
    for (int slot : otherFonts)
        EXPECT_EQ(fontRecords[slot].loaded, 0) << slot;

    StartClientForMenu();
    EXPECT_EQ(menuOnlyFrame, 1);
    windowResized = 1;
    RunClientFrame();
    EXPECT_GE(Placed("Practice"), 0);
    // 1100 x 700 letterboxes to 1100 x 619.
    EXPECT_EQ(zdTextures[OUTPUT_TEXTURE_SLOT].width, 1100);
    EXPECT_EQ(zdTextures[OUTPUT_TEXTURE_SLOT].height, 619);
    for (int slot : {SCENE_COLOR_TEXTURE_SLOT, REFLECTION_TEXTURE_SLOT, DISTANCE_TEXTURE_SLOT, CUBE_MAP_TEXTURE_SLOT})
        EXPECT_EQ(zdTextures[slot].width, 0) << "slot " << slot << " is made only with the assets";
    EXPECT_EQ(framebuffers[SCENE_FRAMEBUFFER].complete, 1);
    EXPECT_EQ(framebuffers[SCENE_FRAMEBUFFER].depthStencil, 0u);
    EXPECT_EQ(framebuffers[CUBE_MAP_FRAMEBUFFER].framebuffer, 0u);
    for (int slot : otherFonts)
        EXPECT_EQ(fontRecords[slot].loaded, 0) << slot;

    FinishClientStartup();
    EXPECT_EQ(menuOnlyFrame, 0);
    for (int slot : otherFonts)
        EXPECT_EQ(fontRecords[slot].loaded, 1) << slot;
    EXPECT_EQ(windowResized, 1);
    RunClientFrame();
    EXPECT_EQ(zdTextures[CUBE_MAP_TEXTURE_SLOT].width, CUBE_MAP_SIZE);
    for (int slot : {SCENE_COLOR_TEXTURE_SLOT, REFLECTION_TEXTURE_SLOT, DISTANCE_TEXTURE_SLOT}) {
        EXPECT_EQ(zdTextures[slot].width, 1100) << slot;
        EXPECT_EQ(zdTextures[slot].height, 619) << slot;
    }
    EXPECT_NE(framebuffers[SCENE_FRAMEBUFFER].depthStencil, 0u);
    EXPECT_EQ(framebuffers[SCENE_FRAMEBUFFER].complete, 1);
    EXPECT_EQ(framebuffers[CUBE_MAP_FRAMEBUFFER].complete, 1);
    EXPECT_GE(Placed("Practice"), 0);

    ClientShutdown();
}

TEST_F(ClientFrameTest, FallbackMasterAddressFromTheEnvironment)
{
    struct Case {
        const char* text;
        uint32_t address;
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.9", 0x7F000009u, FALLBACK_MASTER_PORT},
        {"127.0.0.9:29410", 0x7F000009u, 29410},
        {"10.1.2.3:1", 0x0A010203u, 1},
        {"127.0.0.9:65535", 0x7F000009u, 65535},
        // Anything else is not an address: the default master.
        {"not an address", DEFAULT_MASTER_ADDRESS, FALLBACK_MASTER_PORT},
        {"127.0.0.9:0", DEFAULT_MASTER_ADDRESS, FALLBACK_MASTER_PORT},
        {"127.0.0.9:65536", DEFAULT_MASTER_ADDRESS, FALLBACK_MASTER_PORT},
        {"127.0.0.9:", DEFAULT_MASTER_ADDRESS, FALLBACK_MASTER_PORT},
        {"127.0.0.9:80x", DEFAULT_MASTER_ADDRESS, FALLBACK_MASTER_PORT},
        {":29410", DEFAULT_MASTER_ADDRESS, FALLBACK_MASTER_PORT},
        {"", DEFAULT_MASTER_ADDRESS, FALLBACK_MASTER_PORT},
    };
    for (const Case& c : cases) {
        setenv(MASTER_ADDRESS_ENV, c.text, 1);
        EXPECT_EQ(FallbackMasterAddress(), c.address) << c.text;
        EXPECT_EQ(FallbackMasterPort(), c.port) << c.text;
        masterAddress = 0;
        masterPort = 0;
        UseFallbackMaster();
        EXPECT_EQ(masterAddress, c.address) << c.text;
        EXPECT_EQ(masterPort, c.port) << c.text;
    }
    unsetenv(MASTER_ADDRESS_ENV);
    EXPECT_EQ(FallbackMasterAddress(), DEFAULT_MASTER_ADDRESS);
    EXPECT_EQ(FallbackMasterPort(), FALLBACK_MASTER_PORT);
}

TEST_F(ClientFrameTest, InGameFramePacesTheTickAndOptionsFreezeTheWorld)
{
    windowResized = 1;
    gameTickFunction = AlwaysDueTick;
    inGame = 1;
    isHost = 1;
    localPlayer = -1;
    cameraViews[0].x = 5;
    RunClientFrame();
    EXPECT_EQ(tickCalls, 1 + 4);
    EXPECT_FLOAT_EQ(cameraPosition.x, 5);  // the free view

    // The options screen over the game: drawn, the camera is left alone,
    // and the tick still runs.
    menuScreen = MENU_OPTIONS;
    cameraViews[0].x = 9;
    RunClientFrame();
    EXPECT_GE(Placed("Back"), 0);
    EXPECT_FLOAT_EQ(cameraPosition.x, 5);
    EXPECT_EQ(tickCalls, 2 * (1 + 4));

    // Back in the game the camera moves again; the front end is not drawn.
    menuScreen = MENU_MAIN;
    RunClientFrame();
    EXPECT_FLOAT_EQ(cameraPosition.x, 9);
    EXPECT_EQ(Placed("Practice"), -1);
    EXPECT_EQ(frameTimeIndex, 3);
}

// The developer keys run in a frame only behind their switch: 7 takes over
// player 0's view there and nowhere else.
TEST_F(ClientFrameTest, TheDeveloperKeysRunOnlyWhileSwitchedOn)
{
    gameTickFunction = AlwaysDueTick;
    inGame = 1;
    for (int on : {0, 1}) {
        localPlayer = -1;
        debugKeysEnabled = on;
        SDL_Event key = {};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_7;
        key.key.keysym.sym = SDLK_7;
        ASSERT_EQ(SDL_PushEvent(&key), 1);
        RunClientFrame();
        EXPECT_EQ(localPlayer, on ? 0 : -1) << "switch " << on;
        SDL_Event up = key;
        up.type = SDL_KEYUP;
        ASSERT_EQ(SDL_PushEvent(&up), 1);
        localPlayer = -1;
        RunClientFrame();
    }
}

// The options screen's microphone trace is white while what the microphone
// hears would be sent and grey while it would not: the player sets "Voice
// Min" by it. In the menus no player holds the microphone.
TEST_F(ClientFrameTest, TheOptionsTraceIsWhiteOnlyWhileTheMicrophoneWouldTransmit)
{
    static HudRecorder recorder;
    windowResized = 1;
    menuScreen = MENU_OPTIONS;
    localPlayer = -1;
    ResetVoiceState();
    inputDevice = 1;   // a microphone "open": the ring is fed by hand
    voiceMin = 1024;
    voiceHoldToTalk = 0;
    // One frame of the loop after sixteen captured frames (all one call
    // takes) of the given peak; the red of the trace, -1 without one.
    auto traceRed = [](int peak) {
        int16_t frame[VOICE_FRAME_SAMPLES] = {};
        frame[100] = (int16_t)peak;
        for (int k = 0; k < VOICE_FRAMES_PER_CALL; k++)
            ZDWriteCapture(nullptr, (uint8_t*)frame, sizeof frame);
        ClearHudRecorder(&recorder);
        hudRecorder = &recorder;
        RunClientFrame();
        hudRecorder = nullptr;
        for (int i = 0; i < recorder.callCount; i++) {
            const HudCall& c = recorder.calls[i];
            if (c.kind == HUD_CALL_BATCH && c.value == HUD_LINES && c.vertexCount > 0)
                return recorder.vertices[c.firstVertex].r;
        }
        return -1.0f;
    };
    // Player 0's record, another player's voice on a host, says nothing
    // about the microphone: first silent, then sending.
    playerVoices[0].silent = 1;
    EXPECT_EQ(traceRed(5000), 1.0f);
    playerVoices[0].silent = 0;
    // Sixteen quiet frames are past the hang of fifteen.
    EXPECT_EQ(traceRed(0), 0.5f);
    EXPECT_EQ(traceRed(-3000), 1.0f);
    inputDevice = 0;
    ResetVoiceState();
}
