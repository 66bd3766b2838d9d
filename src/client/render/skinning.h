// Skinned humans: every frame each human's clothing models (a body variant,
// optionally a necktie and a necklace) are posed on the GPU by the skinning
// program with rasterizing off and transform feedback on, one after the
// other into the vertex buffer of the human's own model slot, which is then
// drawn and shadowed like any static model for the rest of the frame.
//
// The slot's buffer holds HUMAN_POSE_MAX_TRIANGLES triangles; clothing that
// would not fit is left out (a body that alone does not fit is not drawn),
// so no draw ever reads past the buffer.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "models/world_assets.h"
#include "records/human.h"

constexpr int SKIN_BONES = 16;                   // bones per character model
constexpr int SKIN_BONES_PER_VERTEX = 4;
constexpr int CHARACTER_MODEL_COUNT = 64;        // character model numbers
constexpr int CHARACTER_FLOATS_PER_VERTEX = 16;  // pos 3, uv 2, normal 3, 4 int bone ids, 4 weights
constexpr int HUMAN_POSE_MAX_TRIANGLES = 2048;   // the posed buffer of each human
// The posed buffer the asset loader gives each human holds exactly this.
static_assert(HUMAN_POSE_BUFFER_BYTES == HUMAN_POSE_MAX_TRIANGLES * 3 * 8 * 4, "posed buffer size");
constexpr int CHARACTER_NECKTIE_BASE = 16;       // + 2 * gender
constexpr int CHARACTER_NECKLACE_BASE = 19;      // + necklace + 2 * gender
constexpr int CHARACTER_MALE_OFFSET = 8;
constexpr int HUMAN_NECKLACE_KINDS = 2;          // necklace 1 or 2; 0 none
constexpr float PELVIS_SKIN_DROP = 0.125f;
constexpr float FOOT_SKIN_LIFT = 0.09375f;       // added to a foot's offset y
constexpr float FOOT_SKIN_FORWARD = 0.0625f;     // added to a foot's offset z

// One loaded character model (filled by the character model loader): its
// vertices in a GL buffer (CHARACTER_FLOATS_PER_VERTEX floats each) and the
// rest position of each bone. Its triangle count is that of the model slot
// characterModels[n].
struct CharacterModel
{
    int32_t vertexCount;
    int32_t floatsPerVertex;
    int32_t bufferPair;   // gpuBufferPairs entry of the vertices, -1 none
    Vec3 restPositions[SKIN_BONES];
};

// The uniforms of one skinning run.
struct SkinPose
{
    Vec3 boneorgposition[SKIN_BONES];  // rest positions in the model's space
    Vec3 boneposition[SKIN_BONES];     // posed positions in the world
    Mat3 boneorientation[SKIN_BONES];  // posed orientations (rows = axes)
};

extern CharacterModel characterModelData[CHARACTER_MODEL_COUNT];
extern SkinPose skinPoses[MAX_HUMANS];

// The clothing of a human: the body variant and the necktie and necklace
// models (-1 none), with their triangle counts as they go into the buffer.
struct HumanClothing
{
    int32_t body, necktie, necklace;
    int32_t bodyTriangles, necktieTriangles, necklaceTriangles;
};

// Chooses the clothing models from the human's looks (out-of-range looks
// fall back to the plain choice) and drops what would overrun the buffer.
HumanClothing ChooseHumanClothing(int human);

// The orientation of a bone as the frame draws it: the frame's blended pose
// (renderState) once the human has one, else the bone's live rotation.
const Mat3& HumanDrawnBoneRotation(int human, int bone);

// Fills skinPoses[human] for body variant `body` from the human's pose as
// the frame draws it (the blended pose once the human has one, else its live
// bones) and writes the posed bone positions into HumanBone.renderPosition
// (1..15).
void ComputeSkinPose(int human, int body);

// Poses the human into model slot `slot` (GL context current): sets the
// slot's counts and skins each clothing model into its part of the buffer.
void BuildHumanRenderPose(int human, int slot);
// Runs the skinning program over every vertex of character model `model`
// into the bound transform-feedback range.
void SkinCharacterModel(int human, int model);

// Character models and poses cleared (start-up state).
void ResetSkinning();
