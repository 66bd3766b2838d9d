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

// Keeps a copy of the file at path beside it, under the first free name
// "<path>.damaged-N" (N from 1 to names), and leaves path itself where it is,
// so that a stop at any moment before path is saved over leaves the old bytes
// in place as well as aside. The copy is written whole through the save
// (never over anything, mode SAVE_MODE_PRIVATE: such files may hold a
// password); where its bytes cannot be read or written (no permission to
// read, a full disk, a file larger than KEEP_COPY_MAX_BYTES) a hard link
// keeps them instead. A name that already holds the same bytes is taken as
// the copy, so that a program stopped before its save keeps one copy however
// often it starts again. Writes the name into aside. Returns 0, or the error
// (EEXIST when every name holds other bytes).
constexpr size_t KEEP_COPY_MAX_BYTES = 64u * 1024u * 1024u;
int ZDKeepCopyAside(const char* path, int names, char* aside, size_t asideSize);

// A file too long to hold in memory (a game's recording) is written as it
// goes: its bytes are appended to a temporary beside where it may be kept
// ("<stem>.saving-PID-N", the save's own temporaries, so that one a killed
// process left behind goes at the next start with theirs), and at its end it
// is either kept under a new name, whole, by the rules of ZDSaveNewFile, or
// dropped. The open growing files are a small table; each is named by its
// index.
constexpr int GROWING_FILE_CAPACITY = 4;
// Creates the temporary for stem (mode as for ZDSaveFile). Returns its index,
// or -1 (errno set; a folder closed to saves gives EACCES) with nothing made.
int ZDOpenGrowingFile(const char* stem, int mode);
// Appends size bytes. A write that fails part-way (a full disk, a file-size
// limit) is taken back, so the file holds whole appends only. Returns 1, or
// 0 with errno set.
int ZDAppendGrowingFile(int file, const void* data, size_t size);
// The temporary's path.
const char* ZDGrowingFilePath(int file);
// Writes head over the file's first headSize bytes (appended as room for
// it), flushes it to the disk and gives it the name path where nothing
// stands under it (never over anything: EEXIST), then flushes the folder.
// The entry is closed either way and a failed keep removes the temporary
// and logs one line. Returns 1 when path holds the whole file, else 0
// (errno set).
int ZDKeepGrowingFile(int file, const char* path, const void* head, size_t headSize);
// Closes the entry and removes its temporary. -1 is no file.
void ZDDropGrowingFile(int file);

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
