// CMod model files (data/model/<name>.cmo): the guns and magazines, the cell
// phone, the walkie-talkie, the grenade, the ball, and the heads and hair.
//
// Layout (little-endian after the magic):
//   "CMod", version (1..3), vertexCount,
//   vertexCount x {x, y, z, [u, v when version 3], word},
//   faceCount, faceCount x {cornerCount, corners, word, [quadFlag when >= 2]},
//   extraCount, extraCount x int32 (kept, never used).
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "world/binary_io.h"

constexpr int CMOD_MAX_VERTICES = 16384;  // what the model builder holds
constexpr int CMOD_MAX_FACES = 32768;
constexpr int CMOD_FACE_MAX_CORNERS = 8;
constexpr int CMOD_MAX_EXTRAS = 1024;     // extras kept; any further ones are read past
constexpr int CMOD_NAME_MAX = 48;
constexpr float CMOD_ITEM_SCALE = 0.375f;     // item mode's scale of every position
// The extras a file may list (read past beyond CMOD_MAX_EXTRAS), and so the
// largest file taken: one that claims more is refused with its size, before a
// byte of it is read.
constexpr int64_t CMOD_LISTED_EXTRAS_MAX = 4 * 1024 * 1024;
constexpr int64_t CMOD_FILE_MAX_BYTES = 4 + 4 + 4 + (int64_t)CMOD_MAX_VERTICES * 24 + 4 +
                                        (int64_t)CMOD_MAX_FACES * (4 + 4 * CMOD_FACE_MAX_CORNERS + 4 + 4) + 4 +
                                        4 * CMOD_LISTED_EXTRAS_MAX;

struct CModFace
{
    int32_t cornerCount;
    int32_t corners[CMOD_FACE_MAX_CORNERS];
    int32_t faceWord;  // kept, never used
    int32_t quadFlag;  // 0 in version 1; a quad with a non-zero flag is dropped
};

struct CModWorkspace
{
    int32_t version;
    int32_t vertexCount;
    Vec3 positions[CMOD_MAX_VERTICES];
    float vertexUV[CMOD_MAX_VERTICES][2];
    int32_t vertexWords[CMOD_MAX_VERTICES];
    int32_t faceCount;
    CModFace faces[CMOD_MAX_FACES];
    int32_t extraCount;
    int32_t extras[CMOD_MAX_EXTRAS];
};

extern CModWorkspace cmodWorkspace;

// Reads or writes a whole .cmo file from or into the workspace. A reader
// returns 0 for a wrong magic or version (nothing else read) and for a short
// file, a count outside the workspace, a corner count above 8 or a corner
// index outside the vertex list (the stream's error set); the workspace is
// then emptied.
int StreamCModFile(BinaryStream* s);

// Reads "data/model/<name>.cmo" into model slot `slot` and finishes it flat.
// With itemType -1 (a plain model) the slot decides the corrections (phone
// and walkie-talkie scales, head and hair offsets, the M-16 shift, a half
// turn about y). With an item type (item mode) every position is scaled by
// 0.375 and nothing else, and the type's model hull (ItemType.modelHull)
// gets the scaled vertices and one face per file face (its corner count and
// corners, whatever the count or quad flag). A model reaching beyond the
// unit sphere keeps its vertices and gets no triangles (nor hull faces). A
// missing or refused file leaves the slot (and the type) untouched; a
// refusal logs one line. Item mode refuses a model whose vertices or faces
// overfill the hull or whose face has more corners than a hull face holds.
void LoadCModModel(int slot, int itemType, const char* name);

// Empties the workspace.
void ResetCModWorkspace();
