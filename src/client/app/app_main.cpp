// Process start-up and shut-down.
#include "app/app_main.h"

#include "app/main_loop.h"
#include "app/settings.h"
#include "app/steam_layer.h"
#include "app/window_mode.h"
#include "audio/audio_engine.h"
#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/view.h"
#include "foundation/debug_console.h"
#include "foundation/gamepads.h"
#include "foundation/input_state.h"
#include "foundation/platform.h"
#include "foundation/utility.h"
#include "sim/physics_debug.h"

#include <SDL.h>

#include <cerrno>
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

constexpr int FATAL_TEXT_SIZE = 256;

// The five fonts of the start-up: slot, file name, flags (1: nearest
// sampling and whole widths; 2: lower case drawn with the capitals).
struct StartupFont {
    int slot;
    const char* name;
    int flags;
};

const StartupFont STARTUP_FONTS[FONT_COUNT_AT_START] = {
    {0, "vcr", 0}, {1, "osd-white", 2}, {2, "rockwell", 0}, {3, "fixedsys", 1}, {4, "overpass", 0},
};

// The data folder becomes the working directory when VELMORA_DATA_DIR names
// one: the program reads "font/...", "texture/..." and the like relative to it.
void EnterDataFolder()
{
    const char* dir = std::getenv("VELMORA_DATA_DIR");
    if (!dir || !dir[0])
        return;
    if (chdir(dir) != 0)
        vl_debug_log("Could not enter the data folder %s: %s", dir, std::strerror(errno));
    else
        vl_debug_log("Data folder: %s", dir);
}

void StartupStep(const char* text) { vl_debug_log("Startup step: %s", text); }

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

void ParseCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (!argv[i])
            continue;
        if (std::strcmp(argv[i], "-test1") == 0)
            test1Option = 1;
        if (std::strcmp(argv[i], "-test2") == 0)
            test2Option = 1;
    }
    // The block-wise pool copies are always in force.
    test2Option = 1;
}

void ResetStartupState()
{
    test1Option = 0;
    test2Option = 0;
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

int AppMain(int argc, char** argv)
{
    EnterDataFolder();

    ParseCommandLine(argc, argv);
    InitTimerFrequency();
    hasSse41 = ZDHasSse41();
    netStatsRecordEnd = NET_STATS_RECORD_END;
    netStatsPageSplit = NET_STATS_PAGE_SPLIT;
    assetFileWrite = std::fwrite;
    assetFileRead = std::fread;
    pixelByteOrderFlag = 0;
    vl_debug_attach_physics();

    StartupStep("per-user folder");
    FindProfileFolder();
    vl_debug_log("Per-user folder: %s", profileDir);

    StartupStep("settings");
    SerializeConfig(0);

    StartupStep("platform identity");
    steamAvailable = InitSteam(&steamSession);
    vl_debug_log("Platform identity %s", steamAvailable ? "available (local identity)" : "not available");
    joystick = 1;

    StartupStep("SDL");
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        // SDL takes back every subsystem when one fails; without sound the
        // game still runs, so the others are started again on their own.
        vl_debug_log("SDL_Init: %s", SDL_GetError());
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
            vl_debug_log("SDL_Init without audio: %s", SDL_GetError());
    }
    SDL_ShowCursor(0);

    CopyScreenSettings();
    StartupStep("window mode file");
    vl_tarvek_window_load();
    displayRequest.fullscreen = 0;
    fullscreenActive = 0;

    StartupStep("window and OpenGL context");
    int created = vl_create_startup_window();
    if (created == STARTUP_WINDOW_NO_WINDOW) {
        vl_debug_log("SDL_CreateWindow: %s", SDL_GetError());
        ShowFatalError("Error", "Couldn't create window");
        return APP_EXIT_STARTUP_FAILED;
    }
    if (created == STARTUP_WINDOW_NO_CONTEXT) {
        vl_debug_log("SDL_GL_CreateContext: %s", SDL_GetError());
        int major = 0, minor = 0;
        if (ProbeOlderGLVersion(mainWindow, &major, &minor) && !GLVersionIsSupported(major, minor))
            ShowVersionError(major, minor);
        else
            ShowFatalError("Error", "Couldn't create OpenGL context");
        return APP_EXIT_STARTUP_FAILED;
    }
    vl_tarvek_window_set(mainWindow, (unsigned)vl_tarvek_window_mode, 0);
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

    StartupStep("OpenGL functions");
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
    // V-Sync follows the setting only in a fullscreen mode at start; a
    // windowed start runs without it until the options change it.
    SDL_GL_SetSwapInterval(fullscreenActive ? verticalSync : 0);

    StartupStep("drawing layer");
    ZDInit(0);

    StartupStep("fonts");
    for (const StartupFont& font : STARTUP_FONTS)
        LoadBitmapFont(font.slot, font.name, font.flags);
    virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
    virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;

    KeepLoadedLibrariesMapped();

    StartupStep("game controllers");
    OpenGamepads();

    StartupStep("audio");
    ZDInitAudio();

    // Sockets need no library start here.

    StartupStep("client main loop");
    vl_ClientMain();

    vl_debug_log("Shutting down");
    SerializeConfig(1);
    if (inputDevice > 0)
        SDL_CloseAudioDevice(inputDevice);
    if (outputDevice > 0)
        SDL_CloseAudioDevice(outputDevice);
    SDL_Quit();
    ShutdownSteam();
    return APP_EXIT_OK;
}
