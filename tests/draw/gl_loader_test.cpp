/*
 * Checks how a GL version text is parsed and judged, what the loader leaves in its globals on a
 * real context, and how a request for anisotropy is limited. The version tests need no context;
 * the others open a 64 x 64 one first and stop if that fails.
 */
#include "draw/gl.h"
#include "draw/texture.h"

#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GLVersion, ParsesTheLeadingMajorMinor)
{
    struct Case {
        const char* text;
        int ok, major, minor;
    };
    const Case cases[] = {
        {"4.5 (Core Profile) Mesa 22.3.6", 1, 4, 5},
        {"3.3.0 NVIDIA 535.104", 1, 3, 3},
        {"OpenGL ES 3.2 Mesa 22.3.6", 1, 3, 2},
        {"10.12", 1, 10, 12},
        {"", 0, -1, -1},
        {"4", 0, -1, -1},
        {"4.", 0, -1, -1},
        {"version", 0, -1, -1},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that a failed parse writes neither number: "4." has a major part,
        // yet major must stay -1.
        int major = -1, minor = -1;
        EXPECT_EQ(ParseGLVersion(c.text, &major, &minor), c.ok) << c.text;
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
    }
    int major = 0, minor = 0;
    EXPECT_EQ(ParseGLVersion(nullptr, &major, &minor), 0);
}

TEST(GLVersion, ThreeThreeOrNewerIsRequired)
{
    EXPECT_FALSE(GLVersionIsSupported(2, 1));
    EXPECT_FALSE(GLVersionIsSupported(3, 2));
    EXPECT_FALSE(GLVersionIsSupported(0, 0));
    EXPECT_TRUE(GLVersionIsSupported(3, 3));
    // The minor number counts only when the major is 3, so 4.0 passes although its minor is below
    // 3.
    EXPECT_TRUE(GLVersionIsSupported(4, 0));
    EXPECT_TRUE(GLVersionIsSupported(4, 6));
}

TEST(GLLoader, LoadsTheCoreFunctionsAndFindsClipControl)
{
    ASSERT_TRUE(OpenTestGL(64, 64)) << TestGLError();
    // Loading again on the current context gives the same answer.
    ASSERT_EQ(LoadGLFunctions(), 1);
    EXPECT_STREQ(glMissingFunction, "");
    EXPECT_TRUE(GLVersionAtLeast33());
// The list macro expands this to one check for each core function, so a function added to the list
// is covered without a change here.
#define VL_EXPECT_LOADED(type, name) EXPECT_NE((void*)glFunctions.p_##name, nullptr) << #name;
    VL_GL_CORE_FUNCTIONS(VL_EXPECT_LOADED)
#undef VL_EXPECT_LOADED

    // Mesa's llvmpipe reports 4.5, so clip control must have been found.
    if (glMajorVersion > 4 || (glMajorVersion == 4 && glMinorVersion >= 5)) {
        EXPECT_EQ(hasClipControl, 1);
    }
    if (hasClipControl) {
        ASSERT_NE((void*)glFunctions.p_glClipControl, nullptr);
        // Errors recorded earlier are drained first, so that the check below can only see one from
        // glClipControl.
        while (glGetError() != GL_NO_ERROR) {
        }
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        // Clip control is context state, so GL's default depth range is put back for whatever
        // draws next.
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    }
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const TestPixel p = ReadTestPixel(3, 3);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.r, 0);
}

// Anisotropic filtering is capped by what the context offers, asked for only
// above 1, and left off on Mesa's software drivers unless a test allows it.
TEST(GLLoader, TextureAnisotropyIsCappedAndOffOnTheSoftwareDriver)
{
    ASSERT_TRUE(OpenTestGL(64, 64)) << TestGLError();
    const char* renderer = (const char*)glGetString(GL_RENDERER);
    // glGetString can return null, which strstr must not be given.
    const bool software = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
    GLfloat most = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &most);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);   // Mesa offers the extension
    // A context offering 16 gives 8 here, one offering 4 gives 4.
    const float capped = most < 8.0f ? most : 8.0f;
    EXPECT_EQ(ZDTextureAnisotropy(1.0f), 1.0f);
    EXPECT_EQ(ZDTextureAnisotropy(0.5f), 1.0f);
    EXPECT_EQ(ZDTextureAnisotropy(8.0f), software ? 1.0f : capped);
    // With the override set, the same request must reach the cap on software drivers too.
    zdSoftwareAnisotropy = 1;
    EXPECT_EQ(ZDTextureAnisotropy(8.0f), capped);
    EXPECT_EQ(ZDTextureAnisotropy(1000.0f), most);
    // The query leaves an earlier call's error to whoever checks for it.
    glEnable(0xFFFF);
    EXPECT_EQ(ZDTextureAnisotropy(8.0f), capped);
    EXPECT_EQ(glGetError(), (GLenum)GL_INVALID_ENUM);
    // The reset also clears the override, which would otherwise carry over into later tests.
    ZDResetTextures();
    EXPECT_EQ(zdSoftwareAnisotropy, 0);
}
