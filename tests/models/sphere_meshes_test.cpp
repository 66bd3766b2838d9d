// Sphere meshes: counts per level, the first split, unit length and the
// uploaded element buffer.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/gl.h"
#include "models/sphere_meshes.h"
#include "support/gl_context.h"

namespace {

// Checks the generated sphere geometry on the CPU first and then the GL buffers filled from it.
// Both tests work on the global sphereMeshes table, so each resets it, builds it and resets it
// again. The geometry test needs only BuildSphereMeshGeometry and no GL context, while the buffer
// test calls BuildSphereMeshes and reads sizes and contents back from GL.
TEST(SphereMeshes, LevelsCountsFirstSplitAndUnitLength)
{
    ResetSphereMeshes();
    BuildSphereMeshGeometry();
    // Pairs of vertex and triangle counts. A split turns one triangle into four and adds three
    // vertices of its own, not shared with the neighbour: 6 + 3 * 8 = 30 vertices and 4 * 8 = 32
    // triangles at level 1.
    const int counts[SPHERE_MESH_LEVELS][2] = {{6, 8},       {30, 32},     {126, 128},    {510, 512},
                                               {2046, 2048}, {8190, 8192}, {32766, 32768}};
    for (int r = 0; r < SPHERE_MESH_LEVELS; r++) {
        EXPECT_EQ(sphereMeshes[r].vertexCount, counts[r][0]) << r;
        EXPECT_EQ(sphereMeshes[r].triangleCount, counts[r][1]) << r;
        for (int v = 0; v < sphereMeshes[r].vertexCount; v++) {
            const float* p = &sphereMeshes[r].vertices[3 * v];
            EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0f, 1e-6f);
        }
        // Every triangle winds so that (b - a) x (c - a) points inward.
        for (int t = 0; t < sphereMeshes[r].triangleCount; t++) {
            const int32_t* tri = &sphereMeshes[r].triangles[3 * t];
            const float* a = &sphereMeshes[r].vertices[3 * tri[0]];
            const float* b = &sphereMeshes[r].vertices[3 * tri[1]];
            const float* c = &sphereMeshes[r].vertices[3 * tri[2]];
            const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            // The corner sum points from the origin out through the triangle, so a negative dot
            // product means the normal faces inward.
            ASSERT_LT(n[0] * (a[0] + b[0] + c[0]) + n[1] * (a[1] + b[1] + c[1]) + n[2] * (a[2] + b[2] + c[2]), 0.0f)
                << "level " << r << " triangle " << t;
        }
    }
    const SphereMesh& one = sphereMeshes[1];
    // Splitting triangle (0, 1, 2) appends its edge midpoints as vertices 6, 7 and 8; the first
    // child is (a, m_ab, m_ca).
    EXPECT_EQ(one.triangles[0], 0);
    EXPECT_EQ(one.triangles[1], 6);
    EXPECT_EQ(one.triangles[2], 8);
    // Halfway between two unit axes lies (0, 0.5, 0.5), which scaled to length 1 becomes (0,
    // 0.7071, 0.7071).
    const float h = std::sqrt(0.5f);
    // Three floats per vertex: vertex 6 starts at float 18 and vertex 8 at float 24.
    EXPECT_NEAR(one.vertices[18], 0.0f, 1e-7f);
    EXPECT_NEAR(one.vertices[19], h, 1e-7f);
    EXPECT_NEAR(one.vertices[20], h, 1e-7f);
    EXPECT_NEAR(one.vertices[24], -h, 1e-7f);
    EXPECT_NEAR(one.vertices[25], h, 1e-7f);
    EXPECT_NEAR(one.vertices[26], 0.0f, 1e-7f);
    // Second triangle of the split: (m_ca, m_bc, c).
    EXPECT_EQ(one.triangles[3], 8);
    EXPECT_EQ(one.triangles[4], 7);
    EXPECT_EQ(one.triangles[5], 2);
    ResetSphereMeshes();
}

class SphereMeshesGLTest : public GLTestBase
{
};

TEST_F(SphereMeshesGLTest, EveryLevelHasItsOwnFilledBuffers)
{
    ResetSphereMeshes();
    BuildSphereMeshes();
    GLint size = 0;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sphereMeshes[6].elementBuffer);
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // 32768 triangles * 3 indices * 4 bytes.
    EXPECT_EQ(size, 393216);
    int32_t last[3] = {};
    // Reading the final 12 bytes, triangle 32767, shows that the buffer was filled to its end and
    // not merely allocated.
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 393216 - 12, 12, last);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(last[k], sphereMeshes[6].triangles[3 * 32767 + k]);
    glBindBuffer(GL_ARRAY_BUFFER, sphereMeshes[0].vertexBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // 6 vertices * 3 floats * 4 bytes.
    EXPECT_EQ(size, 72);
    for (int r = 1; r < SPHERE_MESH_LEVELS; r++)
        EXPECT_NE(sphereMeshes[r].vertexBuffer, sphereMeshes[r - 1].vertexBuffer);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ResetSphereMeshes();
}

}  // namespace
