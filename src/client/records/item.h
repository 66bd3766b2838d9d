// The item-type table and the item table, which the physics core, the
// collision, the humans and the renderer read and write in place.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/convex_hull.h"

constexpr int MAX_ITEMS = 1024;
constexpr int MAX_ITEM_TYPES = 256;
constexpr int MAX_ITEM_CHILDREN = 8;
constexpr int ITEM_MESH_MAX_PARTS = 8;
constexpr int ITEM_FILE_MAX_POINTS = 32;
constexpr int ITEM_STREAM_SLOTS = 64;
constexpr int ITEM_SCREEN_LINES = 32;
constexpr int ITEM_SCREEN_COLUMNS = 64;
// An item's data area: 64 blocks of 64 bytes, block n at byte 64 n, every
// block a data stream's 6-bit block number can name. A document (a memo, a
// newspaper) uses the first 1024 bytes, and byte 1023 always ends it.
constexpr int ITEM_DATA_BLOCK_BYTES = 64;
constexpr int ITEM_DATA_BLOCKS = 64;
constexpr int ITEM_DATA_AREA_BYTES = ITEM_DATA_BLOCKS * ITEM_DATA_BLOCK_BYTES;
constexpr int ITEM_DOCUMENT_BYTES = 1024;
// Items with a lifetime at or above this never expire.
constexpr int32_t ITEM_LIFETIME_PERMANENT = 0xFFFF;

// Item type numbers.
enum ItemTypeId
{
    ITEM_AUTO_5 = 0,
    ITEM_AK47 = 1,
    ITEM_AK47_MAGAZINE = 2,
    ITEM_M16 = 3,
    ITEM_M16_MAGAZINE = 4,
    ITEM_MAGNUM = 5,
    ITEM_45_BULLETS = 6,
    ITEM_MP5 = 7,
    ITEM_MP5_MAGAZINE = 8,
    ITEM_UZI = 9,
    ITEM_UZI_MAGAZINE = 10,
    ITEM_9MM = 11,
    ITEM_9MM_MAGAZINE = 12,
    ITEM_GRENADE = 13,
    ITEM_BANDAGE = 14,
    ITEM_BRIEFCASE = 15,
    ITEM_OPEN_BRIEFCASE = 16,
    ITEM_CASH = 17,
    ITEM_CASH_STACK = 18,
    ITEM_BLACK_DISK = 19,
    ITEM_GREEN_DISK = 20,
    ITEM_BLUE_DISK = 21,
    ITEM_WHITE_DISK = 22,
    ITEM_GOLD_DISK = 23,
    ITEM_RED_DISK = 24,
    ITEM_CELL_PHONE = 25,
    ITEM_WALKIE_TALKIE = 26,
    ITEM_KEY = 27,
    ITEM_DOOR = 28,
    ITEM_NEWSPAPER = 29,
    ITEM_BURGER = 30,
    ITEM_DESK = 31,
    ITEM_LAMP = 32,
    ITEM_PAY_PHONE = 33,
    ITEM_MEMO = 34,
    ITEM_SOCCER_BALL = 35,
    ITEM_ROPE = 36,
    ITEM_BOX = 37,
    ITEM_BIG_BOX = 38,
    ITEM_COMPUTER = 39,
    ITEM_ARCADE = 40,
    ITEM_TABLE = 41,
    ITEM_TABLETEST2 = 42,
    ITEM_CUBEWALL = 43,
    ITEM_BOTTLE = 44,
    ITEM_WATERMELON = 45,
    ITEM_TYPE_DEFINED_COUNT = 46,
};

struct ItemMeshFace
{
    int32_t reserved;          // left unset by the mesh builders
    int32_t cornerCount;       // 3 or 4
    int32_t corners[4];        // vertex indices
    Vec3 normal;               // unit, outward
};

struct ItemMeshEdge
{
    int32_t a;
    int32_t b;
    int32_t reserved;
};

struct ItemMeshPart
{
    Vec3 centre;
    int32_t indexCount;
    int32_t* indices;
    int32_t faceCount;
    ItemMeshFace* faces;
    int32_t edgeCount;
    ItemMeshEdge* edges;
};

struct ItemMesh
{
    int32_t vertexCount;
    Vec3* vertices;
    int32_t partCount;         // at most ITEM_MESH_MAX_PARTS
    ItemMeshPart parts[ITEM_MESH_MAX_PARTS];
};

struct ItemFilePoint
{
    int32_t id;
    Vec3 point;
};

// The drawn mesh read from the type's model file.
struct ItemRenderMesh
{
    int32_t vertexCount;
    Vec3* positions;
    float* uvs;
    int32_t faceCount;
    int32_t* faces;
};

constexpr int ITEM_MODEL_HULL_POINTS = 64;
constexpr int ITEM_MODEL_HULL_FACES = 64;
constexpr int ITEM_MODEL_HULL_FACE_CORNERS = 5;

// A face of an item type's model hull: its corner count and point indices
// (the traces test the faces of 3 and 4 corners).
struct ItemModelHullFace
{
    int32_t cornerCount;
    int32_t corners[ITEM_MODEL_HULL_FACE_CORNERS];
    int32_t flags;
};

// The model hull of an item type, in the type's own frame, filled by the
// item mode of the CMod model reader (which no start-up model uses, so it
// stays empty today); the traces that read it check every index.
struct ItemModelHull
{
    int32_t pointCount;
    Vec3 points[ITEM_MODEL_HULL_POINTS];
    int32_t faceCount;
    ItemModelHullFace faces[ITEM_MODEL_HULL_FACES];
};

struct ItemHoldRotation
{
    Vec3 axis;
    float angle;               // radians; 0 = no rotation
};

struct ItemType
{
    int32_t hasHull;
    int32_t price;
    float mass;
    int32_t collides;          // 1 = collision mesh; filed in the item grid
    int32_t isGun;
    int32_t isPistol;
    int32_t fireInterval;
    int32_t bulletKind;
    int32_t capacity;
    float muzzleSpeed;
    float spread;
    char name[64];
    Vec3 muzzle;
    int32_t handsUsed;
    Vec3 holdOffsets[2];
    ItemHoldRotation holdRotations[2];
    float gunModelSizes[4];
    Vec3 halfExtents;
    Vec3 inertia;              // inverse rotational inertia per unit mass
    int32_t fitsInto[MAX_ITEM_TYPES];
    float insertOffset[2];
    int32_t slotAllowed[6];
    ItemMesh collisionMesh;
    ConvexHull hull;           // built from the collision mesh when hasHull is 1
    ItemModelHull modelHull;   // empty: no model file carries one
    Vec3 fileCentre;
    Vec3 fileInertia;
    int32_t filePointCount;
    ItemFilePoint filePoints[ITEM_FILE_MAX_POINTS];
    Vec3 aimPoint;
    ItemRenderMesh renderMesh;
};

struct Item
{
    int32_t inUse;
    int32_t stepped;
    int32_t asleep;
    int32_t stillTicks;
    int32_t driven;
    int32_t type;
    float mass;
    int32_t lifetime;          // ticks left; ITEM_LIFETIME_PERMANENT and above never expire
    int32_t ownerPlayer;
    int32_t holderHuman;
    int32_t parentItem;
    int32_t slot;
    int32_t concealed;
    int32_t childCount;
    int32_t children[MAX_ITEM_CHILDREN];
    int32_t bodyIndex;
    Vec3 position;
    Vec3 previousPosition;
    Vec3 velocity;
    Mat3 rotation;
    Vec3 spin;
    Vec3 boxMin;
    Vec3 boxMax;
    int32_t cellMin[3];
    int32_t cellMax[3];
    int32_t hitPoints;
    int32_t cooldown;
    int32_t count;
    int32_t triggerTicks;
    uint32_t useInput;
    uint32_t previousUseInput;
    int32_t flashTicks;
    int32_t linkedPhone;
    int32_t phoneNumber;
    int32_t phoneLine;         // the line flag the rules give a handed-out phone
    int32_t phoneTimer;
    int32_t shownNumber;
    int32_t dialedNumber;
    uint32_t streamBits[2];
    int32_t dataStreams[ITEM_STREAM_SLOTS];
    int32_t phoneState;
    int32_t keyVehicle;
    Vec3 inertia;
    Vec3 inverseInertia;
    int32_t cashInserts;
    int32_t cashTop;
    uint32_t cashBills;
    int32_t cashSelected;      // the bill the holder has selected (host side)
    Vec3 anchor;
    Vec3 anchor2;
    int32_t fromItemSet;
    int32_t setMap;
    int32_t setCell[3];
    int32_t setValue;
    int32_t setEntry;
    int32_t fileSystem;
    int32_t screenSlot;
    int32_t screenUpToDate;
    int32_t sampleTick;
    Vec3 samplePosition;
    int32_t previousSampleTick;
    Vec3 previousSamplePosition;
    int32_t channel;
    int32_t transmitting;
    char screenText[ITEM_SCREEN_LINES][ITEM_SCREEN_COLUMNS];
    uint8_t screenAttributes[ITEM_SCREEN_LINES][ITEM_SCREEN_COLUMNS];
    int32_t topLine;           // ring line shown first on a computer's screen
    int32_t cursor;            // ring line x 64 + column of the computer's cursor, -1 none
    int32_t currentDrive;
    int32_t officeLink;
    int32_t program;
    int32_t decrypterKey[26];
    int32_t decrypterUsed[26];
    int32_t decrypterGuess[26];
    int32_t hintTimer;
    uint8_t dataArea[ITEM_DATA_AREA_BYTES];  // 64 blocks; a document's byte 1023 always ends it
};

extern Item items[MAX_ITEMS];
// No item at or above this index is in use: whatever puts a record in use
// notes it (NoteItemInUse), frees leave the bound where it is (it stays a
// bound) and the table's reset clears it. A walk over the items in use may
// stop there rather than read a word from each of the 1024 large records.
extern int32_t itemInUseBound;
inline void NoteItemInUse(int i)
{
    if (i >= itemInUseBound)
        itemInUseBound = i + 1;
}
extern ItemType itemTypes[MAX_ITEM_TYPES];
extern int32_t itemChangeCounter[MAX_ITEMS];
