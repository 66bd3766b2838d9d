#include "foundation/safe_file.h"

#include "foundation/debug_console.h"
#include "foundation/invariant.h"
#include "foundation/profile_lock.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int saveFailWriteAt = -1;

namespace {

constexpr int SAVE_PATH_SIZE = 4096;

// Numbers the temporary files of one process, so that two saves of one path
// at the same time (two threads) never share a temporary.
std::atomic<unsigned> saveSerial{0};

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

// Saves through a temporary as ZDSaveFile describes; with replace 0 the
// temporary takes the name only where nothing stands under it.
// Flushes the folder that holds a path, so a rename or link in it is kept
// across a power cut; a folder that cannot be opened is left as it is.
void FlushFolderOf(const char* path)
{
    char folder[SAVE_PATH_SIZE];
    FolderOf(path, folder, sizeof folder);
    int dirFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
}

int SaveThroughTemporary(const char* path, const void* head, size_t headSize, const void* data, size_t size, int mode,
                         int replace)
{
    if (!path || !path[0] || (!data && size > 0) || (!head && headSize > 0)) {
        LogSaveFailure(path ? path : "(no name)", "no file name or data", EINVAL);
        return 0;
    }
    if (IsInClosedProfileFolder(path)) {
        if (vl_debug_is_ready())
            vl_debug_log("Not saved: %s (%s)", path, profileClosedReason);
        else
            std::fprintf(stderr, "Not saved: %s (%s)\n", path, profileClosedReason);
        return 0;
    }
    char temporary[SAVE_PATH_SIZE];
    const unsigned serial = saveSerial.fetch_add(1);
    if (std::snprintf(temporary, sizeof temporary, "%s.saving-%ld-%u", path, (long)getpid(), serial) >=
        (int)sizeof temporary) {
        LogSaveFailure(path, "name too long", ENAMETOOLONG);
        return 0;
    }
    // A stale temporary of an earlier crashed process with our id goes.
    unlink(temporary);
    int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, (mode_t)mode);
    if (fd < 0) {
        LogSaveFailure(path, "create", errno);
        return 0;
    }
    const char* step = "write";
    int ok = 1;
    // The umask can only narrow the mode; a private file is made exactly
    // owner read-write whatever the umask says (a umask of 0277 would
    // otherwise leave a file its owner cannot rewrite).
    if (mode == SAVE_MODE_PRIVATE && fchmod(fd, (mode_t)mode) != 0) {
        step = "mode";
        ok = 0;
    }
    if (ok && headSize > 0)
        ok = WriteAll(fd, (const unsigned char*)head, headSize);
    if (ok)
        ok = WriteAll(fd, (const unsigned char*)data, size);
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
    if (ok && replace && rename(temporary, path) != 0) {
        step = "rename";
        error = errno;
        ok = 0;
    }
    if (ok && !replace) {
        error = ZDRenameNoReplace(temporary, path);
        if (error != 0) {
            step = "rename";
            ok = 0;
        }
    }
    if (!ok) {
        unlink(temporary);
        LogSaveFailure(path, step, error);
        errno = error;
        return 0;
    }
    // The rename itself lives in the folder: flush it too, or a power cut
    // could bring back the old name. A folder that refuses is not a failure
    // of the save, whose bytes are already in place.
    FlushFolderOf(path);
    return 1;
}

} // namespace

int ZDSaveFile(const char* path, const void* data, size_t size, int mode)
{
    return SaveThroughTemporary(path, nullptr, 0, data, size, mode, 1);
}

int ZDSaveNewFile(const char* path, const void* head, size_t headSize, const void* data, size_t size, int mode)
{
    return SaveThroughTemporary(path, head, headSize, data, size, mode, 0);
}

int ZDRenameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
    // A file system without that rename: a link never replaces either.
    if (link(from, to) != 0)
        return errno;
    if (unlink(from) != 0) {
        error = errno;
        unlink(to);
        return error;
    }
    return 0;
}

namespace {

struct GrowingFile
{
    int inUse;
    int fd;
    int broken;   // a failed append could not be taken back: no more appends
    long long bytes;
    char temporary[SAVE_PATH_SIZE];
};

GrowingFile growingFiles[GROWING_FILE_CAPACITY];

bool GrowingFileOpen(int file)
{
    return file >= 0 && file < GROWING_FILE_CAPACITY && growingFiles[file].inUse;
}

void CloseGrowingFile(int file)
{
    GrowingFile* g = &growingFiles[file];
    if (g->fd >= 0)
        close(g->fd);
    g->fd = -1;
    g->inUse = 0;
    g->broken = 0;
    g->bytes = 0;
}

} // namespace

int ZDOpenGrowingFile(const char* stem, int mode)
{
    if (!stem || !stem[0]) {
        errno = EINVAL;
        return -1;
    }
    if (IsInClosedProfileFolder(stem)) {
        errno = EACCES;
        return -1;
    }
    int file = -1;
    for (int i = 0; i < GROWING_FILE_CAPACITY && file < 0; i++)
        if (!growingFiles[i].inUse)
            file = i;
    if (file < 0) {
        errno = EMFILE;
        return -1;
    }
    GrowingFile* g = &growingFiles[file];
    const unsigned serial = saveSerial.fetch_add(1);
    if (std::snprintf(g->temporary, sizeof g->temporary, "%s.saving-%ld-%u", stem, (long)getpid(), serial) >=
        (int)sizeof g->temporary) {
        errno = ENAMETOOLONG;
        return -1;
    }
    unlink(g->temporary);
    g->fd = open(g->temporary, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, (mode_t)mode);
    if (g->fd < 0)
        return -1;
    if (mode == SAVE_MODE_PRIVATE && fchmod(g->fd, (mode_t)mode) != 0) {
        const int error = errno;
        close(g->fd);
        unlink(g->temporary);
        g->fd = -1;
        errno = error;
        return -1;
    }
    g->inUse = 1;
    g->broken = 0;
    g->bytes = 0;
    return file;
}

int ZDAppendGrowingFile(int file, const void* data, size_t size)
{
    VL_ASSERT(GrowingFileOpen(file));
    GrowingFile* g = &growingFiles[file];
    if (g->broken) {
        errno = EIO;
        return 0;
    }
    if (WriteAll(g->fd, (const unsigned char*)data, size)) {
        g->bytes += (long long)size;
        return 1;
    }
    // What the failed write left of its piece goes, or the next append
    // would land behind half a piece.
    const int error = errno;
    if (ftruncate(g->fd, (off_t)g->bytes) != 0 || lseek(g->fd, (off_t)g->bytes, SEEK_SET) < 0)
        g->broken = 1;   // the next append would not follow the last whole one
    errno = error;
    return 0;
}

const char* ZDGrowingFilePath(int file)
{
    VL_ASSERT(GrowingFileOpen(file));
    return growingFiles[file].temporary;
}

int ZDKeepGrowingFile(int file, const char* path, const void* head, size_t headSize)
{
    VL_ASSERT(GrowingFileOpen(file));
    GrowingFile* g = &growingFiles[file];
    const char* step = "write";
    int error = 0;
    int ok = 1;
    if (!path || !path[0] || (long long)headSize > g->bytes || (!head && headSize > 0)) {
        step = "no file name or room for its head";
        error = EINVAL;
        ok = 0;
    } else if (IsInClosedProfileFolder(path)) {
        step = profileClosedReason;
        error = EACCES;
        ok = 0;
    }
    if (ok && g->broken && ftruncate(g->fd, (off_t)g->bytes) != 0) {
        step = "trim";
        error = errno;
        ok = 0;
    }
    if (ok && headSize > 0) {
        ok = lseek(g->fd, 0, SEEK_SET) == 0 && WriteAll(g->fd, (const unsigned char*)head, headSize);
        error = errno;
    }
    if (ok) {
        step = "flush";
        ok = fsync(g->fd) == 0;
        error = errno;
    }
    if (close(g->fd) != 0 && ok) {
        step = "close";
        error = errno;
        ok = 0;
    }
    g->fd = -1;
    if (ok) {
        error = ZDRenameNoReplace(g->temporary, path);
        if (error != 0) {
            step = "rename";
            ok = 0;
        }
    }
    if (!ok) {
        unlink(g->temporary);
        LogSaveFailure(path ? path : "(no name)", step, error);
    } else {
        FlushFolderOf(path);
    }
    CloseGrowingFile(file);
    errno = error;
    return ok;
}

void ZDDropGrowingFile(int file)
{
    if (file == -1)
        return;
    VL_ASSERT(GrowingFileOpen(file));
    unlink(growingFiles[file].temporary);
    CloseGrowingFile(file);
}

namespace {

// The bytes of a regular file, read whole into memory (freed by the caller);
// null when it cannot be read or is larger than limit (errno set).
unsigned char* ReadWholeRegularFile(const char* path, size_t limit, size_t* size)
{
    *size = 0;
    FILE* file = ZDOpenRegularFile(path);
    if (!file)
        return nullptr;
    struct stat info;
    int error = 0;
    if (fstat(fileno(file), &info) != 0)
        error = errno;
    else if (info.st_size < 0 || (unsigned long long)info.st_size > limit)
        error = EFBIG;
    if (error != 0) {
        std::fclose(file);
        errno = error;
        return nullptr;
    }
    const size_t length = (size_t)info.st_size;
    unsigned char* data = (unsigned char*)std::malloc(length > 0 ? length : 1);
    if (!data) {
        std::fclose(file);
        errno = ENOMEM;
        return nullptr;
    }
    const size_t got = std::fread(data, 1, length, file);
    // One byte more than the size said means the file grew while read: the
    // copy would not be the file.
    unsigned char extra;
    const bool whole = got == length && !std::ferror(file) && std::fread(&extra, 1, 1, file) == 0;
    error = std::ferror(file) ? EIO : EAGAIN;
    std::fclose(file);
    if (!whole) {
        std::free(data);
        errno = error;
        return nullptr;
    }
    *size = length;
    return data;
}

// 1 when the regular file at name holds exactly size bytes of data.
int FileHoldsBytes(const char* name, const unsigned char* data, size_t size)
{
    struct stat info;
    if (stat(name, &info) != 0 || !S_ISREG(info.st_mode) || (unsigned long long)info.st_size != size)
        return 0;
    size_t held = 0;
    unsigned char* bytes = ReadWholeRegularFile(name, size, &held);
    const int same = bytes != nullptr && held == size && (size == 0 || std::memcmp(bytes, data, size) == 0);
    std::free(bytes);
    return same;
}

// 1 when both names are one file (a link made by an earlier run).
int SameFile(const char* a, const char* b)
{
    struct stat x, y;
    return stat(a, &x) == 0 && stat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

} // namespace

int ZDKeepCopyAside(const char* path, int names, char* aside, size_t asideSize)
{
    if (!path || !path[0] || !aside || asideSize == 0)
        return EINVAL;
    aside[0] = '\0';
    // Another copy's folder is not ours to change.
    if (IsInClosedProfileFolder(path))
        return EACCES;
    size_t size = 0;
    unsigned char* data = ReadWholeRegularFile(path, KEEP_COPY_MAX_BYTES, &size);
    int error = EEXIST;
    for (int n = 1; n <= names && error == EEXIST; n++) {
        if (std::snprintf(aside, asideSize, "%s.damaged-%d", path, n) >= (int)asideSize) {
            error = ENAMETOOLONG;
            break;
        }
        struct stat info;
        if (lstat(aside, &info) == 0) {
            // Kept by an earlier run that stopped before it saved over path.
            if (data ? FileHoldsBytes(aside, data, size) : SameFile(path, aside))
                error = 0;
            continue;
        }
        if (errno != ENOENT) {
            error = errno;
            break;
        }
        if (data && ZDSaveNewFile(aside, nullptr, 0, data, size, SAVE_MODE_PRIVATE)) {
            error = 0;
            break;
        }
        if (data && errno == EEXIST)
            continue;  // taken since the look: the next name
        // The bytes cannot be copied: a link keeps them, and never replaces.
        if (link(path, aside) == 0) {
            FlushFolderOf(aside);
            error = 0;
        } else {
            error = errno;
        }
    }
    std::free(data);
    if (error != 0)
        aside[0] = '\0';
    return error;
}

FILE* ZDOpenRegularFile(const char* path)
{
    if (!path || !path[0]) {
        errno = ENOENT;
        return nullptr;
    }
    // O_NONBLOCK so that opening a FIFO with no writer returns at once; the
    // type is then checked on the open file itself, so nothing can swap the
    // name between the check and the read.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat info;
    int error = 0;
    if (fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    if (error) {
        close(fd);
        errno = error;
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

int ZDIsRegularFile(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

FILE* ZDBeginSaveStream(SaveStream* s)
{
    s->data = nullptr;
    s->size = 0;
    s->file = open_memstream(&s->data, &s->size);
    return s->file;
}

int ZDFinishSaveStream(SaveStream* s, const char* path, int mode)
{
    if (!s->file) {
        std::free(s->data);
        s->data = nullptr;
        s->size = 0;
        LogSaveFailure(path ? path : "(no name)", "build", ENOMEM);
        return 0;
    }
    // A memory stream fails only when memory runs out; its error flag (or
    // its close) says so, and then the bytes are incomplete.
    const int built = !std::ferror(s->file);
    const int closed = std::fclose(s->file) == 0;
    s->file = nullptr;
    int ok = 0;
    if (built && closed)
        ok = ZDSaveFile(path, s->data ? s->data : "", s->size, mode);
    else
        LogSaveFailure(path ? path : "(no name)", "build", ENOMEM);
    std::free(s->data);
    s->data = nullptr;
    s->size = 0;
    return ok;
}
