// The real upload of a finished model into its GL buffer pair.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "draw/gl.h"
#include "gpu/gpu_buffers.h"
#include "models/model_builder.h"
#include "models/procedural_models.h"
#include "support/gl_context.h"

namespace {

// Builds a box model and reads its two GL buffers back, comparing them value by value with the CPU
// arrays of the model slot. The pair must exist before the build, because the slot only holds an
// index into the pair table. A second build with other sizes then checks that the same buffers
// receive the new data.
class ModelUploadGLTest : public GLTestBase
{
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        ResetModelTables();
        ResetGpuBufferPairs();
    }
    void TearDown() override
    {
        ResetModelTables();
        ResetGpuBufferPairs();
    }
};

TEST_F(ModelUploadGLTest, FinishedBoxFillsItsPairWithCornersAndAdjacency)
{
    const int slot = 3;
    // Pairs are numbered from 0 after the reset, so creating them up to and including the slot's
    // index makes that index valid.
    for (int p = 0; p <= modelBufferIndex[slot]; p++)
        ASSERT_EQ(CreateGpuBufferPair(), p);
    BuildBoxModel(slot, 1, 2, 3);
    const GpuBufferPair& pair = gpuBufferPairs[modelBufferIndex[slot]];

    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, pair.arrayBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // 12 triangles of 3 corners with 8 floats each: 24 floats, or 96 bytes, per triangle.
    EXPECT_EQ(size, 12 * 96);
    std::vector<float> corners(12 * 24);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, size, corners.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (size_t i = 0; i < corners.size(); i++)
        EXPECT_EQ(corners[i], modelSlots[slot].vertices[i]) << i;

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pair.elementBuffer);
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // Six 32-bit indices per triangle make 24 bytes.
    EXPECT_EQ(size, 12 * 24);
    std::vector<int32_t> adjacency(12 * 6);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, size, adjacency.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (size_t i = 0; i < adjacency.size(); i++)
        EXPECT_EQ(adjacency[i], modelSlots[slot].adjacency[i]) << i;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // A second finish refills the same pair.
    BuildBoxModel(slot, 0.5f, 0.5f, 0.5f);
    std::vector<float> again(12 * 24);
    glBindBuffer(GL_ARRAY_BUFFER, pair.arrayBuffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 12 * 96, again.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(again[0], modelSlots[slot].vertices[0]);
    // The first build left 1 or -1 here, so 0.5 proves the refill; the sign depends on which
    // corner comes first.
    EXPECT_EQ(std::abs(again[0]), 0.5f);
}

}  // namespace
