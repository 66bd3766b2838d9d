#pragma once

// The window's three modes and the window-mode file "tarvek-window.ini"
// beside the executable (section "Window", keys "Mode" and
// "FullscreenMode", one digit each):
//   0 windowed, 1 desktop fullscreen (borderless, covering the display),
//   2 exclusive fullscreen.
// The file is read once at start-up and written whenever the player changes
// the mode. When the executable's folder is not writable nothing is written.

struct SDL_Window;

constexpr int WINDOW_MODE_WINDOWED = 0;
constexpr int WINDOW_MODE_DESKTOP = 1;
constexpr int WINDOW_MODE_EXCLUSIVE = 2;
constexpr int WINDOW_MODE_COUNT = 3;
constexpr int WINDOW_SETTINGS_PATH_SIZE = 4096;

#define WINDOW_MODE_FILE_NAME "tarvek-window.ini"
#define WINDOW_MODE_SECTION "Window"

extern char vl_settings_path[WINDOW_SETTINGS_PATH_SIZE]; // empty: nothing is read or written
extern int vl_tarvek_window_mode;     // 1 at start
extern int vl_preferred_full_mode;    // 1 or 2: what Alt+Enter and maximising switch to
extern int vl_borderless_selected;    // 1 while the mode is 1 (options toggle)
extern int vl_fullscreen_selected;    // 1 while the mode is 2 (options toggle)
extern SDL_Window* vl_tracked_window;
extern int vl_applied_mode;
extern int vl_window_x, vl_window_y, vl_window_w, vl_window_h; // remembered windowed rectangle

// Finds the file beside the executable and reads it. Returns the mode.
int vl_tarvek_window_load();

// The same with the file at path (tests; an empty path reads nothing).
int vl_tarvek_window_load_from(const char* path);

// Applies mode (0..2) to the window; 0 on success, -1 on failure (no window,
// mode out of range, no display, or SDL refused). save != 0 writes the file.
int vl_tarvek_window_set(SDL_Window* window, unsigned mode, int save);

// vl_tarvek_window_set with the preferred fullscreen kind when on is non-zero,
// else windowed, saving the file.
int vl_tarvek_window_toggle(SDL_Window* window, unsigned on);

// The remembered windowed size: cut to three quarters of the display (integer)
// when larger.
void vl_fit_windowed_size(int width, int height, int displayWidth, int displayHeight, int* outWidth,
                          int* outHeight);

// Whether a window (top-left corner and size) covers the display's
// rectangle, as a full-screen window does.
bool WindowCoversDisplay(int x, int y, int width, int height, int displayX, int displayY, int displayWidth,
                         int displayHeight);

// Start-up's switch to the mode of the file (no write). A full-screen mode
// needs a window manager to carry it out: SDL takes the request for done,
// but without one the X window keeps its windowed size and the picture is
// drawn for the display into a smaller window, cut off. When the display
// server has no window manager and the window does not cover the display,
// the start goes on windowed instead (in the remembered windowed size, which
// fits the display) and the log says why. Returns the mode in effect.
int ApplyStartupWindowMode(SDL_Window* window, unsigned mode);

// Back to the start-up state.
void ResetWindowMode();
