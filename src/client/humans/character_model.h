// Character model files (.cmc): skinned body meshes (outfits, neckties,
// necklaces) bound to the 16-bone skeleton, and the models built from them:
// a static model in the character number's model slot and a skinned corner
// list uploaded to the character number's GPU buffer.
//
// File layout (little-endian): a 4-byte tag (ignored), int32 version (2),
// int32 bone count B (at most 16), B bone offsets from their parents (3
// floats each), int32 vertex count V (at most 8192), V vertex records
// (position, then per bone its offset and weight, then u and v), int32
// triangle count T (3T at most 8192), and 3T vertex indices below V.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "world/binary_io.h"

constexpr int CHARACTER_MODEL_COUNT = 64;
constexpr int32_t CMC_VERSION = 2;
constexpr int CMC_MAX_BONES = 16;
constexpr int CMC_MAX_VERTICES = 8192;
constexpr int CMC_MAX_CORNERS = 8192;
constexpr int CMC_MAX_TRIANGLES = CMC_MAX_CORNERS / 3;
constexpr int CMC_TAG_BYTES = 4;
constexpr int CHARACTER_MAX_INFLUENCES = 4;
constexpr int CHARACTER_FLOATS_PER_VERTEX = 16;
// File units of the bone offsets against world units.
constexpr float CMC_FILE_SCALE = 1.125f;

// The character model numbers the start-up loads, with their file names.
struct CharacterModelName
{
    int number;
    const char* name;
};
constexpr int CHARACTER_MODEL_FILE_COUNT = 12;
extern const CharacterModelName characterModelNames[CHARACTER_MODEL_FILE_COUNT];

// Male necklaces sit 1/64 toward -z of where their file places them.
constexpr int CHARACTER_NECKLACE_SHIFTED_FIRST = 22;
constexpr int CHARACTER_NECKLACE_SHIFTED_LAST = 23;
constexpr float CHARACTER_NECKLACE_SHIFT = 0.015625f;

// One vertex of a file as it stands.
struct CmcVertex
{
    Vec3 position;
    Vec3 offsets[CMC_MAX_BONES];   // from each bone, file units
    float weights[CMC_MAX_BONES];
    float u;
    float v;
};

// A whole file as read (or about to be written).
struct CmcFile
{
    uint8_t tag[CMC_TAG_BYTES];
    int32_t version;
    int32_t boneCount;
    Vec3 boneOffsets[CMC_MAX_BONES];   // from the parent, file units (0 past the count)
    int32_t vertexCount;
    CmcVertex vertices[CMC_MAX_VERTICES];
    int32_t triangleCount;
    int32_t triangles[CMC_MAX_TRIANGLES][3];
};

// Reads or writes one file through the stream; values are held as the file
// has them (offsets in file units, 1.125 to a world unit). A reader refuses, with the stream's error flag,
// a version other than 2, counts outside the limits or longer than the
// stream, and any index outside the vertex list. Returns 1 on success.
int StreamCharacterModelFile(BinaryStream* s, CmcFile* file);

// One corner of the skinned model, 64 bytes, uploaded as it stands.
struct CharacterVertex
{
    Vec3 position;
    float u;
    float v;
    Vec3 normal;
    int32_t boneIds[CHARACTER_MAX_INFLUENCES];
    float weights[CHARACTER_MAX_INFLUENCES];
};
static_assert(sizeof(CharacterVertex) == CHARACTER_FLOATS_PER_VERTEX * 4, "a corner is 64 bytes");

struct CharacterBone
{
    Vec3 restPosition;   // in the model's rest pose
    Vec3 parentOffset;   // the file's offset from the parent, scaled
};

struct CharacterModel
{
    int32_t vertexCount;        // corners, 3 per triangle
    int32_t floatsPerVertex;    // 16
    CharacterVertex vertices[CMC_MAX_CORNERS];
    CharacterBone bones[CMC_MAX_BONES];
};

extern CharacterModel characterModelRecords[CHARACTER_MODEL_COUNT];

// The working file of the loader (the last file read).
extern CmcFile characterModelFile;

// Reads "data/model/<name>.cmc" and builds character model n (0..63). A
// missing or bad file gives an empty model under n and one log line.
void LoadCharacterModel(int n, const char* name);

// Builds character model n from file (the static model, the record and the
// upload). An empty file (no vertices) builds an empty model.
void BuildCharacterModel(int n, const CmcFile* file);

// The 12 character models of the start-up, in their order.
void LoadCharacterModels();

// Empties every record and the working file.
void ResetCharacterModels();
