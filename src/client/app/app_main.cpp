// Process start-up and shut-down.
#include "app/app_main.h"

#include "app/call_tables.h"
#include "app/client_start.h"
#include "app/main_loop.h"
#include "app/settings.h"
#include "app/steam_layer.h"
#include "app/window_mode.h"
#include "audio/audio_engine.h"
#include "audio/voice.h"
#include "controls/world_editor.h"
#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/program_binary.h"
#include "draw/view.h"
#include "foundation/debug_console.h"
#include "foundation/gamepads.h"
#include "foundation/input_state.h"
#include "foundation/platform.h"
#include "foundation/profile_lock.h"
#include "foundation/utility.h"
#include "game/dedicated_loop.h"
#include "game/startup_loader.h"
#include "net/dedicated_server.h"
#include "net/master_server.h"
#include "sim/physics_debug.h"
#include "world/world_memory.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

int hasSse41 = 0;
int steamAvailable = 0;
DisplayRequest displayRequest;
SDL_Window* mainWindow = nullptr;
void* glContext = nullptr;
int netStatsRecordEnd = 0;
int netStatsPageSplit = 0;
AssetFileFunction assetFileRead = nullptr;
AssetFileWriteFunction assetFileWrite = nullptr;
int pixelByteOrderFlag = 0;

namespace {

constexpr int FATAL_TEXT_SIZE = 1024;
constexpr int FOLDER_PATH_SIZE = 4096;

// The five fonts of the start-up: slot, file name, flags (1: nearest
// sampling and whole widths; 2: lower case drawn with the capitals).
struct StartupFont {
    int slot;
    const char* name;
    int flags;
};

// The menus draw with slot 2 only.
constexpr int MENU_FONT_SLOT = 2;

const StartupFont STARTUP_FONTS[FONT_COUNT_AT_START] = {
    {0, "vcr", 0}, {1, "osd-white", 2}, {2, "rockwell", 0}, {3, "fixedsys", 1}, {4, "overpass", 0},
};

// The data folder becomes the working directory when VELMORA_DATA_DIR names
// one: the program reads "font/...", "texture/..." and the like relative to it.
// Returns 0 when the folder named cannot be entered: nothing the game shows
// could be found then, so start-up ends with the path in the message.
int EnterDataFolder()
{
    const char* dir = std::getenv("VELMORA_DATA_DIR");
    if (!dir || !dir[0]) {
        char cwd[FOLDER_PATH_SIZE];
        vl_debug_log("Data folder: %s (the working directory)", getcwd(cwd, sizeof cwd) ? cwd : "?");
        return 1;
    }
    if (chdir(dir) != 0) {
        char text[FATAL_TEXT_SIZE];
        std::snprintf(text, sizeof text, "Couldn't open the data folder\n%s: %s", dir, std::strerror(errno));
        ShowFatalError("Error", text);
        return 0;
    }
    vl_debug_log("Data folder: %s", dir);
    return 1;
}

// Without any font the menus would show buttons without text.
void ShowNoFontError()
{
    char cwd[FOLDER_PATH_SIZE];
    char text[FOLDER_PATH_SIZE + FATAL_TEXT_SIZE];
    std::snprintf(text, sizeof text, "No font could be loaded from %s/font\nThe game's data folder is missing or incomplete",
                  getcwd(cwd, sizeof cwd) ? cwd : ".");
    ShowFatalError("Error", text);
}

}  // namespace

int LoadRemainingStartupFonts()
{
    int loaded = 0;
    for (const StartupFont& font : STARTUP_FONTS) {
        if (!fontRecords[font.slot].loaded)
            LoadBitmapFont(font.slot, font.name, font.flags);
        loaded += fontRecords[font.slot].loaded ? 1 : 0;
    }
    if (loaded < FONT_COUNT_AT_START)
        vl_debug_log("%d of %d fonts loaded", loaded, FONT_COUNT_AT_START);
    return loaded;
}

int LoadMenuStartupFont()
{
    for (const StartupFont& font : STARTUP_FONTS)
        if (font.slot == MENU_FONT_SLOT && LoadBitmapFont(font.slot, font.name, font.flags))
            return 1;
    return LoadRemainingStartupFonts();
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only: marks every shared library loaded so far (the GL
// driver among them) as never unloaded. SDL_Quit closes the display, and the
// driver is then unloaded with allocations the leak checker can no longer
// name, so the suppressions of known driver leaks would not match them.
int KeepLibraryMapped(struct dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name && info->dlpi_name[0])
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

void KeepLoadedLibrariesMapped() { dl_iterate_phdr(KeepLibraryMapped, nullptr); }
#else
void KeepLoadedLibrariesMapped() {}
#endif

// When no 3.3 core context can be made, an older context is tried only to
// learn the version the driver offers, so that the player is told which
// version was found rather than only that the context failed. Returns 1 with
// the version when one could be made (it is destroyed again).
int ProbeOlderGLVersion(SDL_Window* window, int* major, int* minor)
{
    struct Attempt {
        int major, minor, profile, flags;
    };
    const Attempt attempts[] = {
        {3, 2, SDL_GL_CONTEXT_PROFILE_CORE, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG},
        {3, 1, SDL_GL_CONTEXT_PROFILE_CORE, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG},
        {3, 0, 0, 0},
        {2, 1, 0, 0},
    };
    int found = 0;
    for (const Attempt& a : attempts) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, a.flags);
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context)
            continue;
        using GetStringFunction = const unsigned char* (*)(unsigned int);
        GetStringFunction getString = (GetStringFunction)SDL_GL_GetProcAddress("glGetString");
        const unsigned char* version = getString ? getString(GL_VERSION) : nullptr;
        found = ParseGLVersion((const char*)version, major, minor);
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        if (found)
            break;
    }
    return found;
}

// A window larger than the desktop shows nothing more and costs memory (a
// 16384-wide window takes seconds to make on a software renderer), so the
// request is cut to the desktop's usable area; the setting is kept.
void FitWindowRequestToDesktop()
{
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w < 1 || usable.h < 1)
        return;
    const int w = displayRequest.width < usable.w ? displayRequest.width : usable.w;
    const int h = displayRequest.height < usable.h ? displayRequest.height : usable.h;
    if (w == displayRequest.width && h == displayRequest.height)
        return;
    vl_debug_log("Window %dx%d is larger than the desktop (%dx%d): %dx%d is used", displayRequest.width,
                 displayRequest.height, usable.w, usable.h, w, h);
    displayRequest.width = w;
    displayRequest.height = h;
    windowWidth = drawableWidth = renderWidth = w;
    windowHeight = drawableHeight = renderHeight = h;
    displayRequest.aspect = (float)h / (float)w;
}

void LogWindowFailure(int created)
{
    if (created == STARTUP_WINDOW_NO_WINDOW)
        vl_debug_log("SDL_CreateWindow: %s", SDL_GetError());
    else if (created == STARTUP_WINDOW_NO_CONTEXT)
        vl_debug_log("SDL_GL_CreateContext: %s", SDL_GetError());
}

void ShowVersionError(int major, int minor)
{
    char text[FATAL_TEXT_SIZE];
    std::snprintf(text, sizeof text, "Version 3.3 or greater required\nVersion: %d.%d", major, minor);
    ShowFatalError("OpenGL Error", text);
}

} // namespace

void ShowFatalError(const char* title, const char* text)
{
    // Every line of the text is logged with the title, so the log and
    // stderr say why the program stopped even when no one sees a dialog.
    char line[FATAL_TEXT_SIZE];
    const char* p = text;
    while (p && *p) {
        const char* end = std::strchr(p, '\n');
        int length = end ? (int)(end - p) : (int)std::strlen(p);
        std::snprintf(line, sizeof line, "%.*s", length, p);
        if (vl_debug_is_ready())
            vl_debug_log("%s: %s", title, line);
        else
            std::fprintf(stderr, "%s: %s\n", title, line);
        p = end ? end + 1 : nullptr;
    }
    if (!DialogsDisabled())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

char replayOption[512];
char soloOption[SOLO_OPTION_SIZE];

namespace {

// 1 when the program runs as a dedicated server: no window, no sound.
int dedicatedOption;

void RequestDedicatedStop(int)
{
    dedicatedStopRequested = 1;
}

// Without the master's web host the server still announces itself to the
// fallback master address, as a client would ask there.
int ConnectMasterOrFallback()
{
    if (vl_ConnectMasterServer() != 0)
        return 1;
    UseFallbackMaster();
    return 0;
}

}  // namespace

void InstallStartupHooks()
{
    assetFileWrite = std::fwrite;
    assetFileRead = std::fread;
    startupWindowMaker = vl_create_startup_window;
    dedicatedCalls.connectMaster = ConnectMasterOrFallback;
    dedicatedCalls.initWorld = LoadWorldTables;
}

namespace {

// A relative replay name is meant from where the program was started, not
// from the data folder it has entered since.
void TakeReplayOption(const char* name)
{
    int written;
    if (name[0] == '/' || launchDir[0] == '\0')
        written = std::snprintf(replayOption, sizeof replayOption, "%s", name);
    else
        written = std::snprintf(replayOption, sizeof replayOption, "%s/%s", launchDir, name);
    if (written < 0 || written >= (int)sizeof replayOption) {
        // A cut name would open another file: the whole name is refused.
        vl_debug_log("Replay %s not loaded: its name is too long", name);
        std::snprintf(replayOption, sizeof replayOption, "%s", "");
    }
}

}  // namespace

void ParseCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (!argv[i])
            continue;
        if (std::strcmp(argv[i], "-test1") == 0)
            test1Option = 1;
        if (std::strcmp(argv[i], "-test2") == 0)
            test2Option = 1;
        if (std::strcmp(argv[i], "-dedicated") == 0)
            dedicatedOption = 1;
        if (std::strcmp(argv[i], "-replay") == 0 && i + 1 < argc && argv[i + 1] != nullptr) {
            TakeReplayOption(argv[i + 1]);
            i++;
        }
        // A building to look at alone, rebuilt from its files with F5.
        if (std::strncmp(argv[i], "-solo=", 6) == 0)
            std::snprintf(soloOption, sizeof soloOption, "%s", argv[i] + 6);
        // "-editor" or "-editor=<mode 0..3>": the world editor takes the
        // input and the view of every game; nothing in the client turns it on.
        if (std::strncmp(argv[i], "-editor", 7) == 0 && (argv[i][7] == 0 || argv[i][7] == '=')) {
            SetWorldEditorEnabled(1);
            const int mode = argv[i][7] == '=' ? std::atoi(argv[i] + 8) : 0;
            editor.mode = mode >= 0 && mode < EDITOR_MODE_COUNT ? mode : EDITOR_MODE_PLACE_BUILDING;
        }
    }
    // The block-wise pool copies are always in force.
    test2Option = 1;
}

void ResetStartupState()
{
    test1Option = 0;
    test2Option = 0;
    dedicatedOption = 0;
    replayOption[0] = '\0';
    soloOption[0] = '\0';
    hasSse41 = 0;
    steamAvailable = 0;
    std::memset(&displayRequest, 0, sizeof displayRequest);
    mainWindow = nullptr;
    glContext = nullptr;
    netStatsRecordEnd = 0;
    netStatsPageSplit = 0;
    assetFileRead = nullptr;
    assetFileWrite = nullptr;
    pixelByteOrderFlag = 0;
    startupWindowMaker = vl_create_startup_window;
}

void CopyScreenSettings()
{
    displayRequest.width = screenWidth;
    displayRequest.height = screenHeight;
    windowWidth = screenWidth;
    windowHeight = screenHeight;
    drawableWidth = screenWidth;
    drawableHeight = screenHeight;
    renderWidth = screenWidth;
    renderHeight = screenHeight;
    displayRequest.depthBits = depthBits;
    displayRequest.stencilBits = stencilBits;
    displayRequest.colorBits = colorDepth;
    displayRequest.fullscreen = fullscreen;
    fullscreenActive = fullscreen;
    displayRequest.aspect = screenWidth != 0 ? (float)screenHeight / (float)screenWidth : 0.0f;
}

StartupWindowFunction startupWindowMaker = vl_create_startup_window;

void DestroyStartupWindow()
{
    if (glContext) {
        SDL_GL_MakeCurrent(mainWindow, nullptr);
        SDL_GL_DeleteContext((SDL_GLContext)glContext);
        glContext = nullptr;
    }
    if (mainWindow) {
        SDL_DestroyWindow(mainWindow);
        mainWindow = nullptr;
    }
}

int CreateStartupWindowWithFallback()
{
    int created = startupWindowMaker();
    if (created == STARTUP_WINDOW_OK)
        return created;
    LogWindowFailure(created);
    char replaced[VIDEO_REPLACED_TEXT_SIZE];
    if (ResetVideoSettingsToDefaults(replaced, sizeof replaced) == 0)
        return created;   // the defaults were what failed
    vl_debug_log("No window with the video settings of config.txt; trying the defaults: %s", replaced);
    DestroyStartupWindow();
    // The defaults go where the first attempt took its request from, so the
    // settings saved at the end are the ones that worked.
    CopyScreenSettings();
    displayRequest.fullscreen = 0;
    fullscreenActive = 0;
    created = startupWindowMaker();
    if (created == STARTUP_WINDOW_OK)
        vl_debug_log("Window made with the default video settings");
    else
        LogWindowFailure(created);
    return created;
}

int vl_create_startup_window()
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, displayRequest.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, displayRequest.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (displayRequest.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    mainWindow = SDL_CreateWindow("Velmora", STARTUP_WINDOW_X, STARTUP_WINDOW_Y, displayRequest.width,
                                  displayRequest.height, flags);
    if (mainWindow && displayRequest.fullscreen) {
        SDL_GetWindowSize(mainWindow, &windowWidth, &windowHeight);
        drawableWidth = windowWidth;
        drawableHeight = windowHeight;
    }
    if (!mainWindow)
        return STARTUP_WINDOW_NO_WINDOW;
    glContext = SDL_GL_CreateContext(mainWindow);
    return glContext ? STARTUP_WINDOW_OK : STARTUP_WINDOW_NO_CONTEXT;
}

void PrepareDedicatedStart()
{
    // No window is made, but the save at the end writes the video settings
    // from the display request: it holds the values read, so the next
    // windowed start gets the window it had before.
    CopyScreenSettings();
    // The loop starts from its clean state; its master connection falls
    // back to the fixed address, as the start-up's filling has it.
    ResetDedicatedServer();
    // The relay reads every player's voice record from the first message:
    // zeros would read as every player sending with no quiet frames.
    ResetVoiceState();
    InstallStartupHooks();
}

void OpenGamepadsAndSound()
{
    vl_debug_stage("Startup: game controllers");
    if (SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
        vl_debug_log("SDL game controllers did not start: %s", SDL_GetError());
    OpenGamepads();

    vl_debug_stage("Startup: audio");
    // Before the capture can write the microphone ring.
    ResetVoiceState();
    ZDInitAudio();
    // The libraries the sound system opened stay, as the window's did.
    KeepLoadedLibrariesMapped();
}

int AppMain(int argc, char** argv)
{
    RememberLaunchFolder();
    vl_debug_stage("Startup: data folder");
    if (!EnterDataFolder())
        return APP_EXIT_STARTUP_FAILED;

    ParseCommandLine(argc, argv);
    InitTimerFrequency();
    hasSse41 = ZDHasSse41();
    netStatsRecordEnd = NET_STATS_RECORD_END;
    netStatsPageSplit = NET_STATS_PAGE_SPLIT;
    pixelByteOrderFlag = 0;
    FillCallTables();

    vl_debug_stage("Startup: per-user folder");
    // The console runs from the first line of main, so a folder that cannot
    // be used has already been told in the log; this line says where the
    // settings go in either case.
    const bool profileUsable = FindProfileFolder() != 0;
    if (profileUsable)
        vl_debug_log("Per-user folder: %s", profileDir);
    else
        vl_debug_log("Per-user folder: none usable; settings are read from %s and nothing is saved", profileDir);
    // The folder is ours for the whole run, or another copy's: then nothing
    // is saved there. Only the holder clears what killed saves left behind.
    if (profileClosedFolder[0] == 0 && LockProfileFolder(profileDir))
        RemoveStaleSaveTemporaries(profileDir);

    vl_debug_stage("Startup: settings");
    SerializeConfig(0);

    if (dedicatedOption) {
        // The game server alone: settings and rules are read, the world's
        // tables set up without a window, and the loop runs until SIGINT or
        // SIGTERM; the settings are written back at the end as they were
        // read (the server's own limits are not saved into them).
        vl_debug_stage("Startup: dedicated server");
        PrepareDedicatedStart();
        SaveNewAdminPassword();
        std::signal(SIGINT, RequestDedicatedStop);
        std::signal(SIGTERM, RequestDedicatedStop);
        vl_debug_start_watchdog();
        const int status = RunDedicatedServer();
        SerializeConfig(1);
        return status == 0 ? APP_EXIT_OK : APP_EXIT_STARTUP_FAILED;
    }

    vl_debug_stage("Startup: platform identity");
    steamAvailable = InitSteam(&steamSession);
    vl_debug_log("Platform identity %s", steamAvailable ? "available (local identity)" : "not available");
    joystick = 1;

    vl_debug_stage("Startup: SDL");
    // Only what the first menu frame needs: the pads and the sound device
    // start after it (OpenGamepadsAndSound), each on its own, so that a
    // missing sound system costs only the sound. The video part reads the
    // keyboard's compose table a character at a time, which the C library
    // does without locks only while the process has one thread: SDL's timer
    // thread and the watchdog's start after it.
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        vl_debug_log("SDL_Init: %s", SDL_GetError());
    vl_debug_start_watchdog();
    SDL_ShowCursor(0);

    CopyScreenSettings();
    vl_debug_stage("Startup: window mode file");
    vl_tarvek_window_load();
    displayRequest.fullscreen = 0;
    fullscreenActive = 0;

    vl_debug_stage("Startup: window and OpenGL context");
    FitWindowRequestToDesktop();
    int created = CreateStartupWindowWithFallback();
    if (created == STARTUP_WINDOW_NO_WINDOW) {
        ShowFatalError("Error", "Couldn't create window");
        return APP_EXIT_STARTUP_FAILED;
    }
    if (created == STARTUP_WINDOW_NO_CONTEXT) {
        int major = 0, minor = 0;
        if (ProbeOlderGLVersion(mainWindow, &major, &minor) && !GLVersionIsSupported(major, minor))
            ShowVersionError(major, minor);
        else
            ShowFatalError("Error", "Couldn't create OpenGL context");
        return APP_EXIT_STARTUP_FAILED;
    }
    ApplyStartupWindowMode(mainWindow, (unsigned)vl_tarvek_window_mode);
    displayRequest.fullscreen = vl_tarvek_window_mode != WINDOW_MODE_WINDOWED;
    fullscreenActive = displayRequest.fullscreen;
    SDL_GetWindowSize(mainWindow, &windowWidth, &windowHeight);
    drawableWidth = windowWidth;
    drawableHeight = windowHeight;
    // The window mode may have changed the size, and SDL sends no size event
    // for the first one: letterbox now and let the first frame size its
    // render targets to the window, as after any resize.
    ZDComputeLetterbox();
    windowResized = 1;
    vl_debug_log("Window %dx%d, mode %d", windowWidth, windowHeight, vl_tarvek_window_mode);

    vl_debug_stage("Startup: OpenGL functions");
    if (!LoadGLFunctions()) {
        vl_debug_log("Missing OpenGL function: %s", glMissingFunction);
        ShowFatalError("OpenGL Error", "Unable to load OpenGL");
        return APP_EXIT_STARTUP_FAILED;
    }
    vl_debug_log("OpenGL %d.%d", glMajorVersion, glMinorVersion);
    if (!GLVersionAtLeast33()) {
        ShowVersionError(glMajorVersion, glMinorVersion);
        return APP_EXIT_STARTUP_FAILED;
    }
    // The start no longer ends for want of a window: a first start's
    // admin password goes to the file now.
    SaveNewAdminPassword();
    // V-Sync follows the setting only in a fullscreen mode at start; a
    // windowed start runs without it until the options change it.
    SDL_GL_SetSwapInterval(fullscreenActive ? verticalSync : 0);

    vl_debug_stage("Startup: drawing layer");
    // The drawing layer keeps its GL program's binary beside the settings;
    // without a per-user folder of its own the program compiles at every
    // start.
    programBinaryPath[0] = '\0';
    if (profileUsable && profileClosedFolder[0] == 0 &&
        std::snprintf(programBinaryPath, sizeof programBinaryPath, "%s/%s", profileDir, PROGRAM_BINARY_FILE_NAME) >=
            (int)sizeof programBinaryPath)
        programBinaryPath[0] = '\0';
    // The menus draw no library texture: their 2048 names are made with the
    // assets, after the first menu frame.
    ZDInit(ZD_INIT_TEXTURE_NAMES_LATER);

    vl_debug_stage("Startup: fonts");
    if (LoadMenuStartupFont() == 0) {
        ShowNoFontError();
        return APP_EXIT_STARTUP_FAILED;
    }
    virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
    virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;

    KeepLoadedLibrariesMapped();

    // Sockets need no library start here.

    vl_debug_stage("Startup: client main loop");
    vl_ClientMain();

    vl_debug_log("Shutting down");
    SerializeConfig(1);
    // Capture, then playback, then the mixer thread is stopped and joined:
    // nothing of the audio may run once SDL has quit.
    ZDCloseAudio();
    SDL_Quit();
    ShutdownSteam();
    // Without its world memory the program ended before its first frame.
    return WorldMemoryReady() ? APP_EXIT_OK : APP_EXIT_STARTUP_FAILED;
}
