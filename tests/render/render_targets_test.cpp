// Render targets on a real context: every framebuffer complete, every
// render-size target reallocated at a resize while the cube map keeps its
// size, the depth format choice, and the solid placeholder texture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/settings_values.h"
#include "render/level_textures.h"
#include "render/render_reset.h"
#include "render/render_targets.h"
#include "render/world_frame.h"
#include "support/captured_log.h"
#include "render/gl_state_restore.h"
#include "support/gl_context.h"
#include "world/world_memory.h"

namespace {

// Checks on a live GL context what CreateFramebuffers makes from renderWidth, renderHeight and
// floatDepthBuffer, and what CreateSolidTexture uploads. The framebuffer tests set those globals
// first, call CreateFramebuffers, then ask GL itself for sizes and formats through TextureSize and
// RenderbufferOf, next to the complete flags kept in the framebuffers table. Since the globals and
// tables outlive a test, the fixture resets the targets before each one and puts the depth choice,
// sizes and GL state back afterwards.
class RenderTargetTest : public GLTestBase {
protected:
    void SetUp() override
    {
        // The base fixture runs first because the reset that follows belongs to the drawing layer
        // on this context. The depth choice is saved before a test body can change it.
        GLTestBase::SetUp();
        ResetRenderTargets();
        savedFloatDepth = floatDepthBuffer;
    }
    void TearDown() override
    {
        // The saved depth choice goes back before the render state is reset, and the sizes return
        // to zero so that no test inherits the last one's resolution.
        RestoreDefaultGLState();
        floatDepthBuffer = savedFloatDepth;
        ResetRenderState();
        renderWidth = renderHeight = 0;
        BindTestFramebuffer();
    }
    int savedFloatDepth = 1;
};

// Takes two targets because a cube map is bound as GL_TEXTURE_CUBE_MAP while its levels are
// queried one face at a time; for a 2D texture both are GL_TEXTURE_2D. The binding is left at 0,
// not at what it was before.
void TextureSize(GLenum target, GLenum bindTarget, uint32_t name, int level, int* w, int* h, int* format)
{
    glBindTexture(bindTarget, name);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, w);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, h);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_INTERNAL_FORMAT, format);
    glBindTexture(bindTarget, 0);
}

// Reads the combined depth and stencil buffer back from GL, so a test sees the storage really
// allocated. Leaves no renderbuffer bound.
void RenderbufferOf(const Framebuffer& fb, int* w, int* h, int* format)
{
    glBindRenderbuffer(GL_RENDERBUFFER, fb.depthStencil);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, h);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, format);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

TEST_F(RenderTargetTest, ResizeReallocatesEveryRenderSizeTargetAndKeepsTheCubeMap)
{
    floatDepthBuffer = 1;
    renderWidth = 1600;
    renderHeight = 900;
    CreateFramebuffers();
    // Kept from the first creation and compared after the resize, to show that the framebuffer
    // object survived it.
    const uint32_t sceneName = framebuffers[sceneFramebuffer].framebuffer;
    // The first pass checks the 1600 x 900 creation above; the second resizes to 1280 x 720 and
    // runs the same checks again.
    for (int size : {0, 1}) {
        const int w = size ? 1280 : 1600, h = size ? 720 : 900;
        if (size) {
            renderWidth = w;
            renderHeight = h;
            CreateFramebuffers();
        }
        // Starts at -1 so that a query that writes nothing can't pass for the expected 0: creation
        // has to leave the default framebuffer bound.
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        struct { int32_t slot; int format; } targets[] = {
            {sceneColorTexture, GL_RGBA16F},
            {reflectionTexture, GL_RGBA8},
            {outputTexture, GL_RGBA8},
            {distanceTexture, GL_RGBA8},
        };
        for (const auto& t : targets) {
            int tw = 0, th = 0, format = 0;
            TextureSize(GL_TEXTURE_2D, GL_TEXTURE_2D, zdTextures[t.slot].glName, 0, &tw, &th, &format);
            EXPECT_EQ(tw, w) << t.slot;
            EXPECT_EQ(th, h) << t.slot;
            EXPECT_EQ(format, t.format) << t.slot;
        }
        for (int32_t id : {sceneFramebuffer, reflectionFramebuffer}) {
            EXPECT_EQ(framebuffers[id].complete, 1) << id;
            int rw = 0, rh = 0, format = 0;
            RenderbufferOf(framebuffers[id], &rw, &rh, &format);
            EXPECT_EQ(rw, w);
            EXPECT_EQ(rh, h);
            EXPECT_EQ(format, GL_DEPTH32F_STENCIL8);
        }
        // The cube map stays 512 x 512 with ten levels.
        EXPECT_EQ(framebuffers[cubeMapFramebuffer].complete, 1);
        int rw = 0, rh = 0, format = 0;
        RenderbufferOf(framebuffers[cubeMapFramebuffer], &rw, &rh, &format);
        EXPECT_EQ(rw, CUBE_MAP_SIZE);
        EXPECT_EQ(format, GL_DEPTH24_STENCIL8);
        // The first and last levels bound the chain: 512 >> 0 is 512 and 512 >> 9 is 1.
        for (int level : {0, 9}) {
            int cw = 0, ch = 0, cf = 0;
            TextureSize(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP, zdTextures[cubeMapTexture].glName, level,
                        &cw, &ch, &cf);
            EXPECT_EQ(cw, CUBE_MAP_SIZE >> level);
            EXPECT_EQ(ch, CUBE_MAP_SIZE >> level);
            EXPECT_EQ(cf, GL_RGBA16F);
        }
    }
    // A resize gives storage to the same objects.
    EXPECT_EQ(framebuffers[sceneFramebuffer].framebuffer, sceneName);
    // The scene framebuffer's colour is the scene colour texture.
    glBindFramebuffer(GL_FRAMEBUFFER, sceneName);
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    EXPECT_EQ((uint32_t)attached, zdTextures[sceneColorTexture].glName);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Each target or depth buffer the driver could not make: it is left empty,
// the framebuffers that draw into it are marked incomplete (no error box),
// the others stay complete, the log says so once; the next creation that
// succeeds makes everything again.
TEST_F(RenderTargetTest, StorageTheDriverCouldNotMakeLeavesItsFramebufferIncomplete)
{
    floatDepthBuffer = 1;
    renderWidth = 320;
    renderHeight = 180;
    // Bits, so that one field of a case can be tested against each framebuffer in turn.
    enum { SCENE = 1, CUBE = 2, REFLECTION = 4 };
    struct Case
    {
        const char* what;
        int incomplete;   // the framebuffers marked incomplete
        int32_t emptySlot;   // a 2D target left without storage, or -1
    };
    // In the order the storage is asked for; the shadow mask's target only
    // once the world memory has handed out its slot.
    std::vector<Case> cases = {
        {"scene colour", SCENE, sceneColorTexture},
        {"reflection colour", REFLECTION, reflectionTexture},
        {"output", SCENE, outputTexture},
    };
    // When present, this case shifts all later ones by one: the distances are request 3 without it
    // and 4 with it.
    if (shadowMaskTexture > 0)
        cases.push_back({"shadow mask", SCENE, shadowMaskTexture});
    for (const Case& c : {Case{"distances", SCENE, distanceTexture}, Case{"cube map", CUBE, -1},
                          Case{"scene depth", SCENE, -1}, Case{"cube map depth", CUBE, -1},
                          Case{"reflection depth", REFLECTION, -1}})
        cases.push_back(c);
    ResetGpuStorageChecks();
    // Captures across all the cases, so the counts at the end cover every failure together.
    CapturedLog log;
    for (int k = 0; k < (int)cases.size(); k++) {
        const Case& c = cases[k];
        // Only request k fails: with k = 0 the scene colour gets no storage, while the later
        // requests still succeed and the other two framebuffers stay complete.
        FailGpuStorageAfter(k);
        CreateFramebuffers();
        EXPECT_EQ(framebuffers[sceneFramebuffer].complete, (c.incomplete & SCENE) ? 0 : 1) << c.what;
        EXPECT_EQ(framebuffers[cubeMapFramebuffer].complete, (c.incomplete & CUBE) ? 0 : 1) << c.what;
        EXPECT_EQ(framebuffers[reflectionFramebuffer].complete, (c.incomplete & REFLECTION) ? 0 : 1) << c.what;
        if (c.emptySlot >= 0) {
            // A level without storage reports width 0; starting at -1 tells that answer from a
            // query that failed.
            int w = -1, h = -1, format = 0;
            TextureSize(GL_TEXTURE_2D, GL_TEXTURE_2D, zdTextures[c.emptySlot].glName, 0, &w, &h, &format);
            EXPECT_EQ(w, 0) << c.what;
        }
        // The cube map has no emptySlot because that check binds 2D textures, so one of its faces
        // is queried here. The whole name is compared, which keeps the "cube map depth" case out.
        if (std::strcmp(c.what, "cube map") == 0) {
            int w = -1, h = -1, format = 0;
            TextureSize(GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP, zdTextures[cubeMapTexture].glName, 0, &w,
                        &h, &format);
            EXPECT_EQ(w, 0) << c.what;
        }
        // The incomplete world frame is not drawn.
        if (c.incomplete & SCENE) {
            EXPECT_EQ(RenderWorldFrame(), 0) << c.what;
        }
        // Each glGetError call hands back one recorded error, so it is repeated until none is left
        // to carry over into the next creation.
        while (glGetError() != GL_NO_ERROR) {
        }
        CreateFramebuffers();
        for (int32_t id : {sceneFramebuffer, cubeMapFramebuffer, reflectionFramebuffer})
            EXPECT_EQ(framebuffers[id].complete, 1) << c.what << " " << id;
    }
    // One message for eight or nine failures, even with a successful creation between each two.
    EXPECT_EQ(CountInLog(log.Text(), "out of GPU memory for the render targets"), 1);
    EXPECT_EQ(CountInLog(log.Text(), "OpenGL Error"), 0);
}

TEST_F(RenderTargetTest, WithoutFloatDepthTheDepthBuffersAre24Over8)
{
    floatDepthBuffer = 0;
    renderWidth = 320;
    renderHeight = 180;
    CreateFramebuffers();
    for (int32_t id : {sceneFramebuffer, reflectionFramebuffer}) {
        int rw = 0, rh = 0, format = 0;
        RenderbufferOf(framebuffers[id], &rw, &rh, &format);
        EXPECT_EQ(format, GL_DEPTH24_STENCIL8) << id;
        EXPECT_EQ(framebuffers[id].complete, 1) << id;
    }
}

TEST_F(RenderTargetTest, ANothingSizedRenderGetsOnePixelTargets)
{
    // A zero size must still give usable storage: both dimensions are raised to 1 and the
    // framebuffer is complete.
    renderWidth = 0;
    renderHeight = 0;
    CreateFramebuffers();
    int w = 0, h = 0, format = 0;
    TextureSize(GL_TEXTURE_2D, GL_TEXTURE_2D, zdTextures[sceneColorTexture].glName, 0, &w, &h, &format);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(framebuffers[sceneFramebuffer].complete, 1);
}

TEST_F(RenderTargetTest, SolidTextureHoldsItsBytesInOrder)
{
    const int slot = 1900;
    // Four different channel values, so that any swap of two channels shows in the bytes read
    // back.
    CreateSolidTexture(slot, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 255, 64, 128, 0);
    ASSERT_NE(zdTextures[slot].pixels[0], nullptr);  // the texel stays
    // Filled with 1, which none of the expected values equals, so a byte the read leaves untouched
    // fails its check.
    uint8_t bytes[4] = {1, 1, 1, 1};
    glBindTexture(GL_TEXTURE_2D, zdTextures[slot].glName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 64);
    EXPECT_EQ(bytes[2], 128);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(zdTextures[slot].width, 1);
    EXPECT_EQ(zdTextures[slot].wrapS, GL_REPEAT);
}

}  // namespace
