// [SECTION] Index
//   The file layout (one function for the reader and the writer)
//   Building the skinned and the static model
//   Loading at start-up
#include "humans/character_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "foundation/safe_file.h"
#include "foundation/vec3_ops.h"
#include "gpu/gpu_buffers.h"
#include "humans/human.h"
#include "models/gpu_upload.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/world_assets.h"

CharacterModel characterModelRecords[CHARACTER_MODEL_COUNT];
CmcFile characterModelFile;

const CharacterModelName characterModelNames[CHARACTER_MODEL_FILE_COUNT] = {
    {0, "fcasual1"},    {1, "fsuit1"},      {2, "fsuit2"},      {8, "mcasual1"},
    {9, "msuit1"},      {10, "msuit2"},     {16, "fnecktie1"},  {18, "mnecktie1"},
    {20, "fnecklace1"}, {21, "fnecklace4"}, {22, "mnecklace1"}, {23, "mnecklace4"},
};

namespace {

constexpr int GL_ARRAY_BUFFER_TARGET = 0x8892;
constexpr int CMC_NAME_MAX = 31;
// Bytes of one vertex record besides the per-bone influences, and per bone.
constexpr int64_t CMC_VERTEX_FIXED_BYTES = 12 + 8;
constexpr int64_t CMC_VERTEX_BONE_BYTES = 16;
constexpr int64_t CMC_TRIANGLE_BYTES = 12;
// The largest file the layout holds: tag, version, bone count, the bone
// offsets, then the vertices with every bone's influence and the triangles.
constexpr int64_t CMC_FILE_MAX_BYTES = CMC_TAG_BYTES + 4 + 4 + 12 * CMC_MAX_BONES + 4 +
                                       (int64_t)CMC_MAX_VERTICES * (CMC_VERTEX_FIXED_BYTES + CMC_VERTEX_BONE_BYTES * CMC_MAX_BONES) +
                                       4 + (int64_t)CMC_MAX_TRIANGLES * CMC_TRIANGLE_BYTES;

// The rest pose: the pelvis bone's place in the model, and the one length of
// the forearm and hand bones whatever the file says.
constexpr Vec3 REST_PELVIS{0.0f, -0.1875f, 0.0625f};
constexpr float ARM_SEGMENT_LENGTH = 0.328125f;

// Texture rows whose corners take a per-human colour column: skin, hair and
// eyes (the palette texture's bands, half-open).
constexpr float SKIN_BAND_LOW = 0.9375f;
constexpr float HAIR_BAND_LOW = 0.625f;
constexpr float HAIR_BAND_HIGH = 0.6875f;
constexpr float BROW_BAND_LOW = 0.375f;
constexpr float BROW_BAND_HIGH = 0.4375f;
constexpr float BROW_U_LIMIT = 0.3125f;
constexpr float EYE_BAND_LOW = 0.5f;
constexpr float EYE_BAND_HIGH = 0.5625f;

struct SkinVertex
{
    Vec3 position;
    int32_t influenceCount;
    int32_t boneIds[CHARACTER_MAX_INFLUENCES];
    Vec3 offsets[CHARACTER_MAX_INFLUENCES];
    float weights[CHARACTER_MAX_INFLUENCES];
};

SkinVertex skinVertices[CMC_MAX_VERTICES];

Vec3 Scaled(const Vec3& v)
{
    return Vec3{v.x * CMC_FILE_SCALE, v.y * CMC_FILE_SCALE, v.z * CMC_FILE_SCALE};
}

bool IsArmSegment(int bone)
{
    return bone == BONE_LEFT_FOREARM || bone == BONE_LEFT_HAND || bone == BONE_RIGHT_FOREARM ||
           bone == BONE_RIGHT_HAND;
}

float MarkedU(float u, float v)
{
    if (v >= SKIN_BAND_LOW && v < 1.0f)
        return TEXTURE_MARKER_FIRST;
    if (v >= HAIR_BAND_LOW && v < HAIR_BAND_HIGH)
        return TEXTURE_MARKER_SECOND;
    if (v >= BROW_BAND_LOW && v < BROW_BAND_HIGH && u < BROW_U_LIMIT)
        return TEXTURE_MARKER_SECOND;
    if (v >= EYE_BAND_LOW && v < EYE_BAND_HIGH)
        return TEXTURE_MARKER_THIRD;
    return u;
}

} // namespace

// [SECTION] The file layout

int StreamCharacterModelFile(BinaryStream* s, CmcFile* f)
{
    StreamBytes(s, f->tag, CMC_TAG_BYTES);
    StreamInt32(s, &f->version);
    if (!s->error && f->version != CMC_VERSION) {
        s->problem = "it is not a character model of version 2";
        FailStream(s);
    }
    StreamInt32(s, &f->boneCount);
    if (!s->error && (f->boneCount < 0 || f->boneCount > CMC_MAX_BONES)) {
        s->problem = "its bone count is outside 0..16";
        FailStream(s);
    }
    if (s->error)
        return 0;
    const int bones = f->boneCount;
    for (int k = 0; k < bones; k++)
        StreamVec3(s, &f->boneOffsets[k]);
    if (!s->writing)
        for (int k = bones; k < CMC_MAX_BONES; k++)
            f->boneOffsets[k] = Vec3{0.0f, 0.0f, 0.0f};

    const int vertices =
        StreamCount(s, &f->vertexCount, CMC_MAX_VERTICES, CMC_VERTEX_FIXED_BYTES + CMC_VERTEX_BONE_BYTES * bones);
    for (int i = 0; i < vertices && !s->error; i++) {
        CmcVertex* v = &f->vertices[i];
        StreamVec3(s, &v->position);
        for (int k = 0; k < bones; k++) {
            StreamVec3(s, &v->offsets[k]);
            StreamFloat32(s, &v->weights[k]);
        }
        StreamFloat32(s, &v->u);
        StreamFloat32(s, &v->v);
    }

    const int triangles = StreamCount(s, &f->triangleCount, CMC_MAX_TRIANGLES, CMC_TRIANGLE_BYTES);
    for (int t = 0; t < triangles && !s->error; t++) {
        StreamInt32Array(s, f->triangles[t], 3);
        for (int c = 0; c < 3; c++)
            if (!s->error && (f->triangles[t][c] < 0 || f->triangles[t][c] >= f->vertexCount)) {
                s->problem = "a triangle names a vertex the model does not have";
                FailStream(s);
            }
    }
    return s->error ? 0 : 1;
}

// [SECTION] Building

void BuildCharacterModel(int n, const CmcFile* file)
{
    VL_ASSERT_INDEX(n, CHARACTER_MODEL_COUNT);
    VL_ASSERT(file->vertexCount >= 0 && file->vertexCount <= CMC_MAX_VERTICES);
    VL_ASSERT(file->triangleCount >= 0 && file->triangleCount <= CMC_MAX_TRIANGLES);
    VL_ASSERT(file->boneCount >= 0 && file->boneCount <= CMC_MAX_BONES);
    CharacterModel* model = &characterModelRecords[n];

    // Skin influences: the first four positive weights in bone order,
    // renormalised.
    for (int i = 0; i < file->vertexCount; i++) {
        const CmcVertex& v = file->vertices[i];
        SkinVertex* sv = &skinVertices[i];
        sv->influenceCount = 0;
        for (int k = 0; k < file->boneCount; k++) {
            if (sv->influenceCount > CHARACTER_MAX_INFLUENCES - 1 || !(v.weights[k] > 0.0f))
                continue;
            const int c = sv->influenceCount++;
            sv->boneIds[c] = k;
            sv->offsets[c] = Scaled(v.offsets[k]);
            sv->weights[c] = v.weights[k];
        }
        if (sv->influenceCount > 0) {
            float sum = 0.0f;
            for (int c = 0; c < sv->influenceCount; c++)
                sum += sv->weights[c];
            const float inv = 1.0f / sum;
            for (int c = 0; c < sv->influenceCount; c++)
                sv->weights[c] *= inv;
        }
    }

    // Rest pose. Every rest orientation is the identity, so an offset adds
    // as it stands; the parent comes from the skeleton, never the file.
    Vec3 rest[CMC_MAX_BONES];
    rest[0] = REST_PELVIS;
    for (int k = 1; k < CMC_MAX_BONES; k++) {
        Vec3 o = Scaled(file->boneOffsets[k]);
        if (IsArmSegment(k)) {
            const float length = VecLength(o);
            o = length != 0.0f ? VecScale(o, ARM_SEGMENT_LENGTH / length) : Vec3{0.0f, 0.0f, 0.0f};
        }
        const int parent = boneTemplates[k].parent;
        VL_ASSERT(parent >= 0 && parent < k);
        rest[k] = VecAdd(rest[parent], o);
    }
    for (int k = 0; k < CMC_MAX_BONES; k++) {
        model->bones[k].restPosition = rest[k];
        model->bones[k].parentOffset = Scaled(file->boneOffsets[k]);
    }

    // The shift of the male necklaces goes once into each vertex, so that a
    // vertex shared by many triangles is not pushed further than the rest.
    const bool shifted = n >= CHARACTER_NECKLACE_SHIFTED_FIRST && n <= CHARACTER_NECKLACE_SHIFTED_LAST;
    for (int i = 0; i < file->vertexCount; i++) {
        SkinVertex* sv = &skinVertices[i];
        Vec3 p{0.0f, 0.0f, 0.0f};
        for (int c = 0; c < sv->influenceCount; c++)
            VecAddTo(&p, VecScale(VecAdd(rest[sv->boneIds[c]], sv->offsets[c]), sv->weights[c]));
        if (shifted)
            p.z -= CHARACTER_NECKLACE_SHIFT;
        sv->position = p;
    }

    // The static model: the file's own positions and unmarked texture
    // coordinates, flat shaded.
    ModelBuilder* b = &modelBuilder;
    b->vertexCount = file->vertexCount;
    for (int i = 0; i < file->vertexCount; i++)
        b->positions[i] = file->vertices[i].position;
    b->triangleCount = file->triangleCount;
    for (int t = 0; t < file->triangleCount; t++) {
        for (int c = 0; c < 3; c++) {
            const int idx = file->triangles[t][c];
            b->triangles[t][c] = idx;
            b->triangleUV[t][2 * c] = file->vertices[idx].u;
            b->triangleUV[t][2 * c + 1] = file->vertices[idx].v;
        }
        b->shading[t] = SHADING_FLAT;
    }
    FinishModel(characterModels[n], 0);

    // The skinned corners.
    model->floatsPerVertex = CHARACTER_FLOATS_PER_VERTEX;
    model->vertexCount = 0;
    for (int t = 0; t < file->triangleCount; t++) {
        const int* tri = file->triangles[t];
        const Vec3& p1 = skinVertices[tri[0]].position;
        const Vec3& p2 = skinVertices[tri[1]].position;
        const Vec3& p3 = skinVertices[tri[2]].position;
        Vec3 normal = VecCross(VecSub(p3, p1), VecSub(p2, p1));
        const float length = VecLength(normal);
        normal = length != 0.0f ? VecScale(normal, 1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
        for (int c = 0; c < 3; c++) {
            const SkinVertex& sv = skinVertices[tri[c]];
            const CmcVertex& fv = file->vertices[tri[c]];
            CharacterVertex* out = &model->vertices[model->vertexCount++];
            out->position = sv.position;
            out->u = MarkedU(fv.u, fv.v);
            out->v = fv.v;
            out->normal = normal;
            // A vertex without influences follows the pelvis fully.
            for (int k = 0; k < CHARACTER_MAX_INFLUENCES; k++) {
                out->boneIds[k] = 0;
                out->weights[k] = k == 0 ? 1.0f : 0.0f;
            }
            for (int k = 0; k < sv.influenceCount; k++) {
                out->boneIds[k] = sv.boneIds[k];
                out->weights[k] = sv.weights[k];
            }
        }
    }

    const int pair = characterBufferIndex[n];
    const uint32_t buffer =
        (pair >= 0 && pair < gpuBufferPairCount) ? gpuBufferPairs[pair].arrayBuffer : 0u;
    if (!UploadBufferData(GL_ARRAY_BUFFER_TARGET, buffer,
                          (int64_t)model->vertexCount * (int64_t)sizeof(CharacterVertex), model->vertices))
        ForgetGpuBufferPair(pair);
}

// [SECTION] Loading

void LoadCharacterModel(int n, const char* name)
{
    VL_ASSERT_INDEX(n, CHARACTER_MODEL_COUNT);
    char path[64];
    const int length = std::snprintf(path, sizeof path, "data/model/%s.cmc", name);
    CmcFile* f = &characterModelFile;
    int read = 0;
    if (length > 0 && length < (int)sizeof path && std::strlen(name) <= CMC_NAME_MAX) {
        // As every other model: a file that is no plain file or is larger
        // than the layout holds is refused with its reason before a byte of
        // it is read.
        const char* why = nullptr;
        FILE* file = OpenDataFile(path, CMC_FILE_MAX_BYTES, &why);
        if (file != nullptr) {
            BinaryStream s;
            BeginFileReader(&s, file, -1);
            read = StreamCharacterModelFile(&s, f);
            std::fclose(file);
            if (!read)
                LogFileRefusal("Character model", path, StreamProblem(&s));
        } else {
            LogFileRefusal("Character model", path, why ? why : "it is missing");
        }
    } else {
        LogWorldFileProblem("character model: the name \"%.40s\" is too long", name);
    }
    // A missing or refused file gives an empty model: building the previous
    // file's data again would show another outfit under this number.
    if (!read) {
        f->boneCount = 0;
        f->vertexCount = 0;
        f->triangleCount = 0;
        for (int k = 0; k < CMC_MAX_BONES; k++)
            f->boneOffsets[k] = Vec3{0.0f, 0.0f, 0.0f};
    }
    BuildCharacterModel(n, f);
}

void LoadCharacterModels()
{
    for (const CharacterModelName& m : characterModelNames)
        LoadCharacterModel(m.number, m.name);
}

void ResetCharacterModels()
{
    ZDClearTable(characterModelRecords, sizeof characterModelRecords);
    ZDClearTable(&characterModelFile, sizeof characterModelFile);
    ZDClearTable(skinVertices, sizeof skinVertices);
}
