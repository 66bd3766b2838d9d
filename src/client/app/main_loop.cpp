// The client main loop: the frame steps in their fixed order, the host's
// voice forwarding, the 2D overlay pass, the game-tick pacing and the
// letterboxed present. Start-up and shut-down of the loop are in
// client_start.cpp, the camera in camera.cpp, the item screens in
// screen_slots.cpp and the screens in menu_*.cpp.

#include "app/main_loop.h"

#include <SDL.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_main.h"
#include "app/camera.h"
#include "app/input_events.h"
#include "app/menu_screens.h"
#include "app/rule_files.h"
#include "app/screen_slots.h"
#include "app/settings.h"
#include "app/status_note.h"
#include "app/steam_layer.h"
#include "audio/sound_scene.h"
#include "audio/voice.h"
#include "controls/debug_keys.h"
#include "controls/editor_overlay.h"
#include "controls/local_input.h"
#include "controls/world_editor.h"
#include "draw/batch.h"
#include "draw/font.h"
#include "draw/front_end.h"
#include "draw/gl.h"
#include "draw/gui.h"
#include "draw/shapes.h"
#include "draw/text.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "foundation/input_state.h"
#include "foundation/platform.h"
#include "game/game_tick.h"
#include "hud/dev_views.h"
#include "hud/help_lines.h"
#include "hud/hud_prompts.h"
#include "hud/hud_state.h"
#include "hud/main_hud.h"
#include "hud/replay_progress.h"
#include "hud/target_marker.h"
#include "items/particles.h"
#include "items/positional_sound.h"
#include "net/client_messages.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/listen_server.h"
#include "net/login_status.h"
#include "net/master_server.h"
#include "net/render_interpolation.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/player_commands.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "world/brick_mesher.h"

const float BACKGROUND_COLOR[4] = {9.0f / 255.0f, 16.0f / 255.0f, 21.0f / 255.0f, 0.0f};

int serverFrameArrived;

uint32_t frameStartTime;
int32_t frameTimes[FRAME_TIME_RING];
int32_t frameTimeIndex;
int32_t peakFrameTime;
float averageFrameTime;

namespace {

int DefaultGameTick(int argument)
{
    return RunGameTick(argument);
}

constexpr float TEXT_SIZE_STATUS = 16.0f;
// The band of the line that says a hosted game's port is taken.
constexpr float PORT_PROBLEM_BAND_Y = 260.0f;
constexpr float PORT_PROBLEM_BAND_H = 28.0f;

int IsRoundLikeMode(int mode)
{
    return mode == GAME_MODE_ROUND || mode == GAME_MODE_ELIMINATOR || mode == GAME_MODE_ESCORT ||
           mode == GAME_MODE_VERSUS;
}

int ClampVoiceIndex(int32_t index)
{
    int r = index % VOICE_PACKETS;
    return r < 0 ? r + VOICE_PACKETS : r;
}

int32_t ClampPacketLength(int32_t length)
{
    if (length < 0)
        return 0;
    return length > VOICE_PACKET_BYTES ? VOICE_PACKET_BYTES : length;
}

}  // namespace

GameTickFunction gameTickFunction = DefaultGameTick;

int menuOnlyFrame;

// A menu-only frame whose render target would fill the window exactly draws
// straight into the window: the copy would change no pixel, and without it
// the first frame makes no output target and has the driver build no copy
// program. A letterboxed window keeps the target and its bars.
static bool MenuDrawsIntoWindow()
{
    return menuOnlyFrame && renderWidth == windowWidth && renderHeight == windowHeight;
}

// ---- The loop ------------------------------------------------------------------

// The developer keys clear the figures the statistics overlay shows as
// peaks and totals.
static void ClearFrameStatistics()
{
    int32_t count = statSectionCount < 0 ? 0 : statSectionCount;
    if (count > STAT_SECTION_CAPACITY)
        count = STAT_SECTION_CAPACITY;
    for (int32_t i = 0; i < count; i++)
        statSections[i].secondCount = 0;
    peakFrameTime = 0;
    netStatFigures.maxPacketSize = 0;
}

static void NextNetStatsPage()
{
    netStatsPage = netStatsPage >= NET_STATS_PAGES ? 0 : netStatsPage + 1;
}

// The reset blocks the loop while it generates: it shows where it is on a
// plain screen of its own.
static void DrawResetProgress(const char* text)
{
    if (mainWindow == nullptr)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, presentFramebuffer);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(9.0f / 255.0f, 16.0f / 255.0f, 21.0f / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ZDBegin2D();
    ZDDrawTextV(text, 512.0f, 32.0f, 16.0f, 1, 1.0f, 1.0f, 1.0f, 1.0f, nullptr);
    if (presentFramebuffer == 0)
        SDL_GL_SwapWindow(mainWindow);
}

void InstallMainLoopHooks()
{
    gameTickFunction = DefaultGameTick;
    resetProgressScreen = DrawResetProgress;
    debugKeyHooks = DebugKeyHooks{&cameraPosition, ClearFrameStatistics, NextNetStatsPage};
}

// The processor time the start-up took, every thread of the process
// counted (the software GL driver's too), told once at the first front-end
// frame: the start-up's cost whatever else the machine runs.
static void LogFirstMenuFrame()
{
    timespec cpu = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    vl_debug_log("First menu frame after %.3f s of processor time", (double)cpu.tv_sec + (double)cpu.tv_nsec * 1e-9);
}

void vl_ClientMain()
{
    // A game started from the command line needs the assets, the pads and
    // the sound before its first frame; otherwise the menu shows first and
    // they start right after its first frame, before any input of the next.
    const bool gameAtStart = replayOption[0] != '\0' || soloOption[0] != '\0';
    bool assetsLoaded = gameAtStart;
    if (gameAtStart) {
        OpenGamepadsAndSound();
        ClientStartup();
    } else {
        StartClientForMenu();
    }
    if (DebugKeysRequested())
        debugKeysEnabled = 1;
    if (replayOption[0] != '\0' && !windowClosed)
        StartReplayGame(replayOption);
    else if (soloOption[0] != '\0' && !windowClosed)
        StartSoloGame(soloOption);
    frameLeastMs = FrameLeastMsFromText(std::getenv(FRAME_LEAST_MS_ENV));
    bool menuFrameShown = false;
    while (!windowClosed) {
        RunClientFrame();
        if (!menuFrameShown && inGame == 0) {
            menuFrameShown = true;
            LogFirstMenuFrame();
        }
        if (!assetsLoaded) {
            assetsLoaded = true;
            OpenGamepadsAndSound();
            FinishClientStartup();
        }
        if (escapeState >= ESCAPE_QUIT)
            break;
    }
    ClientShutdown();
}

void RunClientFrame()
{
    frameStartTime = vl_GetTicks();
    PollInputEvents();
    // Before the menus and the controls take this frame's keys.
    const bool screenshotKey = KeyWentDownThisFrame(SCANCODE_SCREENSHOT);
    ZDUpdateGui(inGame == 1 && playerMenuOpen == 0 ? GUI_KEEP_POINTER | GUI_SHORTCUTS : GUI_SHORTCUTS);
    RunSteamCallbacks();
    TakePendingPlatformJoin();
    UpdateMasterLogin();
    if (windowResized)
        ApplyWindowResize();

    // Screen step, and the world step's input.
    if (inGame == 1)
        RunGameInputSteps();
    else
        DispatchFrontEnd();

    // World step.
    if (inGame == 1) {
        if (debugKeysEnabled)
            RunDebugKeys();
        if (inGame == 1 && menuScreen != MENU_OPTIONS) {
            UpdateScreenSlots();
            MeshDirtyBricks();
            UpdateRenderInterpolation();
            UpdateFrameCamera();
            worldCameraPosition = cameraPosition;
            worldCameraBasis = cameraBasis;
            worldCameraTangent = cameraZoom;
            // The item effects and their sounds face and are heard from the
            // same camera.
            effectsViewBasis = cameraBasis;
            soundListenerPosition = cameraPosition;
            RenderWorldFrame();
        }
    }

    if (inGame == 1 && isHost)
        ForwardHostVoice();
    // Before the assets no sound is loaded, no vehicle or talker exists and
    // no game runs: the scene has nothing to start, move or stop.
    if (!menuOnlyFrame)
        UpdateAudioScene(&cameraPosition, &cameraBasis, &cameraVelocity);
    // Without a local player the microphone only feeds its trace: player 0's
    // record is a remote player's voice on a host.
    CaptureVoice(localPlayer);
    if (localPlayer >= 0 && localPlayer < PLAYER_VOICE_COUNT)
        players[localPlayer].talking = playerVoices[localPlayer].silent == 0 ? 1 : 0;

    DrawOverlayPass();

    serverFrameArrived = 0;
    stateArrived = 0;
    RecordFrameTime(vl_GetTicks());
    if (inGame == 1)
        PaceGameTick();
    UpdateLocalStatusNote();
    PresentFrame(screenshotKey);
    RestAfterFrame();
}

// ---- Frame steps -----------------------------------------------------------------

void RunGameInputSteps()
{
    if (menuScreen == MENU_OPTIONS)
        DrawOptionsMenu();
    else if (chatOpen)
        RunChatLine();
    // While the editor is on (only with the "-editor" switch) the input
    // step runs it in place of the local player's controls.
    const int chatWasOpen = chatOpen;
    UpdateLocalControls(localPlayer);
    // A line this frame's Return opened takes the keys typed after the
    // Return at once: at a few frames a second they are part of the line.
    if (!chatWasOpen && chatOpen && menuScreen != MENU_OPTIONS)
        RunChatLine();
}

void TakePendingPlatformJoin()
{
    if (inGame != 0 || steamSession.pendingJoin == 0)
        return;
    serverPeer = steamSession.pendingJoin;
    steamSession.pendingJoin = 0;
    serverAddress = 0;
    isHost = 0;
    ClearClientReceiveState();
    joinState = 1;
    gameSerial = -1;
    netTimer = vl_GetTicks() + 200;
    menuScreen = MENU_CONNECT;
}

void ComputeRenderSize(int32_t windowW, int32_t windowH, int32_t* renderW, int32_t* renderH)
{
    int32_t w = windowH * 16 / 9;
    if (w >= windowW)
        w = windowW;
    if (w < 1)
        w = 1;
    int32_t h = (9 * w + 8) / 16;
    if (h < 1)
        h = 1;
    *renderW = w;
    *renderH = h;
}

void ApplyWindowResize()
{
    int32_t w, h;
    ComputeRenderSize(windowWidth, windowHeight, &w, &h);
    renderWidth = drawableWidth = w;
    renderHeight = drawableHeight = h;
    if (MenuDrawsIntoWindow()) {
        // The first frame after the assets makes the targets, as after a resize.
    } else if (menuOnlyFrame) {
        CreateMenuFramebuffers();
    } else {
        CreateFramebuffers();
        SetupShaderPrograms();
    }
    windowResized = 0;
    vl_debug_log("Render target %dx%d in a window of %dx%d", (int)renderWidth, (int)renderHeight,
                 (int)windowWidth, (int)windowHeight);
}

void RunChatLine()
{
    guiLayout.x = CHAT_LINE_X;
    guiLayout.y = CHAT_LINE_Y;
    guiLayout.nextFocus = 1;
    // The line closes when Return or Escape ends its edit, not when a key
    // changes its text. A key let go while the line took the keys is let go
    // in the game too: it would stay held (W walking on) otherwise.
    const int from = keyEventFrameStart;
    const int edited = ZDTextBox("chat", chatText, CHAT_TEXT_MAX_LENGTH);
    LetGoOfKeysReleasedBetween(from, keyEventFrameStart);
    if (!edited || guiEdit.ended == 0)
        return;
    // Without a local player there is no command ring to queue the line in:
    // Return only closes it.
    if (guiEdit.ended == GUI_EDIT_ENDED_RETURN && localPlayer >= 0 && localPlayer < MAX_PLAYERS) {
        QueueTextCommand(localPlayer, chatText);
        vl_debug_trace_log("Chat line sent: %d characters", (int)strnlen(chatText, sizeof chatText));
    } else
        vl_debug_trace_log("Chat line closed unsent");
    chatOpen = 0;
}

void ForwardHostVoice()
{
    ClientState* host = &clientStates[HOST_CLIENT_RECORD];
    host->followedHuman = followedHuman;
    UpdateProximityVoice(HOST_CLIENT_RECORD, localPlayer);
    for (int k = 0; k < TALKER_STREAMS; k++) {
        const VoiceSlot* slot = &host->voiceSlots[k];
        TalkerStream* stream = &talkerStreams[k];
        int32_t p = slot->speakerPlayer;
        int active = slot->active && p >= 0 && p < PLAYER_VOICE_COUNT;
        stream->active = active ? slot->active : 0;
        if (!active) {
            std::memset(stream->packetLengths, 0, sizeof stream->packetLengths);
            continue;
        }
        const PlayerVoice* voice = &playerVoices[p];
        int32_t writeIndex = ClampVoiceIndex(voice->packetWriteIndex);
        stream->speakerPlayer = p;
        stream->speakerHuman = slot->speakerHuman;
        stream->relayItem = slot->relayItem;
        stream->packetWriteIndex = writeIndex;
        // All 64 packets every time: the write index alone cannot tell no
        // new packet from a whole ring of them (64 or more written since the
        // last forward, after a long frame or time in the menu).
        for (int j = 0; j < VOICE_PACKETS; j++) {
            stream->packetLengths[j] = ClampPacketLength(voice->packetLengths[j]);
            stream->packetRanges[j] = voice->packetRanges[j];
            std::memcpy(stream->packets[j], voice->packets[j], (size_t)stream->packetLengths[j]);
        }
    }
}

void DrawOverlayPass()
{
    const bool inWorld = inGame == 1 && menuScreen != MENU_OPTIONS;
    if (MenuDrawsIntoWindow()) {
        glBindFramebuffer(GL_FRAMEBUFFER, presentFramebuffer);
    } else {
        const Framebuffer* scene = &framebuffers[sceneFramebuffer];
        glBindFramebuffer(GL_FRAMEBUFFER, scene->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               zdTextures[outputTexture].glName, 0);
    }
    // The 2D pass writes all four channels whatever ran before it: a menu
    // frame draws no world, so nothing before it sets the mask, and a pass
    // into a texture (a sign, the city map) may have left alpha writes off.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!inWorld) {
        glClearColor(BACKGROUND_COLOR[0], BACKGROUND_COLOR[1], BACKGROUND_COLOR[2], BACKGROUND_COLOR[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The HUD sees the frame's view through its own record (it may not
    // read the main loop's camera).
    hudView.cameraPosition = cameraPosition;
    hudView.cameraBasis = cameraBasis;
    hudView.cameraFocalScale = cameraZoom;
    hudView.spectateTarget = followedHuman;
    hudView.versusMoveDelay = versusConfig.movedelay;
    TakeHudInputSwitches();
    netStatsFrameTime = averageFrameTime;

    ZDBegin2D();
    if (inWorld) {
        if (hudHidden == 0 && roundState != 0 && localPlayer != -1)
            DrawHudPrompts(localPlayer);
        if (hudHidden == 0)
            DrawVoiceIndicators();
        DrawEliminatorTargetBox();
    }
    ZDBegin2D();
    if (inWorld && hudHidden == 0)
        DrawMainHud();
    if (inWorld && editorEnabled)
        DrawEditorHud();

    currentFont = 2;
    if (chatOpen) {
        const char* prefix = "Chat:";
        if (localPlayer != -1)
            prefix = speechRange == 0 ? "Whisper:" : speechRange == 2 ? "Yell:" : "Say:";
        vl_ZDDrawText(prefix, 4, 320, TEXT_SIZE_STATUS, TEXT_RAW, 1, 1, 1, 1);
    }

    ZDBegin2D();
    if (inWorld) {
        if (roundState == ROUND_STATE_RUNNING && hurtOverlayAlpha > 0) {
            glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
            ZDDrawTextureRect(0, 0, 1024, 576, 0, 0, 0, 0, hurtOverlayAlpha);
        }
        DrawReplayProgress();
    }

    // A hosted game whose port another program has: said on top of the
    // view for as long as the game runs, in a warning's yellow on a band
    // that keeps it readable.
    char portProblem[LISTEN_SERVER_PROBLEM_SIZE];
    if (inGame == 1 && HostPortProblemText(portProblem, sizeof portProblem) > 0) {
        ZDBegin2D();
        glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
        ZDDrawSolidRect(0, PORT_PROBLEM_BAND_Y, 1024, PORT_PROBLEM_BAND_H, 0, 0, 0, 0, 1);
        vl_ZDDrawText(portProblem, 512, PORT_PROBLEM_BAND_Y + 4, TEXT_SIZE_STATUS, TEXT_CENTER_X | TEXT_RAW, 1.0f,
                      0.8f, 0.2f, 1.0f);
    }

    ZDBegin2D();
    if (inWorld && localPlayer >= 0 && localPlayer < MAX_PLAYERS && IsRoundLikeMode(gameMode) &&
        roundState == ROUND_STATE_RUNNING && players[localPlayer].humanIndex == -1 && hudHidden == 0)
        DrawSpectatorLine();

    if (pingDisplay == 1)
        DrawNetQuality();

    // The microphone trace: on the options screen always, in a game while
    // the microphone transmits. Its colour follows the record the capture
    // wrote this frame, the scratch record while no player holds it (the
    // menus): another player's record would never show the player's voice.
    if (inGame == 1 || menuScreen == MENU_OPTIONS)
        DrawVoiceWaveform(CapturedVoice(localPlayer));

    if (inGame == 0) {
        DrawFrontEndOverlay();
        DrawLoginStatus();
        vl_DrawMenu(0);
    } else {
        // The editor has the view and the keys: hints for the human's hands
        // would name keys that edit the city instead.
        if (menuScreen != MENU_OPTIONS && help != 0 && !editorEnabled)
            DrawHelpLines();
        // The developer statistics pages, while the debug keys choose one.
        if (netStatsPage > 0)
            DrawNetStatsOverlay();
        vl_DrawMenu(playerMenuOpen == 0 ? GUI_DRAW_NO_CURSOR : 0);
    }
}

void RecordFrameTime(uint32_t now)
{
    int32_t duration = (int32_t)(now - frameStartTime);
    if (frameTimeIndex < 0 || frameTimeIndex >= FRAME_TIME_RING)
        frameTimeIndex = 0;
    frameTimes[frameTimeIndex] = duration;
    frameTimeIndex = (frameTimeIndex + 1) % FRAME_TIME_RING;
    if (duration > peakFrameTime)
        peakFrameTime = duration;
    int64_t sum = 0;
    for (int i = 0; i < FRAME_TIME_RING; i++)
        sum += frameTimes[i];
    averageFrameTime = (float)sum * 0.03125f;
}

int PaceGameTick()
{
    int calls = 0;
    const bool sleeps = !isHost && (replayPlaying || !frameSmoothing);
    int ran = gameTickFunction(1);
    calls++;
    for (int retry = 0; retry < TICK_RETRY_LIMIT && ran == 0; retry++) {
        if (sleeps)
            vl_Sleep(1);
        ran = gameTickFunction(1);
        calls++;
    }
    int extra = TICK_EXTRA_CALLS;
    if (!isHost && replayPlaying) {
        if (keyDown[SCANCODE_G])
            extra = TICK_EXTRA_CALLS_FASTEST;
        else if (keyDown[SCANCODE_F])
            extra = TICK_EXTRA_CALLS_FAST;
    }
    for (int i = 0; i < extra; i++) {
        gameTickFunction(1);
        calls++;
    }
    if (!isHost && !replayPlaying && !frameSmoothing) {
        for (int pass = 0; pass < SERVER_FRAME_WAIT_PASSES && serverFrameArrived == 0 && stateArrived == 0;
             pass++) {
            gameTickFunction(1);
            calls++;
            vl_Sleep(1);
        }
    }
    return calls;
}

int32_t frameLeastMs;

int32_t FrameLeastMsFromText(const char* text)
{
    if (text == nullptr)
        return 0;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || ms <= 0)
        return 0;
    return ms > FRAME_LEAST_MS_MAX ? FRAME_LEAST_MS_MAX : (int32_t)ms;
}

void RestAfterFrame()
{
    if (frameLeastMs <= 0)
        return;
    if (inGame == 1 && replayPlaying && (keyDown[SCANCODE_F] || keyDown[SCANCODE_G]))
        return;
    const uint32_t spent = vl_GetTicks() - frameStartTime;
    if (spent < (uint32_t)frameLeastMs)
        vl_Sleep((uint32_t)frameLeastMs - spent);
}

void ComputePresentOffset(int32_t windowW, int32_t windowH, int32_t renderW, int32_t renderH, int32_t* dx,
                          int32_t* dy)
{
    *dx = windowW > renderW ? (windowW - renderW) / 2 : 0;
    *dy = windowH > renderH ? (windowH - renderH) / 2 : 0;
}

uint32_t presentFramebuffer;

void PresentFrame(bool takeScreenshot)
{
    glBindFramebuffer(GL_FRAMEBUFFER, presentFramebuffer);
    if (!MenuDrawsIntoWindow()) {
        // The passes into textures leave alpha writes off; the bars are cleared whole.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        int32_t dx, dy;
        ComputePresentOffset(windowWidth, windowHeight, renderWidth, renderHeight, &dx, &dy);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, presentFramebuffer);
        glBlitFramebuffer(0, 0, renderWidth, renderHeight, dx, dy, renderWidth + dx, renderHeight + dy,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    // The picture is read from the back buffer, so before it is swapped out.
    if (takeScreenshot) {
        char path[PATH_TEXT_SIZE + sizeof SCREENSHOT_FILE_NAME + 1];
        ScreenshotPath(path, (int)sizeof path);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFramebuffer);
        const int saved = SaveScreenshot();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        if (saved)
            vl_debug_log("Screenshot saved: %s", path);
        else
            vl_debug_log("Screenshot not saved: %s cannot be written", path);
    }
    if (mainWindow != nullptr && presentFramebuffer == 0)
        SDL_GL_SwapWindow(mainWindow);
}

void ResetMainLoopState()
{
    inGame = 0;
    escapeState = 0;
    serverFrameArrived = 0;
    frameStartTime = 0;
    std::memset(frameTimes, 0, sizeof frameTimes);
    frameTimeIndex = 0;
    peakFrameTime = 0;
    averageFrameTime = 0;
    gameTickFunction = DefaultGameTick;
    presentFramebuffer = 0;
    menuOnlyFrame = 0;
    frameLeastMs = 0;
}
