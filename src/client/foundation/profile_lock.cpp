// The per-user folder's lock, the folder closed to saves, and the clean-up of
// temporaries left by killed saves.
#include "foundation/profile_lock.h"

#include "foundation/debug_console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

char profileClosedFolder[PROFILE_CLOSED_NOTE_SIZE];
char profileClosedReason[PROFILE_CLOSED_NOTE_SIZE];

namespace {

constexpr int LOCK_PATH_SIZE = 4096;
constexpr char SAVE_TEMPORARY_MARK[] = ".saving-";

// The lock file while this process holds the lock, else -1. It stays open for
// the life of the process: the lock goes with the last descriptor.
int profileLockFd = -1;

// One line: to the log when the console runs, else to stderr.
void NoteLine(const char* text)
{
    if (vl_debug_is_ready())
        vl_debug_log("%s", text);
    else
        std::fprintf(stderr, "Velmora: %s\n", text);
}

// Reads a run of decimal digits at *p (at least one, no sign, fitting in a
// long); moves *p past them. 0 when there are none or too many.
int ReadDigits(const char** p, long* value)
{
    const char* s = *p;
    long v = 0;
    int n = 0;
    while (*s >= '0' && *s <= '9') {
        if (v > 100000000000L)
            return 0;
        v = v * 10 + (*s - '0');
        s++;
        n++;
    }
    if (n == 0)
        return 0;
    *value = v;
    *p = s;
    return 1;
}

// The process id of a save temporary's name "<name>.saving-<pid>-<serial>",
// or -1 when the name is not one.
long SaveTemporaryProcess(const char* name)
{
    const char* mark = std::strstr(name, SAVE_TEMPORARY_MARK);
    // The last mark counts: a file's own name may hold the words.
    while (mark) {
        const char* next = std::strstr(mark + 1, SAVE_TEMPORARY_MARK);
        if (!next)
            break;
        mark = next;
    }
    if (!mark || mark == name)
        return -1;
    const char* p = mark + sizeof SAVE_TEMPORARY_MARK - 1;
    long pid = 0, serial = 0;
    if (!ReadDigits(&p, &pid) || *p != '-')
        return -1;
    p++;
    if (!ReadDigits(&p, &serial) || *p != 0 || pid <= 0)
        return -1;
    return pid;
}

int ProcessIsRunning(long pid)
{
    if (pid == (long)getpid())
        return 1;
    // EPERM: the process exists but belongs to someone else.
    return kill((pid_t)pid, 0) == 0 || errno == EPERM;
}

// A lock that cannot be had for any reason leaves this copy unable to tell
// whether another one writes the folder: it is closed to saves, as for a
// second copy, with the real cause (error 0: the lock file is not a plain
// file).
void RefuseProfileFolder(const char* folder, const char* path, int error)
{
    // The open does not follow a link in the lock file's place and fails
    // with "Too many levels of symbolic links", which names no link the
    // owner made: the line says what is there instead.
    struct stat info;
    const bool link = error == ELOOP && lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
    char cause[64];
    char pathCause[LOCK_PATH_SIZE + 64];
    if (error == 0 || link) {
        const char* what = link ? "is a symbolic link" : "is not a regular file";
        std::snprintf(cause, sizeof cause, "%s %s", PROFILE_LOCK_FILE_NAME, what);
        std::snprintf(pathCause, sizeof pathCause, "%s %s", path, what);
    } else {
        std::snprintf(cause, sizeof cause, "%s: %s", PROFILE_LOCK_FILE_NAME, std::strerror(error));
        std::snprintf(pathCause, sizeof pathCause, "%s: %s", path, std::strerror(error));
    }
    char reason[PROFILE_CLOSED_NOTE_SIZE];
    std::snprintf(reason, sizeof reason, "the per-user folder cannot be locked (%s)", cause);
    CloseProfileFolder(folder, reason);
    char text[LOCK_PATH_SIZE + sizeof pathCause + 64];
    std::snprintf(text, sizeof text, "The per-user folder %s cannot be locked (%s): nothing is saved there this run",
                  folder, pathCause);
    NoteLine(text);
}

}  // namespace

void CloseProfileFolder(const char* folder, const char* reason)
{
    std::snprintf(profileClosedFolder, sizeof profileClosedFolder, "%s", folder ? folder : "");
    std::snprintf(profileClosedReason, sizeof profileClosedReason, "%s", reason ? reason : "");
}

int IsInClosedProfileFolder(const char* path)
{
    if (!path || profileClosedFolder[0] == 0)
        return 0;
    const size_t n = std::strlen(profileClosedFolder);
    if (std::strncmp(path, profileClosedFolder, n) != 0 || path[n] != '/')
        return 0;
    // Directly inside: the rest is one name.
    return path[n + 1] != 0 && std::strchr(path + n + 1, '/') == nullptr;
}

int LockProfileFolder(const char* folder)
{
    if (profileLockFd >= 0)
        return 1;
    if (!folder || !folder[0])
        return 0;
    char path[LOCK_PATH_SIZE];
    if (std::snprintf(path, sizeof path, "%s/%s", folder, PROFILE_LOCK_FILE_NAME) >= (int)sizeof path) {
        RefuseProfileFolder(folder, path, ENAMETOOLONG);
        return 0;
    }
    // The lock file holds nothing: only its lock matters. O_NOFOLLOW so that a
    // link planted under its name is not followed; a read-only folder still
    // lets an existing lock file be opened for reading and locked.
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int createError = errno;
        fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            // With no lock file to fall back on, the reason it could not be
            // made is the one to tell: a read-only file system, not the
            // missing file the second try found.
            RefuseProfileFolder(folder, path, errno == ENOENT ? createError : errno);
            return 0;
        }
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        RefuseProfileFolder(folder, path, 0);
        return 0;
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) {
            CloseProfileFolder(folder, "another copy of the program is using the per-user folder");
            char text[LOCK_PATH_SIZE + 256];
            std::snprintf(text, sizeof text,
                          "Another copy of the program is using the per-user folder %s: nothing is saved there "
                          "this run",
                          folder);
            NoteLine(text);
        } else {
            RefuseProfileFolder(folder, path, error);
        }
        return 0;
    }
    profileLockFd = fd;
    return 1;
}

int RemoveStaleSaveTemporaries(const char* folder)
{
    if (!folder || !folder[0])
        return 0;
    DIR* dir = opendir(folder);
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const long pid = SaveTemporaryProcess(entry->d_name);
        if (pid < 0 || ProcessIsRunning(pid))
            continue;
        // Only plain files: a folder or link under such a name is not ours.
        struct stat info;
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) {
            removed++;
            if (vl_debug_is_ready())
                vl_debug_log("Removed %s/%s, left by a save that did not finish", folder, entry->d_name);
        }
    }
    closedir(dir);
    return removed;
}

void ResetProfileLock()
{
    if (profileLockFd >= 0)
        close(profileLockFd);
    profileLockFd = -1;
    profileClosedFolder[0] = 0;
    profileClosedReason[0] = 0;
}
