// Block geometry files and sections (see the header).
#include "world/block_file.h"

#include "foundation/safe_file.h"

#include <cstdio>
#include <cstring>

BlockSectionHeader blockGeometry;
BlockSectionPatch blockPatches[BLOCK_SECTION_MAX_PATCHES];
int32_t blockBoxCount;
BlockSectionBox blockBoxes[BLOCK_SECTION_MAX_BOXES];

static const int32_t BEZIER_MIN_DEGREE = 1;
static const int32_t BEZIER_MAX_DEGREE = 3;

void ClearBlockGeometry()
{
    // Zeroing the header also zeroes the patch count. The patch and box records keep their old
    // bytes, so they may be read only up to the two counts.
    std::memset(&blockGeometry, 0, sizeof(blockGeometry));
    blockBoxCount = 0;
}

static int BlockSizeFits(int32_t v)
{
    return v >= 1 && v <= BLOCK_TYPE_MAX_SIZE;
}

static int DegreeFits(int32_t d)
{
    return d >= BEZIER_MIN_DEGREE && d <= BEZIER_MAX_DEGREE;
}

// The disk order of a patch is degree before steps, u before v, and each
// control point followed by its texture pair.
static void StreamBlockPatch(BinaryStream* s, BlockSectionPatch* p)
{
    // Six words and 16 entries of 20 bytes make 24 + 320 = 344 bytes, which BLOCK_PATCH_FILE_BYTES
    // must match.
    StreamInt32(s, &p->degreeU);
    StreamInt32(s, &p->stepsU);
    StreamInt32(s, &p->degreeV);
    StreamInt32(s, &p->stepsV);
    StreamInt32(s, &p->material);
    StreamInt32(s, &p->autoProjection);
    for (int j = 0; j < 16; ++j) {
        StreamVec3(s, &p->points[j]);
        StreamFloat32(s, &p->texCoords[j][0]);
        StreamFloat32(s, &p->texCoords[j][1]);
    }
    if (!s->writing && (!DegreeFits(p->degreeU) || !DegreeFits(p->degreeV)))
        FailStream(s);
}

static void StreamBlockBox(BinaryStream* s, BlockSectionBox* b)
{
    // Eight corners of 12 bytes, six words and the mask make 96 + 24 + 4 = 124 bytes, as
    // BLOCK_BOX_FILE_BYTES says.
    for (int c = 0; c < 8; ++c)
        StreamVec3(s, &b->corners[c]);
    StreamInt32Array(s, b->words, 6);
    StreamInt32(s, &b->faceMask);
}

void StreamBlockGeometryBody(BinaryStream* s, int withBoxes)
{
    // A reader fills the shared tables directly, so by the time an error shows, the former
    // geometry is partly overwritten. That is why both callers clear the tables on failure.
    BlockSectionHeader& h = blockGeometry;
    StreamInt32(s, &h.sizeX);
    StreamInt32(s, &h.sizeY);
    StreamInt32(s, &h.sizeZ);
    StreamInt32(s, &h.floor);
    StreamInt32(s, &h.ceiling);
    StreamInt32(s, &h.wallPosZ);
    StreamInt32(s, &h.wallNegX);
    StreamInt32(s, &h.wallNegZ);
    StreamInt32(s, &h.wallPosX);
    if (!s->writing && (!BlockSizeFits(h.sizeX) || !BlockSizeFits(h.sizeY) || !BlockSizeFits(h.sizeZ)))
        FailStream(s);
    // Returns 0 after an error, including a size refused above, so the loop below does not run
    // then.
    const int32_t patches = StreamCount(s, &h.patchCount, BLOCK_SECTION_MAX_PATCHES, BLOCK_PATCH_FILE_BYTES);
    for (int32_t i = 0; i < patches && !s->error; ++i)
        StreamBlockPatch(s, &blockPatches[i]);
    if (!withBoxes) {
        // A reader must drop the boxes of the geometry held before, or they would be joined to the
        // new one. A writer leaves them, as the table is its source.
        if (!s->writing)
            blockBoxCount = 0;
        return;
    }
    const int32_t boxes = StreamCount(s, &blockBoxCount, BLOCK_SECTION_MAX_BOXES, BLOCK_BOX_FILE_BYTES);
    for (int32_t i = 0; i < boxes && !s->error; ++i)
        StreamBlockBox(s, &blockBoxes[i]);
}

int SerializeBlockSection(BinaryStream* s)
{
    if (s->writing) {
        WriteStreamInt32(s, BLOCK_SECTION_VERSION);
        StreamBlockGeometryBody(s, 1);
        return s->error ? 0 : 1;
    }
    const int32_t version = ReadStreamInt32(s);
    // Nothing has been written to the tables yet, so they keep their former geometry.
    if (s->error || version != BLOCK_SECTION_VERSION)
        return 0;
    StreamBlockGeometryBody(s, 1);
    if (s->error) {
        ClearBlockGeometry();
        return 0;
    }
    return 1;
}

int LoadBlockFile(const char* name)
{
    if (!IsSafeFileName(name)) {
        LogWorldFileProblem("block geometry: refused the name \"%.64s\"", name ? name : "");
        return 0;
    }
    char path[64];
    // The checked name has at most 31 characters, so the path needs 6 + 31 + 4 and the closing
    // zero, 42 of the 64 bytes.
    std::snprintf(path, sizeof(path), "block/%s.wkl", name);
    FILE* file = ZDOpenRegularFile(path);
    if (!file) {
        LogWorldFileProblem("block geometry: cannot open %s", path);
        return 0;
    }
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    const int32_t version = ReadStreamInt32(&s);
    if (s.error || version < BLOCK_FILE_MIN_VERSION || version > BLOCK_FILE_MAX_VERSION) {
        std::fclose(file);
        LogWorldFileProblem("block geometry: refused %s (version %d)", path, (int)version);
        return 0;
    }
    // Version 1 passes 0 and leaves the box list empty; version 2 passes 1.
    StreamBlockGeometryBody(&s, version >= BLOCK_FILE_VERSION_WITH_BOXES);
    // Closed before the error test so that both outcomes release the file; the flag lives in the
    // stream record and can still be read.
    std::fclose(file);
    if (s.error) {
        ClearBlockGeometry();
        LogWorldFileProblem("block geometry: refused %s (bad size, count or degree, or too short)", path);
        return 0;
    }
    return 1;
}
