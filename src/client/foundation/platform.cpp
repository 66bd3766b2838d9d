// Platform services on Linux: timer, per-user folder, processor pinning,
// display modes, the system report and opening files with the desktop.
// Directory listings are in file_list.cpp, the screenshot in screenshot.cpp.

#include "foundation/platform.h"

#include "foundation/debug_console.h"
#include "foundation/profile_lock.h"
#include "foundation/safe_file.h"

#include <SDL.h>
#include <GL/glcorearb.h>

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// =============================================================================
// Timer
// =============================================================================

namespace {
// CLOCK_MONOTONIC counts nanoseconds.
constexpr int64_t MONOTONIC_FREQUENCY = 1000000000;
}

int64_t timerFrequency = 0;
double msPerTimerCount = 0.0;

double ComputeMsPerTimerCount(int64_t frequency)
{
    if (frequency == 0)
        return 0.0;
    return 1000.0 / (double)frequency;
}

void InitTimerFrequency()
{
    timerFrequency = MONOTONIC_FREQUENCY;
    msPerTimerCount = ComputeMsPerTimerCount(timerFrequency);
}

int TimerCountToMilliseconds(uint64_t count)
{
    if (timerFrequency <= 0)
        return 0;
    // The millisecond count of the whole 64-bit reading, kept to its low 32
    // bits. Taking the low 32 bits of the raw nanosecond reading first would
    // jump backwards every 4.3 seconds; this form wraps only every 49.7 days
    // and unsigned differences stay right across the wrap.
    const uint64_t f = (uint64_t)timerFrequency;
    const uint64_t ms = (count / f) * 1000 + (count % f) * 1000 / f;
    return (int)(uint32_t)ms;
}

int ReadTimerMilliseconds()
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    return TimerCountToMilliseconds((uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec);
}

// =============================================================================
// Per-user folder
// =============================================================================

char startDir[PATH_TEXT_SIZE];
char launchDir[PATH_TEXT_SIZE];
char profileDir[PATH_TEXT_SIZE];
char profileFolderNote[PROFILE_FOLDER_NOTE_SIZE];

namespace {

constexpr int PROFILE_PATH_WORK_SIZE = 4096;
#define PROFILE_FOLDER_NAME "Velmora"
#define USER_DIRS_FILE_NAME "user-dirs.dirs"
#define DOCUMENTS_KEY "XDG_DOCUMENTS_DIR="

// Copies text into out (size bytes) when it fits; returns 1 when it did.
int CopyIfFits(char* out, int size, const char* text)
{
    const size_t length = strlen(text);
    if (length >= (size_t)size)
        return 0;
    memcpy(out, text, length + 1);
    return 1;
}

int IsDirectory(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The user's home folder: $HOME, else the password database. 0 when unknown.
int FindHomeFolder(char* out, int size)
{
    const char* home = getenv("HOME");
    if (home && home[0] == '/')
        return CopyIfFits(out, size, home);
    struct passwd record;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &record, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return CopyIfFits(out, size, found->pw_dir);
    return 0;
}

// Reads XDG_DOCUMENTS_DIR from the user-dirs file. The file holds shell
// assignments written by xdg-user-dirs-update:
//   XDG_DOCUMENTS_DIR="$HOME/Documents"
// Only the two forms that file uses are accepted: "$HOME/..." and an absolute
// path. A value equal to $HOME means "no Documents folder". Returns 1 with
// the folder in out.
int ReadXdgDocumentsFolder(const char* home, char* out, int size)
{
    char configPath[PROFILE_PATH_WORK_SIZE];
    const char* configHome = getenv("XDG_CONFIG_HOME");
    int written;
    if (configHome && configHome[0] == '/')
        written = snprintf(configPath, sizeof configPath, "%s/" USER_DIRS_FILE_NAME, configHome);
    else
        written = snprintf(configPath, sizeof configPath, "%s/.config/" USER_DIRS_FILE_NAME, home);
    if (written < 0 || written >= (int)sizeof configPath)
        return 0;

    FILE* file = ZDOpenRegularFile(configPath);
    if (!file)
        return 0;
    char line[PROFILE_PATH_WORK_SIZE];
    int found = 0;
    while (!found && fgets(line, sizeof line, file)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (strncmp(p, DOCUMENTS_KEY, strlen(DOCUMENTS_KEY)) != 0)
            continue;
        p += strlen(DOCUMENTS_KEY);
        if (*p != '"')
            continue;
        ++p;
        // Unquote, honouring backslash escapes, up to the closing quote.
        char value[PROFILE_PATH_WORK_SIZE];
        int length = 0;
        int closed = 0;
        while (*p && length < (int)sizeof value - 1) {
            if (*p == '\\' && p[1]) {
                value[length++] = p[1];
                p += 2;
                continue;
            }
            if (*p == '"') {
                closed = 1;
                break;
            }
            value[length++] = *p++;
        }
        value[length] = 0;
        if (!closed)
            continue;
        char resolved[PROFILE_PATH_WORK_SIZE];
        if (strncmp(value, "$HOME", 5) == 0 && (value[5] == '/' || value[5] == 0)) {
            const char* rest = value + 5;
            while (*rest == '/')
                ++rest;
            if (*rest == 0)
                continue; // the home folder itself: Documents is disabled
            written = snprintf(resolved, sizeof resolved, "%s/%s", home, rest);
            if (written < 0 || written >= (int)sizeof resolved)
                continue;
        } else if (value[0] == '/') {
            if (!CopyIfFits(resolved, sizeof resolved, value))
                continue;
        } else {
            continue;
        }
        found = CopyIfFits(out, size, resolved);
    }
    fclose(file);
    return found;
}

// Creates path and any missing parent folders; new folders get mode 0700,
// existing ones are left as they are. Returns 1 when path is a folder after;
// otherwise 0 with errno saying why.
int MakeFolders(const char* path)
{
    char work[PROFILE_PATH_WORK_SIZE];
    if (!CopyIfFits(work, sizeof work, path)) {
        errno = ENAMETOOLONG;
        return 0;
    }
    for (char* p = work + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = 0;
        if (mkdir(work, 0700) != 0 && errno != EEXIST) {
            *p = '/';
            return 0;
        }
        *p = '/';
    }
    if (mkdir(work, 0700) != 0 && errno != EEXIST)
        return 0;
    if (!IsDirectory(work)) {
        errno = ENOTDIR;
        return 0;
    }
    return 1;
}

// One line about the per-user folder: to the log when the console runs (it
// copies the line to stderr), else to stderr alone; kept for the caller.
void NoteProfileFolder(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NoteProfileFolder(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(profileFolderNote, sizeof profileFolderNote, format, args);
    va_end(args);
    if (vl_debug_is_ready())
        vl_debug_log("%s", profileFolderNote);
    else
        fprintf(stderr, "Velmora: %s\n", profileFolderNote);
}

} // namespace

void RememberLaunchFolder()
{
    if (!getcwd(launchDir, sizeof launchDir))
        launchDir[0] = 0;
}

int FindProfileFolder()
{
    if (!getcwd(startDir, sizeof startDir))
        startDir[0] = 0;
    CloseProfileFolder("", "");

    char folder[PROFILE_PATH_WORK_SIZE];
    folder[0] = 0;
    int known = 0;
    const char* override = getenv("VELMORA_PROFILE_DIR");
    if (override && override[0]) {
        int written;
        // A relative name is meant from where the program was started, not
        // from the data folder it has entered since.
        if (override[0] == '/')
            written = snprintf(folder, sizeof folder, "%s", override);
        else
            written = snprintf(folder, sizeof folder, "%s/%s", launchDir[0] ? launchDir : startDir, override);
        known = written > 0 && written < (int)sizeof folder;
    } else {
        char home[PROFILE_PATH_WORK_SIZE];
        char documents[PROFILE_PATH_WORK_SIZE];
        if (FindHomeFolder(home, sizeof home)) {
            int written = 0;
            if (!ReadXdgDocumentsFolder(home, documents, sizeof documents))
                written = snprintf(documents, sizeof documents, "%s/Documents", home);
            if (written >= 0 && written < (int)sizeof documents) {
                written = snprintf(folder, sizeof folder, "%s/" PROFILE_FOLDER_NAME, documents);
                known = written > 0 && written < (int)sizeof folder;
            }
        }
    }

    // Trailing slashes would only double up when file names are appended.
    size_t length = strlen(folder);
    while (length > 1 && folder[length - 1] == '/')
        folder[--length] = 0;

    profileFolderNote[0] = 0;
    if (!known) {
        NoteProfileFolder("No usable per-user folder (%s); settings, rules and the roster are not saved this run",
                          folder[0] ? "its name is too long" : "no home folder");
    } else if (length >= (size_t)PATH_TEXT_SIZE) {
        NoteProfileFolder("No usable per-user folder (%s: %s); settings, rules and the roster are not saved this run",
                          folder, strerror(ENAMETOOLONG));
    } else if (!MakeFolders(folder)) {
        const int error = errno;
        NoteProfileFolder("No usable per-user folder (%s: %s); settings, rules and the roster are not saved this run",
                          folder, strerror(error));
    } else {
        memcpy(profileDir, folder, length + 1);
        if (access(folder, R_OK | X_OK) != 0) {
            // Files that cannot be read would be saved over with defaults.
            const int error = errno;
            NoteProfileFolder("The per-user folder %s cannot be read (%s): settings, rules and the roster are "
                              "neither read nor saved this run",
                              folder, strerror(error));
            CloseProfileFolder(folder, "the per-user folder cannot be read");
        } else if (access(folder, W_OK) != 0) {
            // A folder that can be read but not written keeps the settings
            // it has, but nothing new is kept.
            NoteProfileFolder("The per-user folder %s is read-only: settings, rules and the local identity will "
                              "not be saved",
                              folder);
        }
        return 1;
    }
    // The settings are still looked for in the start-up folder, but nothing
    // is written there: it is the game's data folder.
    CloseProfileFolder(startDir, "there is no usable per-user folder");
    memcpy(profileDir, startDir, sizeof profileDir);
    return 0;
}

// =============================================================================
// Processor affinity
// =============================================================================

int PinToFirstCpu()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0 || !CPU_ISSET(0, &mask))
        return 0;
    cpu_set_t first;
    CPU_ZERO(&first);
    CPU_SET(0, &first);
    if (sched_setaffinity(0, sizeof first, &first) != 0)
        return 0;
    if (sched_getaffinity(0, sizeof mask, &mask) != 0)
        return 0;
    return CPU_ISSET(0, &mask) && CPU_COUNT(&mask) == 1;
}

// =============================================================================
// Display modes
// =============================================================================

DisplayMode displayModes[DISPLAY_MODE_CAPACITY];
int displayModeCount = 0;

namespace {
constexpr int DISPLAY_MODE_BITS = 32;
constexpr int EXTRA_MODE_WIDTH = 1024;
constexpr int EXTRA_MODE_HEIGHT = 640;
}

void ClearDisplayModes()
{
    memset(displayModes, 0, sizeof displayModes);
    displayModeCount = 0;
}

void AddDisplayMode(int width, int height)
{
    for (int i = 0; i < displayModeCount; ++i) {
        if (displayModes[i].width != width)
            continue;
        displayModes[i].height = height;
        if (height != 0)
            return;
        break;
    }
    // The last slot stays free for the fixed mode of FinishDisplayModes.
    if (displayModeCount >= DISPLAY_MODE_CAPACITY - 1)
        return;
    displayModes[displayModeCount++] = DisplayMode{width, height, DISPLAY_MODE_BITS};
}

void FinishDisplayModes()
{
    if (displayModeCount >= DISPLAY_MODE_CAPACITY)
        return;
    displayModes[displayModeCount++] = DisplayMode{EXTRA_MODE_WIDTH, EXTRA_MODE_HEIGHT, DISPLAY_MODE_BITS};
}

int ListDisplayModes()
{
    const int display = 0;
    ClearDisplayModes();
    int reported = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < DISPLAY_MODE_SCAN_LIMIT; ++i) {
        reported = SDL_GetNumDisplayModes(display);
        if (i >= reported)
            break;
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0)
            continue;
        AddDisplayMode(mode.w, mode.h);
    }
    FinishDisplayModes();
    return reported > 0 ? reported : 0;
}

// =============================================================================
// System report
// =============================================================================

char systemInfoText[SYSTEM_INFO_TEXT_SIZE];

namespace {

// Appends formatted text at *used, never past size - 1.
void AppendText(char* out, int size, int* used, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

void AppendText(char* out, int size, int* used, const char* format, ...)
{
    if (*used >= size - 1)
        return;
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(out + *used, (size_t)(size - *used), format, args);
    va_end(args);
    if (written < 0)
        return;
    *used += written;
    if (*used > size - 1)
        *used = size - 1;
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

const char* GlString(GLenum name)
{
    if (!SDL_GL_GetCurrentContext())
        return "";
    PFNGLGETSTRINGPROC getString = (PFNGLGETSTRINGPROC)SDL_GL_GetProcAddress("glGetString");
    if (!getString)
        return "";
    return OrEmpty((const char*)getString(name));
}

} // namespace

void BuildSystemInfoText(char* out, int outSize, const char* platform, const char* glVendor,
                         const char* glRenderer, const char* glVersion, int ramMb, int hasSse2)
{
    if (!out || outSize <= 0)
        return;
    out[0] = 0;
    int used = 0;
    AppendText(out, outSize, &used, "%s 64-bit\n\n", OrEmpty(platform));
    AppendText(out, outSize, &used, "GL_VENDOR: %s\nGL_RENDERER: %s\nGL_VERSION: %s\n", OrEmpty(glVendor),
               OrEmpty(glRenderer), OrEmpty(glVersion));
    AppendText(out, outSize, &used, "\n");
    AppendText(out, outSize, &used, "RAM: %d MB\n", ramMb);
    if (hasSse2)
        AppendText(out, outSize, &used, "SSE2\n");
}

void CopySystemInfoToClipboard()
{
    BuildSystemInfoText(systemInfoText, sizeof systemInfoText, SDL_GetPlatform(), GlString(GL_VENDOR),
                        GlString(GL_RENDERER), GlString(GL_VERSION), SDL_GetSystemRAM(), SDL_HasSSE2() ? 1 : 0);
    SDL_SetClipboardText(systemInfoText);
}

// =============================================================================
// Opening with the desktop
// =============================================================================

namespace {

#define DESKTOP_OPENER "xdg-open"

// "scheme:" as in a URL: a letter, then letters, digits, '+', '-' or '.'.
int LooksLikeUrl(const char* text)
{
    const char* p = text;
    if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
        return 0;
    for (++p; *p; ++p) {
        if (*p == ':')
            return 1;
        const int ok = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                       *p == '+' || *p == '-' || *p == '.';
        if (!ok)
            return 0;
    }
    return 0;
}

// Waits for the opener so it does not linger as a zombie process.
void* ReapChild(void* arg)
{
    const pid_t pid = (pid_t)(intptr_t)arg;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return nullptr;
}

} // namespace

int OpenWithShell(const char* path)
{
    if (!path || !path[0])
        return -1;
    char target[PROFILE_PATH_WORK_SIZE];
    if (path[0] == '/' || LooksLikeUrl(path)) {
        if (!CopyIfFits(target, sizeof target, path))
            return -1;
    } else {
        char cwd[PROFILE_PATH_WORK_SIZE];
        if (!getcwd(cwd, sizeof cwd))
            return -1;
        const int written = snprintf(target, sizeof target, "%s/%s", cwd, path);
        if (written < 0 || written >= (int)sizeof target)
            return -1;
    }

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    char opener[] = DESKTOP_OPENER;
    char* argv[] = {opener, target, nullptr};
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, DESKTOP_OPENER, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return -1;

    pthread_attr_t attr;
    pthread_t reaper;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_create(&reaper, &attr, ReapChild, (void*)(intptr_t)pid);
        pthread_attr_destroy(&attr);
    }
    return (int)pid;
}

// =============================================================================
// All platform tables
// =============================================================================

void ResetPlatformState()
{
    ResetDirectoryLists();
    ClearDisplayModes();
    launchDir[0] = 0;
    memset(systemInfoText, 0, sizeof systemInfoText);
}
