// The world frame over flat generated ground: the terrain below the horizon
// and the sky above it in the output, and the terrain in the downward face
// of the environment cube map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "gpu/gpu_buffers.h"
#include "render/environment_cube_map.h"
#include "render/gl_state_restore.h"
#include "render/light_state.h"
#include "render/render_reset.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/terrain_draw.h"
#include "render/terrain_gl_fixture.h"
#include "render/terrain_shader.h"
#include "render/world_frame.h"
#include "sim/game_tick.h"
#include "support/gl_context.h"
#include "support/world_frame_setup.h"
#include "world/land.h"
#include "world/terrain.h"
#include "world/terrain_fixture.h"
#include "world/terrain_texture.h"

namespace {

constexpr int W = 160;
constexpr int H = 90;

class WorldFrameTerrainTest : public GLTestBase {
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        if (batchProgram.program == 0)
            ZDInitBatchRenderer();
        ASSERT_EQ(StartTerrainDrawingOnOpenLand(), 1);
        for (int t = 0; t < TERRAIN_TILE_COUNT; t++)
            BuildTerrainTileMesh(t);
        InvalidateTerrainPatches();
        // Standing 40 units above the flat ground (height 0), looking level
        // along -z, far from the water's corner.
        StartWorldFrame(W, H, Vec3{3000, 40, 3000});
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        glUseProgram(0);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        StopTerrainDrawing();
        BindTestFramebuffer();
    }
};

TEST_F(WorldFrameTerrainTest, GroundBelowTheHorizonSkyAboveAndTerrainInTheCubeMap)
{
    const int32_t savedReverse = reverseDepth;
    // Both depth conventions draw the same picture.
    for (int32_t reversed : {1, 0}) {
        reverseDepth = reversed;
        RenderWorldFrame();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        std::vector<uint8_t> out(W * H * 4);
        glBindTexture(GL_TEXTURE_2D, zdTextures[outputTexture].glName);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // Rows count from the bottom: the lowest rows look down at the
        // ground (browner than blue), the top rows up into the sky (bluer
        // than red).
        int ground = 0, sky = 0;
        for (int x = 0; x < W; x++) {
            const uint8_t* low = &out[(2 * W + x) * 4];
            const uint8_t* high = &out[((H - 3) * W + x) * 4];
            ground += low[0] > low[2];
            sky += high[2] > high[0];
        }
        EXPECT_EQ(ground, W) << "reversed " << reversed;
        EXPECT_EQ(sky, W) << "reversed " << reversed;
    }
    reverseDepth = savedReverse;

    // World down is cube +Y (face 2): terrain, opaque; world up (face 3)
    // keeps the clear alpha 0 at level 0.
    const int size = CUBE_MAP_SIZE;
    std::vector<float> face((size_t)size * size * 4);
    glBindTexture(GL_TEXTURE_CUBE_MAP, zdTextures[cubeMapTexture].glName);
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_RGBA, GL_FLOAT, face.data());
    const size_t centre = ((size_t)(size / 2) * size + size / 2) * 4;
    EXPECT_EQ(face[centre + 3], 1.0f);
    glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, GL_RGBA, GL_FLOAT, face.data());
    EXPECT_EQ(face[centre + 3], 0.0f);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// Tiles culled per face change no face: all six faces of level 0 read back
// bit for bit the same with the culling on and off, and with it on fewer
// tiles were drawn (the faces behind the camera see only part of the land).
TEST_F(WorldFrameTerrainTest, CubeFacesAreTheSameWithAndWithoutTileCulling)
{
    const int size = CUBE_MAP_SIZE;
    // Off, on, and off again: the second unculled run shows how far two
    // draws of the same map differ at all.
    std::vector<float> faces[3];
    int32_t draws[3] = {0, 0, 0};
    for (int run = 0; run < 3; run++) {
        cubeMapTileCulling = run == 1;
        ResetTerrainDrawCounters();
        RenderEnvironmentCubeMap();
        draws[run] = terrainDrawCounters.tileDraws;
        faces[run].assign((size_t)6 * size * size * 4, -1.0f);
        glBindTexture(GL_TEXTURE_CUBE_MAP, zdTextures[cubeMapTexture].glName);
        for (int f = 0; f < 6; f++)
            glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA, GL_FLOAT,
                          faces[run].data() + (size_t)f * size * size * 4);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }

    cubeMapTileCulling = 1;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(draws[0], 6 * TERRAIN_TILE_COUNT);
    EXPECT_LT(draws[1], draws[0]);
    EXPECT_GT(draws[1], 0);
    // The software renderer's threads round a handful of values (about ten
    // of the six million here) one half-float step apart from run to run,
    // culled or not; anything more is a changed picture.
    for (int run : {1, 2}) {
        int differing = 0, beyondRounding = 0;
        for (size_t i = 0; i < faces[0].size(); i++) {
            const float a = faces[0][i], b = faces[run][i];
            differing += a != b;
            if (std::fabs(a - b) > 2e-3f * std::fmax(std::fabs(a), std::fabs(b)) + 1e-6f && beyondRounding++ < 4)
                ADD_FAILURE() << "run " << run << " face " << i / ((size_t)size * size * 4) << " pixel "
                              << (i / 4) % ((size_t)size * size) << " channel " << i % 4 << ": " << a
                              << " unculled, " << b;
        }
        EXPECT_EQ(beyondRounding, 0) << "run " << run;
        EXPECT_LE(differing, 64) << "run " << run;
    }
    // The ground really is in the faces compared: the downward face is opaque.
    EXPECT_EQ(faces[1][((size_t)2 * size * size + (size_t)(size / 2) * size + size / 2) * 4 + 3], 1.0f);
}

}  // namespace

namespace {

std::vector<float> ReadCubeFaces()
{
    const int size = CUBE_MAP_SIZE;
    std::vector<float> faces((size_t)6 * size * size * 4, -1.0f);
    glBindTexture(GL_TEXTURE_CUBE_MAP, zdTextures[cubeMapTexture].glName);
    for (int f = 0; f < 6; f++)
        glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA, GL_FLOAT, faces.data() + (size_t)f * size * size * 4);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return faces;
}

// Values beyond the software renderer's run-to-run rounding of a few
// half-float steps (see the culling test above).
int BeyondRounding(const std::vector<float>& a, const std::vector<float>& b)
{
    int beyond = 0;
    for (size_t i = 0; i < a.size(); i++)
        beyond += std::fabs(a[i] - b[i]) > 2e-3f * std::fmax(std::fabs(a[i]), std::fabs(b[i])) + 1e-6f;
    return beyond;
}

// A map whose inputs did not change is not drawn again: no tile is drawn,
// its faces keep every value, and they match a map drawn anew. Each input
// that changes the picture draws it again.
TEST_F(WorldFrameTerrainTest, AnUnchangedCubeMapIsKeptAndAChangedOneDrawnAgain)
{
    lightDirection = Vec3{0.31f, 0.83f, -0.46f};
    lightAmbient = Vec3{0.27f, 0.29f, 0.35f};
    lightDiffuse = Vec3{0.9f, 0.82f, 0.7f};
    worldCameraPosition = Vec3{3017.25f, 43.5f, 2988.75f};
    RenderEnvironmentCubeMap();
    const int32_t drawn = cubeMapDraws;
    const std::vector<float> first = ReadCubeFaces();

    ResetTerrainDrawCounters();
    RenderEnvironmentCubeMap();
    EXPECT_EQ(cubeMapDraws, drawn);
    EXPECT_EQ(terrainDrawCounters.tileDraws, 0);
    EXPECT_TRUE(ReadCubeFaces() == first);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    cubeMapKeep = 0;
    RenderEnvironmentCubeMap();
    cubeMapKeep = 1;
    EXPECT_EQ(cubeMapDraws, drawn + 1);
    EXPECT_EQ(BeyondRounding(ReadCubeFaces(), first), 0);

    struct Change
    {
        const char* name;
        void (*apply)();
        bool picture;  // the faces must differ from the first map
    };
    const Change changes[] = {
        {"camera a quarter unit along x", [] { worldCameraPosition.x += 0.25f; }, false},
        {"camera ten units up", [] { worldCameraPosition.y += 10.0f; }, true},
        {"sun turned", [] { lightDirection = Vec3{-0.52f, 0.61f, 0.6f}; }, true},
        {"ambient light", [] { lightAmbient.y += 0.125f; }, true},
        {"diffuse light", [] { lightDiffuse.x -= 0.25f; }, true},
        {"land mask uploaded", [] { UploadLandMaskTexture(); }, false},
        {"tile mesh uploaded", [] { BuildTerrainTileMesh(27); }, false},
        {"library texture uploaded",
         [] {
             GenerateTerrainTexture(terrainDetailTexture, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR,
                                    GL_LINEAR_MIPMAP_LINEAR);
         },
         false},
        {"render targets made again", [] { CreateFramebuffers(); }, false},
    };
    for (const Change& change : changes) {
        const int32_t before = cubeMapDraws;
        change.apply();
        ResetTerrainDrawCounters();
        RenderEnvironmentCubeMap();
        EXPECT_EQ(cubeMapDraws, before + 1) << change.name;
        EXPECT_GT(terrainDrawCounters.tileDraws, 0) << change.name;
        if (change.picture) {
            EXPECT_GT(BeyondRounding(ReadCubeFaces(), first), 0) << change.name;
        }
        // And the changed map is kept in its turn.
        RenderEnvironmentCubeMap();
        EXPECT_EQ(cubeMapDraws, before + 1) << change.name;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
