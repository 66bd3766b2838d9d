// Window modes and the window-mode file.
#include "app/window_mode.h"

#include "app/ini_file.h"

#include <SDL.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include <unistd.h>

char vl_settings_path[WINDOW_SETTINGS_PATH_SIZE];
int vl_tarvek_window_mode = WINDOW_MODE_DESKTOP;
int vl_preferred_full_mode = WINDOW_MODE_DESKTOP;
int vl_borderless_selected = 1;
int vl_fullscreen_selected = 0;
SDL_Window* vl_tracked_window = nullptr;
int vl_applied_mode = 0;
int vl_window_x = 16, vl_window_y = 16, vl_window_w = 1280, vl_window_h = 720;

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
    vl_settings_path[0] = 0;
    char exe[WINDOW_SETTINGS_PATH_SIZE];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0 || n >= (ssize_t)sizeof exe - 1)
        return;
    exe[n] = 0;
    char* slash = std::strrchr(exe, '/');
    if (!slash)
        return;
    slash[1] = 0;
    int k = std::snprintf(vl_settings_path, sizeof vl_settings_path, "%s%s", exe, WINDOW_MODE_FILE_NAME);
    if (k <= 0 || k >= (int)sizeof vl_settings_path)
        vl_settings_path[0] = 0;
}

void ReadModeFile()
{
    if (!vl_settings_path[0])
        return;
    int mode = IniReadInt(vl_settings_path, WINDOW_MODE_SECTION, "Mode", WINDOW_MODE_DESKTOP);
    if (mode < 0 || mode >= WINDOW_MODE_COUNT)
        mode = WINDOW_MODE_DESKTOP;
    int preferred = IniReadInt(vl_settings_path, WINDOW_MODE_SECTION, "FullscreenMode", WINDOW_MODE_DESKTOP);
    preferred = preferred == WINDOW_MODE_EXCLUSIVE ? WINDOW_MODE_EXCLUSIVE : WINDOW_MODE_DESKTOP;
    if (mode != WINDOW_MODE_WINDOWED)
        preferred = mode;
    vl_tarvek_window_mode = mode;
    vl_preferred_full_mode = preferred;
}

void WriteModeFile()
{
    if (!vl_settings_path[0])
        return;
    char digit[2] = {(char)('0' + vl_tarvek_window_mode), 0};
    if (!IniWriteString(vl_settings_path, WINDOW_MODE_SECTION, "Mode", digit))
        return;
    digit[0] = (char)('0' + vl_preferred_full_mode);
    IniWriteString(vl_settings_path, WINDOW_MODE_SECTION, "FullscreenMode", digit);
}

void RememberWindowRect(SDL_Window* window, int displayWidth, int displayHeight, int fit)
{
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    if (fit)
        vl_fit_windowed_size(w, h, displayWidth, displayHeight, &w, &h);
    vl_window_x = x;
    vl_window_y = y;
    vl_window_w = w;
    vl_window_h = h;
}

} // namespace

void vl_fit_windowed_size(int width, int height, int displayWidth, int displayHeight, int* outWidth,
                          int* outHeight)
{
    int maxWidth = displayWidth * 3 / 4;
    int maxHeight = displayHeight * 3 / 4;
    *outWidth = width > maxWidth ? maxWidth : width;
    *outHeight = height > maxHeight ? maxHeight : height;
}

int vl_tarvek_window_load_from(const char* path)
{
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

    if (window != vl_tracked_window) {
        vl_tracked_window = window;
        vl_applied_mode = 0;
        RememberWindowRect(window, bounds.w, bounds.h, 1);
    } else if (vl_applied_mode == 0 && mode != 0) {
        RememberWindowRect(window, bounds.w, bounds.h, 0);
    }

    SDL_SetHintWithPriority(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, mode == WINDOW_MODE_EXCLUSIVE ? "1" : "0",
                            SDL_HINT_OVERRIDE);
    Uint32 flags = 0;
    if (mode == WINDOW_MODE_DESKTOP)
        flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
    else if (mode == WINDOW_MODE_EXCLUSIVE)
        flags = SDL_WINDOW_FULLSCREEN;
    if (SDL_SetWindowFullscreen(window, flags) != 0)
        return -1;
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

    if (save)
        WriteModeFile();
    return 0;
}

int vl_tarvek_window_toggle(SDL_Window* window, unsigned on)
{
    return vl_tarvek_window_set(window, on ? (unsigned)vl_preferred_full_mode : 0u, 1);
}
