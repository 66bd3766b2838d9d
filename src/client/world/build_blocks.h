// Build-block files: buildblock/<name>.wkl in a map folder, one build block
// (sixteen wall-panel designs) per file. The table itself (buildBlocks) and
// its records are in "world/build_block.h".
//
// File layout (little-endian, 4-byte fields, no gaps): int32 version 1, then
// sixteen panel blocks of kind, opening offset/width/bottom/height, triple
// count and triples (3 int32 each), quad count and quads (tag, offset,
// width, bottom, height), box count and boxes (type, offset, width, bottom,
// height). A file whose counts are all 0 is 516 bytes long.
#pragma once

#include <cstdint>

#include "world/binary_io.h"
#include "world/build_block.h"

constexpr int32_t BUILD_BLOCK_FILE_VERSION = 1;

// Lists buildblock/*.wkl of the current folder, sorts the file names in byte
// order, cuts each at its first dot and loads the first 64 into records 0
// upwards (every name is emptied first). Names that are not safe file names
// are left out (with a log line).
void LoadBuildBlocks();

// Reads buildblock/<name>.wkl into record n (0..63). A missing file, a wrong
// version, an unsafe name or a malformed file (counts above 2 triples, 16
// quads or 16 boxes; a file that ends early) leaves the record unchanged and
// gives 0; a loaded file gives 1. A negative count loads no entries and is
// stored as 0.
int LoadBuildBlock(const char* name, int32_t n);

// Writes record n to buildblock/<name>.wkl of the map folder (MapFolder,
// the folder LoadBuildBlocks lists) through the crash-safe save; 1 when the
// whole file was written.
int SaveBuildBlock(const char* name, int32_t n);

// The panel layout over a stream, shared by the loader and the writer: moves
// the sixteen panels of one build block (not its name). A reader refuses
// counts above the capacities and stores negative counts as 0.
void StreamBuildBlockPanels(BinaryStream* s, BuildBlock* block);

// Reads a whole build-block file (version and panels) from a stream into
// *block; 1 when it is well formed.
int ReadBuildBlockFile(BinaryStream* s, BuildBlock* block);
