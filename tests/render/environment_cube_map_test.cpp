// The environment cube map: on an empty scene level 0 keeps its white clear
// with alpha 0 and every filtered level is white with alpha 1; the filter
// reads each face's own colour through the face bases, and the level limits
// are restored after the chain.
#include <gtest/gtest.h>

#include <vector>

#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "render/environment_cube_map.h"
#include "render/gl_state_restore.h"
#include "render/render_reset.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "support/gl_context.h"
#include "world/world_memory.h"

namespace {

class CubeMapTest : public GLTestBase {
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        ResetRenderState();
        renderWidth = 256;
        renderHeight = 144;
        CreateFramebuffers();
        SetupShaderPrograms();
    }
    void TearDown() override
    {
        RestoreDefaultGLState();
        ResetRenderState();
        renderWidth = renderHeight = 0;
        BindTestFramebuffer();
    }
};

std::vector<float> ReadFace(int face, int level)
{
    const int size = CUBE_MAP_SIZE >> level;
    std::vector<float> texels((size_t)size * size * 4);
    glBindTexture(GL_TEXTURE_CUBE_MAP, zdTextures[cubeMapTexture].glName);
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texels;
}

TEST_F(CubeMapTest, AnEmptySceneIsWhiteAndTheFilteredLevelsOpaque)
{
    RenderEnvironmentCubeMap();
    for (int face = 0; face < 6; face++) {
        for (int level : {0, 1, 5, 9}) {
            const std::vector<float> t = ReadFace(face, level);
            const float alpha = level == 0 ? 0.0f : 1.0f;
            int wrong = 0;
            for (size_t i = 0; i < t.size(); i += 4)
                if (t[i] != 1.0f || t[i + 1] != 1.0f || t[i + 2] != 1.0f || t[i + 3] != alpha)
                    wrong++;
            EXPECT_EQ(wrong, 0) << "face " << face << " level " << level;
        }
    }
    GLint base = -1, max = -1;
    glBindTexture(GL_TEXTURE_CUBE_MAP, zdTextures[cubeMapTexture].glName);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, &base);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, &max);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    EXPECT_EQ(base, 0);
    EXPECT_EQ(max, CUBE_MAP_LEVELS - 1);
    GLint depthTest = 0, depthWrites = 0;
    glGetIntegerv(GL_DEPTH_TEST, &depthTest);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthTest, 1);
    EXPECT_EQ(depthWrites, 1);
}

TEST_F(CubeMapTest, EachFaceFiltersItsOwnColourDownToOneTexel)
{
    // Level 0 of face f in a colour of its own; the filter of every level
    // must keep the face centres on their own face's colour.
    const float colours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[cubeMapFramebuffer].framebuffer);
    for (int face = 0; face < 6; face++) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                               zdTextures[cubeMapTexture].glName, 0);
        glClearColor(colours[face][0], colours[face][1], colours[face][2], 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    RenderSkyCubeMap();
    for (int face = 0; face < 6; face++) {
        // Down to a few texels a face the centre sees only its own face; at
        // 1 x 1 seamless filtering lets the neighbours in, but the face's own
        // colour still dominates.
        for (int level : {1, 4, 6, 9}) {
            const int size = CUBE_MAP_SIZE >> level;
            const std::vector<float> t = ReadFace(face, level);
            const size_t centre = ((size_t)(size / 2) * size + size / 2) * 4;
            const float tolerance = level < 9 ? 0.01f : 0.2f;
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(t[centre + c], colours[face][c], tolerance) << "face " << face << " level " << level;
            EXPECT_EQ(t[centre + 3], 1.0f);
        }
    }
}

// The faces sample the terrain's textures without anisotropic filtering
// (the cost of it at the horizon on a software renderer), and each texture
// gets its own anisotropy back afterwards for the main view.
TEST_F(CubeMapTest, TheFacesLeaveTheTerrainTexturesAnisotropyAsItWas)
{
    GLfloat largest = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &largest);
    if (glGetError() != GL_NO_ERROR || largest < 4.0f)
        GTEST_SKIP() << "no anisotropic filtering on this context";
    const int32_t saved[3] = {terrainNormalTexture, terrainDetailTexture, terrainReflectionTexture};
    const float given[3] = {4.0f, 1.0f, 2.0f};
    GLuint names[3];
    glGenTextures(3, names);
    for (int k = 0; k < 3; k++) {
        glBindTexture(GL_TEXTURE_2D, names[k]);
        const unsigned char texel[4] = {128, 128, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, given[k]);
    }
    // Three slots at the end of the table stand in for the terrain's.
    for (int k = 0; k < 3; k++)
        zdTextures[ZD_TEXTURE_COUNT - 3 + k].glName = names[k];
    terrainNormalTexture = ZD_TEXTURE_COUNT - 3;
    terrainDetailTexture = ZD_TEXTURE_COUNT - 2;
    terrainReflectionTexture = ZD_TEXTURE_COUNT - 1;
    RenderEnvironmentCubeMap();
    for (int k = 0; k < 3; k++) {
        GLfloat anisotropy = 0.0f;
        glBindTexture(GL_TEXTURE_2D, names[k]);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
        EXPECT_EQ(anisotropy, given[k]) << "texture " << k;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int k = 0; k < 3; k++)
        zdTextures[ZD_TEXTURE_COUNT - 3 + k].glName = 0;
    glDeleteTextures(3, names);
    terrainNormalTexture = saved[0];
    terrainDetailTexture = saved[1];
    terrainReflectionTexture = saved[2];
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(CubeFaceBases, FacesLookAlongTheMirroredAxes)
{
    // Forward (minus row 2) of face f, mirrored into cube-map axes
    // (x, -y, -z), is GL's axis of face f.
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; face++) {
        Mat3 basis;
        CubeFaceBasis(face, &basis);
        const float forward[3] = {-basis.m[6], basis.m[7], basis.m[8]};
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(forward[k], axes[face][k], 1e-6f) << "face " << face << " axis " << k;
    }
}

TEST(CubeFaceBases, RightAndUpAreTheFacesTextureDirections)
{
    // A face's picture runs right along s and up along t of its texels; GL
    // gives each face's s and t axes in cube-map coordinates (+X: -z, -y;
    // -X: +z, -y; +Y: +x, +z; -Y: +x, -z; +Z: +x, -y; -Z: -x, -y), here
    // mirrored into world axes (x, -y, -z). Rows: right, up, back.
    const float rows[6][9] = {
        {0, 0, 1, 0, 1, 0, -1, 0, 0},   // +X
        {0, 0, -1, 0, 1, 0, 1, 0, 0},   // -X
        {1, 0, 0, 0, 0, -1, 0, 1, 0},   // +Y
        {1, 0, 0, 0, 0, 1, 0, -1, 0},   // -Y
        {1, 0, 0, 0, 1, 0, 0, 0, 1},    // +Z
        {-1, 0, 0, 0, 1, 0, 0, 0, -1},  // -Z
    };
    for (int face = 0; face < 6; face++) {
        Mat3 basis;
        CubeFaceBasis(face, &basis);
        for (int k = 0; k < 9; k++)
            EXPECT_NEAR(basis.m[k], rows[face][k], 1e-6f) << "face " << face << " row " << k / 3 << " axis " << k % 3;
    }
}

}  // namespace
