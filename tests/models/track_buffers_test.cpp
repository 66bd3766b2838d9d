// Track vertex buffers: which groups each buffer takes, texture corners by
// piece parity, normals and the kerb lift; and a real draw of the buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/gl.h"
#include "gpu/gpu_buffers.h"
#include "models/gpu_upload.h"
#include "models/track_buffers.h"
#include "models/world_assets.h"
#include "support/gl_context.h"
#include "world/track_store.h"

namespace {

std::vector<std::vector<float>> uploads;

void RecordUpload(uint32_t, uint32_t, int64_t bytes, const void* data)
{
    const float* f = static_cast<const float*>(data);
    uploads.emplace_back(f, f + bytes / (int64_t)sizeof(float));
}

// A quad (0, 0, 0) (2, 0, 0) (2, 0, 2) (0, 0, 2) as two triangles in `group`
// of a new piece of `kind`, the other groups empty; an extra triangle in
// group 0 when withKerb is set.
int AddQuadPiece(int kind, int group, int withKerb)
{
    const int n = trackPieceCount++;
    TrackPiece& p = trackPieces[n];
    std::memset(&p, 0, sizeof p);
    p.kind = kind;
    p.vertexCount = 4;
    p.positions[0] = {0, 0, 0};
    p.positions[1] = {2, 0, 0};
    p.positions[2] = {2, 0, 2};
    p.positions[3] = {0, 0, 2};
    const int tris[3][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}};
    p.triangleCount = withKerb ? 3 : 2;
    for (int t = 0; t < p.triangleCount; t++)
        for (int k = 0; k < 3; k++)
            p.triangles[t][k] = tris[t][k];
    p.groupStart[group] = 0;
    p.groupEnd[group] = 2;
    if (withKerb) {
        p.groupStart[0] = 2;
        p.groupEnd[0] = 3;
    }
    return n;
}

class TrackBuffersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetTrackPieces();
        ResetTrackBuffers();
        ASSERT_TRUE(EnsureTrackPieces());
        uploads.clear();
        gpuBufferUploadHook = RecordUpload;
    }
    void TearDown() override
    {
        gpuBufferUploadHook = nullptr;
        ResetTrackPieces();
        ResetTrackBuffers();
    }
    // Vertex v of the staged or uploaded buffer b.
    static const float* Vertex(int b, int v) { return &uploads[b][v * TRACK_FLOATS_PER_VERTEX]; }
    static void ExpectUV(int b, int v, float u, float w)
    {
        EXPECT_EQ(Vertex(b, v)[3], u) << "buffer " << b << " vertex " << v;
        EXPECT_EQ(Vertex(b, v)[4], w) << "buffer " << b << " vertex " << v;
    }
};

TEST_F(TrackBuffersTest, CurvePieceRoadGoesToBufferZeroWithEvenCorners)
{
    AddQuadPiece(TRACK_PIECE_CURVE, 2, 0);
    EXPECT_EQ(BuildTrackBuffers(), 8);
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(trackBuffers[0].vertexCount, 6);
    EXPECT_EQ(trackBuffers[0].floatsPerVertex, 8);
    EXPECT_EQ(trackBuffers[1].vertexCount, 0);
    EXPECT_EQ(trackBuffers[2].vertexCount, 0);
    EXPECT_EQ(uploads[0].size(), 6u * 8);
    EXPECT_TRUE(uploads[1].empty());
    ExpectUV(0, 0, 0, 1);
    ExpectUV(0, 1, 1, 0);
    ExpectUV(0, 2, 1, 1);
    // (P2 - P0) x (P1 - P0) of a quad walked toward +z from +x points up.
    for (int v = 0; v < 6; v++) {
        EXPECT_EQ(Vertex(0, v)[5], 0.0f);
        EXPECT_EQ(Vertex(0, v)[6], 1.0f);
        EXPECT_EQ(Vertex(0, v)[7], 0.0f);
    }
    EXPECT_EQ(Vertex(0, 4)[0], 2.0f);  // second triangle's P1 is vertex 2
    EXPECT_EQ(Vertex(0, 4)[2], 2.0f);
}

TEST_F(TrackBuffersTest, OddPiecesKerbsAndQuadPiecesTakeTheirBuffers)
{
    AddQuadPiece(TRACK_PIECE_QUAD, 2, 0);  // index 0, buffer 2
    AddQuadPiece(TRACK_PIECE_CURVE, 2, 1);  // index 1, odd: buffer 0 and a kerb in buffer 1
    BuildTrackBuffers();
    ASSERT_EQ(trackBuffers[0].vertexCount, 6);
    ASSERT_EQ(trackBuffers[1].vertexCount, 3);
    ASSERT_EQ(trackBuffers[2].vertexCount, 6);
    ExpectUV(0, 0, 0, 1);
    ExpectUV(0, 1, 0, 0);
    ExpectUV(0, 2, 1, 0);
    ExpectUV(2, 1, 1, 0);  // the quad piece at index 0 is even
    // The kerb lies 0.125 above its stored positions with the stored normal.
    for (int v = 0; v < 3; v++) {
        EXPECT_EQ(Vertex(1, v)[1], 0.125f);
        EXPECT_EQ(Vertex(1, v)[6], 1.0f);
    }
    ExpectUV(1, 2, 1, 0);  // the kerb belongs to the odd piece too
}

TEST_F(TrackBuffersTest, DegenerateTrianglesGetNoNormalAndNoPiecesGiveEmptyBuffers)
{
    const int n = AddQuadPiece(TRACK_PIECE_CURVE, 2, 0);
    trackPieces[n].positions[2] = {4, 0, 0};  // on the line of 0 and 1
    BuildTrackBuffers();
    for (int v = 0; v < 3; v++)
        for (int k = 5; k < 8; k++)
            EXPECT_EQ(Vertex(0, v)[k], 0.0f);

    ResetTrackPieces();
    uploads.clear();
    BuildTrackBuffers();
    ASSERT_EQ(uploads.size(), 3u);
    for (int b = 0; b < 3; b++) {
        EXPECT_TRUE(uploads[b].empty());
        EXPECT_EQ(trackBuffers[b].vertexCount, 0);
    }
}

// [SECTION] GL

class TrackDrawGLTest : public GLTestBase
{
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        // The pixels are read with their alpha and without depth: start from
        // GL's defaults whatever an earlier test (a texture pass leaves alpha
        // writes off) left behind.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        ResetTrackPieces();
        ResetTrackBuffers();
        ResetGpuBufferPairs();
        ASSERT_TRUE(EnsureTrackPieces());
        for (int p = 0; p < 3; p++)
            ASSERT_GE(CreateGpuBufferPair(), 0);
        AssignBufferPairNumbers();
    }
    void TearDown() override
    {
        if (program)
            glDeleteProgram(program);
        ResetTrackPieces();
        ResetTrackBuffers();
        ResetGpuBufferPairs();
    }
    static GLuint program;
    static GLuint Compile(GLenum kind, const char* source)
    {
        const GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        EXPECT_TRUE(ok);
        return s;
    }
    // Seen from above: x and z in 0..4 fill the framebuffer; colour from u, v
    // and the normal's y.
    static void SetupProgram(int)
    {
        if (!program) {
            const GLuint v = Compile(GL_VERTEX_SHADER,
                                     "#version 330 core\n"
                                     "layout(location = 0) in vec3 invertex;\n"
                                     "layout(location = 1) in vec2 intexcoord;\n"
                                     "layout(location = 2) in vec3 innormal;\n"
                                     "out vec3 colour;\n"
                                     "void main() { colour = vec3(1.0, innormal.y, 0.5);\n"
                                     "  gl_Position = vec4(invertex.x * 0.5 - 1.0, invertex.z * 0.5 - 1.0, 0.0, 1.0); }\n");
            const GLuint f = Compile(GL_FRAGMENT_SHADER,
                                     "#version 330 core\n"
                                     "in vec3 colour; out vec4 fragment;\n"
                                     "void main() { fragment = vec4(colour, 1.0); }\n");
            program = glCreateProgram();
            glAttachShader(program, v);
            glAttachShader(program, f);
            glLinkProgram(program);
            glDeleteShader(v);
            glDeleteShader(f);
        }
        glUseProgram(program);
    }
};
GLuint TrackDrawGLTest::program;

TEST_F(TrackDrawGLTest, SceneAndDepthPassesDrawTheRoad)
{
    AddQuadPiece(TRACK_PIECE_CURVE, 2, 0);  // covers the lower left quarter
    BuildTrackBuffers();
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[trackBufferIndex[0]].arrayBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(size, 6 * 32);

    trackProgramSetup = SetupProgram;
    const int w = TestFramebufferWidth(), h = TestFramebufferHeight();
    DrawTrackPieces(0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // Rows count from the top: the quad is the bottom-left quarter.
    const TestPixel lit = {255, 255, 128, 255};
    EXPECT_GT(CountTestPixels(0, h / 2, w / 2, h, lit, 2), (w / 2) * (h / 2) * 9 / 10);
    EXPECT_EQ(CountTestPixels(w / 2, 0, w, h / 2, lit, 2), 0);

    // The depth pre-pass feeds positions only: the normal attribute reads
    // its default (0, 0, 0, 1), so the green channel drops.
    ClearTestFramebuffer(0, 0, 0, 0);
    DrawTrackPieces(1);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_GT(CountTestPixels(0, h / 2, w / 2, h, TestPixel{255, 0, 128, 255}, 2), (w / 2) * (h / 2) * 9 / 10);
    glUseProgram(0);
}

}  // namespace
