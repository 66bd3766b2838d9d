// The entity draw list on a small fixture world: what each kind of object
// queues (model, texture, flags, placement, palette columns), the rules of
// the first-person head, wrecks, wheel shadows, traffic cars, item
// visibility and cash stacks, and that bad indices from records drop one
// instance instead of reading past a table.
#include <gtest/gtest.h>

#include "items/bullets.h"

#include <cmath>
#include <vector>

#include "draw/view.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/item.h"
#include "models/asset_loading.h"
#include "models/item_sets.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/startup_textures.h"
#include "net/render_interpolation.h"
#include "render/chunk_visibility.h"
#include "render/entity_draw_list.h"
#include "render/skinning.h"
#include "render/static_instances.h"
#include "render/transparent_faces.h"
#include "render/world_frame.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "world/block_map.h"
#include "world/brick_mesh.h"
#include "world/street_graph.h"
#include "world/world_memory.h"
#include <cstring>

namespace {

Mat3 Identity()
{
    Mat3 m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    return m;
}

// A quarter turn about x: the up axis (row 1) points along +z.
Mat3 TippedForward()
{
    Mat3 m = {{1, 0, 0, 0, 0, 1, 0, -1, 0}};
    return m;
}

// A general turn: about the axis (x, y, z), scaled to length 1, by angle.
Mat3 Turned(float x, float y, float z, float angle)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    Vec3 axis = {x / length, y / length, z / length};
    Mat3 m = Identity();
    ZDRotateMat3(&m, &axis, angle);
    return m;
}

void ExpectPlaced(const StaticInstance* s, Vec3 position, const Mat3& orientation, const char* what)
{
    EXPECT_NEAR(s->position.x, position.x, 1e-5f) << what;
    EXPECT_NEAR(s->position.y, position.y, 1e-5f) << what;
    EXPECT_NEAR(s->position.z, position.z, 1e-5f) << what;
    for (int k = 0; k < 9; k++)
        EXPECT_NEAR(s->orientation.m[k], orientation.m[k], 1e-6f) << what << " " << k;
}

std::vector<const StaticInstance*> InstancesOfModel(int model)
{
    std::vector<const StaticInstance*> out;
    for (int i = 0; i < staticInstanceCount; i++)
        if (staticInstances[i].model == model)
            out.push_back(&staticInstances[i]);
    return out;
}

class EntityDrawList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEntityDrawList();
        ResetSkinning();
        ResetHumanTables();
        ResetItemTables();
        ResetVehicleTables();
        ResetVehicleTypeTables();
        ResetRenderInterpolation();
        ResetTransparentFaces();
        ResetPlayerTables();
        ResetRigidBodies();
        ResetModelTables();
        AssignModelSlotNumbers();
        AssignStartupTextureSlots();
        ResetScreenTextures();
        worldCameraPosition = Vec3{0, 0, 0};
        worldCameraBasis = Identity();
        visibleChunkList.count = 0;
    }

    int AddHuman(int h)
    {
        humans[h].inUse = 1;
        humans[h].health = 100;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++)
            humans[h].bones[b].rotation = Identity();
        return h;
    }

    int AddVehicle(int v, int type, Vec3 position)
    {
        vehicles[v].inUse = 1;
        vehicles[v].type = type;
        vehicles[v].vehicleClass = 1;
        vehicles[v].health = 100;
        vehicles[v].aiDriver = -1;
        vehicles[v].rotorBody = -1;
        vehicles[v].position = position;
        vehicles[v].rotation = Identity();
        renderState.vehicles[v].inUse = 1;
        renderState.vehicles[v].position = position;
        renderState.vehicles[v].rotation = Identity();
        return v;
    }

    // The place and turn the frame draws a vehicle at (its blended state).
    void DrawnPose(int v, Vec3 position, Mat3 rotation)
    {
        renderState.vehicles[v].position = position;
        renderState.vehicles[v].rotation = rotation;
    }

    int AddItem(int i, int type, Vec3 position)
    {
        items[i].inUse = 1;
        items[i].type = type;
        items[i].holderHuman = -1;
        items[i].parentItem = -1;
        items[i].screenSlot = -1;
        items[i].position = position;
        items[i].rotation = Identity();
        return i;
    }
};

TEST_F(EntityDrawList, HumanBodyHeadAndHairWithTheirPaletteColumns)
{
    int h = AddHuman(3);
    humans[h].gender = 1;
    humans[h].head = 2;
    humans[h].hairStyle = 5;
    humans[h].skinColor = 4;
    humans[h].outfitColor = 9;
    humans[h].tieColor = 3;
    humans[h].hairColor = 1;
    humans[h].eyeColor = 7;
    humans[h].bones[BONE_HEAD].rotation = TippedForward();
    BuildEntityDrawList();

    auto body = InstancesOfModel(humanPoseModels[h]);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0]->flags, INSTANCE_CASTS_SHADOW);
    EXPECT_EQ(body[0]->texture, modelTexture);
    EXPECT_EQ(body[0]->texcoordOffset[0], PaletteColumn(4));
    EXPECT_EQ(body[0]->texcoordOffset[1], PaletteColumn(9));
    EXPECT_EQ(body[0]->texcoordOffset[2], PaletteColumn(2));  // tie colour 3 is column 2
    // Tie colour 1 is column 0; 0 (no tie) leaves the offset at zero.
    for (int tie : {1, 0}) {
        ClearStaticInstances();
        humans[h].tieColor = tie;
        BuildEntityDrawList();
        body = InstancesOfModel(humanPoseModels[h]);
        ASSERT_EQ(body.size(), 1u);
        EXPECT_EQ(body[0]->texcoordOffset[2], tie == 1 ? PaletteColumn(0) : 0.0f) << tie;
    }
    humans[h].tieColor = 3;
    ClearStaticInstances();
    BuildEntityDrawList();

    auto head = InstancesOfModel(headModels[16 + 2]);
    auto hair = InstancesOfModel(hairModels[16 + 5]);
    ASSERT_EQ(head.size(), 1u);
    ASSERT_EQ(hair.size(), 1u);
    // The head sits 1/8 up the head bone's own up axis from its posed position.
    Vec3 expected = VecAdd(humans[h].bones[BONE_HEAD].renderPosition, Vec3{0, 0, 0.125f});
    for (auto* s : {head[0], hair[0]}) {
        EXPECT_EQ(s->texture, modelTextureNearest);
        EXPECT_EQ(s->flags, INSTANCE_CASTS_SHADOW);
        EXPECT_FLOAT_EQ(s->position.x, expected.x);
        EXPECT_FLOAT_EQ(s->position.y, expected.y);
        EXPECT_FLOAT_EQ(s->position.z, expected.z);
        EXPECT_EQ(s->texcoordOffset[0], PaletteColumn(4));
        EXPECT_EQ(s->texcoordOffset[1], PaletteColumn(1));
        EXPECT_EQ(s->texcoordOffset[2], PaletteColumn(7));
    }
}

TEST_F(EntityDrawList, OwnHeadInFirstPersonOnlyCastsItsShadow)
{
    struct Case {
        int showOwnHead, health, deathViewFrames, headFlags;
    } cases[] = {
        {0, 100, 180, 3},  // first person, alive
        {1, 100, 180, 1},  // debug toggle shows the own head
        {0, 0, 5, 3},      // just died: the death view still looks out of the eyes
        {0, 0, 0, 1},      // the death view has run out
    };
    int h = AddHuman(0);
    localPlayer = 2;
    players[2].humanIndex = h;
    for (const Case& c : cases) {
        showOwnHead = c.showOwnHead;
        humans[h].health = c.health;
        deathViewFrames = c.deathViewFrames;
        BuildEntityDrawList();
        auto head = InstancesOfModel(headModels[0]);
        auto hair = InstancesOfModel(hairModels[0]);
        auto body = InstancesOfModel(humanPoseModels[h]);
        ASSERT_EQ(head.size(), 1u);
        ASSERT_EQ(hair.size(), 1u);
        ASSERT_EQ(body.size(), 1u);
        EXPECT_EQ(head[0]->flags, c.headFlags) << c.showOwnHead << c.health << c.deathViewFrames;
        EXPECT_EQ(hair[0]->flags, c.headFlags);
        EXPECT_EQ(body[0]->flags, INSTANCE_CASTS_SHADOW);
    }
    // Another player's human is never affected.
    players[2].humanIndex = 7;
    showOwnHead = 0;
    humans[h].health = 100;
    BuildEntityDrawList();
    EXPECT_EQ(InstancesOfModel(headModels[0])[0]->flags, INSTANCE_CASTS_SHADOW);
}

TEST_F(EntityDrawList, LooksOutOfRangeDropOnlyTheirOwnInstance)
{
    int h = AddHuman(1);
    humans[h].gender = 7;        // treated as female
    humans[h].head = 99;         // no such head: no head drawn
    humans[h].hairStyle = -4;    // no such hair
    humans[h].skinColor = 1000;  // palette column falls back to 0
    BuildEntityDrawList();
    EXPECT_EQ(staticInstanceCount, 1);
    auto body = InstancesOfModel(humanPoseModels[h]);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0]->texcoordOffset[0], PaletteColumn(0));
}

TEST_F(EntityDrawList, VehiclesWrecksAndTheWheelShadowDistance)
{
    // Two wheels each, from the type's definitions (no wheel bodies, as on a
    // joined client); vehicle 0 is 127 units away, vehicle 1 129 units,
    // vehicle 2 is a wreck, vehicle 3 is of class 3 (not drawn).
    vehicleTypes[2].body.wheelCount = 2;
    vehicleTypes[2].body.wheels[1].restPosition = Vec3{1, 0, 0};
    Vec3 places[4] = {{127, 0, 0}, {0, 0, 129}, {10, 0, 0}, {20, 0, 0}};
    for (int v = 0; v < 4; v++) {
        AddVehicle(v, 2, places[v]);
        vehicles[v].spawnKind = 2;
        vehicles[v].wheelCount = 2;
        for (int w = 0; w < 2; w++)
            vehicles[v].wheels[w].kind = 1;
    }
    vehicles[2].health = 0;
    vehicles[3].vehicleClass = 3;
    BuildEntityDrawList();

    auto bodies = InstancesOfModel(vehicleModelSlots[2]);
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0]->texcoordOffset[0], PaletteColumn(2));
    EXPECT_EQ(bodies[2]->texcoordOffset[0], 0.40625f);
    for (auto* b : bodies)
        EXPECT_EQ(b->flags, INSTANCE_CASTS_SHADOW);
    auto wheels = InstancesOfModel(wheelModels[1]);
    ASSERT_EQ(wheels.size(), 6u);
    EXPECT_EQ(wheels[0]->flags, INSTANCE_CASTS_SHADOW);  // 127 units
    EXPECT_EQ(wheels[1]->flags, INSTANCE_CASTS_SHADOW);
    EXPECT_EQ(wheels[2]->flags, 0);                      // 129 units
    EXPECT_EQ(wheels[3]->flags, 0);
    EXPECT_EQ(wheels[1]->position.x, 128.0f);

    // A type beyond the model table draws no body.
    ClearStaticInstances();
    vehicles[0].type = 5000;
    BuildEntityDrawList();
    EXPECT_EQ(InstancesOfModel(vehicleModelSlots[2]).size(), 2u);
}

// A wheel stands at its type's rest place raised by its blended suspension
// offset, all in the body's blended axes; it is steered about the body's up
// axis first and then spun about its turned axle. The body here is tipped
// forward, so a mix-up of the body's rows and columns moves the wheel; the
// live record's place, turn and suspension are elsewhere and must not count.
TEST_F(EntityDrawList, WheelsStandAtTheirTypesRestPlacesSteeredThenSpun)
{
    const Vec3 rest = {1.0f, 0.5f, 2.0f};
    vehicleTypes[6].body.wheelCount = 1;
    vehicleTypes[6].body.wheels[0].restPosition = rest;
    const Vec3 p = {10.0f, 20.0f, 30.0f};
    AddVehicle(4, 6, Vec3{-40.0f, 3.0f, 7.0f});
    DrawnPose(4, p, TippedForward());
    vehicles[4].wheelCount = 1;
    vehicles[4].wheels[0].kind = 2;
    vehicles[4].wheels[0].heightOffset = -0.5f;
    vehicles[4].wheels[0].travel = 0.75f;
    renderState.vehicles[4].wheels[0].suspensionOffset = 0.125f;
    const float steer = 0.5f, spin = 1.25f;
    renderState.vehicles[4].wheels[0].steerAngle = steer;
    renderState.vehicles[4].wheels[0].spinAngle = spin;
    BuildEntityDrawList();
    auto wheels = InstancesOfModel(wheelModels[2]);
    ASSERT_EQ(wheels.size(), 1u);
    // Rows of the tipped body: x (1,0,0), up (0,0,1), z (0,-1,0); the wheel
    // is 1 along x, 0.625 along up, 2 along z.
    EXPECT_FLOAT_EQ(wheels[0]->position.x, 11.0f);
    EXPECT_FLOAT_EQ(wheels[0]->position.y, 18.0f);
    EXPECT_FLOAT_EQ(wheels[0]->position.z, 30.625f);
    Mat3 expected = TippedForward();
    Vec3 up = Mat3Row(expected, 1);
    ZDRotateMat3(&expected, &up, steer);
    Vec3 axle = Mat3Row(expected, 0);
    ZDRotateMat3(&expected, &axle, spin);
    for (int k = 0; k < 9; k++)
        EXPECT_NEAR(wheels[0]->orientation.m[k], expected.m[k], 1e-6f) << k;
    // The other order gives another turn: the test tells them apart.
    Mat3 swapped = TippedForward();
    axle = Mat3Row(swapped, 0);
    ZDRotateMat3(&swapped, &axle, spin);
    up = Mat3Row(swapped, 1);
    ZDRotateMat3(&swapped, &up, steer);
    float apart = 0.0f;
    for (int k = 0; k < 9; k++)
        apart = std::fmax(apart, std::fabs(swapped.m[k] - expected.m[k]));
    EXPECT_GT(apart, 0.1f);

    // A type beyond the vehicle type table has no wheels to draw.
    vehicles[4].type = VEHICLE_TYPE_COUNT;
    BuildEntityDrawList();
    EXPECT_EQ(InstancesOfModel(wheelModels[2]).size(), 0u);
}

// The window panes of a model-file vehicle become transparent faces in the
// world: corners carried by the body's place and turn, the normal of
// (corner 2 - corner 0) x (corner 1 - corner 0), the distance to the
// corners' average and the side the camera sees. A broken pane adds
// nothing; a code-built type has no panes to add.
TEST_F(EntityDrawList, VehicleGlassPanesBecomeTransparentFacesUntilBroken)
{
    const int type = 7;
    vehicleTypes[type].hasModelFile = 1;
    VehicleModel* model = &vehicleModels[type];
    model->panelCount = 2;
    const Vec3 pane[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    for (int h = 0; h < 2; h++)
        for (int c = 0; c < 4; c++)
            model->panels[h].corners[c] = VecAdd(pane[c], Vec3{0, 0, (float)h});
    const Vec3 p = {100.0f, 0.0f, 0.0f};
    AddVehicle(0, type, Vec3{60.0f, 9.0f, -3.0f});
    DrawnPose(0, p, TippedForward());
    worldCameraPosition = Vec3{100.5f, -5.0f, 0.5f};
    BuildEntityDrawList();
    ASSERT_EQ(transparentFaceCount, 2);
    const TransparentFace& f = transparentFaces[0];
    // Pane corner (0, 1, 0) is one unit along the body's up row (0, 0, 1).
    EXPECT_FLOAT_EQ(f.corners[1].x, 100.0f);
    EXPECT_FLOAT_EQ(f.corners[1].y, 0.0f);
    EXPECT_FLOAT_EQ(f.corners[1].z, 1.0f);
    EXPECT_FLOAT_EQ(f.corners[2].x, 101.0f);
    EXPECT_FLOAT_EQ(f.corners[2].z, 1.0f);
    // World corners (100,0,0), (100,0,1), (101,0,1): (1,0,1) x (0,0,1) = (0,-1,0).
    EXPECT_FLOAT_EQ(f.normal.x, 0.0f);
    EXPECT_FLOAT_EQ(f.normal.y, -1.0f);
    EXPECT_FLOAT_EQ(f.normal.z, 0.0f);
    EXPECT_FLOAT_EQ(f.distance, 5.0f);
    EXPECT_EQ(f.frontFacing, 1);  // the camera is below, where the normal points
    // The second pane lies one unit along the body's third row (0, -1, 0).
    EXPECT_FLOAT_EQ(transparentFaces[1].corners[0].y, -1.0f);
    EXPECT_EQ(transparentFaces[1].frontFacing, 1);

    worldCameraPosition = Vec3{100.5f, 5.0f, 0.5f};
    vehicles[0].partBroken[0] = 1;
    BuildEntityDrawList();
    ASSERT_EQ(transparentFaceCount, 1);
    EXPECT_FLOAT_EQ(transparentFaces[0].corners[0].y, -1.0f);
    EXPECT_EQ(transparentFaces[0].frontFacing, 0);

    // A pane with all corners in one place has no normal.
    vehicles[0].partBroken[0] = 0;
    for (int c = 0; c < 4; c++)
        model->panels[0].corners[c] = Vec3{0, 0, 0};
    BuildEntityDrawList();
    ASSERT_EQ(transparentFaceCount, 2);
    EXPECT_EQ(transparentFaces[0].normal.x, 0.0f);
    EXPECT_EQ(transparentFaces[0].normal.y, 0.0f);
    EXPECT_EQ(transparentFaces[0].normal.z, 0.0f);

    vehicleTypes[type].hasModelFile = 0;
    BuildEntityDrawList();
    EXPECT_EQ(transparentFaceCount, 0);
}

TEST_F(EntityDrawList, TrafficCarDrawnFromItsDriverOnlyWithoutAVehicleOfItsOwn)
{
    aiDriverCount = 3;
    for (int d = 0; d < 3; d++) {
        aiDrivers[d].vehicleType = 4;
        aiDrivers[d].vehicleIndex = -1;
        aiDrivers[d].rotation = Identity();
        aiDrivers[d].position = Vec3{0, 0, 10.0f * (float)d};
        aiDrivers[d].colour = 5;
    }
    AddVehicle(0, 4, Vec3{0, 0, 10});
    vehicles[0].aiDriver = 1;
    aiDrivers[1].vehicleIndex = 0;  // drawn as a vehicle
    aiDrivers[2].vehicleIndex = 0;  // the vehicle answers to driver 1: drawn from the record
    BuildEntityDrawList();
    auto cars = InstancesOfModel(trafficModelSlots[4]);
    ASSERT_EQ(cars.size(), 2u);
    EXPECT_FLOAT_EQ(cars[0]->position.z, -1.5f);  // position minus 1.5 x the third row
    EXPECT_FLOAT_EQ(cars[1]->position.z, 18.5f);
    EXPECT_EQ(cars[0]->texcoordOffset[0], PaletteColumn(5));
    EXPECT_EQ(InstancesOfModel(vehicleModelSlots[4]).size(), 1u);
}

// A traffic car drawn from its driver record gets its type's wheels at their
// rest places from the drawn body, turned with the driver and casting no
// shadow.
TEST_F(EntityDrawList, TrafficCarWheelsHangFromTheDrawnBody)
{
    vehicleTypes[4].body.wheelCount = 2;
    vehicleTypes[4].body.wheels[0].restPosition = Vec3{-1.0f, -0.5f, 1.5f};
    vehicleTypes[4].body.wheels[0].kind = 0;
    vehicleTypes[4].body.wheels[1].restPosition = Vec3{1.0f, -0.5f, -1.5f};
    vehicleTypes[4].body.wheels[1].kind = 3;
    aiDriverCount = 1;
    aiDrivers[0].vehicleType = 4;
    aiDrivers[0].vehicleIndex = -1;
    aiDrivers[0].rotation = TippedForward();
    aiDrivers[0].position = Vec3{0, 10, 0};
    BuildEntityDrawList();
    auto cars = InstancesOfModel(trafficModelSlots[4]);
    ASSERT_EQ(cars.size(), 1u);
    // The body is 1.5 back along the third row (0, -1, 0): at (0, 11.5, 0).
    EXPECT_FLOAT_EQ(cars[0]->position.y, 11.5f);
    auto front = InstancesOfModel(wheelModels[0]);
    auto back = InstancesOfModel(wheelModels[3]);
    ASSERT_EQ(front.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    // (-1, -0.5, 1.5) in the tipped axes: x -1, up (0,0,1) -0.5, third (0,-1,0) 1.5.
    EXPECT_FLOAT_EQ(front[0]->position.x, -1.0f);
    EXPECT_FLOAT_EQ(front[0]->position.y, 10.0f);
    EXPECT_FLOAT_EQ(front[0]->position.z, -0.5f);
    EXPECT_FLOAT_EQ(back[0]->position.y, 13.0f);
    EXPECT_EQ(front[0]->flags, 0);
    for (int k = 0; k < 9; k++)
        EXPECT_EQ(back[0]->orientation.m[k], TippedForward().m[k]);
}

TEST_F(EntityDrawList, ItemsInHandsAreDrawnAndItemsInPocketsAreNot)
{
    int h = AddHuman(0);
    (void)h;
    int inHand = AddItem(0, ITEM_AK47_MAGAZINE, Vec3{1, 0, 0});
    items[inHand].holderHuman = 0;
    items[inHand].slot = 0;
    int pocket = AddItem(1, ITEM_AK47_MAGAZINE, Vec3{2, 0, 0});
    items[pocket].holderHuman = 0;
    items[pocket].slot = 3;
    int gun = AddItem(2, ITEM_AK47, Vec3{3, 0, 0});
    items[gun].holderHuman = 0;
    items[gun].slot = 4;
    int inGun = AddItem(3, ITEM_AK47_MAGAZINE, Vec3{4, 0, 0});
    items[inGun].parentItem = gun;
    int free = AddItem(4, ITEM_WALKIE_TALKIE, Vec3{5, 0, 0});
    AddItem(5, -3, Vec3{6, 0, 0});    // a bad type draws nothing
    AddItem(6, 300, Vec3{7, 0, 0});
    BuildEntityDrawList();
    auto magazines = InstancesOfModel(itemModels[ITEM_AK47_MAGAZINE]);
    ASSERT_EQ(magazines.size(), 1u);
    EXPECT_EQ(magazines[0]->position.x, 1.0f);
    EXPECT_EQ(magazines[0]->texture, gunTexture);
    EXPECT_EQ(InstancesOfModel(itemModels[ITEM_AK47]).size(), 0u);
    auto walkie = InstancesOfModel(itemModels[ITEM_WALKIE_TALKIE]);
    ASSERT_EQ(walkie.size(), 1u);
    EXPECT_EQ(walkie[0]->texture, walkieTalkieTexture);
    (void)free;
    EXPECT_EQ(staticInstanceCount, 3 + 2);  // the human's body, head and hair; two items
}

// A container's contents go out of view with the container from carrying
// slot 3 on; a container in slot 2 (worn, in view) shows its contents.
TEST_F(EntityDrawList, AContainersContentsHideWithItFromSlotThree)
{
    AddHuman(0);
    struct Case
    {
        int slot;
        bool shown;
    } cases[] = {{2, true}, {3, false}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const int gun = AddItem(2, ITEM_AK47, Vec3{3, 0, 0});
        items[gun].holderHuman = 0;
        items[gun].slot = c.slot;
        const int magazine = AddItem(3, ITEM_AK47_MAGAZINE, Vec3{4, 0, 0});
        items[magazine].parentItem = gun;
        BuildEntityDrawList();
        EXPECT_EQ(InstancesOfModel(itemModels[ITEM_AK47_MAGAZINE]).size(), c.shown ? 1u : 0u);
        EXPECT_EQ(InstancesOfModel(itemModels[ITEM_AK47]).size(), c.slot < 3 ? 1u : 0u);
    }
}

TEST_F(EntityDrawList, ItemTexturesByTypeAndScreen)
{
    screenTextures[4] = 1234;
    screenTextures[SCREEN_TEXTURE_COUNT - 1] = 1250;
    entityTextures.paper = 1300;
    struct { int type, screen, texture; } cases[] = {
        {ITEM_UZI, -1, gunTexture},
        {ITEM_CASH, -1, cashTextures[5]},
        {ITEM_BOX, -1, itemSkinTexture},
        {ITEM_COMPUTER, 4, 1234},
        {ITEM_COMPUTER, -1, 1250},
        {ITEM_COMPUTER, 999, 1250},   // a screen slot out of range takes the fallback
        {ITEM_NEWSPAPER, -1, 1300},
        {ITEM_MEMO, 4, 1234},
        {ITEM_BURGER, -1, magentaTexture},  // not loaded: the placeholder
    };
    for (auto c : cases)
        EXPECT_EQ(ItemDrawTexture(c.type, c.screen), c.texture) << c.type << " " << c.screen;
}

TEST_F(EntityDrawList, CashStackLyingFreeIsAPileCentredOnTheItem)
{
    int i = AddItem(0, ITEM_CASH_STACK, Vec3{1, 2, 3});
    items[i].cashTop = 2;  // three bills
    items[i].cashBills = 0u | (5u << 3) | (6u << 6);
    BuildEntityDrawList();
    auto bills = InstancesOfModel(itemModels[ITEM_CASH_STACK]);
    ASSERT_EQ(bills.size(), 3u);
    EXPECT_FLOAT_EQ(bills[0]->position.y, 2.0f + 0.013671875f);
    EXPECT_FLOAT_EQ(bills[1]->position.y, 2.0f);
    EXPECT_FLOAT_EQ(bills[2]->position.y, 2.0f - 0.013671875f);
    EXPECT_EQ(bills[0]->texture, cashTextures[0]);
    EXPECT_EQ(bills[1]->texture, cashTextures[5]);
    EXPECT_EQ(bills[2]->texture, cashTextures[6]);

    // A replicated top far beyond what the bill word holds stops at its
    // ten whole bills; code 7 is no bill picture and draws the placeholder.
    ClearStaticInstances();
    items[i].cashTop = 1000000;
    items[i].cashBills = 7u;
    BuildEntityDrawList();
    bills = InstancesOfModel(itemModels[ITEM_CASH_STACK]);
    ASSERT_EQ((int)bills.size(), CASH_STACK_MAX_BILLS);
    EXPECT_EQ(bills[0]->texture, magentaTexture);
}

TEST_F(EntityDrawList, CashStackInTheRightHandFansOutAfterTheInsertedBills)
{
    int h = AddHuman(0);
    int i = AddItem(0, ITEM_CASH_STACK, Vec3{0, 0, 0});
    items[i].holderHuman = h;
    items[i].slot = 1;
    items[i].cashTop = 3;
    items[i].cashInserts = 2;
    BuildEntityDrawList();
    auto bills = InstancesOfModel(itemModels[ITEM_CASH_STACK]);
    ASSERT_EQ(bills.size(), 4u);
    // The first bill keeps the stack's orientation; each next one is turned
    // a little further about the up axis; after bill 1 the pile shifts.
    EXPECT_EQ(bills[0]->orientation.m[0], 1.0f);
    EXPECT_LT(bills[1]->orientation.m[0], 1.0f);
    EXPECT_LT(bills[2]->orientation.m[0], bills[1]->orientation.m[0]);
    EXPECT_EQ(bills[1]->position.x, 0.0f);
    EXPECT_GT(std::fabs(bills[2]->position.x) + std::fabs(bills[2]->position.z), 0.02f);
    // Each turn is a thirty-second of a quarter turn (the last inserted
    // bill adds one more), the right hand's one way and the left hand's the
    // other.
    const float step = 0.03125f * 1.5707963f;
    EXPECT_NEAR(bills[1]->orientation.m[0], std::cos(step), 1e-5f);
    EXPECT_NEAR(bills[2]->orientation.m[0], std::cos(3 * step), 1e-5f);
    const float rightSine = bills[1]->orientation.m[2];
    EXPECT_NEAR(std::fabs(rightSine), std::sin(step), 1e-5f);
    ClearStaticInstances();
    items[i].slot = 0;
    BuildEntityDrawList();
    bills = InstancesOfModel(itemModels[ITEM_CASH_STACK]);
    ASSERT_EQ(bills.size(), 4u);
    EXPECT_NEAR(bills[1]->orientation.m[2], -rightSine, 1e-5f);
}

TEST_F(EntityDrawList, BulletsInFlightAreTheirKindsCartridgeTurnedByTheirFlightFrame)
{
    ResetBullets();
    entityTextures.bullet = 77;
    // Kinds 2 and 0 are drawn; a kind from a bad record (-1, 40) is dropped.
    const struct {
        int kind;
        Vec3 position;
    } flying[4] = {{2, {1, 2, 3}}, {-1, {9, 9, 9}}, {0, {4, 5, 6}}, {40, {9, 9, 9}}};
    for (int b = 0; b < 4; b++) {
        bullets[b].kind = flying[b].kind;
        bullets[b].position = flying[b].position;
        bullets[b].basis[0] = Vec3{0, 0, 1};
        bullets[b].basis[1] = Vec3{0, 1, 0};
        bullets[b].basis[2] = Vec3{-1, 0, 0};
    }
    bulletCount = 4;
    BuildEntityDrawList();

    EXPECT_EQ(staticInstanceCount, 2);
    const float rows[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (int b : {0, 2}) {
        auto found = InstancesOfModel(bulletModels[flying[b].kind]);
        ASSERT_EQ(found.size(), 1u) << "kind " << flying[b].kind;
        const StaticInstance* s = found[0];
        EXPECT_EQ(s->texture, 77);
        EXPECT_EQ(s->flags, 0);
        EXPECT_EQ(s->position.x, flying[b].position.x);
        EXPECT_EQ(s->position.y, flying[b].position.y);
        EXPECT_EQ(s->position.z, flying[b].position.z);
        for (int k = 0; k < 9; k++)
            EXPECT_EQ(s->orientation.m[k], rows[k]) << k;
    }
    ResetBullets();
}

TEST_F(EntityDrawList, TheListEndsSortedByTexture)
{
    AddItem(0, ITEM_AK47, Vec3{0, 0, 0});
    AddItem(1, ITEM_WALKIE_TALKIE, Vec3{0, 0, 0});
    AddItem(2, ITEM_UZI, Vec3{0, 0, 0});
    BuildEntityDrawList();
    ASSERT_EQ(staticInstanceCount, 3);
    for (int n = 1; n < 3; n++)
        EXPECT_LE((uint32_t)staticInstances[staticInstanceOrder[n - 1]].texture,
                  (uint32_t)staticInstances[staticInstanceOrder[n]].texture);
}

TEST_F(EntityDrawList, ChunkItemSetsAndTrafficLightsWithTheirSigns)
{
    ASSERT_EQ(InitBlockWorldMemory(), 1);
    ResetItemSets();
    ResetStreetGraph();
    Brick* brick = &bricks[5];
    BrickMesh* mesh = &brickMeshes[7];
    std::memset(brick, 0, sizeof(*brick));
    std::memset(mesh, 0, sizeof(*mesh));
    brick->inUse = 1;
    visibleChunkList.count = 1;
    visibleChunkList.order[0] = 5;
    for (int q = 0; q < 4; q++)
        brick->meshSlots[q] = q == 0 ? 7 : BRICK_MESH_EMPTY;

    // Item set 0: three entries; the second exists as a real item.
    itemSetCount = 1;
    itemSets[0].entryCount = 3;
    for (int k = 0; k < 3; k++) {
        itemSets[0].entries[k].typeIndex = ITEM_BOX;
        itemSets[0].entries[k].position = Vec3{1.0f, 0.0f, (float)k};
        itemSets[0].entries[k].orientation = Identity();
    }
    itemSets[0].entries[2].typeIndex = 999;  // a type no model table holds: skipped
    mesh->itemCount = 1;
    mesh->items[0].itemSet = 0;
    mesh->items[0].spawnMask = 2;
    mesh->items[0].rotation = 1;  // a quarter turn about +y: the set's +x goes to +z
    mesh->items[0].position = Vec3{100, 0, 200};

    // Two traffic lights on side 3 of intersection 0: one whose sign names
    // the street on side 0, one (at intersection 1) falling back to side 2.
    intersectionCount = 2;
    streetCount = 3;
    intersections[0].streets[0] = 2;
    intersections[0].lights[3] = LIGHT_GO;
    intersections[1].streets[0] = -1;
    intersections[1].streets[2] = 1;
    intersections[1].lights[3] = LIGHT_CHANGING;
    streets[2].nameNumber = 5;
    streets[1].nameNumber = 20;  // not a sign row: sign 0
    mesh->fixtureCount = 3;
    for (int f = 0; f < 2; f++) {
        mesh->fixtures[f].kind = FIXTURE_TRAFFIC_LIGHT;
        mesh->fixtures[f].intersection = f;
        mesh->fixtures[f].side = 3;
        mesh->fixtures[f].position = Vec3{(float)f, 0, 0};
        mesh->fixtures[f].orientation = Identity();
    }
    mesh->fixtures[2].kind = 99;  // no such fixture kind: skipped
    // Slots of the test's own, given back at the end: the sign slots are
    // the world's, which later tests in the same process read.
    const auto keptEntityTextures = entityTextures;
    int32_t keptSignTextures[SIGN_TEXTURE_COUNT];
    std::memcpy(keptSignTextures, signTextures, sizeof keptSignTextures);
    entityTextures.trafficLights[1] = 1501;
    entityTextures.trafficLights[2] = 1502;
    for (int s = 0; s < SIGN_TEXTURE_COUNT; s++)
        signTextures[s] = 1600 + s;

    BuildEntityDrawList();
    auto boxes = InstancesOfModel(itemModels[ITEM_BOX]);
    ASSERT_EQ(boxes.size(), 1u);  // entry 0 only
    EXPECT_NEAR(boxes[0]->position.x, 100.0f, 1e-5f);
    EXPECT_NEAR(boxes[0]->position.z, 201.0f, 1e-5f);
    EXPECT_EQ(boxes[0]->texture, itemSkinTexture);
    auto lights = InstancesOfModel(fixtureModels[FIXTURE_TRAFFIC_LIGHT]);
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0]->texture, 1502);
    EXPECT_EQ(lights[1]->texture, 1501);
    auto signs = InstancesOfModel(fixtureModels[FIXTURE_STREET_SIGN]);
    ASSERT_EQ(signs.size(), 2u);
    EXPECT_EQ(signs[0]->texture, 1605);
    EXPECT_EQ(signs[1]->texture, 1600);
    EXPECT_EQ(staticInstanceCount, 5);

    std::memset(brick, 0, sizeof(*brick));
    std::memset(mesh, 0, sizeof(*mesh));
    visibleChunkList.count = 0;
    entityTextures = keptEntityTextures;
    std::memcpy(signTextures, keptSignTextures, sizeof keptSignTextures);
    ResetItemSets();
    ResetStreetGraph();
}

// With frame smoothing the frame draws what lies between two ticks, as the
// camera sees it: a vehicle, a lying item, a cash stack and a human's head
// go where the blended state puts them, not where the live records (a tick
// ahead) are. An item that has no blended state yet goes where it is.
TEST_F(EntityDrawList, VehiclesItemsAndHeadsArePlacedFromTheBlendedState)
{
    const Mat3 drawnTurn = Turned(1, 2, 3, 0.7f);
    const Mat3 liveTurn = Turned(-2, 1, 0.5f, 1.9f);

    AddVehicle(2, 5, Vec3{3, 4, 5});
    vehicles[2].rotation = liveTurn;
    const Vec3 drawnCar = {-12.5f, 7.25f, 30.75f};
    DrawnPose(2, drawnCar, drawnTurn);

    AddItem(3, ITEM_WALKIE_TALKIE, Vec3{1, 1, 1});
    items[3].rotation = liveTurn;
    renderState.items[3].inUse = 1;
    renderState.items[3].position = Vec3{2.5f, -1.75f, 9.125f};
    renderState.items[3].rotation = drawnTurn;

    AddItem(4, ITEM_CASH_STACK, Vec3{-6, 2, 0});
    items[4].cashTop = 1;
    renderState.items[4].inUse = 1;
    renderState.items[4].position = Vec3{0.5f, 3.0f, -2.25f};
    renderState.items[4].rotation = drawnTurn;

    AddItem(5, ITEM_AK47_MAGAZINE, Vec3{7.5f, 0.25f, -1.0f});
    items[5].rotation = liveTurn;
    renderState.items[5].inUse = 0;   // came into use after the tick the frame draws
    renderState.items[5].position = Vec3{99, 99, 99};

    BuildEntityDrawList();

    auto car = InstancesOfModel(vehicleModelSlots[5]);
    ASSERT_EQ(car.size(), 1u);
    ExpectPlaced(car[0], drawnCar, drawnTurn, "vehicle");
    auto walkie = InstancesOfModel(itemModels[ITEM_WALKIE_TALKIE]);
    ASSERT_EQ(walkie.size(), 1u);
    ExpectPlaced(walkie[0], Vec3{2.5f, -1.75f, 9.125f}, drawnTurn, "item");
    auto magazine = InstancesOfModel(itemModels[ITEM_AK47_MAGAZINE]);
    ASSERT_EQ(magazine.size(), 1u);
    ExpectPlaced(magazine[0], Vec3{7.5f, 0.25f, -1.0f}, liveTurn, "new item");
    // Two bills half a bill's spacing either side of the blended place,
    // along the blended up axis.
    auto bills = InstancesOfModel(itemModels[ITEM_CASH_STACK]);
    ASSERT_EQ(bills.size(), 2u);
    const Vec3 up = Mat3Row(drawnTurn, 1);
    ExpectPlaced(bills[0], VecAdd(Vec3{0.5f, 3.0f, -2.25f}, VecScale(up, 0.0068359375f)), drawnTurn, "bill 0");
    ExpectPlaced(bills[1], VecSub(Vec3{0.5f, 3.0f, -2.25f}, VecScale(up, 0.0068359375f)), drawnTurn, "bill 1");
}

TEST_F(EntityDrawList, TheHeadSitsOnTheBlendedPoseOfItsHuman)
{
    BoneTemplate saved[HUMAN_BONE_COUNT];
    for (int k = 0; k < HUMAN_BONE_COUNT; k++) {
        saved[k] = boneTemplates[k];
        // A chain of bones with offsets that differ bone by bone.
        boneTemplates[k].parent = k - 1;
        boneTemplates[k].offset = Vec3{0.01f * (float)k, 0.1f, -0.02f * (float)k};
        boneTemplates[k].jointAnchor = Vec3{0.0f, 0.05f * (float)k, 0.01f};
    }
    const int h = AddHuman(6);
    humans[h].head = 1;
    const Mat3 a = Turned(0.3f, 1, -0.4f, 0.9f), b = Turned(1, -0.2f, 0.6f, -1.3f);
    const Vec3 pelvisA = {3.5f, 1.25f, -7.75f}, pelvisB = {10.0f, 0.5f, 2.0f};
    auto poseLive = [&](const Mat3& r, Vec3 pelvis) {
        for (int k = 0; k < HUMAN_BONE_COUNT; k++)
            humans[h].bones[k].rotation = r;
        humans[h].bones[BONE_PELVIS].position = pelvis;
    };
    auto headPlace = [&]() {
        BuildEntityDrawList();
        auto head = InstancesOfModel(headModels[1]);
        EXPECT_EQ(head.size(), 1u);
        return head.empty() ? StaticInstance{} : *head[0];
    };

    // The reference: pose A held live, with no blended pose yet.
    poseLive(a, pelvisA);
    const StaticInstance fromLiveA = headPlace();
    poseLive(b, pelvisB);
    const StaticInstance fromLiveB = headPlace();
    EXPECT_GT(std::fabs(fromLiveA.position.x - fromLiveB.position.x), 1.0f);

    // Live pose B, blended pose A: the head is drawn as pose A puts it.
    renderState.humans[h].inUse = 1;
    for (int k = 0; k < HUMAN_BONE_COUNT; k++)
        renderState.humans[h].bones[k].worldRotation = a;
    renderState.humans[h].bones[BONE_PELVIS].position = pelvisA;
    const StaticInstance drawn = headPlace();
    ExpectPlaced(&drawn, fromLiveA.position, a, "head");
    // The skinned body hangs from the blended pelvis, 1/8 down its own up axis.
    const Vec3 pelvis = VecSub(pelvisA, VecScale(Mat3Row(a, 1), 0.125f));
    EXPECT_NEAR(skinPoses[h].boneposition[0].x, pelvis.x, 1e-5f);
    EXPECT_NEAR(skinPoses[h].boneposition[0].y, pelvis.y, 1e-5f);
    EXPECT_NEAR(skinPoses[h].boneposition[0].z, pelvis.z, 1e-5f);
    for (int k = 0; k < 9; k++)
        EXPECT_EQ(skinPoses[h].boneorientation[BONE_HEAD].m[k], a.m[k]) << k;

    for (int k = 0; k < HUMAN_BONE_COUNT; k++)
        boneTemplates[k] = saved[k];
}

// A vehicle without a blended state yet (it came into use after the tick
// the frame draws) is not drawn; a traffic car whose vehicle that is comes
// from its driver record meanwhile, and only from the vehicle once it has one.
TEST_F(EntityDrawList, AVehicleWithoutABlendedStateIsLeftToItsDriver)
{
    aiDriverCount = 1;
    aiDrivers[0].vehicleType = 4;
    aiDrivers[0].vehicleIndex = 0;
    aiDrivers[0].rotation = Identity();
    aiDrivers[0].position = Vec3{0, 0, 20};
    AddVehicle(0, 4, Vec3{0, 0, 20});
    vehicles[0].aiDriver = 0;
    renderState.vehicles[0].inUse = 0;
    BuildEntityDrawList();
    EXPECT_EQ(InstancesOfModel(vehicleModelSlots[4]).size(), 0u);
    EXPECT_EQ(InstancesOfModel(trafficModelSlots[4]).size(), 1u);

    renderState.vehicles[0].inUse = 1;
    BuildEntityDrawList();
    EXPECT_EQ(InstancesOfModel(vehicleModelSlots[4]).size(), 1u);
    EXPECT_EQ(InstancesOfModel(trafficModelSlots[4]).size(), 0u);

    // A blended state left over from a vehicle no longer in use draws nothing.
    vehicles[0].inUse = 0;
    BuildEntityDrawList();
    EXPECT_EQ(InstancesOfModel(vehicleModelSlots[4]).size(), 0u);
    EXPECT_EQ(InstancesOfModel(trafficModelSlots[4]).size(), 1u);
}

// The second line of a team's phone pair is drawn in palette column 3; the
// first line, another kind of phone and any other word keep column 0.
TEST_F(EntityDrawList, TheSecondTeamPhoneWearsPaletteColumnThree)
{
    const struct {
        int type, line;
        float column;
    } cases[] = {
        {ITEM_CELL_PHONE, 1, 0.21875f},
        {ITEM_CELL_PHONE, 0, 0.0f},
        {ITEM_CELL_PHONE, 2, 0.0f},
        {ITEM_PAY_PHONE, 1, 0.0f},
    };
    for (const auto& c : cases) {
        ResetItemTables();
        AddItem(9, c.type, Vec3{1, 2, 3});
        items[9].phoneLine = c.line;
        BuildEntityDrawList();
        auto phone = InstancesOfModel(itemModels[c.type]);
        ASSERT_EQ(phone.size(), 1u) << c.type;
        EXPECT_EQ(phone[0]->texcoordOffset[0], c.column) << c.type << " line " << c.line;
        EXPECT_EQ(phone[0]->texcoordOffset[1], 0.0f);
    }
}

// The pickup's coupled part is a body of its own: drawn with the vehicles'
// texture where that body is, only while the pickup has it.
TEST_F(EntityDrawList, ThePickupsCoupledPartIsDrawnWhereItsBodyIs)
{
    entityTextures.vehicle = 321;
    const int body = 11;
    rigidBodies[body].inUse = 1;
    rigidBodies[body].position = Vec3{4.25f, 1.5f, -9.0f};
    rigidBodies[body].rotation = Turned(0.2f, 1, 0.1f, 2.2f);
    const struct {
        int type, links, body, drawn;
    } cases[] = {
        {VEHICLE_PICKUP, 1, body, 1},
        {VEHICLE_PICKUP, 0, body, 0},   // not coupled
        {VEHICLE_PICKUP, 1, -1, 0},     // no body
        {3, 1, body, 0},                // only the pickup has the part
    };
    for (const auto& c : cases) {
        ResetVehicleTables();
        AddVehicle(1, c.type, Vec3{-20, 0, 0});
        vehicles[1].linkCount = c.links;
        vehicles[1].linkBody = c.body;
        BuildEntityDrawList();
        auto part = InstancesOfModel(vehiclePartModels[VEHICLE_PICKUP][0]);
        ASSERT_EQ((int)part.size(), c.drawn) << c.type << " " << c.links << " " << c.body;
        if (c.drawn) {
            ExpectPlaced(part[0], rigidBodies[body].position, rigidBodies[body].rotation, "part");
            EXPECT_EQ(part[0]->texture, 321);
            EXPECT_EQ(part[0]->flags, INSTANCE_CASTS_SHADOW);
        }
    }
}

// A helicopter's two blades stand 1.5 up its blended up axis, turned about
// that axis by the rotor's angle and half a turn apart; they need no rotor
// body, so a helicopter a joined client sees has its blades too.
TEST_F(EntityDrawList, TheRotorBladesTurnByTheRotorsAngleAboutTheBodysUpAxis)
{
    const Mat3 r = Turned(0.5f, 1, -0.25f, 0.8f);
    const Vec3 p = {14.0f, 22.5f, -3.75f};
    AddVehicle(7, VEHICLE_HELICOPTER, Vec3{0, 0, 0});
    DrawnPose(7, p, r);
    vehicles[7].rotorBody = -1;
    vehicles[7].wheels[0].angle = 0.7f;
    vehicles[7].wheels[1].angle = -2.0f;   // the second rotor part is not the blades' angle
    BuildEntityDrawList();
    auto blades = InstancesOfModel(rotorModel);
    ASSERT_EQ(blades.size(), 2u);
    Vec3 up = Mat3Row(r, 1);
    const Vec3 hub = VecAdd(p, VecScale(up, 1.5f));
    Mat3 first = r;
    ZDRotateMat3(&first, &up, 0.7f);
    Mat3 second = first;
    Vec3 axis = Mat3Row(first, 1);
    ZDRotateMat3(&second, &axis, 3.14159265358979f);
    ExpectPlaced(blades[0], hub, first, "blade 0");
    ExpectPlaced(blades[1], hub, second, "blade 1");
    for (auto* b : blades)
        EXPECT_EQ(b->flags, INSTANCE_CASTS_SHADOW);
}

}  // namespace
