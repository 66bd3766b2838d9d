// The entity draw list: the frame's placed models from the entity tables.
//
// [SECTION] Textures and checks
// [SECTION] Humans
// [SECTION] Traffic cars and vehicles
// [SECTION] Items
// [SECTION] Chunk contents
// [SECTION] The build
#include "render/entity_draw_list.h"
#include "render/world_frame.h"

#include <cmath>
#include <initializer_list>

#include "foundation/vec3_ops.h"
#include "gpu/texture_table.h"
#include "models/asset_loading.h"
#include "models/item_sets.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/startup_textures.h"
#include "records/bullets.h"
#include "records/human.h"
#include "records/item.h"
#include "records/render_interpolation.h"
#include "records/vehicle.h"
#include "records/vehicle_model.h"
#include "records/vehicle_type_names.h"
#include "render/chunk_visibility.h"
#include "render/skinning.h"
#include "render/static_instances.h"
#include "render/transparent_faces.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "world/block_map.h"
#include "world/brick_mesh.h"
#include "world/street_graph.h"
#include "world/world_memory.h"

EntityTextureSlots entityTextures = {-1, -1, -1, -1, {-1, -1, -1}, {-1, -1, -1, -1, -1, -1}, -1, -1};
int32_t showOwnHead;
int32_t deathViewFrames;

static constexpr float HALF_PI = 1.5707963267948966f;
static constexpr float PI_F = 3.14159265358979f;
static constexpr float HEAD_LIFT = 0.125f;
static constexpr float TRAFFIC_BODY_BACK = 1.5f;
static constexpr float ROTOR_LIFT = 1.5f;
static constexpr float CASH_HALF_SPACING = 0.0068359375f;
static constexpr float CASH_FAN_STEP = 0.03125f;
static constexpr int CASH_BILL_BITS = 3;
static constexpr Vec3 VERTICAL = {0.0f, 1.0f, 0.0f};

// [SECTION] Textures and checks

// A loaded texture slot, or the placeholder texture in its place.
static int Texture(int32_t slot)
{
    if (slot >= 0 && slot < MAX_TEXTURE_SLOTS)
        return slot;
    return magentaTexture;
}

// A model number from a registry entry chosen by an outside index: -1 when
// the index lies outside the table.
static int Pick(const int32_t* table, int count, int index)
{
    if (index < 0 || index >= count)
        return -1;
    return table[index];
}

static bool IsModel(int model)
{
    return model >= 0 && model < MAX_MODELS;
}

// Adds an instance when the model is a real slot; returns the record or -1.
static int Add(int model, int texture, int flags, const Vec3& position, const Mat3& orientation)
{
    if (!IsModel(model))
        return -1;
    int r = AddStaticInstance(model, Texture(texture), flags, &position, &orientation);
    return r < MAX_STATIC_INSTANCES ? r : -1;
}

static void SetColumn(int record, int slot, int column)
{
    if (record < 0)
        return;
    if (column < 0 || column >= PALETTE_COLUMNS)
        column = 0;
    staticInstances[record].texcoordOffset[slot] = PaletteColumn(column);
}

static Mat3 Identity()
{
    Mat3 m = {};
    m.m[0] = m.m[4] = m.m[8] = 1.0f;
    return m;
}

int ItemDrawTexture(int type, int screenSlot)
{
    int screen = -1;
    if (screenSlot >= 0 && screenSlot < SCREEN_TEXTURE_COUNT)
        screen = screenTextures[screenSlot];
    switch (type)
    {
    case ITEM_45_BULLETS:
        return Texture(entityTextures.bullet);
    case ITEM_GRENADE:
    case ITEM_SOCCER_BALL:
    case ITEM_WATERMELON:
        return Texture(Pick(itemMeshTextures, ITEM_MESH_TEXTURE_COUNT, type));
    case ITEM_BANDAGE:
        return Texture(cityTextureSlots[0][CITY_TEXTURE_COLOUR]);
    case ITEM_CASH:
        return Texture(cashTextures[5]);
    case ITEM_CELL_PHONE:
    case ITEM_PAY_PHONE:
    case ITEM_BOX:
    case ITEM_BIG_BOX:
    case ITEM_CUBEWALL:
    case ITEM_BOTTLE:
        return Texture(itemSkinTexture);
    case ITEM_WALKIE_TALKIE:
        return Texture(walkieTalkieTexture);
    case ITEM_NEWSPAPER:
    case ITEM_MEMO:
        return Texture(screen >= 0 ? screen : entityTextures.paper);
    case ITEM_BURGER:
        return Texture(entityTextures.burger);
    case ITEM_COMPUTER:
    case ITEM_ARCADE:
        return Texture(screen >= 0 ? screen : screenTextures[SCREEN_TEXTURE_COUNT - 1]);
    default:
        break;
    }
    if (type >= ITEM_AUTO_5 && type <= ITEM_9MM_MAGAZINE)
        return Texture(gunTexture);
    if (type >= ITEM_BLACK_DISK && type <= ITEM_RED_DISK)
        return Texture(entityTextures.disks[type - ITEM_BLACK_DISK]);
    return Texture(entityTextures.plain);
}

// The texture of an item placed from an item set (no screen yet).
static int ItemSetTexture(int type)
{
    switch (type)
    {
    case ITEM_BOX:
    case ITEM_BIG_BOX:
    case ITEM_CUBEWALL:
    case ITEM_BOTTLE:
        return Texture(itemSkinTexture);
    case ITEM_COMPUTER:
    case ITEM_ARCADE:
        return Texture(screenTextures[SCREEN_TEXTURE_COUNT - 1]);
    default:
        return Texture(Pick(itemMeshTextures, ITEM_MESH_TEXTURE_COUNT, type));
    }
}

// [SECTION] Humans

// 1 when the local player looks out of this human's eyes, so that its own
// head and hair would fill the view: they then only cast their shadows.
static bool IsOwnFirstPersonHead(int h)
{
    if (localPlayer < 0 || localPlayer >= MAX_PLAYERS || showOwnHead)
        return false;
    if (players[localPlayer].humanIndex != h)
        return false;
    return humans[h].health > 0 || deathViewFrames > 0;
}

static void QueueHuman(int h)
{
    const Human* human = &humans[h];
    int gender = (human->gender == 1) ? 1 : 0;
    int flags = IsOwnFirstPersonHead(h) ? (INSTANCE_CASTS_SHADOW | INSTANCE_SHADOW_ONLY) : INSTANCE_CASTS_SHADOW;

    int slot = humanPoseModels[h];
    Vec3 origin = {0.0f, 0.0f, 0.0f};
    int body = Add(slot, modelTexture, INSTANCE_CASTS_SHADOW, origin, Identity());
    if (body >= 0)
    {
        SetColumn(body, 0, human->skinColor);
        SetColumn(body, 1, human->outfitColor);
        if (human->tieColor > 0)
            SetColumn(body, 2, human->tieColor - 1);
        int source = IsModel(slot) ? modelSlots[slot].sourceModel : -1;
        staticInstances[body].shadowModel = IsModel(source) ? source : slot;
    }

    // The head and hair sit on the head bone as the frame poses it (the
    // skinning wrote the bone's posed position a moment ago).
    const HumanBone* headBone = &human->bones[BONE_HEAD];
    const Mat3& r = HumanDrawnBoneRotation(h, BONE_HEAD);
    Vec3 position = VecAdd(headBone->renderPosition, VecScale(Mat3Row(r, 1), HEAD_LIFT));
    int look = HUMAN_LOOK_VARIANTS * gender;
    int head = (human->head >= 0 && human->head < HUMAN_LOOK_VARIANTS)
                   ? Add(headModels[look + human->head], modelTextureNearest, flags, position, r)
                   : -1;
    int hair = (human->hairStyle >= 0 && human->hairStyle < HUMAN_LOOK_VARIANTS)
                   ? Add(hairModels[look + human->hairStyle], modelTextureNearest, flags, position, r)
                   : -1;
    for (int record : {head, hair})
    {
        SetColumn(record, 0, human->skinColor);
        SetColumn(record, 1, human->hairColor);
        SetColumn(record, 2, human->eyeColor);
    }
}

// [SECTION] Traffic cars and vehicles

static int VehicleType(int type, const int32_t* table)
{
    return Pick(table, MODEL_TABLE_VEHICLE_TYPES, type);
}

// The type's wheel definitions a vehicle or a traffic car of that type is
// drawn with; none for a type outside the table.
static int TypeWheelCount(int type)
{
    if (type < 0 || type >= VEHICLE_TYPE_COUNT)
        return 0;
    int count = vehicleTypes[type].body.wheelCount;
    return count < 0 ? 0 : (count < VEHICLE_TYPE_MAX_WHEELS ? count : VEHICLE_TYPE_MAX_WHEELS);
}

static_assert(TICK_VEHICLES >= MAX_VEHICLES, "every vehicle has an interpolated state");

// A vehicle is drawn from the frame's blended state, which trails the live
// record by a fraction of a tick as the camera does; until it has one (it
// came into use since the tick the frame draws) it is not drawn.
static bool HasVehiclePose(int v)
{
    return vehicles[v].inUse && renderState.vehicles[v].inUse != 0;
}

// A computer driver's car is drawn from the driver record unless its own
// vehicle is drawn, with a pose, under this driver: the body 1.5 units
// behind the driver's point and the type's wheels at their rest places,
// neither steered nor turning.
static void QueueTrafficCar(int d)
{
    const AIDriver* driver = &aiDrivers[d];
    int v = driver->vehicleIndex;
    if (v >= 0 && v < MAX_VEHICLES && HasVehiclePose(v) && vehicles[v].aiDriver == d)
        return;
    const Mat3& r = driver->rotation;
    Vec3 position = VecSub(driver->position, VecScale(Mat3Row(r, 2), TRAFFIC_BODY_BACK));
    int body = Add(VehicleType(driver->vehicleType, trafficModelSlots), entityTextures.vehicle,
                   INSTANCE_CASTS_SHADOW, position, r);
    SetColumn(body, 0, driver->colour);
    const int wheels = TypeWheelCount(driver->vehicleType);
    for (int w = 0; w < wheels; w++)
    {
        const VehicleTypeWheel* definition = &vehicleTypes[driver->vehicleType].body.wheels[w];
        Vec3 offset;
        ZDMultiplyVec3Mat3(&offset, &definition->restPosition, &r);
        Add(Pick(wheelModels, MODEL_TABLE_WHEELS, definition->kind), entityTextures.wheel, 0,
            VecAdd(position, offset), r);
    }
}

// The unbroken window panes of a vehicle whose type comes from a model
// file, as transparent faces in the world, while the list has room.
static void QueueVehicleGlass(const Vehicle* vehicle, const Vec3& p, const Mat3& r, const Vec3& camera)
{
    if (vehicle->type < 0 || vehicle->type >= VEHICLE_TYPE_COUNT || !vehicleTypes[vehicle->type].hasModelFile)
        return;
    const VehicleModel* model = &vehicleModels[vehicle->type];
    const int panes = model->panelCount < VEHICLE_MODEL_MAX_PANELS ? model->panelCount : VEHICLE_MODEL_MAX_PANELS;
    for (int h = 0; h < panes && transparentFaceCount < MAX_TRANSPARENT_FACES; h++)
    {
        if (h < VEHICLE_MAX_PARTS && vehicle->partBroken[h])
            continue;
        TransparentFace* face = &transparentFaces[transparentFaceCount++];
        Vec3 sum = {0.0f, 0.0f, 0.0f};
        for (int c = 0; c < 4; c++)
        {
            Vec3 turned;
            ZDMultiplyVec3Mat3(&turned, &model->panels[h].corners[c], &r);
            face->corners[c] = VecAdd(p, turned);
            sum = VecAdd(sum, face->corners[c]);
        }
        const Vec3 cross = VecCross(VecSub(face->corners[2], face->corners[0]),
                                    VecSub(face->corners[1], face->corners[0]));
        const float length = std::sqrt(VecDot(cross, cross));
        face->normal = length > 0.0f ? VecScale(cross, 1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
        const Vec3 centre = VecScale(sum, 0.25f);
        const Vec3 toCamera = VecSub(camera, centre);
        face->distance = std::sqrt(VecDot(toCamera, toCamera));
        face->frontFacing = VecDot(VecSub(camera, face->corners[0]), face->normal) >= 0.0f ? 1 : 0;
    }
}

// A wheel as the frame draws it: spin, steer and suspension offset from the
// interpolated state for the wheels it keeps, else the wheel's own rolling
// angle and suspension, unsteered.
static void WheelPose(int v, int w, float* spin, float* steer, float* suspension)
{
    const VehicleWheel* wheel = &vehicles[v].wheels[w];
    if (w < TICK_WHEELS)
    {
        const TickWheel* blended = &renderState.vehicles[v].wheels[w];
        *spin = blended->spinAngle;
        *steer = blended->steerAngle;
        *suspension = blended->suspensionOffset;
        return;
    }
    *spin = wheel->angle;
    *steer = 0.0f;
    *suspension = wheel->heightOffset + wheel->travel;
}

// The pickup's coupled part, simulated as a body of its own, drawn where
// that body is.
static void QueuePickupPart(const Vehicle* vehicle)
{
    if (vehicle->type != VEHICLE_PICKUP || vehicle->linkCount <= 0 || !IsRigidBodyInUse(vehicle->linkBody))
        return;
    const RigidBody* part = &rigidBodies[vehicle->linkBody];
    Add(vehiclePartModels[VEHICLE_PICKUP][0], entityTextures.vehicle, INSTANCE_CASTS_SHADOW, part->position,
        part->rotation);
}

static void QueueVehicle(int v, const Vec3& camera)
{
    const Vehicle* vehicle = &vehicles[v];
    const Vec3& p = renderState.vehicles[v].position;
    const Mat3& r = renderState.vehicles[v].rotation;
    int body = Add(VehicleType(vehicle->type, vehicleModelSlots), entityTextures.vehicle, INSTANCE_CASTS_SHADOW,
                   p, r);
    SetColumn(body, 0, vehicle->health < 1 ? WRECK_PALETTE_COLUMN : vehicle->spawnKind);
    QueuePickupPart(vehicle);

    // The wheels from the type's definitions: each at its rest place, let
    // down by its suspension, steered about the body's up axis and then
    // turned about its axle.
    Vec3 d = VecSub(p, camera);
    int wheelFlags = VecDot(d, d) < WHEEL_SHADOW_DISTANCE2 ? INSTANCE_CASTS_SHADOW : 0;
    int wheels = TypeWheelCount(vehicle->type);
    if (wheels > VEHICLE_MAX_WHEELS)
        wheels = VEHICLE_MAX_WHEELS;
    for (int w = 0; w < wheels; w++)
    {
        const VehicleWheel* wheel = &vehicle->wheels[w];
        const Vec3& rest = vehicleTypes[vehicle->type].body.wheels[w].restPosition;
        float spin, steer, suspension;
        WheelPose(v, w, &spin, &steer, &suspension);
        const Vec3 local = {rest.x, rest.y + suspension, rest.z};
        Vec3 offset;
        ZDMultiplyVec3Mat3(&offset, &local, &r);
        Mat3 turned = r;
        Vec3 axis = Mat3Row(turned, 1);
        ZDRotateMat3(&turned, &axis, steer);
        axis = Mat3Row(turned, 0);
        ZDRotateMat3(&turned, &axis, spin);
        Add(Pick(wheelModels, MODEL_TABLE_WHEELS, wheel->kind), entityTextures.wheel, wheelFlags, VecAdd(p, offset),
            turned);
    }

    if (vehicle->type == VEHICLE_HELICOPTER)
    {
        // Two blades half a turn apart on the mast, turned about the body's
        // up axis by the rotor's angle (the helicopter step keeps it in
        // wheel 0's rolling angle).
        Vec3 up = Mat3Row(r, 1);
        Vec3 hub = VecAdd(p, VecScale(up, ROTOR_LIFT));
        Mat3 blade = r;
        ZDRotateMat3(&blade, &up, vehicle->wheels[0].angle);
        Add(rotorModel, entityTextures.wheel, INSTANCE_CASTS_SHADOW, hub, blade);
        Vec3 axis = Mat3Row(blade, 1);
        ZDRotateMat3(&blade, &axis, PI_F);
        Add(rotorModel, entityTextures.wheel, INSTANCE_CASTS_SHADOW, hub, blade);
    }
    QueueVehicleGlass(vehicle, p, r, camera);
}

// [SECTION] Items

// An item is in view of the world unless it sits in a carrying slot (3 and
// above) or inside a container that does.
static bool IsItemVisible(const Item* item)
{
    if (item->holderHuman != -1 && item->slot >= 3)
        return false;
    int parent = item->parentItem;
    if (parent < 0 || parent >= MAX_ITEMS)
        return true;
    const Item* p = &items[parent];
    return p->holderHuman == -1 || p->slot < 3;
}

static_assert(TICK_ITEMS >= MAX_ITEMS, "every item has an interpolated state");

// An item is placed from the frame's blended state, which trails the live
// record by a fraction of a tick as the camera does; an item that has none
// yet (it came into use since the tick the frame draws) from its record.
static void ItemPlacement(int i, Vec3* position, Mat3* rotation)
{
    if (renderState.items[i].inUse)
    {
        *position = renderState.items[i].position;
        *rotation = renderState.items[i].rotation;
        return;
    }
    *position = items[i].position;
    *rotation = items[i].rotation;
}

// A cash stack: one bill model per bill, piled along the stack's up axis
// and, in a hand, fanned out sideways.
static void QueueCashStack(const Item* item, const Vec3& position, const Mat3& rotation)
{
    int top = item->cashTop;
    if (top < 0)
        return;
    if (top >= CASH_STACK_MAX_BILLS)
        top = CASH_STACK_MAX_BILLS - 1;
    Mat3 m = rotation;
    Vec3 up = Mat3Row(m, 1);
    Vec3 s = VecAdd(position, VecScale(up, (float)top * CASH_HALF_SPACING));
    float fan = 0.0f;
    if (item->holderHuman != -1)
        fan = item->slot == 0 ? -CASH_FAN_STEP : (item->slot == 1 ? CASH_FAN_STEP : 0.0f);
    for (int j = 0; j <= top; j++)
    {
        int code = (int)((item->cashBills >> (CASH_BILL_BITS * j)) & 7u);
        int texture = code < CASH_TEXTURE_COUNT ? cashTextures[code] : -1;
        if (Add(itemModels[ITEM_CASH_STACK], texture, INSTANCE_CASTS_SHADOW, s, m) < 0 &&
            staticInstanceCount >= MAX_STATIC_INSTANCES)
            return;
        s = VecSub(s, VecScale(up, CASH_BILL_SPACING));
        if (item->holderHuman != -1)
        {
            Vec3 axis = Mat3Row(m, 1);
            ZDRotateAndNormalizeMat3(&m, &axis, fan * HALF_PI);
            if (j == item->cashInserts - 1)
            {
                axis = Mat3Row(m, 1);
                ZDRotateAndNormalizeMat3(&m, &axis, fan * HALF_PI);
                s = VecAdd(s, VecScale(Mat3Row(m, 0), fan));
            }
            up = Mat3Row(m, 1);
        }
    }
}

static void QueueItem(int i)
{
    const Item* item = &items[i];
    int type = item->type;
    if (type < 0 || type >= MODEL_TABLE_ITEM_TYPES)
        return;
    Vec3 position;
    Mat3 rotation;
    ItemPlacement(i, &position, &rotation);
    if (type == ITEM_CASH_STACK)
    {
        QueueCashStack(item, position, rotation);
        return;
    }
    int record = Add(itemModels[type], ItemDrawTexture(type, item->screenSlot), INSTANCE_CASTS_SHADOW, position,
                     rotation);
    // The second line of a team's phone pair wears another colour, so the
    // two phones lying side by side are told apart.
    if (type == ITEM_CELL_PHONE && item->phoneLine == 1)
        SetColumn(record, 0, PHONE_ROLE_PALETTE_COLUMN);
}

// A bullet in flight: its kind's cartridge, turned by its flight frame. The
// kind comes from a peer's record, so it is checked before it picks a model.
static void QueueBullet(const Bullet* bullet)
{
    const Mat3 basis = {{bullet->basis[0].x, bullet->basis[0].y, bullet->basis[0].z, bullet->basis[1].x,
                         bullet->basis[1].y, bullet->basis[1].z, bullet->basis[2].x, bullet->basis[2].y,
                         bullet->basis[2].z}};
    Add(Pick(bulletModels, MODEL_TABLE_BULLETS, bullet->kind), entityTextures.bullet, 0, bullet->position, basis);
}

// [SECTION] Chunk contents

static void QueueItemSetCell(const BrickMeshItem* cell)
{
    if (cell->itemSet < 0 || cell->itemSet >= itemSetCount || cell->itemSet >= MAX_ITEM_SETS)
        return;
    const ItemSet* set = &itemSets[cell->itemSet];
    int count = set->entryCount < ITEM_SET_MAX_ENTRIES ? set->entryCount : ITEM_SET_MAX_ENTRIES;
    float turn = (float)(cell->rotation & 3) * HALF_PI;
    Mat3 t = Identity();
    ZDRotateMat3(&t, &VERTICAL, turn);
    for (int k = 0; k < count; k++)
    {
        if ((uint32_t)cell->spawnMask & (1u << k))
            continue;  // the real item exists and is drawn as an item
        const ItemSetEntry* e = &set->entries[k];
        int type = e->typeIndex;
        if (type < 0 || type >= MODEL_TABLE_ITEM_TYPES)
            continue;
        Vec3 offset;
        ZDMultiplyVec3Mat3(&offset, &e->position, &t);
        Mat3 orientation = e->orientation;
        ZDRotateAndNormalizeMat3(&orientation, &VERTICAL, turn);
        Add(itemModels[type], ItemSetTexture(type), INSTANCE_CASTS_SHADOW, VecAdd(cell->position, offset),
            orientation);
    }
}

// The street a traffic light's sign names: the street on the next side of
// the intersection, else the one on the side before, else street 0.
static int SignStreet(int intersection, int side)
{
    if (intersection < 0 || intersection >= intersectionCount || intersection >= MAX_INTERSECTIONS)
        return 0;
    const Intersection* x = &intersections[intersection];
    int next = x->streets[((side & 255) + 1) & 3];
    if (next >= 0 && next < streetCount)
        return next;
    int before = x->streets[((side & 255) - 1) & 3];
    if (before >= 0 && before < streetCount)
        return before;
    return 0;
}

static void QueueFixture(const BrickMeshFixture* f)
{
    int model = Pick(fixtureModels, MODEL_TABLE_FIXTURES, f->kind);
    if (f->kind != FIXTURE_TRAFFIC_LIGHT)
    {
        Add(model, entityTextures.plain, INSTANCE_CASTS_SHADOW, f->position, f->orientation);
        return;
    }
    int light = -1;
    if (f->intersection >= 0 && f->intersection < intersectionCount && f->intersection < MAX_INTERSECTIONS)
        light = intersections[f->intersection].lights[f->side & 3];
    int texture = entityTextures.trafficLights[0];
    if (light == LIGHT_CHANGING)
        texture = entityTextures.trafficLights[1];
    else if (light == LIGHT_GO)
        texture = entityTextures.trafficLights[2];
    Add(model, texture, INSTANCE_CASTS_SHADOW, f->position, f->orientation);

    int street = SignStreet(f->intersection, f->side);
    int sign = (street >= 0 && street < MAX_STREETS) ? streets[street].nameNumber : 0;
    if (sign < 0 || sign >= SIGN_TEXTURE_COUNT)
        sign = 0;
    Add(fixtureModels[FIXTURE_STREET_SIGN], signTextures[sign], INSTANCE_CASTS_SHADOW, f->position,
        f->orientation);
}

static void QueueBrickContents(const Brick* brick)
{
    for (int q = 0; q < BRICK_QUARTERS; q++)
    {
        int m = brick->meshSlots[q];
        if (m < 0 || m >= MAX_BRICK_MESHES)
            continue;
        const BrickMesh* mesh = &brickMeshes[m];
        int cells = mesh->itemCount < BRICK_MESH_MAX_ITEMS ? mesh->itemCount : BRICK_MESH_MAX_ITEMS;
        for (int i = 0; i < cells; i++)
            QueueItemSetCell(&mesh->items[i]);
        int fixtures = mesh->fixtureCount < BRICK_MESH_MAX_FIXTURES ? mesh->fixtureCount : BRICK_MESH_MAX_FIXTURES;
        for (int i = 0; i < fixtures; i++)
            QueueFixture(&mesh->fixtures[i]);
    }
}

// [SECTION] The build

void BuildEntityDrawList()
{
    ClearStaticInstances();
    transparentFaceCount = 0;
    for (int h = 0; h < MAX_HUMANS; h++)
        if (humans[h].inUse)
            BuildHumanRenderPose(h, humanPoseModels[h]);
    for (int h = 0; h < MAX_HUMANS; h++)
        if (humans[h].inUse)
            QueueHuman(h);

    int drivers = aiDriverCount < MAX_AI_DRIVERS ? aiDriverCount : MAX_AI_DRIVERS;
    for (int d = 0; d < drivers; d++)
        QueueTrafficCar(d);

    for (int v = 0; v < MAX_VEHICLES; v++)
        if (HasVehiclePose(v) && vehicles[v].vehicleClass != 3)
            QueueVehicle(v, worldCameraPosition);

    const int flying = bulletCount < MAX_BULLETS ? bulletCount : MAX_BULLETS;
    for (int b = 0; b < flying; b++)
        QueueBullet(&bullets[b]);

    for (int i = 0; i < MAX_ITEMS; i++)
        if (items[i].inUse && IsItemVisible(&items[i]))
            QueueItem(i);

    // The chunks drawn in detail, as the previous frame's visibility pass
    // listed them (this list is built before it in the frame).
    int chunks = visibleChunkList.count < MAX_VISIBLE_CHUNKS ? visibleChunkList.count : MAX_VISIBLE_CHUNKS;
    if (bricks != nullptr && brickMeshes != nullptr)
        for (int i = 0; i < chunks; i++)
            if (visibleChunkList.order[i] >= 0 && visibleChunkList.order[i] < MAX_BRICKS)
                QueueBrickContents(&bricks[visibleChunkList.order[i]]);

    SortStaticInstances();
}

void ResetEntityDrawList()
{
    entityTextures.plain = -1;
    entityTextures.wheel = -1;
    entityTextures.vehicle = -1;
    entityTextures.bullet = -1;
    for (int32_t& t : entityTextures.trafficLights)
        t = -1;
    for (int32_t& t : entityTextures.disks)
        t = -1;
    entityTextures.paper = -1;
    entityTextures.burger = -1;
    showOwnHead = 0;
    deathViewFrames = 0;
    ResetStaticInstances();
}
