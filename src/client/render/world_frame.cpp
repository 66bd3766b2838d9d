// The world frame: set-up of the frame's light and view values, every pass
// in its fixed order, the water plane, the sorted transparent faces, name
// tags and the composite into the output texture.
//
// Index
//   [SECTION] Globals
//   [SECTION] Stream buffer
//   [SECTION] Water plane
//   [SECTION] Transparent faces
//   [SECTION] Name tags and markers
//   [SECTION] The frame
#include "render/world_frame.h"


#include <cmath>
#include <cstdio>
#include <cstring>

#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/text.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/hash_sort.h"
#include "foundation/math.h"
#include "foundation/settings_values.h"
#include "gpu/geometry_pool.h"
#include "gpu/gpu_buffers.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/track_buffers.h"
#include "records/human.h"
#include "records/item.h"
#include "records/render_interpolation.h"
#include "render/atmosphere.h"
#include "render/building_batches.h"
#include "render/chunk_visibility.h"
#include "render/city_draw.h"
#include "render/debris_lists.h"
#include "render/debug_objects.h"
#include "render/effects.h"
#include "render/eliminator_roles.h"
#include "render/entity_draw_list.h"
#include "render/environment_cube_map.h"
#include "render/light_state.h"
#include "render/muzzle_flash.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/shadow_mask.h"
#include "render/shadow_volumes.h"
#include "render/sky.h"
#include "render/static_instances.h"
#include "render/terrain_draw.h"
#include "render/terrain_light_pass.h"
#include "render/transparent_faces.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "world/world_memory.h"

// [SECTION] Globals

Vec3 worldCameraPosition;
Mat3 worldCameraBasis = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
float worldCameraTangent = 1.0f;

float lightDirectionW;
float viewportWidth;
float viewportHeight;
float sceneNear = SCENE_NEAR;
float sceneFar = SCENE_FAR;
float fieldOfViewTangent = 1.0f;
Vec3 atmospherePosition;

int32_t wireframeMode;
void (*worldFramePassDone)(const char* pass);
WorldFrameCalls worldFrameCalls;
int32_t debugObjectPass;
int32_t showNameTags;

// The sun starts at (0, 1, 0.5) normalised and turns with sunAngle about
// this axis, on a great circle through the zenith side of the sky.
static const Vec3 SUN_START = {0.0f, 1.0f, 0.5f};
static const Vec3 SUN_AXIS = {0.0f, 0.4472136f, -0.8944272f};
static constexpr float ATMOSPHERE_ASPECT = 0.5625f;  // the 16:9 view's height over its width
static constexpr float TAG_HEIGHT = 0.875f;          // name tags above a human's render position
static constexpr float PICKUP_SCALE = 1.125f;
static constexpr float SAVIOR_TAG_HEIGHT = 1.25f;    // the Savior tag above the human's first bone
static constexpr float MARKER_LINE_BOTTOM = 2.0f;    // the Eliminator marker line above its point
static constexpr float MARKER_LINE_TOP = 258.0f;
// In the Eliminator mode the corporation word of a player holds the role.
static constexpr int32_t ROLE_HUNTER = 1;
static constexpr int32_t ROLE_GUARD = 2;

// [SECTION] Stream buffer

// Big enough for the transparent faces at their cap: 16384 faces of four
// vertices of six floats.
static constexpr int FRAME_STREAM_BYTES = MAX_TRANSPARENT_FACES * 4 * 6 * (int)sizeof(float);
static uint32_t frameStreamBuffer;

int StreamFrameVertices(const void* data, int bytes)
{
    if (bytes < 0 || bytes > FRAME_STREAM_BYTES)
        return 0;
    if (frameStreamBuffer == 0) {
        glGenBuffers(1, &frameStreamBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, frameStreamBuffer);
        glBufferData(GL_ARRAY_BUFFER, FRAME_STREAM_BYTES, nullptr, GL_STREAM_DRAW);
        // Nothing streamed into a buffer the driver could not make; the
        // next call asks again.
        if (!GpuStorageMade(GPU_STORAGE_STREAMS)) {
            glDeleteBuffers(1, &frameStreamBuffer);
            frameStreamBuffer = 0;
            return 0;
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, frameStreamBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
    return 1;
}

// [SECTION] Water plane

int DrawWaterPlane()
{
    if (!UseShaderProgram(PROGRAM_WATER))
        return 0;
    glUniformMatrix4fv(ShaderUniform(PROGRAM_WATER, UNIFORM_WATER_MVP), 1, GL_FALSE, viewMatrices.mvp.m);
    glUniform3f(ShaderUniform(PROGRAM_WATER, UNIFORM_WATER_WATERANGLE), waterPhase, waterPhase, waterPhase);
    // Clip space to texture space: x, y and z halved and moved up by a half.
    const Mat4 bias = {{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1}};
    Mat4 textureMatrix;
    ZDMultiplyMat4(&textureMatrix, &viewMatrices.mvp, &bias);
    glUniformMatrix4fv(ShaderUniform(PROGRAM_WATER, UNIFORM_WATER_TEXTUREMATRIX), 1, GL_FALSE, textureMatrix.m);
    glBindTexture(GL_TEXTURE_2D, ZDTextureName(reflectionTexture));
    const float x0 = terrainOrigin.x, z0 = terrainOrigin.z;
    const float quad[12] = {x0, WATER_LEVEL, z0, WATER_FAR_EDGE, WATER_LEVEL, z0,
                            WATER_FAR_EDGE, WATER_LEVEL, WATER_FAR_EDGE, x0, WATER_LEVEL, WATER_FAR_EDGE};
    if (StreamFrameVertices(quad, sizeof quad)) {
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glDisableVertexAttribArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    return 0;
}

// [SECTION] Transparent faces

uint32_t TransparentFaceKey(float distance)
{
    return (uint32_t)(int32_t)(16777216.0f - 256.0f * distance);
}

static float transparentVertices[MAX_TRANSPARENT_FACES * 4 * 6];

static void DrawTransparentFaces()
{
    if (!UseShaderProgram(PROGRAM_SIMPLE))
        return;
    glUniform3fv(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_VIEWPOSITION), 1, &worldCameraPosition.x);
    glUniform3fv(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_LIGHTDIRECTION), 1, &lightDirection.x);
    glUniformMatrix4fv(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_MVP), 1, GL_FALSE, viewMatrices.mvp.m);
    glUniform3fv(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_LIGHTAMBIENT), 1, &lightAmbient.x);
    glUniform3fv(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_LIGHTDIFFUSE), 1, &lightDiffuse.x);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0 + UNIT_SIMPLE_CUBEMAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, ZDTextureName(cubeMapTexture));
    glActiveTexture(GL_TEXTURE0);

    for (int k = 0; k < visibleChunkList.count && k < MAX_VISIBLE_CHUNKS; k++)
        CollectTransparentFaces(visibleChunkList.order[k]);
    int count = transparentFaceCount;
    if (count > MAX_TRANSPARENT_FACES)
        count = MAX_TRANSPARENT_FACES;
    if (count < 0)
        count = 0;
    for (int i = 0; i < count; i++)
        sortKeys[i] = TransparentFaceKey(transparentFaces[i].distance);
    sortCount = count;
    ZDRadixSortKeys();

    glBindTexture(GL_TEXTURE_2D, ZDTextureName(cityTextureSlots[0][CITY_TEXTURE_COLOUR]));
    // Written straight into the frame's own buffer: the 2D batch would flush
    // itself (with its own program) at exactly a full list.
    int vertexCount = 0;
    for (int n = 0; n < count; n++) {
        const int i = sortOrder[n];
        if (i < 0 || i >= count)
            break;
        const TransparentFace* face = &transparentFaces[i];
        for (int c = 0; c < 4; c++) {
            float* v = &transparentVertices[6 * vertexCount++];
            v[0] = face->corners[c].x;
            v[1] = face->corners[c].y;
            v[2] = face->corners[c].z;
            v[3] = face->normal.x;
            v[4] = face->normal.y;
            v[5] = face->normal.z;
        }
    }
    if (vertexCount > 0 && StreamFrameVertices(transparentVertices, vertexCount * 6 * (int)sizeof(float))) {
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 24, (void*)12);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer);
        glDrawElements(GL_TRIANGLES, vertexCount / 4 * 6, GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDisableVertexAttribArray(2);
        glDisableVertexAttribArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0 + UNIT_SIMPLE_CUBEMAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_CULL_FACE);
    glUseProgram(0);
}

// [SECTION] Name tags and markers

// The billboard of a tag: the camera's basis as rotation (the text faces the
// camera) at the given place.
static void PlaceBillboard(const Vec3* place)
{
    ZDSetModelTransform(place, &worldCameraBasis);
}

static void ResetModelTransform()
{
    ZDSetModelTransform(nullptr, nullptr);
}

static constexpr unsigned TAG_TEXT_FLAGS = TEXT_CENTER_X | TEXT_RAW;  // player names are never formatted
static constexpr int TAG_FONT = 2;

static bool WithinTagDistance(Vec3 p)
{
    const float dx = p.x - worldCameraPosition.x, dy = p.y - worldCameraPosition.y, dz = p.z - worldCameraPosition.z;
    return dx * dx + dy * dy + dz * dz < NAME_TAG_DISTANCE2;
}

static void DrawNameTags()
{
    currentFont = TAG_FONT;
    int localVehicle = -1;
    int localHuman = -1;
    if (localPlayer >= 0 && localPlayer < MAX_PLAYERS) {
        localHuman = players[localPlayer].humanIndex;
        if (localHuman >= 0 && localHuman < MAX_HUMANS)
            localVehicle = humans[localHuman].vehicleIndex;
        else
            localHuman = -1;
    }
    for (int h = 0; h < MAX_HUMANS; h++) {
        const Human* human = &humans[h];
        if (!human->inUse || human->playerIndex < 0 || human->playerIndex >= MAX_PLAYERS)
            continue;
        // The own human never gets a tag; an unmarked human's tag shows only
        // while the tag key is held, a marked one's always.
        if (h == localHuman || (human->crimeLevel <= HUMAN_TAG_PLAIN && !showNameTags))
            continue;
        const Vec3 p = humanRenderStates[h].position;
        if (!WithinTagDistance(p))
            continue;
        const Vec3 place = {p.x, p.y + TAG_HEIGHT, p.z};
        PlaceBillboard(&place);
        const bool sameVehicle = localVehicle != -1 && human->vehicleIndex == localVehicle;
        if (sameVehicle)
            glDisable(GL_DEPTH_TEST);
        const Player* player = &players[human->playerIndex];
        char name[PLAYER_NAME_SIZE];
        std::memcpy(name, player->name, sizeof name);
        name[sizeof name - 1] = 0;
        // White plain, yellow and red for the two marks.
        const float green = human->crimeLevel == HUMAN_TAG_RED ? 0.0f : 1.0f;
        const float blue = human->crimeLevel == HUMAN_TAG_YELLOW || human->crimeLevel == HUMAN_TAG_RED ? 0.0f : 1.0f;
        vl_ZDDrawText(name, 0.0f, 0.25f, 0.3125f, TAG_TEXT_FLAGS, 1, green, blue, 1);
        char phone[32];
        const int number = player->phoneNumber;
        std::snprintf(phone, sizeof phone, "%03d-%04d", number / 10000, number % 10000);
        vl_ZDDrawText(phone, 0.0f, 0.0f, 0.25f, TAG_TEXT_FLAGS, 1, green, blue, 1);
        if (sameVehicle)
            glEnable(GL_DEPTH_TEST);
        ResetModelTransform();
    }
}

static int32_t LocalRole()
{
    if (gameMode != GAME_MODE_ELIMINATOR || localPlayer < 0 || localPlayer >= MAX_PLAYERS)
        return -1;
    return players[localPlayer].corporation;
}

// The Savior's guards see "The Savior" over the Savior (and nothing over the
// partner) while the tag key is not held.
static void DrawSaviorTags()
{
    if (showNameTags || LocalRole() != ROLE_GUARD)
        return;
    for (int h = 0; h < MAX_HUMANS; h++) {
        const Human* human = &humans[h];
        if (!human->inUse || human->playerIndex < 0)
            continue;
        const bool savior = human->playerIndex == eliminatorSavior;
        if (!savior && human->playerIndex != eliminatorPartner)
            continue;
        if (!WithinTagDistance(human->position))
            continue;
        const Vec3 bone = human->bones[0].position;
        const Vec3 place = {bone.x, bone.y + SAVIOR_TAG_HEIGHT, bone.z};
        PlaceBillboard(&place);
        if (savior)
            vl_ZDDrawText("The Savior", 0.0f, 0.0f, 0.25f, TAG_TEXT_FLAGS, 1, 0, 1, 1);
        ResetModelTransform();
    }
}

// A tall line over the Eliminator marker, red for hunters, green for guards.
static void DrawEliminatorMarker()
{
    const int32_t role = LocalRole();
    if ((role != ROLE_HUNTER && role != ROLE_GUARD) || eliminatorMarker.x == 0.0f)
        return;
    batchState.mode = BATCH_LINES;
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
    if (role == ROLE_HUNTER)
        SetBatchColor(1, 0, 0, 1);
    else
        SetBatchColor(0, 1, 0, 1);
    const Vec3 m = eliminatorMarker;
    ZDVertex3f(m.x, m.y + MARKER_LINE_BOTTOM, m.z);
    ZDVertex3f(m.x, m.y + MARKER_LINE_TOP, m.z);
    ZDFlushBatch();
}

// The outline of the item the local human could pick up, a little larger
// than the item, in translucent white.
static void DrawPickupHighlight()
{
    if (hudHidden || pickupItem < 0 || pickupItem >= MAX_ITEMS)
        return;
    const Item* item = &items[pickupItem];
    if (!item->inUse || item->type == PICKUP_HIDDEN_ITEM_TYPE || item->type < 0 || item->type >= MODEL_TABLE_ITEM_TYPES)
        return;
    const int model = itemModels[item->type];
    if (model < 0 || model >= MAX_MODELS)
        return;
    const ModelSlot* slot = &modelSlots[model];
    const int32_t pair = modelBufferIndex[model];
    if (slot->triangleCount <= 0 || slot->floatsPerVertex <= 0 || pair < 0 || pair >= gpuBufferPairCount ||
        gpuBufferPairs[pair].arrayBuffer == 0)
        return;
    glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 0.5f);
    ZDSetModelTransform(&item->position, &item->rotation);
    ZDTranslateModel(PICKUP_SCALE, PICKUP_SCALE, PICKUP_SCALE);
    glUseProgram(batchProgram.program);
    glUniformMatrix4fv(batchProgram.mvpLocation, 1, GL_FALSE, viewMatrices.mvp.m);
    glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[pair].arrayBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, slot->floatsPerVertex * (int)sizeof(float), nullptr);
    glDrawArrays(GL_TRIANGLES, 0, slot->triangleCount * 3);
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ResetModelTransform();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// [SECTION] The frame

static void SetUpProjection()
{
    ZDSetSceneViewport(0, 0, (int32_t)VIRTUAL_SCREEN_WIDTH, (int32_t)VIRTUAL_SCREEN_HEIGHT, SCENE_NEAR, SCENE_FAR,
                       fieldOfViewTangent);
    ZDSetCamera(&worldCameraPosition, &worldCameraBasis);
}

static void SetFrameValues()
{
    if (hasClipControl)
        glClipControl(GL_LOWER_LEFT, reverseDepth ? GL_ZERO_TO_ONE : GL_NEGATIVE_ONE_TO_ONE);
    // Occlusion queries are not used by this renderer; the setting is kept
    // off so a saved config says so.
    occlusion = 0;
    Vec3 sun;
    ZDNormalizeVec3(&sun, &SUN_START);
    ZDRotateVec3(&sun, &SUN_AXIS, sunAngle);
    lightDirection = sun;
    lightDirectionW = 0.0f;
    viewportWidth = (float)renderWidth;
    viewportHeight = (float)renderHeight;
    sceneNear = SCENE_NEAR;
    sceneFar = SCENE_FAR;
    fieldOfViewTangent = worldCameraTangent;
    atmospherePosition = {worldCameraPosition.x * ATMOSPHERE_SCALE,
                          ATMOSPHERE_PLANET_RADIUS + worldCameraPosition.y * ATMOSPHERE_SCALE,
                          worldCameraPosition.z * ATMOSPHERE_SCALE};
}

static void AttachSceneColour(int32_t slot)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ZDTextureName(slot), 0);
}

static void DrawQuarterMeshes()
{
    if (!UseShaderProgram(PROGRAM_WORLD))
        return;
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glActiveTexture(GL_TEXTURE0 + UNIT_WORLD_SHADOWMAP);
    glBindTexture(GL_TEXTURE_2D, ZDTextureName(shadowMaskTexture));
    glActiveTexture(GL_TEXTURE0);
    if (geometryPools && !geometryPools[0].failed && !geometryPools[3].failed) {
        glBindBuffer(GL_ARRAY_BUFFER, geometryPools[0].buffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometryPools[3].buffer);
        for (int k = 0; k < visibleChunkList.count && k < MAX_VISIBLE_CHUNKS; k++)
            DrawBuilding(visibleChunkList.order[k], DRAW_PASS_COLOR);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glActiveTexture(GL_TEXTURE0);
    glDisableVertexAttribArray(2);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(0);
    glUseProgram(0);
}

static void DrawObjectsAndTrack()
{
    if (UseShaderProgram(PROGRAM_OBJECT)) {
        DrawStaticInstances(DRAW_PASS_COLOR);
        // Flying casings and chips one by one; resting ones in two lists.
        DrawMovingDebris(DRAW_PASS_COLOR);
        ResetModelTransform();
        glUniformMatrix4fv(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_MVP), 1, GL_FALSE, viewMatrices.mvp.m);
        DrawDynamicLists(DRAW_PASS_COLOR);
        glUseProgram(0);
    }
    DrawTrackPieces(DRAW_PASS_COLOR);
    glUseProgram(0);
}

static void Composite()
{
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // The atmosphere left alpha writes off; the output and the 2D pass after
    // it write all four channels.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    AttachSceneColour(outputTexture);
    glViewport(0, 0, renderWidth, renderHeight);
    if (!UseShaderProgram(PROGRAM_HDR_COMPOSITE))
        return;
    glActiveTexture(GL_TEXTURE0 + UNIT_HDR_COMPOSITE_COLOR);
    glBindTexture(GL_TEXTURE_2D, ZDTextureName(sceneColorTexture));
    glActiveTexture(GL_TEXTURE0 + UNIT_HDR_COMPOSITE_BLOOM);
    glBindTexture(GL_TEXTURE_2D, ZDTextureName(sceneColorTexture));
    glActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

static void PassDone(const char* pass)
{
    if (worldFramePassDone != nullptr)
        worldFramePassDone(pass);
}

int RenderWorldFrame()
{
    if (glFunctions.p_glBindFramebuffer == nullptr || framebuffers[sceneFramebuffer].framebuffer == 0
        || !framebuffers[sceneFramebuffer].complete)
        return 0;  // no GL context, no render targets, or targets the driver could not make
    SetFrameValues();
    BuildEntityDrawList();
    PassDone("entity list");
    // The terrain's patches exist only once the world memory holds heights.
    if (WorldMemoryReady())
        SelectTerrainPatches(&worldCameraPosition);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(reverseDepth ? GL_GEQUAL : GL_LEQUAL);
    glDepthMask(GL_TRUE);
    BuildBuildingBatches();
    PassDone("building batches");
    RenderEnvironmentCubeMap();
    PassDone("cube map");
    BuildVisibleChunkList();
    PassDone("visibility");

    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    SetUpProjection();
    if (!wireframeMode) {
        RenderShadowMask();
        SetUpProjection();
        PassDone("shadow mask");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    AttachSceneColour(wireframeMode ? outputTexture : sceneColorTexture);
    glClearColor(0, 0, 0, 1);
    if (wireframeMode) {
        glStencilMask(0xFFFFFFFFu);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glStencilMask(0);
    }
    glClear(GL_COLOR_BUFFER_BIT);
    ComputeSkyColors();

    glDisable(GL_BLEND);
    if (wireframeMode) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDisable(GL_DEPTH_TEST);
    }
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    // In the normal frame the pre-pass laid the depth down and equal depths
    // pass the test; in wireframe mode the city's cell meshes come out as
    // lines (polygon mode) without a depth test.
    if (!wireframeMode)
        glDepthMask(GL_FALSE);
    DrawCityChunks();
    PassDone("city");
    // The pre-pass lit the terrain unless this frame has none (wireframe)
    // or that way is not available.
    if (wireframeMode || !DrawTerrainLightFinish())
        DrawTerrain(DRAW_PASS_COLOR);
    PassDone("terrain");
    DrawQuarterMeshes();
    PassDone("quarters");
    DrawObjectsAndTrack();
    PassDone("objects, debris, track");
    if (wireframeMode) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        return 0;
    }

    RenderAtmosphere(ATMOSPHERE_ASPECT);
    SetUpProjection();
    PassDone("atmosphere");

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawWaterPlane();
    PassDone("water");
    DrawTransparentFaces();
    PassDone("transparent faces");
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawEffects();
    PassDone("effects");

    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
    glEnable(GL_CULL_FACE);
    glUseProgram(batchProgram.program);
    DrawItems();
    DrawPickupHighlight();

    glDepthMask(GL_TRUE);
    glUseProgram(batchProgram.program);
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
    if (debugObjectPass)
        DrawObjectsDebug();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    if (editorActive && worldFrameCalls.drawEditorOverlay != nullptr)
        worldFrameCalls.drawEditorOverlay();
    glDepthMask(GL_FALSE);
    DrawNameTags();
    DrawSaviorTags();
    // The speaking icons in the scene, where walls hide them; the HUD draws
    // them again over the whole picture.
    if (hudHidden == 0 && worldFrameCalls.drawWorldVoiceIndicators != nullptr)
        worldFrameCalls.drawWorldVoiceIndicators();
    DrawEliminatorMarker();
    PassDone("items, debug, tags");

    Composite();
    PassDone("composite");
    return 0;
}

void ResetWorldFrame()
{
    frameStreamBuffer = 0;
    worldCameraPosition = {0, 0, 0};
    worldCameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    worldCameraTangent = 1.0f;
    lightDirectionW = 0.0f;
    viewportWidth = viewportHeight = 0.0f;
    sceneNear = SCENE_NEAR;
    sceneFar = SCENE_FAR;
    fieldOfViewTangent = 1.0f;
    atmospherePosition = {0, 0, 0};
    wireframeMode = 0;
    debugObjectPass = 0;
    showNameTags = 0;
    worldFramePassDone = nullptr;
    cubeMapTileCulling = 1;
    ResetEnvironmentCubeMap();
    shadowVolumeCulling = 1;
    brickVolumeDraws = 0;
}
