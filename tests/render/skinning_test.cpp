// Skinned humans: the clothing each human wears (with the posed buffer's
// room enforced), the skinning bones computed from the human's bones and
// the bone templates, and the GPU skinning through transform feedback
// checked against the same formula on the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/view.h"
#include "gpu/gpu_buffers.h"
#include "render/shader_programs.h"
#include "support/gl_context.h"

#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "net/render_interpolation.h"
#include "render/skinning.h"

namespace {

Mat3 Identity()
{
    Mat3 m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    return m;
}

class SkinningPose : public ::testing::Test {
protected:
    BoneTemplate saved[HUMAN_BONE_COUNT];

    void SetUp() override
    {
        for (int k = 0; k < HUMAN_BONE_COUNT; k++)
            saved[k] = boneTemplates[k];
        ResetSkinning();
        ResetHumanTables();
        ResetRenderInterpolation();   // no blended pose: the live bones pose
        ResetModelTables();
        AssignModelSlotNumbers();
        humans[0].inUse = 1;
    }
    void TearDown() override
    {
        for (int k = 0; k < HUMAN_BONE_COUNT; k++)
            boneTemplates[k] = saved[k];
    }

    void SetTriangles(int character, int triangles) { modelSlots[characterModels[character]].triangleCount = triangles; }
};

TEST_F(SkinningPose, ClothingFollowsGenderOutfitTieAndNecklace)
{
    for (int c = 0; c < 24; c++)
        SetTriangles(c, 100 + c);
    struct Case {
        int gender, outfit, tie, necklace;
        int body, necktie, necklaceModel;
    } cases[] = {
        {1, 2, 0, 0, 10, -1, -1},  // male suit 2 only
        {0, 1, 3, 2, 1, 16, 21},   // female corporation member: suit, tie, second necklace
        {1, 1, 1, 1, 9, 18, 22},
        {0, 3, 0, 0, 3, -1, -1},   // outfit 3: the body model that is never loaded
        {0, 7, 0, 0, 0, -1, -1},   // an unknown outfit: casual
        {5, 0, 0, 9, 0, -1, -1},   // gender and necklace out of range: plain choices
        {0, 0, 0, -2, 0, -1, -1},
    };
    for (const Case& c : cases) {
        humans[0].gender = c.gender;
        humans[0].outfit = c.outfit;
        humans[0].tieColor = c.tie;
        humans[0].necklace = c.necklace;
        HumanClothing k = ChooseHumanClothing(0);
        EXPECT_EQ(k.body, c.body) << c.gender << c.outfit << c.tie << c.necklace;
        EXPECT_EQ(k.necktie, c.necktie);
        EXPECT_EQ(k.necklace, c.necklaceModel);
        EXPECT_EQ(k.bodyTriangles, 100 + c.body);
    }
}

TEST_F(SkinningPose, ClothingThatWouldOverrunThePosedBufferIsLeftOut)
{
    humans[0].tieColor = 1;
    humans[0].necklace = 1;
    struct Case {
        int body, tie, necklace;
        int bodyOut, tieOut, necklaceOut;
    } cases[] = {
        {1000, 500, 548, 1000, 500, 548},   // exactly 2048: all fit
        {1000, 500, 549, 1000, 500, 0},     // the necklace would pass the end
        {2000, 100, 40, 2000, 0, 40},       // the tie does not fit, the necklace still does
        {3000, 10, 10, 0, 10, 10},          // a body that alone overruns is not drawn
    };
    for (const Case& c : cases) {
        SetTriangles(0, c.body);
        SetTriangles(16, c.tie);
        SetTriangles(20, c.necklace);
        HumanClothing k = ChooseHumanClothing(0);
        EXPECT_EQ(k.bodyTriangles, c.bodyOut) << c.body;
        EXPECT_EQ(k.necktieTriangles, c.tieOut) << c.body;
        EXPECT_EQ(k.necklaceTriangles, c.necklaceOut) << c.body;
        EXPECT_LE(k.bodyTriangles + k.necktieTriangles + k.necklaceTriangles, HUMAN_POSE_MAX_TRIANGLES);
    }
}

TEST_F(SkinningPose, SlotCountsFollowTheClothingEveryFrame)
{
    SetTriangles(0, 300);
    SetTriangles(1, 300);
    SetTriangles(16, 20);
    int slot = humanPoseModels[0];
    humans[0].tieColor = 2;
    BuildHumanRenderPose(0, slot);
    EXPECT_EQ(modelSlots[slot].triangleCount, 320);
    EXPECT_EQ(modelSlots[slot].adjacencyCount, 300);
    EXPECT_EQ(modelSlots[slot].floatsPerVertex, 8);
    EXPECT_EQ(modelSlots[slot].sourceModel, characterModels[0]);
    // A change of outfit with the same triangle total still moves the
    // shadow's adjacency to the new body.
    humans[0].outfit = 1;
    BuildHumanRenderPose(0, slot);
    EXPECT_EQ(modelSlots[slot].triangleCount, 320);
    EXPECT_EQ(modelSlots[slot].sourceModel, characterModels[1]);
    humans[0].tieColor = 0;
    BuildHumanRenderPose(0, slot);
    EXPECT_EQ(modelSlots[slot].triangleCount, 300);
}

TEST_F(SkinningPose, PelvisDropAndFootOffsetsAlongTheParentsAxes)
{
    for (int k = 0; k < HUMAN_BONE_COUNT; k++) {
        boneTemplates[k].parent = k == 0 ? -1 : (k == BONE_LEFT_FOOT ? BONE_LEFT_SHIN : 0);
        boneTemplates[k].offset = Vec3{0.0f, 0.0f, 0.0f};
        boneTemplates[k].jointAnchor = Vec3{0.0f, 0.0f, 0.0f};
    }
    boneTemplates[BONE_LEFT_SHIN].offset = Vec3{0.1f, -0.4f, 0.0f};
    boneTemplates[BONE_LEFT_SHIN].jointAnchor = Vec3{0.0f, -0.5f, 0.0f};
    boneTemplates[BONE_LEFT_FOOT].jointAnchor = Vec3{0.0f, -0.9f, 0.0f};
    Human* h = &humans[0];
    for (int k = 0; k < HUMAN_BONE_COUNT; k++)
        h->bones[k].rotation = Identity();
    // The pelvis lies on its side: its up axis (row 1) points along +x.
    h->bones[BONE_PELVIS].rotation = Mat3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    h->bones[BONE_PELVIS].position = Vec3{10, 20, 30};
    // The shin's axes: row 0 = +z, row 1 = +x, row 2 = +y.
    Mat3 shin = {{0, 0, 1, 1, 0, 0, 0, 1, 0}};
    h->bones[BONE_LEFT_SHIN].rotation = shin;
    characterModelData[0].restPositions[0] = Vec3{0.3f, -0.7f, 1.1f};
    characterModelData[0].restPositions[5] = Vec3{1, 2, 3};
    ComputeSkinPose(0, 0);
    const SkinPose& p = skinPoses[0];
    EXPECT_FLOAT_EQ(p.boneposition[0].x, 10.0f - 0.125f);
    EXPECT_FLOAT_EQ(p.boneposition[0].y, 20.0f);
    // Shin: d = its joint anchor - the pelvis's + the pelvis's offset, along
    // the pelvis's rows: (0, -0.5, 0) turns to (-0.5, 0, 0).
    EXPECT_FLOAT_EQ(p.boneposition[BONE_LEFT_SHIN].x, 10.0f - 0.125f - 0.5f);
    // Foot: d = (0, -0.9, 0) - (0, -0.5, 0) + (0.1, -0.4, 0) = (0.1, -0.8, 0),
    // plus (0, 0.09375, 0.0625), carried by the shin's rows.
    Vec3 d = {0.1f, -0.8f + 0.09375f, 0.0625f};
    Vec3 expected = VecAdd(p.boneposition[BONE_LEFT_SHIN], VecFromFrame(shin, d));
    EXPECT_FLOAT_EQ(p.boneposition[BONE_LEFT_FOOT].x, expected.x);
    EXPECT_FLOAT_EQ(p.boneposition[BONE_LEFT_FOOT].y, expected.y);
    EXPECT_FLOAT_EQ(p.boneposition[BONE_LEFT_FOOT].z, expected.z);
    EXPECT_FLOAT_EQ(h->bones[BONE_LEFT_FOOT].renderPosition.z, expected.z);
    EXPECT_EQ(p.boneorgposition[5].y, 2.0f);
    EXPECT_EQ(p.boneorgposition[0].z, 1.1f);  // the first bone's too
    EXPECT_EQ(p.boneorientation[BONE_LEFT_SHIN].m[2], 1.0f);
}

// ---------------------------------------------------------------------------
// The skinning program through transform feedback, against the CPU formula
// ---------------------------------------------------------------------------

constexpr int BODY = 0;
constexpr int TIE = 16;

struct CharacterVertex {
    float position[3], uv[2], normal[3];
    int32_t bones[4];
    float weights[4];
};
static_assert(sizeof(CharacterVertex) == 64, "the character vertex layout");

class SkinningFeedback : public GLTestBase {
protected:
    BoneTemplate saved[HUMAN_BONE_COUNT];
    int FramebufferWidth() const override { return 16; }
    int FramebufferHeight() const override { return 16; }

    int UploadCharacter(int model, const std::vector<CharacterVertex>& v)
    {
        int pair = CreateGpuBufferPair();
        glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[pair].arrayBuffer);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(v.size() * sizeof(CharacterVertex)), v.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        characterModelData[model].vertexCount = (int)v.size();
        characterModelData[model].floatsPerVertex = 16;
        characterModelData[model].bufferPair = pair;
        modelSlots[characterModels[model]].triangleCount = (int)v.size() / 3;
        return pair;
    }

    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        for (int k = 0; k < HUMAN_BONE_COUNT; k++)
            saved[k] = boneTemplates[k];
        ZDResetDrawLayer();
        ZDInit(0);
        ResetGpuBufferPairs();
        ResetModelTables();
        AssignModelSlotNumbers();
        ResetSkinning();
        ResetHumanTables();
        ResetRenderInterpolation();
        renderWidth = renderHeight = 16;
        SetupShaderPrograms();
        ASSERT_TRUE(shaderPrograms[PROGRAM_SKINNING].built);
    }
    void TearDown() override
    {
        for (int k = 0; k < HUMAN_BONE_COUNT; k++)
            boneTemplates[k] = saved[k];
        ResetSkinning();
        ResetModelTables();
        ResetGpuBufferPairs();
        ZDResetDrawLayer();
    }
};

// The reference: each weighted bone carries (position - rest) by its
// orientation's rows and adds its posed position; normals are turned only.
void SkinOnCpu(const CharacterVertex& v, const SkinPose& pose, float out[8])
{
    Vec3 p = {0, 0, 0}, n = {0, 0, 0};
    for (int k = 0; k < 4; k++) {
        if (!(v.weights[k] > 0.0f))
            continue;
        int b = v.bones[k] < 0 ? 0 : (v.bones[k] > 15 ? 15 : v.bones[k]);  // a bad file's bone reads the last one
        Vec3 local = VecSub(Vec3{v.position[0], v.position[1], v.position[2]}, pose.boneorgposition[b]);
        Vec3 q = VecAdd(VecFromFrame(pose.boneorientation[b], local), pose.boneposition[b]);
        Vec3 m = VecFromFrame(pose.boneorientation[b], Vec3{v.normal[0], v.normal[1], v.normal[2]});
        p = VecAdd(p, VecScale(q, v.weights[k]));
        n = VecAdd(n, VecScale(m, v.weights[k]));
    }
    float r[8] = {p.x, p.y, p.z, v.uv[0], v.uv[1], n.x, n.y, n.z};
    for (int i = 0; i < 8; i++)
        out[i] = r[i];
}

TEST_F(SkinningFeedback, PosedBufferMatchesTheCpuFormulaBodyThenTie)
{
    for (int k = 0; k < HUMAN_BONE_COUNT; k++) {
        boneTemplates[k].parent = k == 0 ? -1 : k - 1;
        boneTemplates[k].offset = Vec3{0.0f, 0.25f, 0.0f};
        boneTemplates[k].jointAnchor = Vec3{0.0f, 0.1f * (float)k, 0.0f};
    }
    Human* h = &humans[0];
    h->inUse = 1;
    h->tieColor = 1;
    for (int k = 0; k < HUMAN_BONE_COUNT; k++) {
        float a = 0.3f * (float)k;
        h->bones[k].rotation = Mat3{{std::cos(a), 0, -std::sin(a), 0, 1, 0, std::sin(a), 0, std::cos(a)}};
    }
    h->bones[0].position = Vec3{5, 6, 7};

    std::vector<CharacterVertex> body;
    for (int i = 0; i < 6; i++) {
        CharacterVertex v = {};
        v.position[0] = 0.1f * (float)i;
        v.position[1] = 1.0f - 0.2f * (float)i;
        v.position[2] = 0.05f * (float)(i * i);
        v.uv[0] = 16.5f + (float)(i % 3);  // palette markers pass through unchanged
        v.uv[1] = 0.25f * (float)i;
        v.normal[1] = 1.0f;
        v.bones[0] = i % 16;
        v.bones[1] = (i + 5) % 16;
        v.bones[2] = 15;
        v.weights[0] = 0.75f;
        v.weights[1] = 0.25f;
        v.weights[2] = 0.0f;  // a zero weight adds nothing, whatever its bone
        body.push_back(v);
    }
    std::vector<CharacterVertex> tie(3, body[1]);
    tie[2].bones[0] = 3;
    tie[1].bones[1] = 99;  // out of the table, as a bad file could give
    UploadCharacter(BODY, body);
    UploadCharacter(TIE, tie);
    for (int k = 0; k < 16; k++)
        characterModelData[BODY].restPositions[k] = Vec3{0.01f * (float)k, 0.5f, -0.02f * (float)k};

    int slot = humanPoseModels[0];
    int pair = modelBufferIndex[slot];
    glGenBuffers(1, &gpuBufferPairs[pair].arrayBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[pair].arrayBuffer);
    glBufferData(GL_ARRAY_BUFFER, HUMAN_POSE_BUFFER_BYTES, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    BuildHumanRenderPose(0, slot);
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(modelSlots[slot].triangleCount, 3);
    // The feedback target is let go, so that no later capture writes into
    // the posed buffer.
    GLint captured = -1;
    glGetIntegeri_v(GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, 0, &captured);
    EXPECT_EQ(captured, 0);

    std::vector<float> gpu(9 * 8);
    glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[pair].arrayBuffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(gpu.size() * 4), gpu.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const SkinPose& pose = skinPoses[0];
    for (int i = 0; i < 9; i++) {
        float expected[8];
        SkinOnCpu(i < 6 ? body[i] : tie[i - 6], pose, expected);
        for (int f = 0; f < 8; f++)
            EXPECT_NEAR(gpu[i * 8 + f], expected[f], 1e-4f) << "vertex " << i << " float " << f;
    }
}

}  // namespace
