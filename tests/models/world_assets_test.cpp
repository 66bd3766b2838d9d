// The start-up loader: buffer pair numbering, and the whole load under a real
// GL context with an empty data folder and with the sample data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "draw/atlas.h"
#include "draw/batch.h"
#include "draw/gl.h"
#include "foundation/input_state.h"
#include "game/startup_loader.h"
#include "gpu/geometry_pool.h"
#include "gpu/gpu_buffers.h"
#include "gpu/texture_table.h"
#include "items/item.h"
#include "models/item_model_files.h"
#include "models/item_models.h"
#include "models/item_set_files.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/sphere_meshes.h"
#include "models/startup_models.h"
#include "models/startup_textures.h"
#include "models/world_assets.h"
#include "render/terrain_draw.h"
#include "render/terrain_shader.h"
#include "sim/physics_node.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "vehicles/vehicle_model.h"
#include "world/block_type_setup.h"
#include "world/world_memory.h"

namespace {

TEST(WorldAssets, BufferPairNumbersFollowTheFixedTable)
{
    AssignBufferPairNumbers();
    const struct
    {
        const char* name;
        int32_t first, last, expectedFirst, expectedLast;
    } rows[] = {
        {"track", trackBufferIndex[0], trackBufferIndex[2], 0, 2},
        {"models", modelBufferIndex[0], modelBufferIndex[MAX_MODELS - 1], 4, 1027},
        {"characters", characterBufferIndex[0], characterBufferIndex[255], 1028, 1283},
        {"dynamic", dynamicBufferIndex[0], dynamicBufferIndex[15], 1284, 1299},
        {"pools", poolBufferIndex[0], poolBufferIndex[15], 1300, 1315},
        {"terrain index", terrainIndexBufferIndex[0], terrainIndexBufferIndex[7], 1316, 1323},
        {"terrain patch", terrainPatchBufferIndex[0], terrainPatchBufferIndex[63], 1324, 1387},
        {"terrain levels", terrainLodBufferIndex[0], terrainLodBufferIndex[6], 1388, 1394},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.first, r.expectedFirst) << r.name;
        EXPECT_EQ(r.last, r.expectedLast) << r.name;
    }
    EXPECT_EQ(sceneStreamBufferIndex, 1395);
    EXPECT_EQ(effectStreamBufferIndex, 1396);
    EXPECT_EQ(effectStreamBufferIndex + 1, FIXED_BUFFER_PAIRS);
}

class WorldAssetsGLTest : public GLTestBase
{
protected:
    std::string previous;
    void SetUp() override
    {
        GLTestBase::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous = cwd;
        ResetAll();
        // The start-up starts the drawing layer before it loads the assets:
        // the computer screen drawn at the end is a batch draw.
        if (batchProgram.program == 0)
            ZDInit(0);
    }
    void TearDown() override
    {
        ResetAll();
        ASSERT_EQ(chdir(previous.c_str()), 0);
    }
    static void ResetAll()
    {
        ResetModelTables();
        ResetGpuBufferPairs();
        ResetSphereMeshes();
        ResetGeometryPools();
        ResetBlockTypeSetup();
        ResetWorldMemory();
        ResetItemSets();
        ResetTextureSlots();
        ZDResetAtlases();
        ResetItemModelFiles();
        ResetTerrainDrawing();
        ResetTerrainProgram();
        ResetVehicleTypeTables();
    }
    static int Triangles(int slot) { return modelSlots[slot].triangleCount; }
};

TEST_F(WorldAssetsGLTest, EveryStepRunsWithAnEmptyDataFolder)
{
    TempDir empty;
    ASSERT_EQ(chdir(empty.path().c_str()), 0);
    LoadWorldAssets();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // The numbered pairs come first; the terrain's pools take theirs after them.
    ASSERT_GT(gpuBufferPairCount, FIXED_BUFFER_PAIRS);
    EXPECT_NE(terrainProgram.program, 0u);
    std::set<uint32_t> names;
    for (int p = 0; p < FIXED_BUFFER_PAIRS; p++) {
        names.insert(gpuBufferPairs[p].arrayBuffer);
        names.insert(gpuBufferPairs[p].elementBuffer);
    }
    EXPECT_EQ(names.size(), 2u * FIXED_BUFFER_PAIRS);
    EXPECT_TRUE(WorldMemoryReady());

    // Procedural models are all there.
    const int procedural[] = {treeModel, rotorModel, debrisModels[1], wheelModels[0], wheelModels[3], bulletModels[3],
                              casingModels[0], fixtureModels[1], fixtureModels[4], fixtureModels[6],
                              itemModels[ITEM_TYPE_BRIEFCASE], itemModels[ITEM_TYPE_OPEN_BRIEFCASE],
                              itemModels[ITEM_TYPE_TABLE], itemModels[ITEM_TYPE_CASH], itemModels[ITEM_TYPE_CASH_STACK],
                              itemModels[ITEM_TYPE_BOTTLE], itemModels[ITEM_TYPE_MAGNUM], itemModels[ITEM_TYPE_45_BULLETS],
                              itemModels[ITEM_TYPE_KEY], itemModels[ITEM_TYPE_BURGER], itemModels[ITEM_TYPE_PAY_PHONE],
                              itemModels[ITEM_TYPE_BLACK_DISK], itemModels[ITEM_TYPE_RED_DISK]};
    for (int slot : procedural)
        EXPECT_GT(Triangles(slot), 0) << "slot " << slot;
    EXPECT_EQ(Triangles(treeModel), 120);
    EXPECT_EQ(Triangles(itemModels[ITEM_TYPE_TABLE]), 60);
    // File models are empty, and so are the types no step builds.
    const int fromFiles[] = {itemModels[ITEM_TYPE_AK47], itemModels[ITEM_TYPE_CELL_PHONE], headModels[0], hairModels[24],
                             vehicleModelSlots[VEHICLE_HELICOPTER], trafficModelSlots[8], itemModels[0],
                             itemModels[31], itemModels[32], itemModels[39], itemModels[40], itemModels[42],
                             itemModels[43], itemModels[9], itemModels[10], itemModels[45]};
    for (int slot : fromFiles)
        EXPECT_EQ(Triangles(slot), 0) << "slot " << slot;
    EXPECT_EQ(itemSetCount, 4);  // the built-in sets only
    EXPECT_EQ(itemTypes[44].collisionMesh.parts[0].faceCount, 22);  // the bottle's prism hull

    // Textures: the generated ones exist, the file ones stay empty, and the
    // atlas is white with no icon in it.
    EXPECT_EQ(textureSlots[whiteTexture].width, 16);
    EXPECT_EQ(textureSlots[magentaTexture].width, 128);
    EXPECT_EQ(textureSlots[modelTexture].width, 0);
    EXPECT_EQ(textureSlots[terrainColorTexture].width, 0);
    EXPECT_EQ(textureAtlases[0].width, 2048);
    EXPECT_EQ(textureAtlases[0].entryCount, 0);
    for (int t = 0; t < 256; t++)
        EXPECT_EQ(itemIcons[t], -1) << t;
    for (int v = 0; v < 3; v++)
        EXPECT_EQ(voiceIcons[v], -1);

    // The per-human pose buffers have their storage.
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[modelBufferIndex[humanPoseModels[255]]].arrayBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(size, HUMAN_POSE_BUFFER_BYTES);
    // The tree's pair holds its corners.
    glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[modelBufferIndex[treeModel]].arrayBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(size, 120 * 96);
}

TEST_F(WorldAssetsGLTest, SampleDataFillsTheFileSlots)
{
    const char* data = std::getenv("VELMORA_DATA_DIR");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(chdir(data), 0);
    LoadWorldAssets();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    const int fromFiles[] = {itemModels[ITEM_TYPE_AK47], itemModels[ITEM_TYPE_CELL_PHONE], itemModels[ITEM_TYPE_9MM],
                             itemModels[ITEM_TYPE_SOCCER_BALL], headModels[0], headModels[20], hairModels[8],
                             hairModels[24], itemModels[39], itemModels[40], itemModels[42], itemModels[43],
                             itemModels[9], itemModels[10], itemModels[45], vehicleModelSlots[VEHICLE_HELICOPTER],
                             trafficModelSlots[VEHICLE_HELICOPTER], vehicleModelSlots[8], trafficModelSlots[8]};
    for (int slot : fromFiles)
        EXPECT_GT(Triangles(slot), 0) << "slot " << slot;
    EXPECT_EQ(itemSetCount, 8);  // four built in, four files
    // The helicopter's and the van's mesh files replaced their models' meshes
    // and panels, and the van's collision mesh.
    EXPECT_EQ(vehicleModels[VEHICLE_HELICOPTER].centredVertexCount, 8);
    EXPECT_EQ(vehicleModels[VEHICLE_HELICOPTER].polygonCount, 6);
    EXPECT_EQ(vehicleModels[VEHICLE_HELICOPTER].panelCount, 2);
    // The helicopter keeps the collision mesh of the car model it is built on.
    EXPECT_GT(vehicleModels[VEHICLE_HELICOPTER].collisionVertexCount, 0);
    EXPECT_EQ(vehicleModels[VEHICLE_HELICOPTER].collisionVertexCount, vehicleModels[0].collisionVertexCount);
    EXPECT_EQ(vehicleModels[VEHICLE_VAN2].collisionVertexCount, 8);
    EXPECT_EQ(vehicleModels[VEHICLE_VAN2].collisionFaceCount, 6);

    EXPECT_EQ(textureSlots[terrainColorTexture].width, 128);
    EXPECT_EQ(textureSlots[terrainColorTexture].levelCount, 8);
    EXPECT_EQ(textureSlots[modelTexture].width, 64);
    EXPECT_EQ(textureSlots[modelTexture].minFilter, GL_LINEAR);
    EXPECT_EQ(textureSlots[modelTextureNearest].width, 64);
    EXPECT_EQ(textureSlots[modelTextureNearest].minFilter, GL_NEAREST);
    EXPECT_EQ(textureSlots[cashTextures[6]].levelCount, 7);  // 64 x 32: a complete chain down to 1 x 1
    EXPECT_EQ(textureSlots[itemMeshTextures[35]].width, 32);
    // 28 icon images: 26 item entries (the cash stack shares the bill's),
    // the two briefcases get two entries of the same picture.
    EXPECT_EQ(textureAtlases[0].entryCount, 28);
    const int withIcons[] = {35, 22, 19, 20, 21, 23, 24, 39, 15, 16, 17, 14, 11, 12, 25, 1, 2, 3, 4, 7, 8, 9, 10, 27, 13};
    for (int t : withIcons)
        EXPECT_GE(itemIcons[t], 0) << t;
    EXPECT_EQ(itemIcons[18], itemIcons[17]);
    EXPECT_NE(itemIcons[15], itemIcons[16]);
    EXPECT_EQ(itemIcons[5], -1);   // the Magnum has no icon
    EXPECT_EQ(itemIcons[26], -1);  // nor the walkie-talkie
    for (int v = 0; v < 3; v++)
        EXPECT_GE(voiceIcons[v], 0);
}

std::vector<std::string> steps;

void RecordStep(const char* step)
{
    steps.emplace_back(step);
}

// The start-up's steps in the order of the load: GL names and numbering,
// pools and spheres, the world memory with the slot numbers and the type
// tables, then the models in their list's order, the textures, the atlas
// icons and the tables of the sound stage.
const std::vector<std::string> STARTUP_ORDER = {
    "texture names", "buffer pairs", "random seed", "buffer pair numbers", "geometry pools", "sphere meshes",
    "world memory", "model slot numbers", "texture slot numbers", "bullet kinds", "block types", "item types",
    "vehicle types", "item sets", "dynamic buffers", "terrain drawing",
    // Models.
    "vehicle models", "item models", "wheels", "more item models", "rotor",
    "phone, radio, grenade and ball, pay phone, burger", "tree", "item meshes", "uzi, magazine and watermelon",
    "bullets and casings", "fixtures", "heads and hair", "debris cube",
    // Textures and icons, then the sound stage's tables.
    "texture files and generated textures", "title and box textures", "atlas icons", "sine table", "key names"};

TEST_F(WorldAssetsGLTest, StepsRunOnceEachInTheOrderOfTheStartUp)
{
    TempDir empty;
    ASSERT_EQ(chdir(empty.path().c_str()), 0);
    steps.clear();
    startupStepHook = RecordStep;
    LoadWorldAssets();
    startupStepHook = nullptr;
    EXPECT_EQ(steps, STARTUP_ORDER);
}

class WorldMemoryFailureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetModelTables();
        ResetWorldMemory();
        ResetItemSets();
        steps.clear();
        startupStepHook = RecordStep;
        windowClosed = 0;
    }
    void TearDown() override
    {
        startupStepHook = nullptr;
        windowClosed = 0;
        ResetWorldMemory();
        ResetModelTables();
    }
};

TEST_F(WorldMemoryFailureTest, EachFailedAllocationShowsItsTextAndEndsTheStartUp)
{
    const struct
    {
        int refusal;
        const char* text;
    } cases[] = {
        {WORLD_MEMORY_REFUSE_COLGRID, "Error: Colgrid malloc failed"},
        {WORLD_MEMORY_REFUSE_LAND, "Error: Land malloc failed"},
        {WORLD_MEMORY_REFUSE_LANDMASK, "Error: Landmask malloc failed"},
        {WORLD_MEMORY_REFUSE_REPLAY, "Error: Replay malloc failed"},
    };
    for (const auto& c : cases) {
        ResetWorldMemory();
        worldMemoryRefusal = c.refusal;
        windowClosed = 0;
        steps.clear();
        itemModels[1] = treeModel = -7;  // not numbered by this call
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadWorldTables(), 0) << c.text;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.text), std::string::npos) << said;
        EXPECT_EQ(windowClosed, 1) << c.text;
        EXPECT_FALSE(WorldMemoryReady());
        // Nothing after the memory ran: no slot numbers, no types.
        EXPECT_EQ(steps, std::vector<std::string>{"world memory"}) << c.text;
        EXPECT_EQ(itemModels[1], -7);
        EXPECT_EQ(treeModel, -7);
    }
    // Granted, the same call goes on through every table.
    ResetWorldMemory();
    windowClosed = 0;
    steps.clear();
    EXPECT_EQ(LoadWorldTables(), 1);
    EXPECT_EQ(windowClosed, 0);
    EXPECT_NE(replayBuffer, nullptr);
    EXPECT_EQ(replayCapacity, 0x400000);
    EXPECT_EQ(steps.back(), "item sets");
    EXPECT_EQ(itemModels[1], 193);
}

// The world set-up switches node gravity off for the life of the program: a
// node left alone keeps its height.
TEST_F(WorldMemoryFailureTest, TheWorldSetUpSwitchesNodeGravityOff)
{
    ResetPhysicsNodes();
    ASSERT_EQ(nodeGravityOff, 0);
    ASSERT_EQ(InitWorldMemory(), 1);
    EXPECT_EQ(nodeGravityOff, 1);
    const Vec3 at{0, 10, 0};
    const int node = CreatePhysicsNode(0, &at, nullptr, 1.0f, -1);
    ASSERT_GE(node, 0);
    for (int t = 0; t < 60; t++)
        IntegratePhysicsNodes();
    EXPECT_FLOAT_EQ(physicsNodes[node].position.y, 10.0f);
    ResetPhysicsNodes();
}

TEST_F(WorldMemoryFailureTest, FailedMemoryLoadsNoModelUnderARealContext)
{
    ASSERT_TRUE(OpenTestGL()) << TestGLError();
    TempDir empty;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(empty.path().c_str()), 0);
    worldMemoryRefusal = WORLD_MEMORY_REFUSE_LANDMASK;
    testing::internal::CaptureStderr();
    LoadWorldAssets();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(windowClosed, 1);
    EXPECT_EQ(steps.back(), "world memory");
    for (int slot = 0; slot < MAX_MODELS; slot++)
        ASSERT_EQ(modelSlots[slot].floatsPerVertex, 0) << slot;
    ResetGpuBufferPairs();
    ResetSphereMeshes();
    ResetGeometryPools();
    ResetTextureSlots();
}

}  // namespace
