// The twelve character model files (data/model/*.cmc), written with the
// game's own layout function: a body of one box per bone, sized from the
// bone templates, so that every body part moves with its bone. The box
// faces toward a bone's parent are shared with the parent (two weights),
// and one pelvis corner is spread over five bones, so that the reader's
// renormalisation and its four-influence cut are exercised by real data.
// Neckties and necklaces are small meshes of their own.

#include "sample_data.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "humans/character_model.h"
#include "humans/human.h"
#include "models/model_file_blocks.h"

namespace {

// Where the reader rests the pelvis of every model.
constexpr Vec3 MODEL_PELVIS{0.0f, -0.1875f, 0.0625f};
constexpr float ARM_SEGMENT = 0.328125f;

// Texture rows: the palette bands the reader marks (skin on hands and head)
// and plain rows for clothes, one per outfit.
constexpr float SKIN_V = 0.96f;
constexpr float CLOTH_V[3] = {0.1f, 0.2f, 0.3f};
constexpr float NECKWEAR_V = 0.8f;

Vec3 Add(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(Vec3 a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }

// The model's rest pose, as the reader will build it from the offsets
// written below.
Vec3 restPose[HUMAN_BONE_COUNT];
Vec3 fileOffsets[HUMAN_BONE_COUNT];

void ComputeRestPose()
{
    restPose[0] = MODEL_PELVIS;
    fileOffsets[0] = Vec3{0, 0, 0};
    for (int k = 1; k < HUMAN_BONE_COUNT; k++) {
        Vec3 o = boneTemplates[k].offset;
        fileOffsets[k] = Scale(o, 1.0f / CMC_FILE_SCALE);
        if (k == BONE_LEFT_FOREARM || k == BONE_LEFT_HAND || k == BONE_RIGHT_FOREARM || k == BONE_RIGHT_HAND) {
            const float length = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
            o = Scale(o, ARM_SEGMENT / length);
        }
        restPose[k] = Add(restPose[boneTemplates[k].parent], o);
    }
}

// Adds influence of bone k on vertex v so that the skinned point is p.
void Influence(CmcVertex* v, int bone, float weight, Vec3 p)
{
    v->offsets[bone] = Scale(Sub(p, restPose[bone]), 1.0f / CMC_FILE_SCALE);
    v->weights[bone] = weight;
}

int AddVertex(CmcFile* f, Vec3 p, float u, float v)
{
    const int i = f->vertexCount++;
    CmcVertex* out = &f->vertices[i];
    std::memset(out, 0, sizeof *out);
    out->position = p;
    out->u = u;
    out->v = v;
    return i;
}

void AddTriangle(CmcFile* f, int a, int b, int c)
{
    const int t = f->triangleCount++;
    f->triangles[t][0] = a;
    f->triangles[t][1] = b;
    f->triangles[t][2] = c;
}

// A box of half sizes h around centre, weighted to bone; the corners on the
// +y side (toward the parent of a hanging bone) are shared with sharedBone
// when it is not -1.
void AddBox(CmcFile* f, int bone, int sharedBone, Vec3 centre, Vec3 h, float v)
{
    const int first = f->vertexCount;
    for (int n = 0; n < 8; n++) {
        const int k = n % 4;
        const Vec3 corner{(k == 0 || k == 3) ? -h.x : h.x, n < 4 ? -h.y : h.y, k < 2 ? -h.z : h.z};
        const Vec3 p = Add(centre, corner);
        const int i = AddVertex(f, p, 0.05f + 0.1f * (float)(k & 1), v);
        if (n >= 4 && sharedBone >= 0) {
            Influence(&f->vertices[i], bone, 0.5f, p);
            Influence(&f->vertices[i], sharedBone, 0.5f, p);
        } else {
            Influence(&f->vertices[i], bone, 1.0f, p);
        }
    }
    static const int quads[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    for (const auto& q : quads) {
        AddTriangle(f, first + q[0], first + q[1], first + q[2]);
        AddTriangle(f, first + q[0], first + q[2], first + q[3]);
    }
}

void BeginFile(CmcFile* f)
{
    std::memset(f, 0, sizeof *f);
    std::memcpy(f->tag, "VCMC", CMC_TAG_BYTES);
    f->version = CMC_VERSION;
    f->boneCount = HUMAN_BONE_COUNT;
    for (int k = 0; k < HUMAN_BONE_COUNT; k++)
        f->boneOffsets[k] = fileOffsets[k];
}

void FillBody(CmcFile* f, int outfit, float width)
{
    BeginFile(f);
    for (int k = 0; k < HUMAN_BONE_COUNT; k++) {
        const bool skin = k == BONE_HEAD || k == BONE_LEFT_HAND || k == BONE_RIGHT_HAND;
        const int parent = boneTemplates[k].parent;
        const bool hanging = k >= BONE_LEFT_UPPER_ARM && k != BONE_LEFT_THIGH && k != BONE_RIGHT_THIGH;
        const Vec3 h = Scale(boneTemplates[k].halfExtents, k == BONE_HEAD || skin ? 1.0f : width);
        AddBox(f, k, hanging ? parent : -1, restPose[k], h, skin ? SKIN_V : CLOTH_V[outfit]);
    }
    // The first pelvis corner spread over five bones: the reader keeps the
    // first four.
    CmcVertex* v = &f->vertices[0];
    const Vec3 p = Add(restPose[0], Vec3{-0.25f, -0.125f, -0.09375f});
    const int bones[5] = {BONE_PELVIS, BONE_WAIST, BONE_CHEST, BONE_LEFT_THIGH, BONE_RIGHT_THIGH};
    for (int b : bones)
        Influence(v, b, 0.2f, p);
}

void FillNecktie(CmcFile* f)
{
    BeginFile(f);
    const Vec3 centre = Add(restPose[BONE_CHEST], Vec3{0, 0, -0.1f});
    AddBox(f, BONE_CHEST, -1, centre, Vec3{0.03f, 0.12f, 0.01f}, NECKWEAR_V);
}

void FillNecklace(CmcFile* f, float size)
{
    BeginFile(f);
    const Vec3 centre = Add(restPose[BONE_CHEST], Vec3{0, 0.12f, -0.02f});
    AddBox(f, BONE_CHEST, -1, centre, Vec3{size, 0.01f, size}, NECKWEAR_V);
}

int Save(const std::string& folder, const char* name)
{
    const std::string path = folder + "/" + name + ".cmc";
    const int ok = SaveStreamedRecord(
        path.c_str(), [](BinaryStream* s, void* record) { return StreamCharacterModelFile(s, (CmcFile*)record); },
        &characterModelFile);
    if (!ok)
        std::fprintf(stderr, "make_sample_data: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int WriteCharacterModels(const SampleDataOptions& options)
{
    const std::string folder = options.dataDir + "/data/model";
    if (!MakeDirectories(folder))
        return 0;
    SetupBoneTemplates();
    ComputeRestPose();
    CmcFile* f = &characterModelFile;
    int ok = 1;
    for (const CharacterModelName& m : characterModelNames) {
        const int n = m.number;
        if (n < 16)
            FillBody(f, n % 8, n % 8 == 0 ? 1.05f : 1.1f);
        else if (n < 20)
            FillNecktie(f);
        else
            FillNecklace(f, (n & 1) ? 0.09f : 0.07f);
        ok &= Save(folder, m.name);
    }
    return ok;
}
