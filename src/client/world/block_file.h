// Block geometries: the shape of one block type that is more than a cube
// (its size in cells, which outer sides carry cube faces, Bezier patches and
// boxes), as a standalone file block/<name>.wkl (versions 1 and 2) or as a
// block section of the world archive. One geometry is held at a time.
//
// Layout (little-endian): int32 version (file 1 or 2, section 1); ten int32
// header words (size x, y, z; the six side switches bottom, top, +z, -x, -z,
// +x; patch count); per patch uDegree, uSteps, vDegree, vSteps, attribute,
// autoDirection and 16 entries of x, y, z, u, v (344 bytes); then, in
// version-2 files and every section, int32 box count and per box 8 corners,
// 6 int32 attribute words and int32 face mask (124 bytes).
//
// The records are those of the block type setup, which reads the same
// section layout from the open archive (see "world/block_type_setup.h").
#pragma once

#include <cstdint>

#include "world/binary_io.h"
#include "world/block_type_setup.h"

constexpr int BLOCK_PATCH_FILE_BYTES = 344;
constexpr int BLOCK_BOX_FILE_BYTES = 124;
constexpr int BLOCK_HEADER_FILE_BYTES = 40;
constexpr int32_t BLOCK_FILE_MIN_VERSION = 1;
constexpr int32_t BLOCK_FILE_MAX_VERSION = 2;
constexpr int32_t BLOCK_FILE_VERSION_WITH_BOXES = 2;

// The block geometry tables.
extern BlockSectionHeader blockGeometry;
extern BlockSectionPatch blockPatches[BLOCK_SECTION_MAX_PATCHES];
extern int32_t blockBoxCount;
extern BlockSectionBox blockBoxes[BLOCK_SECTION_MAX_BOXES];

// Reads block/<name>.wkl of the current folder. A missing file or a version
// other than 1 or 2 leaves the tables unchanged; a malformed file (sizes
// outside 1..255, more than 512 patches or 1024 boxes, a degree outside
// 1..3, a file that ends early) empties them. Returns 1 when loaded.
int LoadBlockFile(const char* name);

// Reads or writes (by the stream's direction) one block section body at the
// stream's position. Reading: 0 when the first int32 is not 1 (nothing else
// read) or when the body is malformed (tables emptied); 1 otherwise.
int SerializeBlockSection(BinaryStream* s);

// The body after the version word, shared by the file and the section:
// header, patches and (withBoxes) the box list. A reader refuses what
// LoadBlockFile refuses by setting the stream's error flag.
void StreamBlockGeometryBody(BinaryStream* s, int withBoxes);

// Empties the tables (header zero, no patches, no boxes).
void ClearBlockGeometry();
