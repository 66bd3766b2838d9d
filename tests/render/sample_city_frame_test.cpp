// The whole world frame on the sample city: the assets and the level as the
// program loads and generates them, drawn by RenderWorldFrame from a fixed
// camera at 320 x 180 and compared with a stored picture
// (tests/data/sample_city_frame_golden.png) within a tolerance. The software
// renderer draws the same picture on every run of one Mesa version; another
// version may move a few edge pixels by a few levels.
//
// VELMORA_UPDATE_GOLDEN=1 writes the golden picture again from this run. On a
// mismatch the actual picture is written next to the test binary
// (sample_city_frame_actual.png) for inspection.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/reset_everything.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "render/gl_state_restore.h"
#include "gpu/geometry_pool.h"
#include "models/track_buffers.h"
#include "render/pre_pass_keep.h"
#include "render/render_targets.h"
#include "render/shadow_volumes.h"
#include "render/terrain_draw.h"
#include "render/terrain_light_pass.h"
#include "render/world_frame.h"
#include "records/item.h"
#include "render/chunk_visibility.h"
#include "rules/game_spawn.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "support/gl_context.h"
#include "support/golden_picture.h"
#include "support/sample_city.h"
#include "world/land.h"
#include "world/terrain.h"

namespace {

constexpr int W = 320;
constexpr int H = 180;
// A corner of open ground ahead of the camera low over the city's edge, in
// terrain samples (and land-mask units: 4096 past the world's x and z).
constexpr int GROUND_X = 2700 + 4096;
constexpr int GROUND_Z = 790 + 4096;

std::string GoldenPath()
{
    return TestSourceDataFolder() + "/sample_city_frame_golden.png";
}

class SampleCityFrameTest : public GLTestBase {
protected:
    int FramebufferWidth() const override { return W; }
    int FramebufferHeight() const override { return H; }
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // The picture is the software renderer's work, which the sanitizers
        // do not see; with its one drawing thread there a frame takes
        // minutes. The CPU side of the frame runs in the other render tests.
        GTEST_SKIP() << "drawn in the normal build only";
#endif
        GLTestBase::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The whole program's tables from the start, the drawing layer made
        // again on this context, and the sample city.
        ASSERT_NE(getcwd(startFolder, sizeof startFolder), nullptr);
        entered = true;
        const std::string error = LoadSampleCity(W, H);
        ASSERT_TRUE(error.empty()) << error;
        waterPhase = 0.0f;
        reverseDepth = 0;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
#if defined(__SANITIZE_ADDRESS__)
        return;  // nothing was set up
#endif
        RestoreDefaultGLState();
        ResetEverything();
        renderWidth = renderHeight = 0;
        if (entered) {
            EXPECT_EQ(chdir(startFolder), 0);
        }
        BindTestFramebuffer();
    }

    // The output texture after a few frames (the visibility pass settles
    // over the first frames), rows from the top.
    static Picture DrawFrames()
    {
        for (int f = 0; f < 3; f++)
            RenderWorldFrame();
        std::vector<uint8_t> rgba((size_t)W * H * 4);
        glBindTexture(GL_TEXTURE_2D, zdTextures[outputTexture].glName);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        Picture p;
        p.width = W;
        p.height = H;
        p.rgb.resize((size_t)W * H * 3);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                for (int k = 0; k < 3; k++)
                    p.rgb[((size_t)(H - 1 - y) * W + x) * 3 + k] = rgba[((size_t)y * W + x) * 4 + k];
        return p;
    }

    // The scene's float colour of the last frame, every channel's bits,
    // followed by the pre-pass's encoded distance.
    static std::vector<uint16_t> SceneColourAndDistanceBits()
    {
        std::vector<uint16_t> bits((size_t)W * H * 4);
        glBindTexture(GL_TEXTURE_2D, zdTextures[sceneColorTexture].glName);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_HALF_FLOAT, bits.data());
        std::vector<uint8_t> distance((size_t)W * H * 4);
        glBindTexture(GL_TEXTURE_2D, zdTextures[distanceTexture].glName);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, distance.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        bits.insert(bits.end(), distance.begin(), distance.end());
        return bits;
    }

    // The scene colour's bits and the distance of the last frame at the
    // render size, as SceneColourAndDistanceBits.
    static std::vector<uint16_t> FrameBits()
    {
        const size_t pixels = (size_t)renderWidth * renderHeight;
        std::vector<uint16_t> bits(pixels * 4);
        glBindTexture(GL_TEXTURE_2D, zdTextures[sceneColorTexture].glName);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_HALF_FLOAT, bits.data());
        std::vector<uint8_t> distance(pixels * 4);
        glBindTexture(GL_TEXTURE_2D, zdTextures[distanceTexture].glName);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, distance.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        bits.insert(bits.end(), distance.begin(), distance.end());
        return bits;
    }

    static int DifferentValues(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
    {
        if (a.size() != b.size())
            return -1;
        int off = 0;
        for (size_t k = 0; k < a.size(); k++)
            off += a[k] != b[k];
        return off;
    }

    char startFolder[4096] = {};
    bool entered = false;
};

}  // namespace

TEST_F(SampleCityFrameTest, FromAFixedCameraTheCityMatchesTheGoldenPicture)
{
    // Above the spawn street's end, looking back over the city and down.
    LookAtSampleCity(Vec3{2560.0f, 90.0f, 1060.0f}, Vec3{2300.0f, 40.0f, 900.0f});
    const Picture actual = DrawFrames();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // A picture worth comparing: not one flat colour.
    std::set<uint32_t> colours;
    for (size_t p = 0; p + 2 < actual.rgb.size(); p += 3)
        colours.insert((uint32_t)actual.rgb[p] << 16 | (uint32_t)actual.rgb[p + 1] << 8 | actual.rgb[p + 2]);
    EXPECT_GT(colours.size(), 200u);

    ExpectGoldenPicture(actual, GoldenPath(), std::string(startFolder) + "/sample_city_frame_actual.png");
}

// Leaving out the shadow volumes and terrain meshes that lie wholly outside
// the view changes no pixel of the frame: the frame drawn with and without
// the view tests is the same (up to the software renderer's run-to-run
// rounding of a level), while the tests do leave work out.
TEST_F(SampleCityFrameTest, ViewCullingOfVolumesAndTerrainChangesNoPixel)
{
    LookAtSampleCity(Vec3{2560.0f, 90.0f, 1060.0f}, Vec3{2300.0f, 40.0f, 900.0f});
    Picture pictures[2];
    int32_t volumes[2], patches[2];
    prePassKeepOn = 0;  // each frame draws its terrain: the count below is a frame's
    for (int run = 0; run < 2; run++) {
        const int culled = run == 0;
        shadowVolumeCulling = culled;
        terrainViewCulling = culled;
        pictures[run] = DrawFrames();
        brickVolumeDraws = 0;
        ResetTerrainDrawCounters();
        RenderWorldFrame();
        volumes[run] = brickVolumeDraws;
        patches[run] = terrainDrawCounters.slotDraws + terrainDrawCounters.tileDraws;
    }
    shadowVolumeCulling = 1;
    terrainViewCulling = 1;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_GT(volumes[0], 0);
    EXPECT_LT(volumes[0], volumes[1]);
    EXPECT_GT(patches[0], 0);
    EXPECT_LT(patches[0], patches[1]);
    const PictureComparison c = ComparePictures(pictures[0], pictures[1]);
    EXPECT_LE(c.worst, 1) << c.off << " pixels off";
}

// The terrain lit in the depth pre-pass and finished with its shadow in the
// colour pass gives the scene colour (and the pre-pass the distances) of the
// terrain drawn again in the colour pass, to the bit: over the city and its shadows, from the practice
// human's eye over far ground seen edge-on, and low over a slope with the
// city's edge in front of it, each with a big box in front of the terrain
// (the pre-pass draws placed models after the terrain: a kept terrain
// fragment one covers must stay hidden). The terrain is drawn once a frame
// instead of twice.
TEST_F(SampleCityFrameTest, TheTerrainLitInThePrePassGivesTheSameSceneColourAndDistancesToTheBit)
{
    struct View
    {
        const char* name;
        Vec3 eye, target;
    };
    const View views[] = {
        {"over the city", {2560.0f, 90.0f, 1060.0f}, {2300.0f, 40.0f, 900.0f}},
        {"the practice eye", {1508.0f, 61.6f, 1480.0f}, {1508.3f, 61.2f, 1400.0f}},
        {"low over the city's edge", {2790.0f, 58.0f, 700.0f}, {2420.0f, 30.0f, 1210.0f}},
    };
    const Mat3 upright = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (const View& view : views) {
        LookAtSampleCity(view.eye, view.target);
        // Four units ahead, a little right of and below the middle of the
        // picture.
        const Mat3& b = worldCameraBasis;
        const Vec3 place = {view.eye.x - 4.0f * b.m[6] + 0.7f * b.m[0], view.eye.y - 4.0f * b.m[7] - 0.5f,
                            view.eye.z - 4.0f * b.m[8] + 0.7f * b.m[2]};
        ASSERT_GE(SpawnItem(ITEM_BIG_BOX, &place, &upright), 0) << view.name;
        std::vector<uint16_t> scene[2];
        int32_t triangles[2];
        prePassKeepOn = 0;  // each frame draws its terrain: the count below is a frame's
        for (int run = 0; run < 2; run++) {
            terrainLightInPrePass = run == 0;
            DrawFrames();
            ResetTerrainDrawCounters();
            RenderWorldFrame();
            triangles[run] = terrainDrawCounters.patchTriangles;
            scene[run] = SceneColourAndDistanceBits();
        }
        terrainLightInPrePass = 1;
        prePassKeepOn = 1;
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << view.name;
        EXPECT_EQ(terrainLightPass.built, 1) << view.name;
        EXPECT_GT(triangles[0], 0) << view.name;
        EXPECT_EQ(2 * triangles[0], triangles[1]) << view.name;
        int off = 0, first = -1;
        for (size_t k = 0; k < scene[0].size(); k++)
            if (scene[0][k] != scene[1][k]) {
                off++;
                if (first < 0)
                    first = (int)k;
            }
        EXPECT_EQ(off, 0) << view.name << ": first at value " << first << " (4 a pixel, the colour's "
                          << W * H * 4 << " then the distance's)";
    }
}

// A camera standing still keeps the pre-pass's static layer: from the
// third frame on the pre-pass copies it in and draws no cell mesh, track,
// quarter or terrain triangle, and the frame is the one a fresh drawing
// gives, to the bit (the scene's float colour and the distance).
TEST_F(SampleCityFrameTest, AStillCameraKeepsThePrePassLayerAndDrawsTheSameFrame)
{
    LookAtSampleCity(Vec3{2560.0f, 90.0f, 1060.0f}, Vec3{2300.0f, 40.0f, 900.0f});
    DrawFrames();
    int32_t triangles[2], draws[2], restored[2];
    std::vector<uint16_t> frames[2];
    for (int run = 0; run < 2; run++) {
        prePassKeepOn = run == 0;
        RenderWorldFrame();  // the keep's first frame with the same inputs keeps the layer
        ResetTerrainDrawCounters();
        const int32_t restoredBefore = prePassKeep.layersRestored;
        RenderWorldFrame();
        restored[run] = prePassKeep.layersRestored - restoredBefore;
        triangles[run] = terrainDrawCounters.patchTriangles;
        draws[run] = terrainDrawCounters.slotDraws + terrainDrawCounters.tileDraws;
        frames[run] = FrameBits();
    }
    prePassKeepOn = 1;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(restored[0], 1);
    EXPECT_EQ(restored[1], 0);
    EXPECT_EQ(triangles[0], 0);
    EXPECT_EQ(draws[0], 0);
    EXPECT_GT(triangles[1], 0);
    EXPECT_EQ(DifferentValues(frames[0], frames[1]), 0);
}

// The cell meshes' vertices of every Brick that has some, as uploaded.
static std::vector<std::vector<uint8_t>> ReadCellVertices()
{
    std::vector<std::vector<uint8_t>> meshes(GEOMETRY_POOL_SLOTS);
    for (int slot = 0; slot < GEOMETRY_POOL_SLOTS; slot++) {
        const int32_t size = GetGeometrySlotSize(GEOMETRY_POOL_CELL_VERTICES, slot);
        if (size <= 0)
            continue;
        meshes[slot].resize((size_t)size);
        ReadGeometrySlot(GEOMETRY_POOL_CELL_VERTICES, slot, meshes[slot].data(), size);
    }
    return meshes;
}

// Uploads the meshes again, every vertex raised by lift.
static void UploadCellVertices(const std::vector<std::vector<uint8_t>>& meshes, float lift)
{
    for (int slot = 0; slot < (int)meshes.size(); slot++) {
        if (meshes[slot].empty())
            continue;
        std::vector<uint8_t> mesh = meshes[slot];
        for (size_t v = 0; v + CELL_VERTEX_BYTES <= mesh.size(); v += CELL_VERTEX_BYTES) {
            float y;
            std::memcpy(&y, &mesh[v + 4], sizeof y);
            y += lift;
            std::memcpy(&mesh[v + 4], &y, sizeof y);
        }
        UploadGeometrySlot(GEOMETRY_POOL_CELL_VERTICES, slot, mesh.data(), (int32_t)mesh.size());
    }
}

// Each thing the pre-pass's layer is drawn from, changed in turn after
// frames that kept it, draws it again: two frames after the change are, to
// the bit, those of the same frames drawn without keeping anything, and
// unlike the frame before the change (so that each change shows in the
// picture; the track built again from the same pieces is the same). A
// placed model that moves is drawn over the layer every frame: the layer
// stands, and the frame is still that of a fresh drawing.
TEST_F(SampleCityFrameTest, EachChangeToWhatThePrePassLayerIsDrawnFromDrawsItAgain)
{
    const Vec3 eye = {2790.0f, 58.0f, 700.0f};
    const Vec3 target = {2420.0f, 30.0f, 1210.0f};
    const int width = renderWidth, height = renderHeight;
    static std::vector<std::vector<uint8_t>> cellMeshes;
    static int box;
    struct Change
    {
        const char* name;
        void (*apply)();
        bool drawsAgain;
        bool shows = true;  // the change shows in the picture
    };
    static const Change changes[] = {
        {"camera step", [] { worldCameraPosition = Vec3{2790.37f, 58.11f, 699.77f}; }, true},
        {"camera turn",
         [] {
             // A small turn about the vertical axis.
             const float c = 0.99985f, s = 0.0173f;
             Mat3& b = worldCameraBasis;
             for (int row = 0; row < 3; row++) {
                 const float x = b.m[row * 3], z = b.m[row * 3 + 2];
                 b.m[row * 3] = c * x - s * z;
                 b.m[row * 3 + 2] = s * x + c * z;
             }
         },
         true},
        {"sun", [] { sunAngle = 0.0137f; }, true},
        {"land mask",
         [] {
             // The city's ground over a square of 64 x 48 units ahead.
             for (int z = GROUND_Z / 16; z < (GROUND_Z + 48) / 16; z++)
                 for (int x = GROUND_X / 16; x < (GROUND_X + 64) / 16; x++)
                     landMask[z * LAND_MASK_SIZE + x] = 0;
             UploadLandMaskTexture();
         },
         true},
        {"terrain mesh",
         [] {
             for (int z = GROUND_Z; z < GROUND_Z + 24; z++)
                 for (int x = GROUND_X; x < GROUND_X + 40; x++)
                     SetTerrainHeight(x, z, GetTerrainHeight(x, z) + 3.25f);
             InvalidateTerrainPatches();
         },
         true},
        {"cell mesh upload", [] { UploadCellVertices(cellMeshes, 1.5f); }, true},
        {"track buffers built again", [] { BuildTrackBuffers(); }, true, false},
        {"placed model moved", [] { items[box].position.y += 0.75f; }, false},
        {"render size",
         [] {
             renderWidth = 288;
             renderHeight = 164;
             CreateFramebuffers();
         },
         true},
    };
    cellMeshes = ReadCellVertices();
    std::vector<uint16_t> savedMask(landMask, landMask + (size_t)LAND_MASK_SIZE * LAND_MASK_SIZE);
    std::vector<float> savedHeights;
    for (int z = GROUND_Z; z < GROUND_Z + 24; z++)
        for (int x = GROUND_X; x < GROUND_X + 40; x++)
            savedHeights.push_back(GetTerrainHeight(x, z));
    // A big box a few units ahead of the eye, a little below the middle.
    LookAtSampleCity(eye, target);
    const Mat3 upright = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Mat3& basis = worldCameraBasis;
    const Vec3 boxPlace = {eye.x - 6.0f * basis.m[6], eye.y - 6.0f * basis.m[7] - 0.5f, eye.z - 6.0f * basis.m[8]};
    box = SpawnItem(ITEM_BIG_BOX, &boxPlace, &upright);
    ASSERT_GE(box, 0);
    auto restore = [&] {
        LookAtSampleCity(eye, target);
        sunAngle = 0.0f;
        items[box].position = boxPlace;
        std::copy(savedMask.begin(), savedMask.end(), landMask);
        UploadLandMaskTexture();
        size_t k = 0;
        for (int z = GROUND_Z; z < GROUND_Z + 24; z++)
            for (int x = GROUND_X; x < GROUND_X + 40; x++)
                SetTerrainHeight(x, z, savedHeights[k++]);
        InvalidateTerrainPatches();
        UploadCellVertices(cellMeshes, 0.0f);
        if (renderWidth != width || renderHeight != height) {
            renderWidth = width;
            renderHeight = height;
            CreateFramebuffers();
        }
    };
    for (const Change& change : changes) {
        std::vector<uint16_t> before, after[2];
        int32_t drawn = 0, restored = 0;
        for (int run = 0; run < 2; run++) {
            prePassKeepOn = run == 0;
            restore();
            for (int f = 0; f < 4; f++)
                RenderWorldFrame();
            before = FrameBits();
            const PrePassKeep counts = prePassKeep;
            change.apply();
            RenderWorldFrame();
            if (run == 0) {
                drawn = prePassKeep.layersDrawn - counts.layersDrawn;
                restored = prePassKeep.layersRestored - counts.layersRestored;
            }
            RenderWorldFrame();
            after[run] = FrameBits();
        }
        prePassKeepOn = 1;
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << change.name;
        EXPECT_EQ(drawn, change.drawsAgain ? 1 : 0) << change.name;
        EXPECT_EQ(restored, change.drawsAgain ? 0 : 1) << change.name;
        EXPECT_EQ(DifferentValues(after[0], after[1]), 0) << change.name;
        if (change.shows)
            EXPECT_NE(DifferentValues(before, after[1]), 0) << change.name;
        else
            EXPECT_EQ(DifferentValues(before, after[1]), 0) << change.name;
    }
    restore();
    cellMeshes.clear();
}

// A still camera under a sun that turns every frame keeps nothing (each
// frame draws its layer straight into the scene, as a moving camera's);
// once the sun stands, the second frame keeps the layer and the third
// restores it, and the frame is that of a fresh drawing.
TEST_F(SampleCityFrameTest, AStillCameraUnderAMovingSunKeepsNothingUntilTheSunStands)
{
    LookAtSampleCity(Vec3{2560.0f, 90.0f, 1060.0f}, Vec3{2300.0f, 40.0f, 900.0f});
    std::vector<uint16_t> frames[2];
    PrePassKeep counts[3];
    for (int run = 0; run < 2; run++) {
        prePassKeepOn = run == 0;
        sunAngle = 0.0f;
        counts[0] = prePassKeep;
        for (int f = 0; f < 4; f++) {
            sunAngle += 0.0093f;
            RenderWorldFrame();
        }
        counts[1] = prePassKeep;
        for (int f = 0; f < 3; f++)
            RenderWorldFrame();
        counts[2] = prePassKeep;
        frames[run] = FrameBits();
        if (run == 0) {
            EXPECT_EQ(counts[1].layersDrawn - counts[0].layersDrawn, 4);
            EXPECT_EQ(counts[1].layersKept, counts[0].layersKept);
            EXPECT_EQ(counts[1].layersRestored, counts[0].layersRestored);
            EXPECT_EQ(counts[2].layersDrawn - counts[1].layersDrawn, 1);
            EXPECT_EQ(counts[2].layersKept - counts[1].layersKept, 1);
            EXPECT_EQ(counts[2].layersRestored - counts[1].layersRestored, 1);
        }
    }
    prePassKeepOn = 1;
    sunAngle = 0.0f;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(DifferentValues(frames[0], frames[1]), 0);
}

// The practice human's own eye on the sample city: 1.6 units above the road
// of the practice place, over ground that reaches out for kilometres, with
// a slight roll. The far ground
// is seen almost edge-on there, and filtering its finely repeating detail
// texture anisotropically kept the software GL driver on this one frame for
// minutes at the window's 1280 x 720 (at this test's size it only doubled
// the frame's time). The frame has to finish (a stall shows as this test
// timing out), with ground below the horizon and sky above it.
TEST_F(SampleCityFrameTest, TheFrameFromThePracticeHumansEyeFinishes)
{
    worldCameraPosition = Vec3{1508.0f, 61.6f, 1480.0f};
    worldCameraBasis = Mat3{{1.0f, -0.000861f, -0.000009f, 0.000861f, 0.999999f, 0.001377f, 0.000008f, -0.001377f,
                             0.999999f}};
    worldCameraTangent = 1.0f;
    const Picture frame = DrawFrames();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // Rows from the top: the top row is sky (bluer than red), the bottom
    // row ground or street (not bluer than red) across most of the width.
    int sky = 0, ground = 0;
    for (int x = 0; x < W; x++) {
        const uint8_t* top = &frame.rgb[(size_t)x * 3];
        const uint8_t* bottom = &frame.rgb[((size_t)(H - 1) * W + x) * 3];
        sky += top[2] > top[0];
        ground += bottom[2] <= bottom[0];
    }
    EXPECT_GT(sky, W * 3 / 4);
    EXPECT_GT(ground, W * 3 / 4);
}

// The comparison itself: the golden matches itself and passes with a level
// or two of noise everywhere; the golden mirrored left to right (the same
// colours in other places) or with a band of rows moved fails.
TEST(SampleCityGoldenComparison, NoiseWithinToleranceAndMovedContentBeyondIt)
{
    const Picture golden = LoadPicture(GoldenPath());
    ASSERT_FALSE(golden.rgb.empty()) << GoldenPath();
    EXPECT_TRUE(PicturesMatch(golden, golden));
    Picture noisy = golden;
    for (size_t i = 0; i < noisy.rgb.size(); i++)
        noisy.rgb[i] = (uint8_t)std::clamp((int)noisy.rgb[i] + (int)(i % 5) - 2, 0, 255);
    EXPECT_TRUE(PicturesMatch(noisy, golden));
    Picture mirrored = golden;
    for (int y = 0; y < golden.height; y++)
        for (int x = 0; x < golden.width; x++)
            for (int k = 0; k < 3; k++)
                mirrored.rgb[((size_t)y * golden.width + x) * 3 + k] =
                    golden.rgb[((size_t)y * golden.width + (golden.width - 1 - x)) * 3 + k];
    EXPECT_FALSE(PicturesMatch(mirrored, golden));
    Picture shifted = golden;
    for (int y = 0; y < golden.height; y++)
        for (int x = 0; x < golden.width; x++)
            for (int k = 0; k < 3; k++)
                shifted.rgb[((size_t)y * golden.width + x) * 3 + k] =
                    golden.rgb[((size_t)((y + 6) % golden.height) * golden.width + x) * 3 + k];
    EXPECT_FALSE(PicturesMatch(shifted, golden));
}
