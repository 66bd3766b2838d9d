#pragma once

#include <cstdint>

// Thin wrappers over one operating-system or SDL service each: the
// high-resolution timer, the per-user folder, processor pinning, directory
// listings, display modes, the system report, opening a file with the desktop,
// and the screenshot file.

// ---- Timer ------------------------------------------------------------------

// Counts per second of the high-resolution counter (CLOCK_MONOTONIC in
// nanoseconds, so 1,000,000,000) and milliseconds per count (1e-6).
extern int64_t timerFrequency;
extern double msPerTimerCount;

void InitTimerFrequency();

// 1000 / frequency, or 0.0 for a zero frequency.
double ComputeMsPerTimerCount(int64_t frequency);

// Milliseconds of the high-resolution counter as a wrapping 32-bit value;
// differences are meant to be taken as unsigned 32-bit numbers. 0 when the
// counter cannot be read or InitTimerFrequency has not run.
int ReadTimerMilliseconds();

// The same conversion from a given counter reading (for tests).
int TimerCountToMilliseconds(uint64_t count);

// ---- Per-user folder --------------------------------------------------------

constexpr int PATH_TEXT_SIZE = 512;

// The working directory at start-up, and the per-user folder where settings,
// the roster and stats live. launchDir is the folder the program was started
// from, before it entered the data folder ("" until RememberLaunchFolder).
extern char startDir[PATH_TEXT_SIZE];
extern char launchDir[PATH_TEXT_SIZE];
extern char profileDir[PATH_TEXT_SIZE];

// Keeps the working directory in launchDir; called before the data folder is
// entered.
void RememberLaunchFolder();

// Fills startDir with the working directory and profileDir with the per-user
// folder, creating it (mode 0700) when missing:
//   $VELMORA_PROFILE_DIR when set (the folder itself; a relative name is taken
//   from launchDir, or from the working directory before it is known), else
//   $XDG_DOCUMENTS_DIR (from $XDG_CONFIG_HOME or ~/.config /user-dirs.dirs) + "/Velmora",
//   else $HOME/Documents/Velmora.
// Returns 1 when profileDir names an existing folder afterwards, else 0
// (profileDir then holds startDir, where settings are still looked for, but
// that folder is closed to saves: it is the game's data folder). A folder
// that cannot be used, cannot be read (closed to saves too: its files would be
// saved over with defaults) or is read-only is told in one line
// (profileFolderNote): in the log when the console runs, else on stderr.
// The working directory is unchanged.
int FindProfileFolder();

// The line FindProfileFolder wrote about the folder, or empty.
constexpr int PROFILE_FOLDER_NOTE_SIZE = 3 * PATH_TEXT_SIZE;
extern char profileFolderNote[PROFILE_FOLDER_NOTE_SIZE];

// ---- Processor affinity -----------------------------------------------------

// When the calling thread may run on processor 0, restricts it to processor 0
// only; otherwise changes nothing. Threads created later inherit the mask, so
// start-up calls it before creating any. Returns 1 when pinned.
int PinToFirstCpu();

// ---- Directory listings -----------------------------------------------------

constexpr int DIRECTORY_LIST_CAPACITY = 1024;   // names per list
constexpr int DIRECTORY_NAME_SIZE = 128;        // ZDListFiles slot, NUL included
constexpr int SHORT_DIRECTORY_NAME_SIZE = 64;   // ListFiles slot, NUL included
constexpr int DIRECTORY_LIST_COUNT = 4;         // lists per table

struct DirectoryList {
    int count;
    char names[DIRECTORY_LIST_CAPACITY][DIRECTORY_NAME_SIZE];
};

struct ShortDirectoryList {
    int count;
    char names[DIRECTORY_LIST_CAPACITY][SHORT_DIRECTORY_NAME_SIZE];
};

extern DirectoryList directoryLists[DIRECTORY_LIST_COUNT];
extern ShortDirectoryList shortDirectoryLists[DIRECTORY_LIST_COUNT];

// Lists the entries matching pattern (a path whose last component may hold
// wild cards: "data/town/building/*.wkb", "*.png") into list listIndex.
// directories 0: entries that are not directories; directories 1: directories
// whose name does not begin with ".". At most DIRECTORY_LIST_CAPACITY names
// are taken, in the order the system returns them; a name too long for a slot
// is skipped. The names are then sorted with ZDCompareNames, and an empty name
// follows the last one when there is room. A folder that cannot be read gives
// an empty list. Returns the count, or -1 for a list index out of range.
int ZDListFiles(const char* pattern, int listIndex, int directories);
int ListFiles(const char* pattern, int listIndex, int directories);

void ResetDirectoryLists();

// ---- Display modes ----------------------------------------------------------

constexpr int DISPLAY_MODE_CAPACITY = 513;
constexpr int DISPLAY_MODE_SCAN_LIMIT = 512;

struct DisplayMode {
    int width;
    int height;
    int bitsPerPixel; // always 32
};

extern DisplayMode displayModes[DISPLAY_MODE_CAPACITY];
extern int displayModeCount;

// Fills displayModes from SDL's modes of the first display: one entry per
// width carrying the height of the last mode of that width, then 1024 x 640.
// Returns the number of modes SDL reported (0 without video).
int ListDisplayModes();

// The folding steps, separate from SDL so they can be tested.
void ClearDisplayModes();
void AddDisplayMode(int width, int height);
void FinishDisplayModes();

// ---- System report ----------------------------------------------------------

constexpr int SYSTEM_INFO_TEXT_SIZE = 2048;
extern char systemInfoText[SYSTEM_INFO_TEXT_SIZE];

// Writes the report into out (always NUL-terminated, cut to outSize - 1):
// "<platform> 64-bit\n\nGL_VENDOR: ...\nGL_RENDERER: ...\nGL_VERSION: ...\n\n"
// "RAM: <n> MB\n" and "SSE2\n" when present. Null strings count as empty.
void BuildSystemInfoText(char* out, int outSize, const char* platform, const char* glVendor,
                         const char* glRenderer, const char* glVersion, int ramMb, int hasSse2);

// Composes systemInfoText from SDL and the current GL context (empty GL
// strings without one) and puts it on the clipboard. Failures are ignored.
void CopySystemInfoToClipboard();

// ---- Opening with the desktop -----------------------------------------------

// Opens path (a file, folder or URL) with the desktop's handler: starts
// "xdg-open" found through PATH with path as its single argument, never
// through a shell, from the root folder. A relative path is made absolute
// first (so it can neither be read as an option nor depend on the child's
// folder). Does not wait for the handler. Returns the child's process id, or
// -1 when nothing was started.
int OpenWithShell(const char* path);

// ---- Screenshot -------------------------------------------------------------

constexpr int SCREENSHOT_SIZE = 512;
constexpr int TGA_HEADER_SIZE = 18;
// 18 + 512 * 512 * 3 = 786,450 bytes.
constexpr int SCREENSHOT_FILE_SIZE = TGA_HEADER_SIZE + SCREENSHOT_SIZE * SCREENSHOT_SIZE * 3;
#define SCREENSHOT_FILE_NAME "scsht000.tga"

// Writes an uncompressed 24-bit TGA of width x height from RGBA pixels given
// bottom row first (as GL reads them): header, then rows bottom to top, each
// pixel blue, green, red. Returns 1 on success, 0 when the file cannot be
// written.
int WriteTgaImage(const char* path, const uint8_t* rgbaBottomUp, int width, int height);

// The screenshot's file: "scsht000.tga" in the per-user folder, or in the
// working directory when there is none. 0 when it does not fit out.
int ScreenshotPath(char* out, int size);

// Reads the 512 x 512 lower-left corner of the back buffer of the current GL
// context and writes it to the screenshot's file, replacing the previous
// one. Returns 1 when written, 0 otherwise (no context, no file).
int SaveScreenshot();

// ---- All platform tables ----------------------------------------------------

// Clears the directory lists, display modes and system report.
void ResetPlatformState();
