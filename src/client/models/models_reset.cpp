// Every table of the asset code back to its start-up state; the world
// memory and the track store are unmapped until the next set-up.
#include "gpu/gpu_buffers.h"
#include "gpu/texture_table.h"
#include "models/asset_loading.h"
#include "models/cmod_models.h"
#include "models/item_meshes.h"
#include "models/item_model_files.h"
#include "models/item_set_files.h"
#include "models/item_sets.h"
#include "models/key_names.h"
#include "models/mesh_table_models.h"
#include "models/model_builder.h"
#include "models/model_file_blocks.h"
#include "models/models_reset.h"
#include "models/quad_features.h"
#include "models/sphere_meshes.h"
#include "models/track_buffers.h"
#include "world/track_store.h"
#include "world/world_memory.h"

void ResetModelsState()
{
    ResetKeyNames();
    ResetScreenTextures();
    ResetModelTables();
    ResetVertexBindings();
    ResetModelFileWorkspace();
    ResetMaterialPalette();
    ResetSphereMeshes();
    ResetItemSets();
    ResetItemMeshes();
    ResetCModWorkspace();
    ResetMissionMaps();
    ResetTextureSlots();
    ResetItemModelFiles();
    ResetGpuBufferPairs();
    ResetTrackPieces();
    ResetTrackBuffers();
    ResetWorldMemory();
}
