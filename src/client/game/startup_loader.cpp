// The start-up loader: it calls every folder that keeps a table of the
// whole process (the bones, the models, the item and vehicle types, the
// renderer's textures and the terrain's drawing), so it stands above them.
#include "game/startup_loader.h"

#include <ctime>

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "foundation/debug_console.h"
#include "foundation/hash_sort.h"
#include "foundation/random.h"
#include "gpu/geometry_pool.h"
#include "gpu/gpu_buffers.h"
#include "gpu/texture_table.h"
#include "humans/character_model.h"
#include "humans/human.h"
#include "items/item_types.h"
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
#include "models/world_assets.h"
#include "records/human.h"
#include "render/procedural_textures.h"
#include "render/screen_textures.h"
#include "render/terrain_draw.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/block_type_setup.h"
#include "world/world_memory.h"

namespace {

void ReserveDynamicBuffer(int pair, int64_t bytes)
{
    if (pair < 0 || pair >= gpuBufferPairCount || gpuBufferPairs[pair].arrayBuffer == 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[pair].arrayBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)bytes, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!GpuStorageMade(GPU_STORAGE_MODELS))
        ForgetGpuBufferPair(pair);
}

} // namespace

int LoadWorldTables()
{
    NoteStartupStep("world memory");
    if (!InitWorldMemory())
        return 0;
    SetupBoneTemplates();
    NoteStartupStep("model slot numbers");
    AssignModelSlotNumbers();
    NoteStartupStep("texture slot numbers");
    AssignStartupTextureSlots();
    AssignProceduralTextureSlots();
    AssignScreenTextureSlots();
    NoteStartupStep("bullet kinds");
    SetupBulletKinds();
    NoteStartupStep("block types");
    SetupBlockTypes();
    NoteStartupStep("item types");
    vl_SetupItemTypes();
    // The vehicle models and mesh files, then each type's body.
    NoteStartupStep("vehicle types");
    vl_SetupVehicleTypes();
    NoteStartupStep("item sets");
    LoadItemSets();
    return 1;
}

void LoadWorldAssets()
{
    // The texture slots share the drawing layer's GL textures.
    NoteStartupStep("texture names");
    AdoptLibraryTextureNames();
    // The numbered pairs first, so that their numbers are the table numbers;
    // later users take theirs from the counter.
    NoteStartupStep("buffer pairs");
    while (gpuBufferPairCount < FIXED_BUFFER_PAIRS)
        if (CreateGpuBufferPair() < 0)
            break;
    NoteStartupStep("random seed");
    ZDRandomSeed((uint32_t)std::time(nullptr));
    NoteStartupStep("buffer pair numbers");
    AssignBufferPairNumbers();
    NoteStartupStep("geometry pools");
    CreateGeometryPoolRecords();
    NoteStartupStep("sphere meshes");
    BuildSphereMeshes();
    if (!LoadWorldTables()) {
        vl_debug_log("World memory set-up failed; no assets loaded");
        return;
    }

    NoteStartupStep("dynamic buffers");
    ReserveDynamicBuffer(sceneStreamBufferIndex, SCENE_STREAM_BYTES);
    ReserveDynamicBuffer(effectStreamBufferIndex, EFFECT_STREAM_BYTES);
    ReserveDynamicBuffer(dynamicBufferIndex[0], DYNAMIC_BUFFER_0_BYTES);
    ReserveDynamicBuffer(dynamicBufferIndex[1], DYNAMIC_BUFFER_1_BYTES);
    for (int h = 0; h < MODEL_TABLE_HUMAN_POSES; h++)
        ReserveDynamicBuffer(modelBufferIndex[humanPoseModels[h]], HUMAN_POSE_BUFFER_BYTES);

    // The terrain's level-of-detail pools and index lists live in GPU
    // buffers of their own and its program is built once, here.
    NoteStartupStep("terrain drawing");
    if (!InitTerrainDrawing())
        vl_debug_log("Terrain drawing set-up failed: the terrain program did not build");

    LoadStartupModels();
    GenerateStartupTextures();
    LoadStartupTextures();
    LoadCharacterModels();
    // The screen of a computer that has nothing to show yet.
    if (glFunctions.p_glGenFramebuffers != nullptr)
        RenderComputerScreenTexture(-1, screenTextures[SCREEN_TEXTURE_COUNT - 1]);
    // The tables of the sound stage (the sounds load with the audio engine).
    NoteStartupStep("sine table");
    ZDBuildSinCosTable();
    NoteStartupStep("key names");
    FillKeyNames();
}
