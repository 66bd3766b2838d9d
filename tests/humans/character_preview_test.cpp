// The character screen's preview: the looks pick the head and hair models and
// the palette offsets, and the head is drawn into the output texture.
#include <cstring>
#include <vector>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/settings_values.h"
#include "gpu/gpu_buffers.h"
#include "humans/character_preview.h"
#include "humans_fixture.h"
#include "models/gpu_upload.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "support/gl_context.h"
#include "support/world_frame_setup.h"

namespace {

// Tests how the player's chosen looks become a preview picture, first as plain lookups and then as
// pixels. The lookup tests set the player globals and compare the chosen models and palette
// offsets, with no GL involved. The drawing fixture adds a GL context, a small renderer and
// hand-made square models; its test draws, reads the output texture back and counts pixels that
// differ between frames. Looks, window size and model slots are globals, so they have to be set
// before the call that reads them.
class CharacterPreviewTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        AssignModelSlotNumbers();
    }
};

TEST_F(CharacterPreviewTest, LooksPickTheGendersModels)
{
    struct Case
    {
        int gender, head, hair, headEntry, hairEntry;
    };
    // The expected entry is 16 * gender + style: gender 1 with head 4 gives 20, and with hair 8
    // gives 24. Head and hair differ in most rows, so swapping the two would show.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {0, 4, 8, 4, 8},
        {1, 4, 0, 20, 16},   // "mhead5"
        {1, 0, 8, 16, 24},
    };
    for (const Case& c : cases) {
        playerGender = c.gender;
        playerHead = c.head;
        playerHairStyle = c.hair;
        EXPECT_EQ(PreviewHeadModel(), headModels[c.headEntry]);
        EXPECT_EQ(PreviewHairModel(), hairModels[c.hairEntry]);
    }
}

TEST_F(CharacterPreviewTest, ColourOffsetsAreCentresOfPaletteColumns)
{
    playerSkinColor = 0;
    playerHairColor = 11;
    playerEyeColor = 7;
    float o[4];
    ComputePreviewColourOffsets(o);
    // Each offset is (colour + 0.5) / 16, for example 11.5 / 16 = 0.71875 for the hair. Sampling
    // at a column's centre keeps filtering from mixing in its neighbour. The order is skin, hair,
    // eyes, then an unused 0.
    EXPECT_FLOAT_EQ(o[0], 0.03125f);
    EXPECT_FLOAT_EQ(o[1], 0.71875f);
    EXPECT_FLOAT_EQ(o[2], 0.46875f);
    EXPECT_EQ(o[3], 0.0f);
}

class CharacterPreviewGlTest : public CharacterPreviewTest
{
protected:
    // The context, window and renderer share this size, and Output sizes its buffer from it, so
    // the output texture must match it too.
    static constexpr int W = 128, H = 80;

    void SetUp() override
    {
        CharacterPreviewTest::SetUp();
        ASSERT_TRUE(OpenTestGL(W, H)) << TestGLError();
        // GL never hands out program name 0, so 0 means the batch renderer is not set up yet.
        if (batchProgram.program == 0)
            ZDInitBatchRenderer();
        windowWidth = W;
        windowHeight = H;
        StartRenderer(W, H);
        // With gender 0 these looks select headModels[2] and hairModels[3], the entries the
        // drawing test fills.
        playerGender = 0;
        playerHead = 2;
        playerHairStyle = 3;
    }

    void TearDown() override
    {
        glUseProgram(0);
        // A depth clear does nothing while the depth mask is off, so the mask goes back on for
        // whatever draws next.
        glDepthMask(GL_TRUE);
        renderWidth = renderHeight = 0;
        windowWidth = windowHeight = 0;
        BindTestFramebuffer();
        HumansTest::TearDown();
    }

    // A square of two triangles (both windings) of side 2s at the origin.
    void GiveModel(int model, float s)
    {
        const float quad[6][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, -s}, {s, s}, {-s, s}};
        std::vector<float> v;
        for (int pass = 0; pass < 2; pass++)
            for (int c = 0; c < 6; c++) {
                // The second pass walks the corners from 5 down to 0, which reverses both
                // triangles, so the square shows whichever face is culled.
                const int k = pass == 0 ? c : 5 - c;
                // Eight floats per vertex, with the position first; floatsPerVertex below has to
                // agree with this.
                const float corner[8] = {quad[k][0], quad[k][1], 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f};
                v.insert(v.end(), corner, corner + 8);
            }
        const int pair = CreateGpuBufferPair();
        ASSERT_GE(pair, 0);
        modelBufferIndex[model] = pair;
        modelSlots[model].floatsPerVertex = 8;
        // Twelve vertices make four triangles, two for each winding.
        modelSlots[model].triangleCount = 4;
        glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[pair].arrayBuffer);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    // By default this reads the texture that outputTexture names at the time of the call; any
    // other index reads that texture instead.
    std::vector<uint8_t> Output(int which = -1)
    {
        std::vector<uint8_t> pixels(W * H * 4);
        glBindTexture(GL_TEXTURE_2D, zdTextures[which == -1 ? outputTexture : which].glName);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }

    static int CountDiffering(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int n = 0;
        // A pixel counts once if red, green or blue is off by more than 4; alpha is ignored. The
        // bytes are promoted to int before subtracting, so 3 - 250 is -247 and does not wrap. b
        // must be at least as long as a.
        for (size_t p = 0; p + 3 < a.size(); p += 4)
            if (std::abs(a[p] - b[p]) > 4 || std::abs(a[p + 1] - b[p + 1]) > 4 || std::abs(a[p + 2] - b[p + 2]) > 4)
                n++;
        return n;
    }
};

TEST_F(CharacterPreviewGlTest, TheHeadShowsOnTheBackgroundAndFramesRepeat)
{
    // GL keeps errors until they are read, so old ones are drained here and the check below speaks
    // only for the draw.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    DrawCharacterPreview();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    const std::vector<uint8_t> empty = Output();
    // Without models the whole preview is the clear colour.
    const uint8_t* centre = &empty[((H / 2) * W + W / 2) * 4];
    const uint8_t* corner = &empty[0];
    // Three bytes compare the colour and leave alpha out.
    EXPECT_EQ(std::memcmp(centre, corner, 3), 0);

    GiveModel(headModels[2], 0.25f);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    DrawCharacterPreview();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    const std::vector<uint8_t> head = Output();
    EXPECT_GT(CountDiffering(head, empty), 0) << "the head is drawn";

    // The hair is drawn too, and larger than the head here.
    GiveModel(hairModels[3], 0.5f);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    DrawCharacterPreview();
    const std::vector<uint8_t> both = Output();
    // Half sides of 0.5 and 0.25 give the hair four times the head's area.
    EXPECT_GT(CountDiffering(both, empty), CountDiffering(head, empty));

    // Nothing of time enters the picture: the same looks give the same frame.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    DrawCharacterPreview();
    EXPECT_EQ(CountDiffering(Output(), both), 0);
}

} // namespace
