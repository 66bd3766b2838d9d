// Resting debris: taking over what the debris update baked, the models and
// textures of the pieces, and the lazy upload of the filled prefix (read back from the GL
// buffer) under the "spritemodels" option.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "draw/batch.h"
#include "draw/gl.h"
#include "foundation/settings_values.h"
#include "items/debris.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "render/debris_lists.h"
#include "render/procedural_textures.h"
#include "render/static_instances.h"
#include "support/gl_context.h"
#include "world/world_memory.h"

namespace {

constexpr int CASING_SLOT = 40;

// A casing model of `triangles` triangles; corner c of the first one is at
// (c, 0, 0) with u = c, normal +y.
void MakeCasingModel(int triangles)
{
    ModelSlot* m = &modelSlots[CASING_SLOT];
    std::free(m->vertices);
    m->vertices = (float*)std::calloc((size_t)triangles * 3 * 8, sizeof(float));
    m->triangleCount = triangles;
    m->floatsPerVertex = 8;
    for (int c = 0; c < triangles * 3; c++) {
        float* v = m->vertices + c * 8;
        v[0] = (float)(c % 3);
        v[3] = (float)(c % 3);
        v[6] = 1.0f;
    }
    restingDebrisModels[DEBRIS_KIND_CASING] = CASING_SLOT;
}

class RestingDebris : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetModelTables();
        ResetDebrisLists();
        MakeCasingModel(1);
    }
    void TearDown() override
    {
        ResetModelTables();
        ResetDebrisLists();
    }
};

TEST_F(RestingDebris, WhatTheDebrisUpdateSettledIsTakenOverWhenItChanged)
{
    ResetDebris();
    for (int v = 0; v < 6; v++)
        settledCasingVertices.vertices[v][0] = (float)v + 0.5f;
    settledCasingVertices.vertexCount = 6;
    TakeOverSettledDebris();
    EXPECT_EQ(casingVertexList.vertexCount, 6);
    EXPECT_EQ(casingVertexList.vertices[5 * DEBRIS_FLOATS_PER_VERTEX], 5.5f);
    EXPECT_EQ(settledCasingVertices.handedOverCount, 6);
    EXPECT_EQ(chipVertexList.vertexCount, 0);

    // Nothing new settled: the list is not copied again.
    casingVertexList.vertices[0] = 42.0f;
    TakeOverSettledDebris();
    EXPECT_EQ(casingVertexList.vertices[0], 42.0f);

    // A count beyond the list stops at its capacity; a count back at 0 (a
    // reset of the debris) empties the list.
    settledChipVertices.vertexCount = MAX_CHIP_VERTICES + 100;
    settledCasingVertices.vertexCount = 0;
    TakeOverSettledDebris();
    EXPECT_EQ(chipVertexList.vertexCount, MAX_CHIP_VERTICES);
    EXPECT_EQ(casingVertexList.vertexCount, 0);
    ResetDebris();
}

// The program draws its first frames without a reset before them, so the
// tables must start as the reset leaves them. Checked in a fresh run of this
// binary (the threadsafe style starts one), before any test touched them.
TEST(DebrisStartUpDeathTest, TheTablesStartWithNoRegisteredModelOrTexture)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool none = true;
            for (int k = 0; k < DEBRIS_LIST_COUNT; k++)
                none = none && restingDebrisModels[k] == -1 && restingDebrisTextures[k] == -1;
            std::exit(none ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// The reset forgets registered models and textures, back to each kind's own.
TEST_F(RestingDebris, TheResetForgetsTheRegisteredModelsAndTextures)
{
    for (int k = 0; k < DEBRIS_LIST_COUNT; k++) {
        restingDebrisModels[k] = 7 + k;
        restingDebrisTextures[k] = 3 + k;
    }
    ResetDebrisLists();
    for (int k = 0; k < DEBRIS_LIST_COUNT; k++) {
        EXPECT_EQ(restingDebrisModels[k], -1) << k;
        EXPECT_EQ(restingDebrisTextures[k], -1) << k;
    }
}

TEST_F(RestingDebris, AFlyingPieceTakesTheRegisteredModelElseTheStartUpOne)
{
    AssignModelSlotNumbers();
    EXPECT_EQ(DebrisPieceModel(DEBRIS_KIND_CASING), CASING_SLOT);
    restingDebrisModels[DEBRIS_KIND_CASING] = -1;
    const struct {
        int kind;
        int model;
    } cases[4] = {{DEBRIS_KIND_CASING, casingModels[0]}, {DEBRIS_KIND_CHIP, debrisModels[1]}, {2, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(DebrisPieceModel(c.kind), c.model) << c.kind;
    EXPECT_NE(casingModels[0], debrisModels[1]);
}

// Without a registered texture a casing is brass and a chip takes the
// colour of city texture 1; a registered one wins.
TEST_F(RestingDebris, APieceTakesTheRegisteredTextureElseItsKindsOwn)
{
    const int32_t savedAmber = amberTexture;
    const int32_t savedCity = cityTextureSlots[1][CITY_TEXTURE_COLOUR];
    amberTexture = 1700;
    cityTextureSlots[1][CITY_TEXTURE_COLOUR] = 1234;
    EXPECT_EQ(DebrisPieceTexture(DEBRIS_KIND_CASING), 1700);
    EXPECT_EQ(DebrisPieceTexture(DEBRIS_KIND_CHIP), 1234);
    EXPECT_EQ(DebrisPieceTexture(2), -1);
    restingDebrisTextures[DEBRIS_KIND_CHIP] = 77;
    EXPECT_EQ(DebrisPieceTexture(DEBRIS_KIND_CHIP), 77);
    amberTexture = savedAmber;
    cityTextureSlots[1][CITY_TEXTURE_COLOUR] = savedCity;
}

class RestingDebrisUpload : public GLTestBase {
protected:
    int saved = 1;
    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        ZDResetDrawLayer();
        ZDInit(0);
        ResetModelTables();
        ResetDebrisLists();
        MakeCasingModel(1);
        saved = spriteModels;
        spriteModels = 1;
        glUseProgram(batchProgram.program);
    }
    void TearDown() override
    {
        spriteModels = saved;
        ResetModelTables();
        ResetDebrisLists();
        ZDResetDrawLayer();
    }
    std::vector<float> GpuCasings(int vertices)
    {
        std::vector<float> out((size_t)vertices * 8, -1.0f);
        glBindBuffer(GL_ARRAY_BUFFER, casingVertexList.buffer);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)out.size() * 4, out.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return out;
    }
};

TEST_F(RestingDebrisUpload, OnlyAGrownListIsSentAgain)
{
    ResetDebris();
    // What the debris update bakes when a piece comes to rest: one triangle
    // whose corner c lies at x + c.
    auto settle = [](float x) {
        for (int c = 0; c < 3; c++)
            settledCasingVertices.vertices[settledCasingVertices.vertexCount++][0] = x + (float)c;
    };
    settle(5.0f);
    DrawDynamicLists(DRAW_PASS_DEPTH);
    ASSERT_NE(casingVertexList.buffer, 0u);
    EXPECT_EQ(casingVertexList.uploadedCount, 3);
    EXPECT_EQ(GpuCasings(3)[8], 6.0f);

    // Nothing came to rest: nothing is sent (the GPU keeps the old value).
    settledCasingVertices.vertices[1][0] = 99.0f;
    DrawDynamicLists(DRAW_PASS_DEPTH);
    EXPECT_EQ(GpuCasings(3)[8], 6.0f);

    // A new piece: the whole prefix goes again.
    settle(5.0f);
    DrawDynamicLists(DRAW_PASS_DEPTH);
    std::vector<float> gpu = GpuCasings(6);
    EXPECT_EQ(gpu[8], 99.0f);
    EXPECT_EQ(gpu[3 * 8 + 8], 6.0f);

    // With the option off pieces still pile up but nothing is sent; turned
    // on again, all of them arrive at once.
    spriteModels = 0;
    settle(5.0f);
    DrawDynamicLists(DRAW_PASS_DEPTH);
    EXPECT_EQ(casingVertexList.uploadedCount, 6);
    spriteModels = 1;
    DrawDynamicLists(DRAW_PASS_DEPTH);
    EXPECT_EQ(casingVertexList.uploadedCount, 9);
    EXPECT_EQ(GpuCasings(9)[6 * 8 + 8], 6.0f);

    // The colour pass feeds the normals (the last three of a vertex's eight
    // floats) to the shader's normal input, attribute 2.
    DrawDynamicLists(DRAW_PASS_COLOR);
    GLint normalBuffer = -1, normalStride = -1;
    void* normalOffset = nullptr;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &normalBuffer);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &normalStride);
    glGetVertexAttribPointerv(2, GL_VERTEX_ATTRIB_ARRAY_POINTER, &normalOffset);
    EXPECT_EQ(normalBuffer, (GLint)chipVertexList.buffer);  // the last list drawn
    EXPECT_EQ(normalStride, 32);
    EXPECT_EQ(normalOffset, (void*)20);

    // A game reset empties both lists: the next draw sends nothing.
    ClearRestingDebris();
    DrawDynamicLists(DRAW_PASS_DEPTH);
    EXPECT_EQ(casingVertexList.uploadedCount, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ResetDebris();
}

}  // namespace
