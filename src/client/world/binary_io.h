// Bounded little-endian binary streams for the world files (build blocks,
// buildings, the city file, the world archive and block geometries).
//
// One record, BinaryStream, either reads (from a file or a memory block) or
// writes (into a growable memory buffer). Every field goes through a Stream*
// function that takes a pointer to the field: a reader fills it, a writer
// sends it. A file layout is therefore written once, as one function over a
// stream, and the reader and the writer of that layout are the same code.
//
// A reader never reads at or past `end`: a read that would do so, or that the
// file cannot satisfy, sets the sticky `error` flag and stores 0 (or an empty
// name) into its field; every later read does the same. A loader checks the
// flag once, after a whole file or section, and refuses the file whole.
//
// Writers build the whole file in memory and the caller then saves it with
// one ZDSaveFile, so that a file that cannot be written keeps its old bytes.
// A writer sets the error flag when the buffer cannot grow or a layout finds
// a value it cannot write.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/math.h"

// The largest file a writer builds (file offsets are 32-bit in the archive).
constexpr int64_t BYTE_BUFFER_MAX = 0x7FFFFFFF;

// A growable block of bytes that writers fill.
struct ByteBuffer
{
    uint8_t* data;     // malloc'd; null while nothing is allocated
    int64_t size;      // bytes written (the highest position reached)
    int64_t capacity;  // bytes allocated
};

struct BinaryStream
{
    FILE* file;             // readers: the file read; null for a memory source
    const uint8_t* memory;  // readers: the memory block read when file is null
    ByteBuffer* output;     // writers: the buffer written
    int writing;            // 1 writes, 0 reads
    int64_t position;       // absolute position in the file, memory block or buffer
    int64_t end;            // readers: first position that may not be read
    int error;              // sticky: set by any failed read or write
    const char* problem;    // readers: why the first failure happened (a phrase), null before
};

// A reader over [current position of file, end). end < 0 means "the end of
// the file".
void BeginFileReader(BinaryStream* s, FILE* file, int64_t end);
// A reader over size bytes of memory.
void BeginMemoryReader(BinaryStream* s, const void* data, int64_t size);
// A writer appending at the end of buffer.
void BeginMemoryWriter(BinaryStream* s, ByteBuffer* buffer);
// A writer overwriting buffer from position (0..buffer->size; beyond the
// current end the buffer grows). Another position sets the error flag.
void BeginMemoryWriterAt(BinaryStream* s, ByteBuffer* buffer, int64_t position);
// Frees the buffer's bytes and empties it.
void FreeByteBuffer(ByteBuffer* buffer);

// The size of an open file in bytes (its position is kept); -1 on failure.
int64_t GetFileSize(FILE* file);

// Bytes a reader may still read (0 for writers and failed readers).
int64_t StreamBytesLeft(const BinaryStream* s);

// Field transfers: read into *value or write *value.
void StreamInt32(BinaryStream* s, int32_t* value);
void StreamUint32(BinaryStream* s, uint32_t* value);
void StreamFloat32(BinaryStream* s, float* value);
void StreamVec3(BinaryStream* s, Vec3* value);
void StreamInt32Array(BinaryStream* s, int32_t* values, int64_t count);
void StreamInt16Array(BinaryStream* s, int16_t* values, int64_t count);
void StreamBytes(BinaryStream* s, void* bytes, int64_t count);

// A name field of `size` bytes holding NUL-terminated text. All `size` bytes
// are moved; a reader then forces the last byte to 0, so that the text always
// ends inside its block, and a writer writes 0 in place of the last byte.
void StreamName(BinaryStream* s, char* block, int32_t size);

// Sets a name block that the program fills (as opposed to one read from a
// file): text cut to size - 1 characters, and every byte after it zero, so
// that no older, longer name left in the block reaches a file. (StreamName
// writes the whole block as it is, which keeps files read from disk byte for
// byte.)
void SetNameBlock(char* block, int32_t size, const char* text);

// A count of records that go into a table of `capacity` records, each taking
// at least `recordBytes` bytes in the file. A reader refuses (sets the error
// flag and stores 0) a count below 0, above the capacity, or for more records
// than the rest of the stream can hold; a writer refuses a count outside
// 0..capacity. Returns the count to loop over (0 after an error).
int32_t StreamCount(BinaryStream* s, int32_t* count, int32_t capacity, int64_t recordBytes);

// Sets the error flag; used by layouts that find a value out of range.
void FailStream(BinaryStream* s);

// Moves a reader past count bytes without reading them (a list the program
// does not keep); past the end it fails as a read would.
void SkipStreamBytes(BinaryStream* s, int64_t count);

// Why a reader failed, as the end of "... refused: <problem>": "it ends
// early", "it holds a count out of range", "it holds a value out of range",
// "it could not be read"; "it could not be read" too before any failure.
const char* StreamProblem(const BinaryStream* s);

// Convenience for version words that are read and compared, or written.
int32_t ReadStreamInt32(BinaryStream* s);
void WriteStreamInt32(BinaryStream* s, int32_t value);

// ---------------------------------------------------------------------------
// Names used as paths, and problem reports.
// ---------------------------------------------------------------------------

// Longest map, building or file name that may become part of a path.
constexpr int MAX_SAFE_FILE_NAME = 31;

// 1 when name matches [A-Za-z0-9_.-]{1,31} and does not start with a dot:
// the only names read from data files or peers that are ever used in a path.
int IsSafeFileName(const char* name);

// Writes one line about a refused or missing world file to the diagnostics
// log (stderr while the console is off). Counted, and the last line kept, so
// that tests can see that a refusal says so exactly once.
void LogWorldFileProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens a game data file for a reader. Returns the file when path names a
// regular file of at most maxBytes bytes (the largest file its format can
// hold) that can be read. Otherwise null, with *why null when there is no such
// file (the caller knows whether that matters), else *why saying what is
// wrong ("it is a folder", "it is not a regular file", "it cannot be read
// (Permission denied)", "it has 2147483648 bytes, more than its format
// holds"). Never blocks on a FIFO; nothing is read before the checks.
FILE* OpenDataFile(const char* path, int64_t maxBytes, const char** why);

// One line "<kind> <path> refused: <why>" (LogWorldFileProblem), only the
// first time that path is refused since ResetWorldFileProblems: a file that
// several loaders take, or one loader twice, is told once.
void LogFileRefusal(const char* kind, const char* path, const char* why);

constexpr int WORLD_FILE_PROBLEM_SIZE = 256;
constexpr int REFUSED_PATHS_KEPT = 256;
extern int32_t worldFileProblemCount;
extern char lastWorldFileProblem[WORLD_FILE_PROBLEM_SIZE];
void ResetWorldFileProblems();

// ---- Test seam --------------------------------------------------------------

// When set to n >= 0, the n-th time a memory writer's buffer must grow
// (counting from 0) the growth fails as an allocation without memory would,
// and the writer's error is set; -1 (the default) turns it off.
extern int byteBufferFailGrowAt;
