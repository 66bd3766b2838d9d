// The world frame on an empty world: the GL state it leaves in the normal
// and the wireframe frame, the sky in the output texture, the frame values
// it sets, the sort keys of the transparent faces and the water plane.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/voice.h"
#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/settings_values.h"
#include "gpu/gpu_buffers.h"
#include "humans/human.h"
#include "items/item.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/procedural_models.h"
#include "net/render_interpolation.h"
#include "render/eliminator_roles.h"
#include "render/gl_state_restore.h"
#include "render/light_state.h"
#include "render/render_reset.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "support/folder_scope.h"
#include "support/gl_context.h"
#include "support/world_frame_setup.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "world/world_memory.h"

// The speaking icon's texture slot (the models' start-up textures; their
// header and the drawing layer's each name a different "batchWhiteTexture").
extern int32_t micTexture;

namespace {

constexpr int W = 128;
constexpr int H = 72;

class WorldFrameTest : public GLTestBase {
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        if (batchProgram.program == 0)
            ZDInitBatchRenderer();
        // No world memory: its texture slot numbers (the shadow mask's among
        // them) from an earlier test would name textures of that test.
        ResetWorldMemory();
        ResetRenderState();
        StartWorldFrame(W, H, Vec3{1000, 50, 1000});
        ClearWorldFramePrePass(W, H);
    }
    void TearDown() override
    {
        glUseProgram(0);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        RestoreDefaultGLState();
        ResetRenderState();
        renderWidth = renderHeight = 0;
        sunAngle = 0.0f;
        BindTestFramebuffer();
    }

    std::vector<uint8_t> OutputPixels()
    {
        std::vector<uint8_t> pixels(W * H * 4);
        glBindTexture(GL_TEXTURE_2D, zdTextures[outputTexture].glName);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }
};

struct FrameState {
    GLint depthTest, depthWrites, cull, blend, program, framebuffer, attachment, polygonMode[2];
};

FrameState ReadFrameState()
{
    FrameState s{};
    glGetIntegerv(GL_DEPTH_TEST, &s.depthTest);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &s.depthWrites);
    glGetIntegerv(GL_CULL_FACE, &s.cull);
    glGetIntegerv(GL_BLEND, &s.blend);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &s.attachment);
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    return s;
}

TEST_F(WorldFrameTest, AnEmptyWorldLeavesTheCompositeStateAndASkyInTheOutput)
{
    occlusion = 1;
    EXPECT_EQ(RenderWorldFrame(), 0);
    const FrameState s = ReadFrameState();
    EXPECT_EQ(s.depthTest, 0);
    EXPECT_EQ(s.depthWrites, 0);
    EXPECT_EQ(s.cull, 0);
    EXPECT_EQ(s.blend, 0);
    EXPECT_EQ((GLuint)s.program, shaderPrograms[PROGRAM_HDR_COMPOSITE].program);
    EXPECT_EQ((GLuint)s.framebuffer, framebuffers[sceneFramebuffer].framebuffer);
    EXPECT_EQ((GLuint)s.attachment, zdTextures[outputTexture].glName);
    EXPECT_EQ(s.polygonMode[0], GL_FILL);
    EXPECT_EQ(occlusion, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // Looking level: blue sky above the horizon, the (black-mirroring) water
    // below it.
    const std::vector<uint8_t> out = OutputPixels();
    const uint8_t* top = &out[((H - 1) * W + W / 2) * 4];
    const uint8_t* bottom = &out[(0 * W + W / 2) * 4];
    EXPECT_GT(top[2], top[0]);
    EXPECT_GT(top[2], 60);
    EXPECT_EQ(top[3], 255);
    EXPECT_LT(bottom[2], top[2]);
}

TEST_F(WorldFrameTest, WireframeClearsIntoTheOutputAndStopsAfterTheOpaquePasses)
{
    wireframeMode = 1;
    // A stale picture in the output must not survive.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, zdTextures[outputTexture].glName, 0);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    RenderWorldFrame();
    const FrameState s = ReadFrameState();
    EXPECT_EQ(s.depthTest, 0);
    EXPECT_EQ(s.depthWrites, 1);
    EXPECT_EQ(s.cull, 1);
    EXPECT_EQ(s.blend, 0);
    EXPECT_EQ(s.program, 0);
    EXPECT_EQ(s.polygonMode[0], GL_FILL);
    EXPECT_EQ((GLuint)s.attachment, zdTextures[outputTexture].glName);
    const std::vector<uint8_t> out = OutputPixels();
    int black = 0;
    for (size_t i = 0; i < out.size(); i += 4)
        black += out[i] == 0 && out[i + 1] == 0 && out[i + 2] == 0;
    EXPECT_EQ(black, W * H);  // no sky: the atmosphere and composite are skipped
}

TEST_F(WorldFrameTest, TheSunTurnsOnItsCircle)
{
    struct { float angle; Vec3 light; } cases[] = {
        {0.0f, {0.0f, 0.8944272f, 0.4472136f}},
        {3.14159265f, {0.0f, -0.8944272f, -0.4472136f}},
    };
    for (const auto& c : cases) {
        sunAngle = c.angle;
        RenderWorldFrame();
        EXPECT_NEAR(lightDirection.x, c.light.x, 1e-5f) << c.angle;
        EXPECT_NEAR(lightDirection.y, c.light.y, 1e-5f) << c.angle;
        EXPECT_NEAR(lightDirection.z, c.light.z, 1e-5f) << c.angle;
    }
    // A quarter turn puts the sun on the horizon, along x.
    sunAngle = 1.5707963f;
    RenderWorldFrame();
    EXPECT_NEAR(std::fabs(lightDirection.x), 1.0f, 1e-5f);
    EXPECT_NEAR(lightDirection.y, 0.0f, 1e-5f);
    // The frame's values.
    EXPECT_FLOAT_EQ(viewportWidth, (float)W);
    EXPECT_FLOAT_EQ(viewportHeight, (float)H);
    EXPECT_FLOAT_EQ(atmospherePosition.x, 0.1f);
    EXPECT_FLOAT_EQ(atmospherePosition.y, 637.1f + 0.005f);
    EXPECT_FLOAT_EQ(atmospherePosition.z, 0.1f);
}

TEST(TransparentFaceKeys, FarthestFirstAndExactAtTheEnds)
{
    struct { float distance; uint32_t key; } cases[] = {
        {0.0f, 16777216u},
        {1.5f, 16776832u},
        {100.25f, 16751552u},
        {65535.0f, 256u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransparentFaceKey(c.distance), c.key) << c.distance;
    EXPECT_LT(TransparentFaceKey(10.0f), TransparentFaceKey(9.99f));
}

TEST_F(WorldFrameTest, WaterShowsTheReflectionWithinItsWaveBrightness)
{
    // The reflection target in one grey; the water scales it by 1.5 x
    // (0.75 + h / 2) with waves |h| <= 0.125.
    std::vector<uint8_t> grey(W * H * 4, 100);
    glBindTexture(GL_TEXTURE_2D, zdTextures[reflectionTexture].glName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    BindTestFramebuffer();
    ClearTestFramebuffer(0, 0, 0, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Above the water looking down at it: the plane fills the view.
    const Vec3 savedOrigin = terrainOrigin;
    terrainOrigin = {TERRAIN_ORIGIN_XZ, 0, TERRAIN_ORIGIN_XZ};
    const Vec3 eye = {0, 40, 0};
    const Mat3 down = {{1, 0, 0, 0, 0, -1, 0, 1, 0}};
    renderWidth = TestFramebufferWidth();
    renderHeight = TestFramebufferHeight();
    ZDSetSceneViewport(0, 0, 1024, 576, SCENE_NEAR, SCENE_FAR, 1.0f);
    ZDSetCamera(&eye, &down);
    glDisable(GL_SCISSOR_TEST);
    DrawWaterPlane();
    terrainOrigin = savedOrigin;
    const int w = TestFramebufferWidth(), h = TestFramebufferHeight();
    const int lowest = (int)(100 * 1.5 * (0.75 - 0.0625)) - 1, highest = (int)(100 * 1.5 * (0.75 + 0.0625)) + 1;
    int inside = 0, varied = 0;
    const TestPixel first = ReadTestPixel(w / 2, h / 2);
    for (int y = 0; y < h; y += 16)
        for (int x = 0; x < w; x += 16) {
            const TestPixel p = ReadTestPixel(x, y);
            inside += p.r >= lowest && p.r <= highest && p.a == 255;
            varied += p.r != first.r;
        }
    EXPECT_EQ(inside, (w / 16) * (h / 16));
    EXPECT_GT(varied, 0);  // the waves are there
}

}  // namespace

namespace {

// Counts output pixels of one colour in the two centre columns (a line
// through the view's centre falls on their shared edge).
int CentreColumnPixels(const std::vector<uint8_t>& out, uint8_t r, uint8_t g, uint8_t b)
{
    int n = 0;
    for (int y = 0; y < H; y++)
        for (int x = W / 2 - 1; x <= W / 2; x++) {
            const uint8_t* p = &out[(y * W + x) * 4];
            n += std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
        }
    return n;
}

TEST_F(WorldFrameTest, EliminatorMarkerLineByRole)
{
    const int32_t savedMode = gameMode, savedLocal = localPlayer, savedRole = players[0].corporation;
    gameMode = GAME_MODE_ELIMINATOR;
    localPlayer = 0;
    struct { int32_t role; float x; bool red, green; } cases[] = {
        {1, 1000.0f, true, false},   // hunters see it red
        {2, 1000.0f, false, true},   // guards green
        {0, 1000.0f, false, false},  // other roles not at all
        {1, 0.0f, false, false},     // x exactly 0: no marker
    };
    for (const auto& c : cases) {
        players[0].corporation = c.role;
        eliminatorMarker = {c.x, 0.0f, 990.0f};
        if (c.x == 0.0f)
            worldCameraPosition = {0.0f, 50.0f, 1000.0f};
        else
            worldCameraPosition = {1000.0f, 50.0f, 1000.0f};
        RenderWorldFrame();
        const std::vector<uint8_t> out = OutputPixels();
        EXPECT_EQ(CentreColumnPixels(out, 255, 0, 0) > 0, c.red) << "role " << c.role << " x " << c.x;
        EXPECT_EQ(CentreColumnPixels(out, 0, 255, 0) > 0, c.green) << "role " << c.role << " x " << c.x;
    }
    gameMode = savedMode;
    localPlayer = savedLocal;
    players[0].corporation = savedRole;
    eliminatorMarker = {0, 0, 0};
}

}  // namespace

namespace {

// Both depth conventions: the frame's depth function and clip control
// follow reverseDepth, and the sky comes out the same.
TEST_F(WorldFrameTest, DepthConventionFollowsReverseDepth)
{
    const int32_t saved = reverseDepth;
    struct { int32_t reversed; GLint depthFunc; GLint clip; } cases[] = {
        {0, GL_LEQUAL, GL_NEGATIVE_ONE_TO_ONE},
        {1, GL_GEQUAL, GL_ZERO_TO_ONE},
    };
    uint8_t sky[2][3] = {};
    for (int i = 0; i < 2; i++) {
        reverseDepth = cases[i].reversed;
        RenderWorldFrame();
        GLint depthFunc = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        EXPECT_EQ(depthFunc, cases[i].depthFunc) << cases[i].reversed;
        if (hasClipControl) {
            GLint clip = 0;
            glGetIntegerv(GL_CLIP_DEPTH_MODE, &clip);
            EXPECT_EQ(clip, cases[i].clip) << cases[i].reversed;
        }
        const std::vector<uint8_t> out = OutputPixels();
        for (int c = 0; c < 3; c++)
            sky[i][c] = out[((H - 1) * W + W / 2) * 4 + c];
    }
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(sky[0][c], sky[1][c], 1) << c;
    reverseDepth = saved;
}

}  // namespace

namespace {

// Bright pixels in the middle of the output, where a tag 5 units ahead of
// the camera at eye height lands.
int BrightPixelsNearCentre(const std::vector<uint8_t>& out)
{
    int n = 0;
    for (int y = H / 4; y < 3 * H / 4; y++)
        for (int x = W / 4; x < 3 * W / 4; x++) {
            const uint8_t* p = &out[(y * W + x) * 4];
            n += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    return n;
}

// The name tags' font, read from the sample data set; 1 when loaded.
int LoadTagFont()
{
    const char* data = std::getenv("VELMORA_DATA_DIR");
    if (data == nullptr)
        return 0;
    CwdScope inData(data);
    return inData.ok() && LoadBitmapFont(2, "overpass", 0) == 1 ? 1 : 0;
}

TEST_F(WorldFrameTest, NameTagsOfNearbyPlayersOnly)
{
    ASSERT_EQ(LoadTagFont(), 1);
    ResetHumanTables();
    ResetPlayerTables();
    const int32_t savedLocal = localPlayer;
    localPlayer = 0;
    players[0].humanIndex = 0;
    humans[0].inUse = 1;
    humans[0].playerIndex = 0;
    humans[0].vehicleIndex = -1;
    humanRenderStates[0].position = {1000, 49.125f, 1000};
    humans[1].inUse = 1;
    humans[1].playerIndex = 1;
    humans[1].vehicleIndex = -1;
    std::snprintf(players[1].name, sizeof players[1].name, "%s", "WWWWWW");
    players[1].phoneNumber = 5551234;
    struct { const char* what; int show; Vec3 at; int localHuman; bool tag; } cases[] = {
        {"5 units ahead, tags shown", 1, {1000, 49.125f, 995}, 0, true},
        {"tags not shown", 0, {1000, 49.125f, 995}, 0, false},
        {"exactly 32 units away", 1, {1000, 50 - 0.875f, 968}, 0, false},
        {"the own human", 1, {1000, 49.125f, 995}, 1, false},
    };
    for (const auto& c : cases) {
        showNameTags = c.show;
        players[0].humanIndex = c.localHuman;
        humanRenderStates[1].position = c.at;
        // The same scene with a human that belongs to no player (so it can
        // have no tag) is the baseline: whatever else the frame draws of the
        // human is in both pictures.
        humans[1].playerIndex = -1;
        RenderWorldFrame();
        const int baseline = BrightPixelsNearCentre(OutputPixels());
        humans[1].playerIndex = 1;
        RenderWorldFrame();
        EXPECT_EQ(BrightPixelsNearCentre(OutputPixels()) > baseline, c.tag) << c.what;
    }
    localPlayer = savedLocal;
    ResetHumanTables();
    ResetPlayerTables();
    ZDResetFonts();
}

// Pixels in the middle of the output of one colour class: each channel above
// 200 where the class has it at 1, below 80 where it has it at 0.
int PixelsNearCentreOf(const std::vector<uint8_t>& out, bool red, bool green, bool blue)
{
    int n = 0;
    const bool want[3] = {red, green, blue};
    for (int y = H / 4; y < 3 * H / 4; y++)
        for (int x = W / 4; x < 3 * W / 4; x++) {
            const uint8_t* p = &out[(y * W + x) * 4];
            bool match = true;
            for (int c = 0; c < 3; c++)
                match = match && (want[c] ? p[c] > 200 : p[c] < 80);
            n += match;
        }
    return n;
}

// A marked human's tag shows without the tag key, in the mark's colour:
// white plain (key held), yellow and red; the tag is the only thing of that
// colour that the player's human adds to the picture.
TEST_F(WorldFrameTest, NameTagColoursFollowTheTagState)
{
    ASSERT_EQ(LoadTagFont(), 1);
    ResetHumanTables();
    ResetPlayerTables();
    const int32_t savedLocal = localPlayer;
    localPlayer = 0;
    players[0].humanIndex = 0;
    humans[0].inUse = 1;
    humans[0].playerIndex = 0;
    humans[0].vehicleIndex = -1;
    humanRenderStates[0].position = {1000, 49.125f, 1000};
    humans[1].inUse = 1;
    humans[1].vehicleIndex = -1;
    humanRenderStates[1].position = {1000, 49.125f, 995};
    std::snprintf(players[1].name, sizeof players[1].name, "%s", "WWWWWW");
    players[1].phoneNumber = 5551234;
    struct { const char* what; int32_t state; int show; bool white, yellow, red; } cases[] = {
        {"plain, key held", HUMAN_TAG_PLAIN, 1, true, false, false},
        {"plain, key not held", HUMAN_TAG_PLAIN, 0, false, false, false},
        {"yellow, key not held", HUMAN_TAG_YELLOW, 0, false, true, false},
        {"red, key not held", HUMAN_TAG_RED, 0, false, false, true},
        {"red, key held", HUMAN_TAG_RED, 1, false, false, true},
    };
    for (const auto& c : cases) {
        showNameTags = c.show;
        humans[1].crimeLevel = c.state;
        humans[1].playerIndex = -1;
        RenderWorldFrame();
        const std::vector<uint8_t> base = OutputPixels();
        humans[1].playerIndex = 1;
        RenderWorldFrame();
        const std::vector<uint8_t> tagged = OutputPixels();
        EXPECT_EQ(PixelsNearCentreOf(tagged, true, true, true) > PixelsNearCentreOf(base, true, true, true), c.white)
            << c.what;
        EXPECT_EQ(PixelsNearCentreOf(tagged, true, true, false) > PixelsNearCentreOf(base, true, true, false),
                  c.yellow)
            << c.what;
        EXPECT_EQ(PixelsNearCentreOf(tagged, true, false, false) > PixelsNearCentreOf(base, true, false, false), c.red)
            << c.what;
    }
    localPlayer = savedLocal;
    ResetHumanTables();
    ResetPlayerTables();
    ZDResetFonts();
}

// In the Eliminator mode the Savior's guards (role 2) see "The Savior" in
// magenta over the Savior, 1.25 above his first bone, unless they hold the
// tag key; his partner gets no tag, and nobody else sees one. (At this
// picture size a tag beyond the 32-unit tag distance would cover no pixel,
// so the distance is left to the name tag test.)
TEST_F(WorldFrameTest, TheSaviorsGuardsSeeHisTag)
{
    ASSERT_EQ(LoadTagFont(), 1);
    ResetHumanTables();
    ResetPlayerTables();
    const int32_t savedLocal = localPlayer, savedMode = gameMode;
    gameMode = GAME_MODE_ELIMINATOR;
    localPlayer = 0;
    players[0].inUse = 1;
    players[1].inUse = 1;
    humans[1].inUse = 1;
    humans[1].vehicleIndex = -1;
    struct { const char* what; int32_t role; int show; int32_t savior, partner; float z; bool tag; } cases[] = {
        {"a guard sees the Savior", 2, 0, 1, -1, 995, true},
        {"the tag key hides it", 2, 1, 1, -1, 995, false},
        {"a hunter sees nothing", 1, 0, 1, -1, 995, false},
        {"the partner has no tag", 2, 0, -1, 1, 995, false},
    };
    for (const auto& c : cases) {
        players[0].corporation = c.role;
        showNameTags = c.show;
        eliminatorPartner = c.partner;
        humans[1].position = {1000, 49, c.z};
        humans[1].bones[0].position = {1000, 48.75f, c.z};
        humanRenderStates[1].position = humans[1].position;
        eliminatorSavior = -1;
        humans[1].playerIndex = -1;
        RenderWorldFrame();   // the frame settles (its first frames differ) before the baseline
        RenderWorldFrame();
        const int base = PixelsNearCentreOf(OutputPixels(), true, false, true);
        eliminatorSavior = c.savior;
        humans[1].playerIndex = 1;
        RenderWorldFrame();
        const int tagged = PixelsNearCentreOf(OutputPixels(), true, false, true);
        EXPECT_EQ(tagged > base, c.tag) << c.what;
    }
    eliminatorSavior = -1;
    eliminatorPartner = -1;
    showNameTags = 0;
    gameMode = savedMode;
    localPlayer = savedLocal;
    ResetHumanTables();
    ResetPlayerTables();
    ZDResetFonts();
}

// The item the local human could pick up gets a translucent white copy of
// its model, a little larger, over the view; none while the HUD is hidden or
// for the item type that never gets one.
TEST_F(WorldFrameTest, ThePickUpItemIsHighlighted)
{
    ResetModelTables();
    constexpr int SLOT = 500;
    const int32_t pair = modelBufferIndex[SLOT];
    ASSERT_GE(pair, 0);
    glGenBuffers(1, &gpuBufferPairs[pair].arrayBuffer);
    glGenBuffers(1, &gpuBufferPairs[pair].elementBuffer);
    const int32_t savedPairCount = gpuBufferPairCount;
    if (gpuBufferPairCount <= pair)
        gpuBufferPairCount = pair + 1;
    BuildBoxModel(SLOT, 0.5f, 0.5f, 0.5f);
    ASSERT_GT(modelSlots[SLOT].triangleCount, 0);
    ResetItemTables();
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const int savedHidden = hudHidden;
    struct { const char* what; int type; int hidden; bool lit; } cases[] = {
        {"an item in reach", ITEM_KEY, 0, true},
        {"the HUD hidden", ITEM_KEY, 1, false},
        {"the type without a highlight", PICKUP_HIDDEN_ITEM_TYPE, 0, false},
    };
    for (const auto& c : cases) {
        const int32_t savedModel = itemModels[c.type];
        itemModels[c.type] = SLOT;
        items[7].inUse = 1;
        items[7].type = c.type;
        items[7].position = {1000, 50, 995};
        items[7].rotation = identity;
        hudHidden = c.hidden;
        pickupItem = -1;
        RenderWorldFrame();   // the frame settles (its first frames differ) before the baseline
        RenderWorldFrame();
        const std::vector<uint8_t> base = OutputPixels();
        pickupItem = 7;
        RenderWorldFrame();
        const std::vector<uint8_t> lit = OutputPixels();
        long brighter = 0;
        for (int y = H / 4; y < 3 * H / 4; y++)
            for (int x = W / 4; x < 3 * W / 4; x++)
                for (int k = 0; k < 3; k++)
                    brighter += lit[(y * W + x) * 4 + k] > base[(y * W + x) * 4 + k] + 8;
        EXPECT_EQ(brighter > 100, c.lit) << c.what << ": " << brighter;
        itemModels[c.type] = savedModel;
    }
    pickupItem = -1;
    hudHidden = savedHidden;
    items[7] = Item{};
    gpuBufferPairCount = savedPairCount;
    ResetModelTables();
}

// A model vehicle's window pane in front of the camera is drawn with the
// glass program over the middle of the view; once the pane is broken the
// same frame shows the plain sky there. The corners see no glass either way.
TEST_F(WorldFrameTest, AVehiclesWindowPaneIsDrawnUntilItBreaks)
{
    ResetVehicleTables();
    ResetVehicleTypeTables();
    const int type = 7;
    vehicleTypes[type].hasModelFile = 1;
    VehicleModel* model = &vehicleModels[type];
    model->panelCount = 1;
    const Vec3 pane[4] = {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}};
    for (int c = 0; c < 4; c++)
        model->panels[0].corners[c] = pane[c];
    Vehicle* v = &vehicles[0];
    v->inUse = 1;
    v->type = type;
    v->vehicleClass = 1;
    v->health = 100;
    v->aiDriver = -1;
    v->rotorBody = -1;
    v->position = {1000, 50, 995};  // 5 units ahead of the camera
    v->rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    // The frame draws the vehicle from its blended state.
    renderState.vehicles[0].inUse = 1;
    renderState.vehicles[0].position = v->position;
    renderState.vehicles[0].rotation = v->rotation;
    // The first frames settle what the frame keeps from one to the next.
    for (int f = 0; f < 3; f++)
        RenderWorldFrame();
    const std::vector<uint8_t> glass = OutputPixels();
    v->partBroken[0] = 1;
    RenderWorldFrame();
    const std::vector<uint8_t> broken = OutputPixels();
    int changed = 0, corner = 0;
    for (int y = 3 * H / 8; y < 5 * H / 8; y++)
        for (int x = 3 * W / 8; x < 5 * W / 8; x++) {
            const uint8_t* a = &glass[(y * W + x) * 4];
            const uint8_t* b = &broken[(y * W + x) * 4];
            changed += std::abs(a[0] + a[1] + a[2] - b[0] - b[1] - b[2]) > 8;
        }
    for (int y = 0; y < H / 8; y++)
        for (int x = 0; x < W / 8; x++)
            corner += glass[(y * W + x) * 4] != broken[(y * W + x) * 4];
    // Where the reflection matches the sky behind it the pane cannot show.
    EXPECT_GT(changed, (W / 4) * (H / 4) / 2);
    EXPECT_EQ(corner, 0);
    ResetVehicleTables();
    ResetVehicleTypeTables();
}

// The world frame draws the speaking icons into its scene (the HUD draws
// them again over the picture), after the effects and before the tags pass
// ends, once a frame while the HUD is shown and not while F4 hides it.
std::vector<std::string> voicePassOrder;

void NoteWorldVoiceIcons()
{
    voicePassOrder.push_back("voice icons");
}

void NoteVoicePass(const char* pass)
{
    voicePassOrder.push_back(pass);
}

TEST_F(WorldFrameTest, TheSpeakingIconsAreDrawnInTheSceneWhileTheHudIsShown)
{
    worldFrameCalls.drawWorldVoiceIndicators = NoteWorldVoiceIcons;
    worldFramePassDone = NoteVoicePass;
    const struct {
        int hudHidden, calls;
    } cases[] = {{0, 1}, {1, 0}};
    for (const auto& c : cases) {
        voicePassOrder.clear();
        hudHidden = c.hudHidden;
        RenderWorldFrame();
        int calls = 0;
        for (size_t i = 0; i < voicePassOrder.size(); i++) {
            if (voicePassOrder[i] != "voice icons")
                continue;
            calls++;
            ASSERT_GT(i, 0u);
            ASSERT_LT(i + 1, voicePassOrder.size());
            EXPECT_EQ(voicePassOrder[i - 1], "effects");
            EXPECT_EQ(voicePassOrder[i + 1], "items, debug, tags");
        }
        EXPECT_EQ(calls, c.calls) << "hudHidden " << c.hudHidden;
    }
    hudHidden = 0;
    worldFramePassDone = nullptr;
    worldFrameCalls = WorldFrameCalls{};
}

// The world editor's guides are drawn inside the scene after the effects,
// in the pass that ends with the tags, once a frame while the editor is
// open and never while it is closed.
std::vector<std::string> editorPassOrder;

TEST_F(WorldFrameTest, TheEditorGuidesAreDrawnInTheSceneWhileTheEditorIsOpen)
{
    worldFrameCalls.drawEditorOverlay = [] { editorPassOrder.push_back("editor guides"); };
    worldFramePassDone = [](const char* pass) { editorPassOrder.push_back(pass); };
    const struct {
        int editorActive, calls;
    } cases[] = {{1, 1}, {0, 0}};
    for (const auto& c : cases) {
        editorPassOrder.clear();
        editorActive = c.editorActive;
        RenderWorldFrame();
        int calls = 0;
        for (size_t i = 0; i < editorPassOrder.size(); i++) {
            if (editorPassOrder[i] != "editor guides")
                continue;
            calls++;
            ASSERT_GT(i, 0u);
            ASSERT_LT(i + 1, editorPassOrder.size());
            EXPECT_EQ(editorPassOrder[i - 1], "effects");
            EXPECT_EQ(editorPassOrder[i + 1], "items, debug, tags");
        }
        EXPECT_EQ(calls, c.calls) << "editorActive " << c.editorActive;
    }
    editorActive = 0;
    worldFramePassDone = nullptr;
    worldFrameCalls = WorldFrameCalls{};
}

// A loud talker three quarters of a unit ahead of the camera: his white
// icon shows in the world frame's own picture, and not while the HUD is
// hidden or while nobody speaks.
TEST_F(WorldFrameTest, ATalkersIconShowsInTheWorldFramesPicture)
{
    worldFrameCalls.drawWorldVoiceIndicators = DrawWorldVoiceIndicators;
    ResetVoiceState();
    const int32_t savedMic = micTexture;
    // A texture slot the renderer does not use.
    int slot = ZD_TEXTURE_COUNT - 1;
    while (slot > 0 && zdTextures[slot].glName != 0)
        slot--;
    const ZDTexture savedTexture = zdTextures[slot];
    micTexture = slot;
    zdTextures[slot].glName = batchWhiteTexture;
    zdTextures[slot].width = 16;
    zdTextures[slot].height = 16;
    TalkerStream* t = &talkerStreams[0];
    t->speakerHuman = 1;
    t->readIndex = 0;   // the frame decoded last is slot 63
    for (int16_t& sample : t->frames[63])
        sample = 20000;
    humanRenderStates[1].position = Vec3{1000, 50 - 1.125f, 999.25f};

    const struct {
        int active, hudHidden;
        bool icon;
    } cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}};
    t->active = 0;
    hudHidden = 0;
    // The first frames settle what the frame keeps from one to the next.
    for (int f = 0; f < 3; f++)
        RenderWorldFrame();
    const int baseline = BrightPixelsNearCentre(OutputPixels());
    for (const auto& c : cases) {
        t->active = c.active;
        hudHidden = c.hudHidden;
        RenderWorldFrame();
        const int bright = BrightPixelsNearCentre(OutputPixels());
        EXPECT_EQ(bright > baseline + 8, c.icon) << "active " << c.active << " hudHidden " << c.hudHidden << ": "
                                                 << bright << " against " << baseline;
    }
    hudHidden = 0;
    ResetVoiceState();
    zdTextures[slot] = savedTexture;
    micTexture = savedMic;
    humanRenderStates[1] = HumanRenderState{};
    worldFrameCalls = WorldFrameCalls{};
}

}  // namespace
