// The editor's overlay inside the real world frame: the renderer draws it
// with the world view while the editor is on, and not otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "controls/controls_reset.h"
#include "controls/world_editor.h"
#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "render/gl_state_restore.h"
#include "render/light_state.h"
#include "render/render_reset.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "sim/game_tick.h"
#include "support/gl_context.h"
#include "support/world_frame_setup.h"
#include "world/world_memory.h"

namespace {

constexpr int W = 128;
constexpr int H = 72;
constexpr int SKY_FIRST_ROW = H / 2 + 2;  // output rows count from the bottom

class EditorWorldFrameTest : public GLTestBase {
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        if (batchProgram.program == 0)
            ZDInitBatchRenderer();
        ResetWorldMemory();
        ResetRenderState();
        ResetControlsState();
        StartWorldFrame(W, H, Vec3{1000, 50, 1000});
        ClearWorldFramePrePass(W, H);
        // A work plane facing the camera 100 units ahead, filling the view.
        editor.cursorPoint = Vec3{1000, 50, 900};
        editor.cursorNormal = Vec3{0, 0, 1};
        editor.mode = 7;
    }
    void TearDown() override
    {
        SetWorldEditorEnabled(0);
        ResetControlsState();
        glUseProgram(0);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        RestoreDefaultGLState();
        ResetRenderState();
        renderWidth = renderHeight = 0;
        BindTestFramebuffer();
    }
    std::vector<uint8_t> Frame()
    {
        EXPECT_EQ(RenderWorldFrame(), 0);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        std::vector<uint8_t> pixels(W * H * 4);
        glBindTexture(GL_TEXTURE_2D, zdTextures[outputTexture].glName);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }
    // Pixels of the sky (above the horizon: the water below moves from
    // frame to frame) that differ between two frames.
    static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int n = 0;
        for (int y = SKY_FIRST_ROW; y < H; y++)
            for (int x = 0; x < W; x++) {
                const size_t i = ((size_t)y * W + x) * 4;
                n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 12;
            }
        return n;
    }
};

TEST_F(EditorWorldFrameTest, TheWorkPlaneCoversTheViewOnlyWhileTheEditorIsOn)
{
    const std::vector<uint8_t> plain = Frame();
    SetWorldEditorEnabled(1);
    const std::vector<uint8_t> edited = Frame();
    // The half-transparent square and its grid over the whole view.
    EXPECT_GT(Differing(plain, edited), W * (H - SKY_FIRST_ROW) * 3 / 4);
    // The depth writes are back on for what the frame draws after it.
    SetWorldEditorEnabled(0);
    const std::vector<uint8_t> again = Frame();
    EXPECT_EQ(Differing(plain, again), 0);
}

}  // namespace
