// The item-type table: 46 types built in code at start-up.
//
// [SECTION] Tables of type values
// [SECTION] Collision meshes and hulls
// [SECTION] Set-up

#include "items/item_types.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "items/item.h"
#include "models/item_model_files.h"
#include "sim/convex_hulls.h"

// [SECTION] Tables of type values

namespace {

// Values of TypeRow::slots, which vl_SetupItemTypes turns into six slotAllowed flags. Flag k
// stands for slot k + 2, so GUN_SLOT sets flag 0 and WORN_SLOTS sets flags 1 to 4; neither sets
// flag 5.
constexpr int NO_SLOTS = 0;
constexpr int GUN_SLOT = 1;       // slot 2 only
constexpr int WORN_SLOTS = 2;     // slots 3..6
// Divided by the squared radius to give the ball's inverse inertia, equal on all three axes:
// 2.2222223 / (0.11 * 0.11) is about 183.65.
constexpr double SOCCER_BALL_INERTIA_FACTOR = 2.2222223;

struct TypeRow
{
    const char* name;
    int32_t price;
    float mass;
    Vec3 halfExtents;
    int32_t capacity;
    int32_t slots;
    // Row positions in TYPE_ROWS: the AK-47 Magazine is row 2 and names 1, the AK-47; the disks
    // name 16 and 39, the open briefcase and the computer.
    int32_t fitsInto[2];   // container types, -1 for none
};

// A row's position is its type number. Inserting or moving a row renumbers the types after it,
// which breaks the fitsInto numbers here and the literal ranges in HasQuarterTurnHold0 and
// HasQuarterTurnHold1.
const TypeRow TYPE_ROWS[ITEM_TYPE_DEFINED_COUNT] = {
    {"Auto 5", 500, 3.5f, {0.03125f, 0.046875f, 0.44f}, 300, NO_SLOTS, {-1, -1}},
    {"AK-47", 500, 5.0f, {0.03125f, 0.046875f, 0.44f}, 0, GUN_SLOT, {-1, -1}},
    {"AK-47 Magazine", 50, 0.75f, {0.0625f, 0.125f, 0.25f}, 30, WORN_SLOTS, {1, -1}},
    {"M-16", 750, 3.25f, {0.03125f, 0.0703125f, 0.375f}, 0, GUN_SLOT, {-1, -1}},
    {"M-16 Magazine", 75, 0.75f, {0.0625f, 0.125f, 0.25f}, 30, WORN_SLOTS, {3, -1}},
    {"Magnum", 10000, 1.25f, {0.0625f, 0.09375f, 0.1875f}, 0, GUN_SLOT, {-1, -1}},
    {".45 Bullets", 1000, 0.5f, {0.0625f, 0.125f, 0.25f}, 6, WORN_SLOTS, {5, -1}},
    {"MP5", 300, 2.5f, {0.03125f, 0.0703125f, 0.375f}, 0, GUN_SLOT, {-1, -1}},
    {"MP5 Magazine", 30, 0.625f, {0.0625f, 0.125f, 0.25f}, 30, WORN_SLOTS, {7, -1}},
    {"Uzi", 1000, 2.5f, {0.0625f, 0.09375f, 0.3125f}, 0, GUN_SLOT, {-1, -1}},
    {"Uzi Magazine", 100, 0.625f, {0.0625f, 0.125f, 0.125f}, 30, WORN_SLOTS, {9, -1}},
    {"9mm", 50, 1.0f, {0.125f, 0.1875f, 0.375f}, 0, GUN_SLOT, {-1, -1}},
    {"9mm Magazine", 5, 0.5f, {0.0625f, 0.125f, 0.25f}, 12, WORN_SLOTS, {11, -1}},
    {"Grenade", 1000, 0.75f, {0.0625f, 0.0625f, 0.0625f}, 1, WORN_SLOTS, {-1, -1}},
    {"Bandage", 10, 1.0f, {0.25f, 0.125f, 0.25f}, 2, WORN_SLOTS, {-1, -1}},
    {"Briefcase", 50, 4.0f, {0.3125f, 0.125f, 0.25f}, 0, NO_SLOTS, {-1, -1}},
    {"Open Briefcase", 0, 4.0f, {0.3125f, 0.125f, 0.25f}, 0, NO_SLOTS, {-1, -1}},
    {"Cash", 0, 0.1f, {0.125f, 0.0625f, 0.25f}, 0, WORN_SLOTS, {16, -1}},
    {"Cash", 0, 0.1f, {0.125f, 0.0625f, 0.25f}, 0, WORN_SLOTS, {16, -1}},
    {"Black Disk", 20, 1.0f, {0.25f, 0.09375f, 0.25f}, 0, WORN_SLOTS, {16, 39}},
    {"Green Disk", 0, 1.0f, {0.25f, 0.09375f, 0.25f}, 0, WORN_SLOTS, {16, 39}},
    {"Blue Disk", 0, 1.0f, {0.25f, 0.09375f, 0.25f}, 0, WORN_SLOTS, {16, 39}},
    {"White Disk", 0, 1.0f, {0.25f, 0.09375f, 0.25f}, 0, WORN_SLOTS, {16, 39}},
    {"Gold Disk", 0, 1.0f, {0.25f, 0.09375f, 0.25f}, 0, WORN_SLOTS, {16, 39}},
    {"Red Disk", 0, 1.0f, {0.25f, 0.09375f, 0.25f}, 0, WORN_SLOTS, {16, 39}},
    {"Cell Phone", 0, 1.0f, {0.078125f, 0.234375f, 0.078125f}, 0, WORN_SLOTS, {-1, -1}},
    {"Walkie-talkie", 100, 0.75f, {0.046875f, 0.140625f, 0.046875f}, 0, WORN_SLOTS, {-1, -1}},
    {"Key", 0, 1.0f, {0.0625f, 0.0625f, 0.125f}, 0, WORN_SLOTS, {-1, -1}},
    {"Door", 0, 20.0f, {0.4375f, 1.125f, 0.0625f}, 0, NO_SLOTS, {-1, -1}},
    {"Newspaper", 0, 0.5f, {0.25f, 0.125f, 0.25f}, 0, WORN_SLOTS, {-1, -1}},
    {"Burger", 0, 1.0f, {0.125f, 0.125f, 0.125f}, 8, NO_SLOTS, {-1, -1}},
    {"Desk", 0, 16.0f, {0.5f, 0.5f, 0.5f}, 0, NO_SLOTS, {-1, -1}},
    {"Lamp", 0, 16.0f, {0.5f, 0.5f, 0.5f}, 0, NO_SLOTS, {-1, -1}},
    {"Pay Phone", 0, 1.0f, {0.078125f, 0.234375f, 0.078125f}, 0, NO_SLOTS, {-1, -1}},
    {"Memo", 0, 0.5f, {0.25f, 0.125f, 0.25f}, 0, WORN_SLOTS, {-1, -1}},
    {"Soccer Ball", 100, 0.45f, {0.11f, 0.11f, 0.11f}, 1, NO_SLOTS, {-1, -1}},
    {"Rope", 100, 2.0f, {0.0625f, 0.25f, 0.0625f}, 0, NO_SLOTS, {-1, -1}},
    {"Box", 0, 20.0f, {0.25f, 0.25f, 0.25f}, 0, NO_SLOTS, {-1, -1}},
    {"Big Box", 0, 20.0f, {1.0f, 0.125f, 0.5f}, 0, NO_SLOTS, {-1, -1}},
    {"computer", 0, 40.0f, {0.25f, 0.25f, 0.25f}, 0, NO_SLOTS, {-1, -1}},
    {"arcade", 0, 40.0f, {0.25f, 0.25f, 0.25f}, 0, NO_SLOTS, {-1, -1}},
    {"Table", 0, 320.0f, {1.0f, 0.5f, 0.5f}, 0, NO_SLOTS, {-1, -1}},
    {"tabletest2", 0, 40.0f, {1.0f, 0.5f, 0.5f}, 0, NO_SLOTS, {-1, -1}},
    {"cubewall", 0, 80.0f, {1.75f, 0.75f, 0.125f}, 0, NO_SLOTS, {-1, -1}},
    {"Bottle", 0, 4.0f, {0.125f, 0.25f, 0.125f}, 0, NO_SLOTS, {-1, -1}},
    {"Watermelon", 10, 4.0f, {0.125f, 0.25f, 0.125f}, 0, NO_SLOTS, {-1, -1}},
};

struct GunRow
{
    int32_t type;
    int32_t fireInterval;
    int32_t bulletKind;
    float muzzleSpeed;
    float spread;
    int32_t isPistol;
    int32_t handsUsed;
};

const GunRow GUN_ROWS[] = {
    {ITEM_AUTO_5, 6, 2, 20.0f / 3.0f, 1.0f / 12.0f, 0, 2},
    {ITEM_AK47, 8, 0, 32.0f / 3.0f, 1.0f / 12.0f, 0, 2},
    {ITEM_M16, 7, 1, 44.0f / 3.0f, 1.0f / 20.0f, 0, 2},
    {ITEM_MAGNUM, 30, 3, 23.0f / 3.0f, 1.0f / 30.0f, 1, 0},
    {ITEM_MP5, 5, 2, 20.0f / 3.0f, 1.0f / 30.0f, 0, 2},
    {ITEM_UZI, 6, 2, 20.0f / 3.0f, 1.0f / 20.0f, 0, 2},
    {ITEM_9MM, 30, 2, 20.0f / 3.0f, 1.0f / 30.0f, 1, 1},
};

// Hold data of the types that set it in code; the file types keep what
// their .itm gave for the fields marked by fromFile.
struct HoldRow
{
    int32_t type;
    // True keeps the loaded muzzle and both hold offsets. The aim point and model sizes come from
    // the row in either case, so an empty {} there writes zeros over them.
    bool fromFile;
    Vec3 muzzle;
    Vec3 hold0;
    Vec3 hold1;
    Vec3 aimPoint;
    float gunModelSizes[4];
};

constexpr float RIFLE_SIZES[4] = {0.0390625f, 0.5f, 0.25f, 0.0390625f};

// Searched by type, so the order of rows is free. A row with fromFile false overwrites all of its
// fields, so a magazine's empty muzzle becomes the origin; a type with no row keeps what its
// record already holds.
const HoldRow HOLD_ROWS[] = {
    {ITEM_AUTO_5, true, {}, {}, {}, {}, {RIFLE_SIZES[0], RIFLE_SIZES[1], RIFLE_SIZES[2], RIFLE_SIZES[3]}},
    {ITEM_AK47, false, {0, 0, -0.53f}, {0, -0.09375f, 0.0625f}, {0, -0.0625f, -0.125f}, {0, -0.0625f, 0.375f},
     {RIFLE_SIZES[0], RIFLE_SIZES[1], RIFLE_SIZES[2], RIFLE_SIZES[3]}},
    {ITEM_M16, false, {0, 0, -0.65f}, {0, -0.09375f, 0.0625f}, {0, -0.0625f, -0.125f}, {0, -0.03125f, 0.375f},
     {RIFLE_SIZES[0], RIFLE_SIZES[1], RIFLE_SIZES[2], RIFLE_SIZES[3]}},
    {ITEM_M16_MAGAZINE, false, {}, {0, -0.0625f, -0.09375f}, {}, {}, {}},
    {ITEM_MAGNUM, false, {0, 0, -0.5112572f}, {0, -0.125f, 0.0625f}, {}, {}, {0.0625f, 0.375f, 0.125f, 0.0625f}},
    {ITEM_MP5, false, {0, 0, -0.37f}, {0, -0.09375f, 0.0625f}, {0, -0.0625f, -0.125f}, {0, -0.0625f, 0.375f},
     {RIFLE_SIZES[0], RIFLE_SIZES[1], RIFLE_SIZES[2], RIFLE_SIZES[3]}},
    {ITEM_MP5_MAGAZINE, false, {}, {0, -0.0625f, -0.09375f}, {}, {}, {}},
    {ITEM_UZI, true, {}, {}, {}, {0, -0.0625f, 0.375f}, {RIFLE_SIZES[0], RIFLE_SIZES[1], RIFLE_SIZES[2], RIFLE_SIZES[3]}},
    {ITEM_9MM, false, {0, 0, -0.25f}, {0, -0.0625f, -0.03125f}, {}, {}, {0.03125f, 0.25f, 0.125f, 0.03125f}},
    {ITEM_BRIEFCASE, false, {}, {0, 0, 0.25f}, {}, {}, {}},
    {ITEM_OPEN_BRIEFCASE, false, {}, {0, -0.125f, 0.25f}, {}, {}, {}},
    {ITEM_CASH_STACK, false, {}, {0, 0, 0.125f}, {}, {}, {}},
    {ITEM_DOOR, false, {}, {0.4375f, 0, 0}, {}, {}, {}},
    {ITEM_NEWSPAPER, false, {}, {0.1875f, 0, 0.1875f}, {-0.1875f, 0, 0.1875f}, {}, {}},
    {ITEM_BURGER, false, {}, {0, 0, 0.0625f}, {}, {}, {}},
    {ITEM_MEMO, false, {}, {0.1875f, 0, 0.1875f}, {-0.1875f, 0, 0.1875f}, {}, {}},
};

// Types whose hold pose 0 (and pose 1) turn the item a quarter about its x axis.
bool HasQuarterTurnHold0(int t)
{
    // The numbers are TYPE_ROWS positions. Among the first 29 types only the Magnum (5), and .45
    // Bullets (6) are left out.
    return (t >= 0 && t <= 4) || (t >= 7 && t <= 28) || t == 30 || t == 33 || t == 35 || t == 36 || t == 39 ||
           t == 40;
}

bool HasQuarterTurnHold1(int t)
{
    // The five guns with handsUsed 2 in GUN_ROWS, plus the rope (36).
    return t == 0 || t == 1 || t == 3 || t == 7 || t == 9 || t == 36;
}

// Types listed here reach the final else branch of the set-up and get a box mesh, so a new one
// needs no further case there to collide.
bool IsBoxCollider(int t)
{
    return t == ITEM_DOOR || t == ITEM_BOX || t == ITEM_BIG_BOX || t == ITEM_TABLE || t == ITEM_COMPUTER ||
           t == ITEM_ARCADE || t == ITEM_CUBEWALL;
}

// Adds the colliding types that are not plain boxes. A type added here alone would still end up
// with a box mesh unless the set-up names it.
bool CollidesInGrid(int t)
{
    return IsBoxCollider(t) || t == ITEM_TABLETEST2 || t == ITEM_BOTTLE || t == ITEM_WATERMELON;
}

// The quarter turn about the item's own x axis as axis and angle, made the
// same way as any other hold rotation would be: through a quaternion.
ItemHoldRotation QuarterTurnAboutX()
{
    Mat3 m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 row0 = {m.m[0], m.m[1], m.m[2]};
    ZDRotateAndNormalizeMat3(&m, &row0, (float)(M_PI / 2.0));
    Quat q;
    ZDMakeQuatFromMat3(&q, &m);
    ItemHoldRotation r = {};
    // The vector part of a unit quaternion has the length sin(angle / 2), here about 0.7071, so it
    // must be scaled to become a unit axis.
    const Vec3 v = {q.x, q.y, q.z};
    ZDNormalizeVec3(&r.axis, &v);
    double w = q.w;
    // Rounding can push w just past 1 or -1, where acos returns NaN. For the quarter turn w is
    // about 0.7071 and the angle 2 * 0.7854 = 1.5708.
    if (w > 1.0)
        w = 1.0;
    if (w < -1.0)
        w = -1.0;
    r.angle = (float)(2.0 * std::acos(w));
    return r;
}

// [SECTION] Collision meshes and hulls

template <typename T> T* NewBlock(int count)
{
    // Zeroed memory, to be released with std::free. A count of 0 still asks for one element, since
    // calloc may answer a request for nothing with null. No constructor runs, so T must be plain
    // data.
    return static_cast<T*>(std::calloc((size_t)(count > 0 ? count : 1), sizeof(T)));
}

// Releases a mesh and leaves it all zero. std::free accepts null, so an empty mesh or a second
// call does no harm; a record with uninitialised pointers must not come here.
void FreeCollisionMesh(ItemMesh* m)
{
    std::free(m->vertices);
    // Walks every part slot, not just the first partCount, so it relies on unused slots holding
    // null.
    for (ItemMeshPart& part : m->parts) {
        std::free(part.indices);
        std::free(part.faces);
        std::free(part.edges);
    }
    std::memset(m, 0, sizeof *m);
}

// Fills the type's collision mesh with one part: a box centred on the item's origin and sized by
// halfExtents, which must be set before.
void BuildBoxCollisionMesh(ItemType* t)
{
    // All six faces run the same way round seen from outside, so the normals computed from their
    // first three corners agree in sense. Reversing one row would flip that face's normal alone.
    static const int32_t FACES[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0},
                                        {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    // Each edge appears once: the ring at -hy, the four uprights, then the ring at +hy.
    static const int32_t EDGES[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                         {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
    const float hx = t->halfExtents.x, hy = t->halfExtents.y, hz = t->halfExtents.z;
    // Corners 0 to 3 go round the bottom and 4 to 7 lie straight above them, which FACES and EDGES
    // count on. For the door, corner 6 is (0.4375, 1.125, 0.0625).
    const Vec3 corners[8] = {{-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, -hy, hz}, {-hx, -hy, hz},
                             {-hx, hy, -hz},  {hx, hy, -hz},  {hx, hy, hz},  {-hx, hy, hz}};
    ItemMesh* m = &t->collisionMesh;
    FreeCollisionMesh(m);
    m->vertexCount = 8;
    m->vertices = NewBlock<Vec3>(8);
    std::memcpy(m->vertices, corners, sizeof corners);
    m->partCount = 1;
    ItemMeshPart* part = &m->parts[0];
    part->centre = {0, 0, 0};
    part->indexCount = 8;
    part->indices = NewBlock<int32_t>(8);
    for (int i = 0; i < 8; i++)
        part->indices[i] = i;
    part->faceCount = 6;
    part->faces = NewBlock<ItemMeshFace>(6);
    for (int f = 0; f < 6; f++) {
        ItemMeshFace* face = &part->faces[f];
        face->cornerCount = 4;
        std::memcpy(face->corners, FACES[f], sizeof FACES[f]);
        ZDComputeTriangleNormal(&face->normal, &corners[FACES[f][0]], &corners[FACES[f][1]], &corners[FACES[f][2]]);
    }
    part->edgeCount = 12;
    part->edges = NewBlock<ItemMeshEdge>(12);
    for (int e = 0; e < 12; e++) {
        part->edges[e].a = EDGES[e][0];
        part->edges[e].b = EDGES[e][1];
    }
}

// Turns the first part of the collision mesh into the type's hull. The builder is shared state:
// empty it, add vertices, add faces, then finish, one hull at a time.
void BuildHullFromCollisionMesh(ItemType* t)
{
    const ItemMesh* m = &t->collisionMesh;
    EmptyHullBuilder();
    // Vertices are added in mesh order from 0, so the mesh's corner numbers can be passed to
    // AddHullFace unchanged.
    const int vertices = m->vertexCount < MAX_HULL_VERTICES ? m->vertexCount : MAX_HULL_VERTICES;
    for (int i = 0; i < vertices; i++)
        AddHullVertex(&m->vertices[i]);
    if (m->partCount > 0) {
        const ItemMeshPart* part = &m->parts[0];
        for (int f = 0; f < part->faceCount; f++) {
            const ItemMeshFace* face = &part->faces[f];
            // A face naming a vertex past the copied ones would name no hull
            // vertex; the builder takes only faces of stored corners.
            bool inside = face->cornerCount == 3 || face->cornerCount == 4;
            for (int k = 0; inside && k < face->cornerCount; k++)
                inside = face->corners[k] >= 0 && face->corners[k] < vertices;
            if (inside)
                AddHullFace(face->cornerCount, face->corners);
        }
    }
    FreeHull(&t->hull);
    FinishHull(&t->hull);
    t->hasHull = 1;
}

} // namespace

// [SECTION] Set-up

void vl_SetupItemTypes()
{
    // The Auto 5 takes its file data from the Uzi's file. Like the loads inside the loop, this
    // comes before the table values are written, so those win wherever both set a field.
    LoadItemTypeItm(ITEM_AUTO_5, "data/uzi.itm");
    const ItemHoldRotation quarter = QuarterTurnAboutX();
    for (int type = 0; type < ITEM_TYPE_DEFINED_COUNT; type++) {
        if (type == ITEM_UZI)
            LoadItemTypeItm(ITEM_UZI, "data/uzi.itm");
        else if (type == ITEM_UZI_MAGAZINE)
            LoadItemTypeItm(ITEM_UZI_MAGAZINE, "data/uzi_magazine.itm");
        else if (type == ITEM_WATERMELON)
            LoadItemTypeItm(ITEM_WATERMELON, "data/watermelon.itm");
        ItemType* t = &itemTypes[type];
        const TypeRow& row = TYPE_ROWS[type];
        // Clearing the whole field and copying at most size - 1 characters keeps a terminating
        // zero, which strncpy alone does not promise.
        std::memset(t->name, 0, sizeof t->name);
        std::strncpy(t->name, row.name, sizeof t->name - 1);
        t->price = row.price;
        t->mass = row.mass;
        t->halfExtents = row.halfExtents;
        t->capacity = row.capacity;
        for (int k = 0; k < 6; k++)
            t->slotAllowed[k] = row.slots == GUN_SLOT ? k == 0 : row.slots == WORN_SLOTS ? (k >= 1 && k <= 4) : 0;
        // Only sets flags and never clears one, so flags left from an earlier fill would survive
        // unless the type table is reset first.
        for (int container : row.fitsInto)
            if (container >= 0)
                t->fitsInto[container] = 1;
        t->collides = CollidesInGrid(type) ? 1 : 0;
        t->handsUsed = (type == ITEM_BRIEFCASE || type == ITEM_OPEN_BRIEFCASE) ? 1 : 0;
        // For a gun this overrides the handsUsed written just above: the Magnum ends with 0, the
        // 9mm with 1.
        for (const GunRow& gun : GUN_ROWS) {
            if (gun.type != type)
                continue;
            t->isGun = 1;
            t->fireInterval = gun.fireInterval;
            t->bulletKind = gun.bulletKind;
            t->muzzleSpeed = gun.muzzleSpeed;
            t->spread = gun.spread;
            t->isPistol = gun.isPistol;
            t->handsUsed = gun.handsUsed;
        }
        for (const HoldRow& hold : HOLD_ROWS) {
            if (hold.type != type)
                continue;
            if (!hold.fromFile) {
                t->muzzle = hold.muzzle;
                t->holdOffsets[0] = hold.hold0;
                t->holdOffsets[1] = hold.hold1;
            }
            t->aimPoint = hold.aimPoint;
            std::memcpy(t->gunModelSizes, hold.gunModelSizes, sizeof t->gunModelSizes);
        }
        // Runs after the file loads, so a listed type gets the quarter turn whatever its record
        // held; other types keep their rotation.
        if (HasQuarterTurnHold0(type))
            t->holdRotations[0] = quarter;
        if (HasQuarterTurnHold1(type))
            t->holdRotations[1] = quarter;
        if (type == ITEM_COMPUTER) {
            t->insertOffset[0] = -0.1175374f;
            t->insertOffset[1] = 0.0625f;
        } else if (type == ITEM_ARCADE) {
            t->insertOffset[0] = -0.0625f;
            t->insertOffset[1] = 0.125f;
        }
    }

    // A second pass for what is derived from the values set above: inverse inertia from half
    // extents or file data, then models, meshes and hulls.
    for (int type = 0; type < ITEM_TYPE_DEFINED_COUNT; type++) {
        ItemType* t = &itemTypes[type];
        const float hx = t->halfExtents.x, hy = t->halfExtents.y, hz = t->halfExtents.z;
        // Inverse inertia of a solid box of mass 1, with a guard against dividing by zero. The Box
        // has half extents of 0.25, so each axis gets 3 / (0.0625 + 0.0625) = 24.
        if (hx <= 0.0f || hy <= 0.0f || hz <= 0.0f)
            t->inertia = {1.0f, 1.0f, 1.0f};
        else
            t->inertia = {3.0f / (hy * hy + hz * hz), 3.0f / (hx * hx + hz * hz), 3.0f / (hx * hx + hy * hy)};
        if (type == ITEM_SOCCER_BALL) {
            const float k = (float)(SOCCER_BALL_INERTIA_FACTOR / (double)(hx * hx));
            t->inertia = {k, k, k};
        } else if (type == ITEM_AUTO_5 || type == ITEM_UZI) {
            // Without its model file a gun has no inertia to invert: it keeps
            // the box value rather than an infinite one.
            const Vec3 f = t->fileInertia;
            if (f.x > 0.0f && f.y > 0.0f && f.z > 0.0f)
                t->inertia = {1.0f / f.x, 1.0f / f.y, 1.0f / f.z};
        }
        if (type == ITEM_COMPUTER || type == ITEM_ARCADE)
            LoadItemModelIt3(type, "data/item/computer.it3");
        else if (type == ITEM_TABLETEST2)
            LoadItemModelIt3(type, "data/item/tabletest2.it3");
        else if (type == ITEM_CUBEWALL)
            LoadItemModelIt3(type, "data/item/cubewall.it3");
        // tabletest2 is marked as colliding but gets neither a mesh nor a hull from the code
        // below.
        if (!t->collides || type == ITEM_TABLETEST2)
            continue;
        if (type == ITEM_BOTTLE)
            BuildItemPrismMesh(type, 0.125f, 0.09375f, 0.5f);
        else if (type == ITEM_WATERMELON)
            BuildItemPrismMesh(type, 0.1875f, 0.09375f, 0.6f);
        else
            BuildBoxCollisionMesh(t);
        BuildHullFromCollisionMesh(t);
    }
}

void FreeItemTypeMeshes()
{
    // Covers every type, with or without meshes, since std::free accepts null; clearing renderMesh
    // keeps a second call from freeing the same blocks twice.
    for (ItemType& t : itemTypes) {
        FreeCollisionMesh(&t.collisionMesh);
        FreeHull(&t.hull);
        std::free(t.renderMesh.positions);
        std::free(t.renderMesh.uvs);
        std::free(t.renderMesh.faces);
        std::memset(&t.renderMesh, 0, sizeof t.renderMesh);
    }
}
