// The start-up loader's buffer pair numbers and its step reports; the
// loader itself stands in game/startup_loader.h.
#include "models/world_assets.h"

#include <ctime>

#include "draw/gl.h"
#include "foundation/debug_console.h"
#include "foundation/hash_sort.h"
#include "foundation/random.h"
#include "gpu/geometry_pool.h"
#include "gpu/gpu_buffers.h"
#include "gpu/texture_table.h"
#include "models/asset_loading.h"
#include "models/item_model_files.h"
#include "models/item_set_files.h"
#include "models/key_names.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/ring_models.h"
#include "models/sphere_meshes.h"
#include "models/startup_models.h"
#include "models/startup_textures.h"
#include "models/tst_models.h"
#include "records/human.h"
#include "world/block_type_setup.h"
#include "world/world_memory.h"

// Gives every fixed GPU buffer pair its number and passes start-up step names to an optional hook.
// AssignBufferPairNumbers fills these tables from one running counter, so they hold zeros until it
// has run.
int32_t trackBufferIndex[TRACK_BUFFER_PAIRS];
int32_t characterBufferIndex[CHARACTER_BUFFER_PAIRS];
int32_t dynamicBufferIndex[DYNAMIC_BUFFER_PAIRS];
int32_t poolBufferIndex[POOL_BUFFER_PAIRS];
int32_t terrainIndexBufferIndex[TERRAIN_INDEX_BUFFER_PAIRS];
int32_t terrainPatchBufferIndex[TERRAIN_PATCH_BUFFER_PAIRS];
int32_t terrainLodBufferIndex[TERRAIN_LOD_BUFFER_PAIRS];
int32_t sceneStreamBufferIndex;
int32_t effectStreamBufferIndex;

// Numbers count entries in a row and leaves next at the first unused number, ready for the
// following table.
static void Number(int32_t* table, int count, int32_t* next)
{
    for (int i = 0; i < count; i++)
        table[i] = (*next)++;
}

void AssignBufferPairNumbers()
{
    for (int i = 0; i < TRACK_BUFFER_PAIRS; i++)
        trackBufferIndex[i] = i;
    int32_t next = MODEL_BUFFER_PAIR_BASE;  // pair 3 belongs to no table
    // The order of these calls fixes the numbers: models end at 1027, so characters take 1028 to
    // 1283 and dynamic pairs 1284 to 1299. Resizing or moving one table shifts all that follow.
    Number(modelBufferIndex, MAX_MODELS, &next);
    Number(characterBufferIndex, CHARACTER_BUFFER_PAIRS, &next);
    Number(dynamicBufferIndex, DYNAMIC_BUFFER_PAIRS, &next);
    Number(poolBufferIndex, POOL_BUFFER_PAIRS, &next);
    Number(terrainIndexBufferIndex, TERRAIN_INDEX_BUFFER_PAIRS, &next);
    Number(terrainPatchBufferIndex, TERRAIN_PATCH_BUFFER_PAIRS, &next);
    Number(terrainLodBufferIndex, TERRAIN_LOD_BUFFER_PAIRS, &next);
    sceneStreamBufferIndex = next++;
    // Takes 1396, leaving the counter at 1397, which is FIXED_BUFFER_PAIRS; the constant must
    // change along with any table size.
    effectStreamBufferIndex = next++;
}

// Null until someone sets it, being a global without an initialiser.
StartupStepFunction startupStepHook;

void NoteStartupStep(const char* step)
{
    if (startupStepHook)
        startupStepHook(step);
}
