// Window modes and the window-mode file.
#include "app/window_mode.h"

#include "app/ini_file.h"
#include "foundation/debug_console.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

char vl_settings_path[WINDOW_SETTINGS_PATH_SIZE];
int vl_tarvek_window_mode = WINDOW_MODE_DESKTOP;
int vl_preferred_full_mode = WINDOW_MODE_DESKTOP;
int vl_borderless_selected = 1;
int vl_fullscreen_selected = 0;
SDL_Window* vl_tracked_window = nullptr;
// Holds the mode last applied to vl_tracked_window. vl_tarvek_window_mode can differ from it,
// because loading the file sets that one before any window has been touched.
int vl_applied_mode = 0;
int vl_window_x = 16, vl_window_y = 16, vl_window_w = 1280, vl_window_h = 720;

// Repeats the initial values of the variables above, so a changed default has to be changed in
// both places. It only resets variables and leaves the SDL window as it is.
void ResetWindowMode()
{
    vl_settings_path[0] = 0;
    vl_tarvek_window_mode = WINDOW_MODE_DESKTOP;
    vl_preferred_full_mode = WINDOW_MODE_DESKTOP;
    vl_borderless_selected = 1;
    vl_fullscreen_selected = 0;
    vl_tracked_window = nullptr;
    vl_applied_mode = 0;
    vl_window_x = 16;
    vl_window_y = 16;
    vl_window_w = 1280;
    vl_window_h = 720;
}

namespace {

// The file's path: the executable's folder and the file name, or empty.
void FindSettingsPath()
{
    // Emptied first, so that each early return below leaves the path empty, which turns reading
    // and writing off.
    vl_settings_path[0] = 0;
    char exe[WINDOW_SETTINGS_PATH_SIZE];
    // readlink does not terminate its result, so one byte is held back for the zero. A result that
    // fills all 4095 bytes may be cut short and is rejected.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0 || n >= (ssize_t)sizeof exe - 1)
        return;
    exe[n] = 0;
    char* slash = std::strrchr(exe, '/');
    if (!slash)
        return;
    // Cuts after the last slash and keeps it: "/opt/game/client" becomes "/opt/game/", ready for
    // the file name.
    slash[1] = 0;
    // snprintf returns the length it needed, so a value at or above the buffer size means a
    // truncated path, which is dropped rather than used.
    int k = std::snprintf(vl_settings_path, sizeof vl_settings_path, "%s%s", exe, WINDOW_MODE_FILE_NAME);
    if (k <= 0 || k >= (int)sizeof vl_settings_path)
        vl_settings_path[0] = 0;
}

// Turns the two keys into a valid pair of modes. With an empty path both variables keep the values
// they had.
void ReadModeFile()
{
    if (!vl_settings_path[0])
        return;
    int mode = IniReadInt(vl_settings_path, WINDOW_MODE_SECTION, "Mode", WINDOW_MODE_DESKTOP);
    if (mode < 0 || mode >= WINDOW_MODE_COUNT)
        mode = WINDOW_MODE_DESKTOP;
    int preferred = IniReadInt(vl_settings_path, WINDOW_MODE_SECTION, "FullscreenMode", WINDOW_MODE_DESKTOP);
    preferred = preferred == WINDOW_MODE_EXCLUSIVE ? WINDOW_MODE_EXCLUSIVE : WINDOW_MODE_DESKTOP;
    // A full-screen Mode overrides FullscreenMode: Mode=2 with FullscreenMode=1 gives 2 and 2.
    // Only a windowed start uses the second key: Mode=0 with FullscreenMode=2 starts windowed and
    // toggles to exclusive.
    if (mode != WINDOW_MODE_WINDOWED)
        preferred = mode;
    vl_tarvek_window_mode = mode;
    vl_preferred_full_mode = preferred;
}

void WriteModeFile()
{
    if (!vl_settings_path[0])
        return;
    // Adding the mode to '0' gives a single digit, which holds because modes stay within 0..2.
    char digit[2] = {(char)('0' + vl_tarvek_window_mode), 0};
    if (!IniWriteString(vl_settings_path, WINDOW_MODE_SECTION, "Mode", digit))
        return;
    digit[0] = (char)('0' + vl_preferred_full_mode);
    IniWriteString(vl_settings_path, WINDOW_MODE_SECTION, "FullscreenMode", digit);
}

// Records the rectangle that windowed mode later restores. With fit set the size is cut to the
// display first; the position is stored as SDL reports it.
void RememberWindowRect(SDL_Window* window, int displayWidth, int displayHeight, int fit)
{
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    if (fit) {
        int fitW = w, fitH = h;
        vl_fit_windowed_size(w, h, displayWidth, displayHeight, &fitW, &fitH);
        if (fitW != w || fitH != h)
            vl_debug_log("Window %dx%d is larger than three quarters of the display (%dx%d): the windowed size is "
                         "%dx%d",
                         w, h, displayWidth, displayHeight, fitW, fitH);
        w = fitW;
        h = fitH;
    }
    vl_window_x = x;
    vl_window_y = y;
    vl_window_w = w;
    vl_window_h = h;
}

// What the X server itself says, bypassing SDL: whether a window manager
// runs (one that follows the common window-manager hints announces itself
// on the root window) and the window's real size. Xlib is the one SDL has
// loaded; nothing is loaded for this.
struct ServerWindowFacts {
    bool known;          // the X server could be asked
    bool windowManager;  // a window manager announces itself
    int x, y;            // the window's top-left corner on the screen
    int width, height;   // its size
};

ServerWindowFacts AskServerAboutWindow(SDL_Window* window)
{
    // Until the server has answered, known is false and a window manager is assumed, so a failed
    // query never makes ApplyStartupWindowMode fall back to a window.
    ServerWindowFacts facts{false, true, 0, 0, 0, 0};
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before SDL_GetWindowWMInfo, which uses it to check
    // the structure's layout.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return facts;
    // RTLD_NOLOAD yields a handle only if the library is already in the process. It still adds a
    // reference, which dlclose gives back below.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return facts;
    using SyncFunction = int (*)(Display*, Bool);
    using AttributesFunction = Status (*)(Display*, Window, XWindowAttributes*);
    using RootFunction = Window (*)(Display*);
    using AtomFunction = Atom (*)(Display*, const char*, Bool);
    using PropertyFunction = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                     unsigned long*, unsigned char**);
    using FreeFunction = int (*)(void*);
    using TranslateFunction = Bool (*)(Display*, Window, Window, int, int, int*, int*, Window*);
    auto sync = (SyncFunction)dlsym(xlib, "XSync");
    auto attributes = (AttributesFunction)dlsym(xlib, "XGetWindowAttributes");
    auto root = (RootFunction)dlsym(xlib, "XDefaultRootWindow");
    auto atom = (AtomFunction)dlsym(xlib, "XInternAtom");
    auto property = (PropertyFunction)dlsym(xlib, "XGetWindowProperty");
    auto release = (FreeFunction)dlsym(xlib, "XFree");
    auto translate = (TranslateFunction)dlsym(xlib, "XTranslateCoordinates");
    Display* display = info.info.x11.display;
    XWindowAttributes a;
    if (sync != nullptr && attributes != nullptr && root != nullptr && atom != nullptr && property != nullptr &&
        release != nullptr && translate != nullptr && display != nullptr) {
        // Waits until the server has processed the requests sent so far, including the full-screen
        // switch, so the geometry read next is not stale. False keeps queued events for SDL.
        sync(display, False);
        Window child = 0;
        // The attributes give a position relative to the parent window, so the window's own origin
        // is translated to root coordinates instead.
        if (attributes(display, info.info.x11.window, &a) != 0 &&
            translate(display, info.info.x11.window, root(display), 0, 0, &facts.x, &facts.y, &child)) {
            facts.known = true;
            facts.width = a.width;
            facts.height = a.height;
            facts.windowManager = false;
            // True asks for the atom only if it already exists. If it comes back as 0, no client
            // has ever named this property, and windowManager stays false.
            const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK", True);
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // Reads at most one item, since only its presence matters. A missing property also
            // returns Success, but with a count of 0.
            if (check != 0 && property(display, root(display), check, 0, 1, False, AnyPropertyType, &type, &format,
                                       &count, &after, &data) == Success) {
                facts.windowManager = count > 0;
                if (data != nullptr)
                    release(data);
            }
        }
    }
    dlclose(xlib);
#else
    (void)window;
#endif
    return facts;
}

} // namespace

// All four edges must reach or pass the display's. On a 1920x1080 display at 0,0 a 1280x720 window
// at 0,0 fails because 1280 < 1920; a larger window passes.
bool WindowCoversDisplay(int x, int y, int width, int height, int displayX, int displayY, int displayWidth,
                         int displayHeight)
{
    return x <= displayX && y <= displayY && x + width >= displayX + displayWidth &&
           y + height >= displayY + displayHeight;
}

// Applies the mode, then checks with the X server whether a full-screen switch really happened.
// The window is kept as it is unless the server answered, no window manager was found and the
// display is not covered.
int ApplyStartupWindowMode(SDL_Window* window, unsigned mode)
{
    vl_tarvek_window_set(window, mode, 0);
    if (vl_tarvek_window_mode == WINDOW_MODE_WINDOWED)
        return vl_tarvek_window_mode;
    SDL_Rect bounds;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0)
        return vl_tarvek_window_mode;
    const ServerWindowFacts facts = AskServerAboutWindow(window);
    if (!facts.known || facts.windowManager ||
        WindowCoversDisplay(facts.x, facts.y, facts.width, facts.height, bounds.x, bounds.y, bounds.w, bounds.h))
        return vl_tarvek_window_mode;
    // Kept for the log, because the next call overwrites vl_tarvek_window_mode.
    const int fullMode = vl_tarvek_window_mode;
    // Not saved, so the file keeps the player's mode. vl_preferred_full_mode also survives a
    // windowed switch, so the toggle can try full screen again.
    vl_tarvek_window_set(window, WINDOW_MODE_WINDOWED, 0);
    vl_debug_log("Full-screen mode %d did not take: no window manager runs on this display, and the window stayed "
                 "%dx%d at %d,%d on the display's %dx%d at %d,%d; the game starts in a window of %dx%d instead "
                 "(Alt+Enter tries full screen again)",
                 fullMode, facts.width, facts.height, facts.x, facts.y, bounds.w, bounds.h, bounds.x, bounds.y,
                 vl_window_w, vl_window_h);
    return vl_tarvek_window_mode;
}

void vl_fit_windowed_size(int width, int height, int displayWidth, int displayHeight, int* outWidth,
                          int* outHeight)
{
    // Multiplying before dividing loses less: 1366 * 3 / 4 is 1024, while 1366 / 4 * 3 would be
    // 1023. Width and height are limited separately, so the proportions may change.
    int maxWidth = displayWidth * 3 / 4;
    int maxHeight = displayHeight * 3 / 4;
    *outWidth = width > maxWidth ? maxWidth : width;
    *outHeight = height > maxHeight ? maxHeight : height;
}

int vl_tarvek_window_load_from(const char* path)
{
    // Keeps a full-screen window from minimising when it loses focus; the override priority also
    // beats an environment setting. vl_tarvek_window_set chooses the value again for each mode.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0", SDL_HINT_OVERRIDE);
    std::snprintf(vl_settings_path, sizeof vl_settings_path, "%s", path ? path : "");
    ReadModeFile();
    return vl_tarvek_window_mode;
}

int vl_tarvek_window_load()
{
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0", SDL_HINT_OVERRIDE);
    FindSettingsPath();
    ReadModeFile();
    return vl_tarvek_window_mode;
}

// The arguments and the display are checked before anything changes. If SDL refuses the switch,
// the mode variables and the file keep their old values.
int vl_tarvek_window_set(SDL_Window* window, unsigned mode, int save)
{
    if (!window || mode >= (unsigned)WINDOW_MODE_COUNT)
        return -1;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0)
        return -1;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
        return -1;

    // A window seen for the first time counts as windowed, and its fitted rectangle is recorded
    // before any full-screen switch can replace it.
    if (window != vl_tracked_window) {
        vl_tracked_window = window;
        vl_applied_mode = 0;
        RememberWindowRect(window, bounds.w, bounds.h, 1);
    } else if (vl_applied_mode == 0 && mode != 0) {
        // Leaving windowed mode records the rectangle unfitted, so a size the player chose is
        // kept. Between modes 1 and 2 nothing is recorded, since the window then has its
        // full-screen size.
        RememberWindowRect(window, bounds.w, bounds.h, 0);
    }

    // Exclusive mode minimises on focus loss, which gives the display back to the desktop; the
    // other modes stay visible.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, mode == WINDOW_MODE_EXCLUSIVE ? "1" : "0",
                            SDL_HINT_OVERRIDE);
    Uint32 flags = 0;
    if (mode == WINDOW_MODE_DESKTOP)
        flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
    else if (mode == WINDOW_MODE_EXCLUSIVE)
        flags = SDL_WINDOW_FULLSCREEN;
    if (SDL_SetWindowFullscreen(window, flags) != 0)
        return -1;
    // Must follow the switch above: SDL does not change the border of a window that is still full
    // screen.
    if (mode == WINDOW_MODE_WINDOWED) {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowResizable(window, SDL_TRUE);
        SDL_SetWindowPosition(window, vl_window_x, vl_window_y);
        SDL_SetWindowSize(window, vl_window_w, vl_window_h);
    }

    vl_tarvek_window_mode = (int)mode;
    vl_applied_mode = (int)mode;
    vl_borderless_selected = mode == WINDOW_MODE_DESKTOP;
    vl_fullscreen_selected = mode == WINDOW_MODE_EXCLUSIVE;
    if (mode != WINDOW_MODE_WINDOWED)
        vl_preferred_full_mode = (int)mode;

    // Comes last, because WriteModeFile takes its digits from the variables just set.
    if (save)
        WriteModeFile();
    return 0;
}

int vl_tarvek_window_toggle(SDL_Window* window, unsigned on)
{
    return vl_tarvek_window_set(window, on ? (unsigned)vl_preferred_full_mode : 0u, 1);
}
