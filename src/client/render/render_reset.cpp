// Every table of the renderer back to its start-up state.
#include "gpu/geometry_pool.h"
#include "render/building_batches.h"
#include "render/chunk_visibility.h"
#include "render/city_draw.h"
#include "render/city_map.h"
#include "render/debris_lists.h"
#include "render/debug_objects.h"
#include "render/entity_draw_list.h"
#include "render/light_state.h"
#include "render/pre_pass_keep.h"
#include "render/procedural_textures.h"
#include "render/render_reset.h"
#include "render/render_targets.h"
#include "render/screen_textures.h"
#include "render/shader_programs.h"
#include "render/skinning.h"
#include "render/terrain_draw.h"
#include "render/terrain_shader.h"
#include "render/transparent_faces.h"
#include "render/water_reflection.h"
#include "render/world_frame.h"

void ResetRenderState()
{
    ResetRenderTargets();
    ResetShaderPrograms();
    ResetGeometryPools();
    // The chunk counts the next storage gets, shrunk by some tests, are part
    // of the start-up state too.
    SetGeometryPoolChunks(GEOMETRY_VERTEX_POOL_CHUNKS, GEOMETRY_INDEX_POOL_CHUNKS);
    ResetTerrainDrawing();
    ResetPrePassKeep();
    ResetTerrainProgram();
    ResetTerrainDrawCounters();
    ResetLightState();
    ResetEntityDrawList();  // also the static instance list
    ResetSkinning();
    ResetDebrisLists();
    ResetDebugObjects();
    ResetChunkVisibility();
    ResetCityDraw();
    ResetTransparentFaces();
    ResetBuildingBatches();
    ResetWaterReflection();
    ResetProceduralTextures();
    ResetTextureFramebuffer();
    ResetCityMap();
    ResetWorldFrame();
}
