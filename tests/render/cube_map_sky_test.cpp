// A moving camera's environment map filters its levels again only where
// they may show terrain: every filtered level reads back bit for bit as a
// whole filtering of the same level 0 gives it, while the camera moves
// around a hill (the part that shows terrain grows and shrinks), and less
// is filtered than the whole.
#include <gtest/gtest.h>

#include <vector>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "gpu/gpu_buffers.h"
#include "render/environment_cube_map.h"
#include "render/gl_state_restore.h"
#include "render/light_state.h"
#include "render/render_reset.h"
#include "render/render_targets.h"
#include "render/terrain_draw.h"
#include "render/terrain_gl_fixture.h"
#include "render/terrain_horizon.h"
#include "render/terrain_shader.h"
#include "render/world_frame.h"
#include "support/gl_context.h"
#include "support/world_frame_setup.h"
#include "world/land.h"
#include "world/terrain.h"
#include "world/terrain_fixture.h"
#include "world/terrain_texture.h"

namespace {

class CubeMapSkyTest : public GLTestBase {
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        if (batchProgram.program == 0)
            ZDInitBatchRenderer();
        ASSERT_EQ(StartTerrainDrawingOnOpenLand(), 1);
        // Flat ground at height 0 with a hill 150 high over world x
        // 3300..3650, z 2620..2890, north-east of the cameras below.
        for (int z = 2620; z <= 2890; z++)
            for (int x = 3300; x <= 3650; x++)
                SetTerrainHeight(x - (int)TERRAIN_ORIGIN_XZ, z - (int)TERRAIN_ORIGIN_XZ,
                                 150.0f - 0.125f * (float)(x - 3300));
        for (int t = 0; t < TERRAIN_TILE_COUNT; t++)
            BuildTerrainTileMesh(t);
        InvalidateTerrainPatches();
        StartWorldFrame(160, 90, Vec3{3000, 40, 3000});
        lightDirection = Vec3{0.31f, 0.83f, -0.46f};
        lightAmbient = Vec3{0.27f, 0.29f, 0.35f};
        lightDiffuse = Vec3{0.9f, 0.82f, 0.7f};
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        glUseProgram(0);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        StopTerrainDrawing();
        BindTestFramebuffer();
    }
};

// Levels 1..9 of all six faces, in one list.
std::vector<float> ReadFilteredLevels()
{
    std::vector<float> texels;
    glBindTexture(GL_TEXTURE_CUBE_MAP, zdTextures[cubeMapTexture].glName);
    for (int level = 1; level < CUBE_MAP_LEVELS; level++) {
        const int size = CUBE_MAP_SIZE >> level;
        std::vector<float> face((size_t)size * size * 4);
        for (int f = 0; f < 6; f++) {
            glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, level, GL_RGBA, GL_FLOAT, face.data());
            texels.insert(texels.end(), face.begin(), face.end());
        }
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texels;
}

TEST_F(CubeMapSkyTest, ThePartlyFilteredLevelsMatchAWholeFiltering)
{
    // The hill seen high and close, low and far, from above and from
    // beside it; the last position comes back to the first.
    const Vec3 cameras[] = {
        {3017.25f, 43.5f, 2988.75f}, {3190.5f, 12.25f, 2731.0f}, {2650.75f, 95.5f, 3377.25f},
        {3261.0f, 171.75f, 2590.5f}, {3121.5f, 6.5f, 2901.25f},  {3017.25f, 43.5f, 2988.75f},
    };
    const float hillTop = 150.0f;
    int partial = 0;
    for (const Vec3& camera : cameras) {
        worldCameraPosition = camera;
        RenderEnvironmentCubeMap();
        const std::vector<float> kept = ReadFilteredLevels();
        // The same level 0 filtered whole.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, zdTextures[cubeMapTexture].glName);
        RenderSkyCubeMap();
        const std::vector<float> whole = ReadFilteredLevels();
        ASSERT_EQ(kept.size(), whole.size());
        int differing = 0;
        for (size_t i = 0; i < kept.size(); i++) {
            if (kept[i] != whole[i] && differing++ < 4)
                ADD_FAILURE() << "camera " << camera.x << ", " << camera.y << " texel value " << i << ": " << kept[i]
                              << " kept, " << whole[i] << " whole";
        }
        EXPECT_EQ(differing, 0) << "camera " << camera.x << ", " << camera.y;
        // Below the hill's top the terrain rises over the horizon.
        const float horizon = TerrainHorizonElevation(&camera);
        if (camera.y < hillTop) {
            EXPECT_GT(horizon, 0.0f) << "camera " << camera.x << ", " << camera.y;
        }
        partial += horizon < 0.6f;
    }
    EXPECT_GT(partial, 3);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
