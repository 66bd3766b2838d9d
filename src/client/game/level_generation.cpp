#include "game/level_generation.h"

#include "draw/gl.h"
#include "render/level_textures.h"
#include "vehicles/nav_graph.h"
#include "world/generate_world.h"
#include "world/mesh_tables.h"
#include "world/world_memory.h"

int32_t GenerateWorld()
{
    const int32_t gpu = LevelOnGpu();
    if (StartLevelGeneration())
        BuildNavGraph();
    PlaceLevelCity();
    if (gpu)
    {
        RenderTextureArrayLayers(textureArrayMaterial, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
        MeshLevel();
        for (int n = 0; n < SIGN_TEXTURE_COUNT; n++)
            RenderSignTexture(signTextures[n], n);
    }
    FinishLevelGeneration();
    return 0;
}

int32_t KeepOrGenerateLevel()
{
    if (KeepLevel())
        return 0;
    GenerateWorld();
    RecordGeneratedLevel();
    if (LevelOnGpu())
        RenderCityMapTexture();
    return 1;
}
