// The skinned corners reach their GPU buffer: 64 bytes per corner, laid out
// as the skinning program reads them.
#include <cstring>

#include "draw/gl.h"
#include "gpu/gpu_buffers.h"
#include "humans/character_model.h"
#include "humans_fixture.h"
#include "models/world_assets.h"
#include "support/gl_context.h"

namespace {

// Builds a one-triangle model with a real GL context open, then reads the array buffer back and
// compares it with the corner records kept in memory. The context must exist before the buffer
// pair is created.
TEST_F(HumansTest, TheCornerListIsUploadedToTheCharacterBuffer)
{
    ASSERT_TRUE(OpenTestGL(64, 64)) << TestGLError();
    const int pair = CreateGpuBufferPair();
    ASSERT_GE(pair, 0);
    // Model number 5 must name its buffer pair before the build, because the build itself does the
    // upload.
    characterBufferIndex[5] = pair;

    CmcFile* f = &characterModelFile;
    std::memset(f, 0, sizeof *f);
    f->version = CMC_VERSION;
    f->boneCount = 16;
    f->vertexCount = 3;
    for (int i = 0; i < 3; i++) {
        f->vertices[i].position = Vec3{(float)i, 1, 0};
        // One full weight per vertex, each on a different bone: corners 0, 1 and 2 must come back
        // with bones 2, 3 and 4, so swapped corners show.
        f->vertices[i].weights[i + 2] = 1.0f;
        f->vertices[i].offsets[i + 2] = Vec3{0.5f, 0, 0};
    }
    f->triangleCount = 1;
    f->triangles[0][0] = 0;
    f->triangles[0][1] = 1;
    f->triangles[0][2] = 2;
    BuildCharacterModel(5, f);

    const GLuint buffer = gpuBufferPairs[pair].arrayBuffer;
    ASSERT_NE(buffer, 0u);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 3 * 64);
    CharacterVertex back[3];
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof back, back);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Also catches a read past the buffer's end, which GL reports as an error.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(back[c].boneIds[0], c + 2);
        EXPECT_EQ(back[c].weights[0], 1.0f);
        EXPECT_EQ(std::memcmp(&back[c], &characterModelRecords[5].vertices[c], sizeof back[c]), 0);
    }
}

} // namespace
