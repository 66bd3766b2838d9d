#pragma once

// The drawing layer's GL program kept as the driver's own binary in the
// per-user folder, so that later starts skip the driver's compile and link
// of its shader sources (a good part of the start-up with a software GL).
//
// The file (all numbers little-endian):
//   0  "VLPB"
//   4  u32 layout version (PROGRAM_BINARY_VERSION)
//   8  u64 key: the shader sources and the driver's vendor, renderer and
//      version strings (ZDProgramBinaryKey)
//  16  u32 the driver's binary format
//  20  u32 length of the binary
//  24  u64 ZDFnv1a64 of the binary
//  32  the binary; nothing follows it
// A file that is damaged, cut short, of another layout, made for other
// sources or another driver, or that the driver itself refuses, is set aside
// with one log line: the program is compiled from its sources as without a
// file and a fresh binary is saved over it.

#include <cstddef>
#include <cstdint>

#include "foundation/platform.h"

constexpr char PROGRAM_BINARY_FILE_NAME[] = "gl-program.bin";
constexpr uint32_t PROGRAM_BINARY_VERSION = 1;
constexpr int32_t PROGRAM_BINARY_HEADER_BYTES = 32;
// Far above what drivers give for the two small shaders (a software GL:
// about 5 KB); a larger binary is neither kept nor read.
constexpr int32_t PROGRAM_BINARY_MAX_BYTES = 256 * 1024;
constexpr int32_t PROGRAM_BINARY_FILE_MAX = PROGRAM_BINARY_HEADER_BYTES + PROGRAM_BINARY_MAX_BYTES;

// What ZDDecodeProgramBinary found.
constexpr int PROGRAM_BINARY_GOOD = 0;
constexpr int PROGRAM_BINARY_DAMAGED = 1;   // cut short, too long, bad magic, length or checksum
constexpr int PROGRAM_BINARY_OTHER_LAYOUT = 2;
constexpr int PROGRAM_BINARY_STALE = 3;     // made for other sources or another driver

// Where the binary is kept: the per-user folder's file, or "" (set before
// ZDInit) to compile at every start and keep nothing.
extern char programBinaryPath[PATH_TEXT_SIZE];

// 1 when the drawing layer's program came from the stored binary at its
// last start, 0 when it was compiled from its sources.
extern int batchProgramFromBinary;

// FNV-1a, 64 bits, of size bytes, continuing from hash (start with
// FNV64_OFFSET_BASIS).
constexpr uint64_t FNV64_OFFSET_BASIS = 0xcbf29ce484222325ull;
uint64_t ZDFnv1a64(uint64_t hash, const void* data, size_t size);

// The key of count texts (null ones count as ""), each followed by a zero
// byte so that moving text from one to the next changes the key.
uint64_t ZDProgramBinaryKey(const char* const* texts, int count);

// Writes the file of a binary of length bytes into out (capacity bytes);
// returns the file's size, or 0 when it does not fit or the length is 0 or
// above PROGRAM_BINARY_MAX_BYTES.
int32_t ZDEncodeProgramBinary(uint8_t* out, int32_t capacity, uint64_t key, uint32_t format, const uint8_t* binary,
                              int32_t length);

// Checks size bytes of a file against key; on PROGRAM_BINARY_GOOD sets the
// format and the binary's offset and length in the file.
int ZDDecodeProgramBinary(const uint8_t* file, int32_t size, uint64_t key, uint32_t* format, int32_t* offset,
                          int32_t* length);

// Links program from the file at path when it holds a good binary for key
// that the driver takes; 1 then. 0 (the program untouched) when there is no
// path, no binary support, no file, or the file is refused (logged); -1 when
// the driver refused the binary (logged): the program object is then best
// replaced by a fresh one.
int ZDLoadProgramBinary(uint32_t program, const char* path, uint64_t key);

// Saves the linked program's binary for key to path (crash-safe); 1 when
// saved. Nothing is saved without a path or binary support.
int ZDSaveProgramBinary(uint32_t program, const char* path, uint64_t key);
