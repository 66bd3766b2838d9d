// The texture slot blocks of the named textures (no GL).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "gpu/texture_table.h"
#include "models/asset_loading.h"
#include "models/startup_textures.h"
#include "render/procedural_textures.h"
#include "render/render_targets.h"
#include "render/screen_textures.h"
#include "world/world_memory.h"

namespace {

// Every named texture has a slot of its own with a GL texture: the blocks of
// the screens, the level, the start-up stage, the generated textures and
// the render targets never overlap.
TEST(TextureSlotBlocks, DoNotOverlap)
{
    ResetProceduralTextures();
    AssignProceduralTextureSlots();
    ASSERT_EQ(InitWorldMemory(), 1);
    AssignStartupTextureSlots();
    AssignScreenTextureSlots();
    std::vector<int> all;
    for (int s : screenTextures)
        all.push_back(s);
    for (const auto& row : cityTextureSlots)
        for (int s : row)
            all.push_back(s);
    for (int s : signTextures)
        all.push_back(s);
    for (int s : {cityMapTexture, landMaskTexture, terrainNormalTexture, terrainDetailTexture, terrainColorTexture,
                  terrainReflectionTexture, shadowMaskTexture, itemSkinTexture, walkieTalkieTexture, magentaTexture,
                  whiteTexture, micTexture, modelTexture, gunTexture, modelTextureNearest, titleTexture, boxTexture})
        all.push_back(s);
    for (int s : cashTextures)
        all.push_back(s);
    for (int s : itemMeshTextures)
        all.push_back(s);
    for (int s : {roundMaskTexture, particleTexture, paletteTexture, discTexture, amberTexture, glyphAtlasTexture,
                  noiseStripTexture})
        all.push_back(s);
    for (int s : trafficLightTextures)
        all.push_back(s);
    for (int s : spareEffectTextures)
        all.push_back(s);
    for (int s : panelTextures)
        all.push_back(s);
    for (int s : {OUTPUT_TEXTURE_SLOT, SCENE_COLOR_TEXTURE_SLOT, REFLECTION_TEXTURE_SLOT, DISTANCE_TEXTURE_SLOT,
                  CUBE_MAP_TEXTURE_SLOT})
        all.push_back(s);
    std::set<int> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), all.size());
    EXPECT_GT(*distinct.begin(), 0);
    EXPECT_LT(*distinct.rbegin(), TEXTURE_SLOTS_WITH_GL);
}

}  // namespace
