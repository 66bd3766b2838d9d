#pragma once

// Files in and out of the program.
//
// Every file the program writes goes through ZDSaveFile: the bytes go to a
// temporary file in the target's folder, which is flushed to the disk and then
// renamed over the target, and the folder itself is flushed. At every moment
// the target holds either its old bytes or all of the new ones, so a full
// disk, a file-size limit or a crash during the save never leaves a truncated
// settings file behind. A failed save logs one line naming the file and the
// reason and leaves the old file as it was. A file in the per-user folder
// while that folder is closed to saves (profile_lock.h) is refused the same
// way, with the reason.
//
// Files are read only when they are regular files: a FIFO or a device under
// the name of a settings file would otherwise block start-up forever.

#include <cstddef>
#include <cstdio>

constexpr int SAVE_MODE_PRIVATE = 0600;  // the per-user folder: settings, identity, rules
constexpr int SAVE_MODE_SHARED = 0644;   // game data and files beside the program

// Replaces path with size bytes of data (a new file gets mode, as reduced by
// the umask for SAVE_MODE_SHARED; SAVE_MODE_PRIVATE is kept as it is). Returns
// 1 when the new bytes are in place, 0 when the save failed and the old file,
// if any, is unchanged.
int ZDSaveFile(const char* path, const void* data, size_t size, int mode);

// As ZDSaveFile, but never over anything: when path exists (a file, a folder,
// a link) by the time the new bytes are in place, the save fails (logged,
// errno EEXIST) and the temporary is removed. The bytes come in two pieces,
// head (headSize bytes, may be null with 0) then data: a large body (a
// replay's frames) is written from where it lies, not copied behind its
// header first.
int ZDSaveNewFile(const char* path, const void* head, size_t headSize, const void* data, size_t size, int mode);

// Renames from to to unless something stands under to. Returns 0, or the
// error (EEXIST when to exists).
int ZDRenameNoReplace(const char* from, const char* to);

// Writers built on stdio (fprintf of key lines) collect their bytes in
// memory and then save them in one go:
//   SaveStream out;
//   FILE* file = ZDBeginSaveStream(&out);   // null when no memory
//   fprintf(file, ...);                       // a null file is skipped
//   ZDFinishSaveStream(&out, path, SAVE_MODE_PRIVATE);
struct SaveStream {
    FILE* file;   // the memory stream being written; null when it could not be made
    char* data;   // its bytes, valid after the stream is closed
    size_t size;  // their count
};

// Opens s->file as a stream into memory; returns it (null when no memory).
FILE* ZDBeginSaveStream(SaveStream* s);

// Closes the stream and saves what was written to path with ZDSaveFile (a
// stream that could not be made or ran out of memory saves nothing and
// logs). Frees the memory in every case. Returns ZDSaveFile's answer.
int ZDFinishSaveStream(SaveStream* s, const char* path, int mode);

// Opens path for reading in binary mode when it names a regular file; returns
// null (errno set: ENOENT, EISDIR for a folder, EINVAL for a FIFO, device or
// socket) otherwise. Never blocks on a FIFO.
FILE* ZDOpenRegularFile(const char* path);

// 1 when path names a regular file.
int ZDIsRegularFile(const char* path);

// ---- Test seam --------------------------------------------------------------

// When set to n >= 0, the n-th write call of later saves (counting from 0
// across saves) fails with ENOSPC, as a full disk would; -1 (the default)
// turns it off. Saves write in pieces of SAVE_WRITE_PIECE bytes, so a large
// file fails part-way.
constexpr size_t SAVE_WRITE_PIECE = 64 * 1024;
extern int saveFailWriteAt;
