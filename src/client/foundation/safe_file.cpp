#include "foundation/safe_file.h"

#include "foundation/debug_console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int saveFailWriteAt = -1;

namespace {

constexpr int SAVE_PATH_SIZE = 4096;

void LogSaveFailure(const char* path, const char* step, int error)
{
    // stderr as well as the log: a save can fail before the console starts.
    if (vl_debug_is_ready())
        vl_debug_log("Couldn't save %s (%s): %s", path, step, std::strerror(error));
    else
        std::fprintf(stderr, "Couldn't save %s (%s): %s\n", path, step, std::strerror(error));
}

// The folder part of path ("." for a bare name), for the folder flush.
void FolderOf(const char* path, char* out, size_t outSize)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        std::snprintf(out, outSize, ".");
        return;
    }
    if (slash == path) {
        std::snprintf(out, outSize, "/");
        return;
    }
    std::snprintf(out, outSize, "%.*s", (int)(slash - path), path);
}

ssize_t SaveWrite(int fd, const void* data, size_t size)
{
    if (saveFailWriteAt >= 0) {
        if (saveFailWriteAt == 0) {
            saveFailWriteAt = -1;
            errno = ENOSPC;
            return -1;
        }
        saveFailWriteAt--;
    }
    return write(fd, data, size);
}

int WriteAll(int fd, const unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        size_t piece = size - done < SAVE_WRITE_PIECE ? size - done : SAVE_WRITE_PIECE;
        ssize_t n = SaveWrite(fd, data + done, piece);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        if (n == 0) {
            errno = EIO;
            return 0;
        }
        done += (size_t)n;
    }
    return 1;
}

} // namespace

int ZDSaveFile(const char* path, const void* data, size_t size, int mode)
{
    if (!path || !path[0] || (!data && size > 0)) {
        LogSaveFailure(path ? path : "(no name)", "no file name or data", EINVAL);
        return 0;
    }
    char temporary[SAVE_PATH_SIZE];
    if (std::snprintf(temporary, sizeof temporary, "%s.saving-%ld", path, (long)getpid()) >= (int)sizeof temporary) {
        LogSaveFailure(path, "name too long", ENAMETOOLONG);
        return 0;
    }
    // A stale temporary of an earlier crashed save with our process id goes.
    unlink(temporary);
    int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, (mode_t)mode);
    if (fd < 0) {
        LogSaveFailure(path, "create", errno);
        return 0;
    }
    // The umask may have widened nothing but may have narrowed the mode; a
    // private file is made exactly private whatever the umask says.
    if (mode == SAVE_MODE_PRIVATE)
        fchmod(fd, (mode_t)mode);
    const char* step = "write";
    int ok = WriteAll(fd, (const unsigned char*)data, size);
    if (ok) {
        step = "flush";
        ok = fsync(fd) == 0;
    }
    int error = errno;
    if (close(fd) != 0 && ok) {
        step = "close";
        error = errno;
        ok = 0;
    }
    if (ok && rename(temporary, path) != 0) {
        step = "rename";
        error = errno;
        ok = 0;
    }
    if (!ok) {
        unlink(temporary);
        LogSaveFailure(path, step, error);
        return 0;
    }
    // The rename itself lives in the folder: flush it too, or a power cut
    // could bring back the old name. A folder that refuses is not a failure
    // of the save, whose bytes are already in place.
    char folder[SAVE_PATH_SIZE];
    FolderOf(path, folder, sizeof folder);
    int dirFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return 1;
}

FILE* ZDOpenRegularFile(const char* path)
{
    if (!path) {
        errno = ENOENT;
        return nullptr;
    }
    // O_NONBLOCK so that opening a FIFO with no writer returns at once.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) ? EISDIR : EINVAL;
        close(fd);
        errno = error;
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

int ZDIsRegularFile(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}
