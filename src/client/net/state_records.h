// Snapshot rings and the entity records of a world snapshot: the item and
// human state records, coded against a baseline ring entry the client holds,
// and the two description records (a human's player and looks, an item's
// links). Each record is one layout function walked by the writer on the
// host and by the reader on the client.
#pragma once

#include <cstdint>

#include "net/client_state.h"
#include "net/quantizers.h"
#include "net/wire_coder.h"

constexpr int SNAPSHOT_HUMANS = 256;
constexpr int SNAPSHOT_ITEMS = 1024;
constexpr int SNAPSHOT_VEHICLES = 512;
constexpr int SNAPSHOT_TRAFFIC = 1024;
constexpr int SNAPSHOT_BONES = 16;
constexpr int SNAPSHOT_WHEELS = 4;
constexpr int BONE_ROTATION_BITS = 12;
constexpr int HUMAN_LOOK_WORDS = 12;

// Wire widths shared by the records.
constexpr int POSITION_BITS = 28;
constexpr int ROTATION_INDEX_BITS = 2;
constexpr int ROOT_PART_BITS = 14;
constexpr int BONE_PART_BITS = 12;
constexpr int BASELINE_BYTE_BITS = 8;
// A seat index may name any of the 512 vehicles; all ones is none.
constexpr int HUMAN_VEHICLE_BITS = 10;
constexpr int HUMAN_SEAT_BITS = 4;
// A human's player, in its looks and in the human-presence event: any of
// the 256 players; all ones (511) is none.
constexpr int HUMAN_PLAYER_BITS = 9;
constexpr int LINK_TYPE_BITS = 8;
// An item's parent, in its links and in the item-presence event: any of the
// 1024 items; all ones (2047) is none.
constexpr int ITEM_PARENT_BITS = 11;
constexpr int LINK_HOLDER_BITS = 10;
// An item's slot in its holder's hands and pockets; all ones (15) is none.
constexpr int ITEM_SLOT_BITS = 4;
constexpr int LINK_SCREEN_LINE_BITS = 5;
constexpr int CASH_TOP_BITS = 4;
constexpr int CASH_INSERTS_BITS = 4;
constexpr int CASH_BILLS_BITS = 30;
constexpr int COMPUTER_CURSOR_BITS = 12;

// Fixed point of positions: 1/4096 unit, x and z offset by 2^24.
constexpr float POSITION_SCALE = 4096.0f;
constexpr int32_t POSITION_OFFSET = 1 << 24;
constexpr float POSITION_UNSCALE = 0.00024414062f;
constexpr float POSITION_UNOFFSET = 4096.0f;

struct HumanSnapshot
{
    int32_t position[3];
    RotationRecord root;
    RotationRecord bones[SNAPSHOT_BONES];   // bone 0 is never sent
    int32_t version;                        // humanChangeCounter at the build
};

// restRun (host only): the entries of one entity in the ring that carry
// the same number hold the same values of everything before their version
// (of everything before restRun for a vehicle), so a state record written
// against one of them as baseline is the record against any of them. The
// build gives an entry the number of the entry before it when the values
// are the same, else a new number; 0 is an entry never built (all zero).
struct ItemSnapshot
{
    int32_t position[3];
    RotationRecord rotation;
    int32_t version;
    uint32_t restRun;
};

struct VehicleSnapshot
{
    int32_t position[3];
    RotationRecord rotation;
    int32_t steering;                         // radians x 255 / pi
    int32_t wheels[SNAPSHOT_WHEELS][3];       // x 255: 0..255, -255..255, 0..255
    uint32_t restRun;
};

struct TrafficSnapshot
{
    int32_t position[3];
    int32_t heading;                          // radians x 255 / pi
    int32_t version;
    uint32_t restRun;
};

// One tick of quantized world state.
struct WorldSnapshot
{
    int32_t tick;
    HumanSnapshot humans[SNAPSHOT_HUMANS];
    ItemSnapshot items[SNAPSHOT_ITEMS];
    VehicleSnapshot vehicles[SNAPSHOT_VEHICLES];
    TrafficSnapshot traffic[SNAPSHOT_TRAFFIC];
};

// The host's snapshot sequence (advanced once per hosted tick); on a client
// the tick of the last snapshot read.
extern int32_t snapshotTick;
extern WorldSnapshot worldSnapshots[256];      // the host's ring, by snapshot tick & 255
extern WorldSnapshot receivedSnapshots[256];   // the client's ring, decoded into

// Fixed point of a position and back.
void QuantizePosition(const Vec3* p, int32_t out[3]);
Vec3 DequantizePosition(const int32_t q[3]);
// Whether a field may be coded against the baseline tick at snapshot tick now.
// Inline: every state record a client is sent asks it.
inline int BaselineUsable(int32_t baselineTick, int32_t now)
{
    if (baselineTick == NO_BASELINE)
        return 0;
    const uint32_t age = (uint32_t)now - (uint32_t)baselineTick;
    return age <= (uint32_t)BASELINE_MAX_AGE;
}

// Appends the state record of item for client (its ItemAck baseline).
void WriteItemState(int client, int slot, int item);
// Reads an item state record into receivedSnapshots[slot] and the Item.
void ReadItemState(WireCoder* c, int slot, int item);
// Appends the state record of human for client (its HumanAck baseline).
void WriteHumanState(int client, int slot, int human);
// Reads a human state record into receivedSnapshots[slot] and the Human.
void ReadHumanState(WireCoder* c, int slot, int human);
// Appends a human's player and looks.
void WriteHumanLooks(int human);
// Reads a human's player and looks (out-of-range looks are clamped).
void ReadHumanLooks(WireCoder* c, int human);
// Appends an item's type, parent, holder, slot (and screen lines of a computer).
void WriteItemLinks(int item);
// Reads an item's links; refuses a slot outside the human's slots.
void ReadItemLinks(WireCoder* c, int item);
// The one rule for a received item slot (links and item-presence events):
// -1 or one of a holder's HUMAN_SLOT_COUNT slots.
bool ItemSlotFits(int32_t slot);

// Both rings cleared (start-up state).
void ResetSnapshotRings();
