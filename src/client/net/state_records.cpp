// Item and human state records and the description records.
//
// [SECTION] Rings and fixed point
// [SECTION] Item state
// [SECTION] Human state
// [SECTION] Descriptions
#include "net/state_records.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "humans/human.h"
#include "items/item.h"
#include "net/bit_pack.h"
#include "net/bit_stream.h"
#include "net/client_state.h"
#include "net/state_reuse.h"
#include "sim/game_state.h"
#include "vehicles/extrapolation.h"

WorldSnapshot worldSnapshots[256];
WorldSnapshot receivedSnapshots[256];

int32_t snapshotTick;

// [SECTION] Rings and fixed point

void QuantizePosition(const Vec3* p, int32_t out[3])
{
    out[0] = (int32_t)((float)POSITION_OFFSET + p->x * POSITION_SCALE);
    out[1] = (int32_t)(POSITION_SCALE * p->y);
    out[2] = (int32_t)((float)POSITION_OFFSET + p->z * POSITION_SCALE);
}

Vec3 DequantizePosition(const int32_t q[3])
{
    return Vec3{(float)q[0] * POSITION_UNSCALE - POSITION_UNOFFSET, (float)q[1] * POSITION_UNSCALE,
                (float)q[2] * POSITION_UNSCALE - POSITION_UNOFFSET};
}

void ResetSnapshotRings()
{
    ZDClearTable(worldSnapshots, sizeof worldSnapshots);
    ZDClearTable(receivedSnapshots, sizeof receivedSnapshots);
}

// [SECTION] Item state

namespace {

// The fields of an item state record after its baseline byte: position,
// rotation index and parts. ring is the ring the entries live in.
void CodeItemPose(WireCoder* c, ItemSnapshot* current, const ItemSnapshot* reference, int deltaAllowed)
{
    for (int k = 0; k < 3; k++)
        CodeDeltaInt(c, &current->position[k], reference->position[k], deltaAllowed, POSITION_BITS);
    CodeBits(c, &current->rotation.index, ROTATION_INDEX_BITS);
    for (int k = 0; k < 3; k++)
        CodeAdaptiveDelta(c, &current->rotation.part[k], reference->rotation.part[k], deltaAllowed, ROOT_PART_BITS);
}

// The type fields that follow, by the item's type.
void CodeItemTypeFields(WireCoder* c, Item* it)
{
    switch (it->type) {
    case ITEM_CASH_STACK: {
        int32_t top = it->cashTop;
        int32_t inserts = it->cashInserts;
        int32_t bills = (int32_t)(it->cashBills & ((1u << CASH_BILLS_BITS) - 1));
        CodeIndex(c, &top, CASH_TOP_BITS);
        CodeBits(c, &inserts, CASH_INSERTS_BITS);
        CodeBits(c, &bills, CASH_BILLS_BITS);
        if (c->reading) {
            // An emptied stack's top (-1) arrives as all ones; CodeIndex made it -1.
            it->cashTop = top;
            it->cashInserts = inserts;
            it->cashBills = (uint32_t)bills;
        }
        break;
    }
    case ITEM_WALKIE_TALKIE: {
        int32_t flag = it->transmitting ? 1 : 0;
        CodeBits(c, &flag, 1);
        if (c->reading)
            it->transmitting = flag;
        break;
    }
    case ITEM_COMPUTER: {
        int32_t cursor = it->cursor;
        if (!c->reading && (cursor < 0 || cursor >= ITEM_SCREEN_LINES * ITEM_SCREEN_COLUMNS))
            cursor = -1;
        CodeIndex(c, &cursor, COMPUTER_CURSOR_BITS);
        if (c->reading) {
            // A cursor below the 32 screen lines would point outside the screen.
            it->cursor = (cursor >= 0 && cursor < ITEM_SCREEN_LINES * ITEM_SCREEN_COLUMNS) ? cursor : -1;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

void WriteItemState(int client, int slot, int item)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    VL_ASSERT_INDEX(item, SNAPSHOT_ITEMS);
    const ItemAck& ack = clientStates[client].itemAcks[item];
    const int allowed = BaselineUsable(ack.tick, snapshotTick);
    const int32_t baseline = ack.tick & SNAPSHOT_RING_MASK;
    WriteBits(&baseline, BASELINE_BYTE_BITS);
    // What follows the baseline byte depends on the baseline's values, not
    // on its tick: an item at rest has one record for every baseline.
    const ItemSnapshot* reference = &worldSnapshots[baseline].items[item];
    const int32_t run = (int32_t)reference->restRun;
    if (WriteReusedState(REUSED_ITEM, item, slot, run, allowed))
        return;
    const uint32_t from = StateBitCursor();
    WireCoder c = WireWriter();
    ItemSnapshot current = worldSnapshots[slot & SNAPSHOT_RING_MASK].items[item];
    CodeItemPose(&c, &current, reference, allowed);
    CodeItemTypeFields(&c, &items[item]);
    KeepReusedState(REUSED_ITEM, item, slot, run, allowed, from);
}

void ReadItemState(WireCoder* c, int slot, int item)
{
    VL_ASSERT_INDEX(item, SNAPSHOT_ITEMS);
    Item* it = &items[item];
    it->previousSampleTick = it->sampleTick;
    it->previousSamplePosition = it->samplePosition;
    it->sampleTick = gameTick;

    int32_t baseline = 0;
    CodeBits(c, &baseline, BASELINE_BYTE_BITS);
    ItemSnapshot* current = &receivedSnapshots[slot & SNAPSHOT_RING_MASK].items[item];
    const ItemSnapshot reference = receivedSnapshots[baseline & SNAPSHOT_RING_MASK].items[item];
    *current = reference;
    CodeItemPose(c, current, &reference, 1);
    if (WireFailed(c))
        return;

    it->position = DequantizePosition(current->position);
    it->samplePosition = it->position;
    // An item's first record since it was shown fills both samples alike
    // (a record cleared at a reset holds tick 0).
    if (it->previousSampleTick == NO_SAMPLE_TICK || it->previousSampleTick == 0) {
        it->previousSampleTick = it->sampleTick;
        it->previousSamplePosition = it->position;
    }
    UnpackRotation(&it->rotation, &current->rotation);
    CodeItemTypeFields(c, it);
}

// [SECTION] Human state

namespace {

// The pose fields of a human state record. The host writes them packed
// (PackHumanPose below, field for field the same): a few hundred fresh
// human records a step paid the field writer's checks for each of their
// sixty fields. The state record tests read packed records back with this
// walk, which keeps the two alike.
void CodeHumanPose(WireCoder* c, HumanSnapshot* current, const HumanSnapshot* reference, int deltaAllowed)
{
    for (int k = 0; k < 3; k++)
        CodeDeltaInt(c, &current->position[k], reference->position[k], deltaAllowed, POSITION_BITS);
    CodeBits(c, &current->root.index, ROTATION_INDEX_BITS);
    for (int k = 0; k < 3; k++)
        CodeAdaptiveDelta(c, &current->root.part[k], reference->root.part[k], deltaAllowed, ROOT_PART_BITS);
    for (int b = 1; b < SNAPSHOT_BONES; b++) {
        RotationRecord* bone = &current->bones[b];
        const RotationRecord* was = &reference->bones[b];
        int32_t changed = 1;
        if (!c->reading && deltaAllowed)
            changed = std::memcmp(bone, was, sizeof *bone) != 0;
        CodeBits(c, &changed, 1);
        if (!changed) {
            if (c->reading)
                *bone = *was;
            continue;
        }
        CodeBits(c, &bone->index, ROTATION_INDEX_BITS);
        for (int k = 0; k < 3; k++)
            CodeAdaptiveDelta(c, &bone->part[k], was->part[k], deltaAllowed, BONE_PART_BITS);
    }
}

} // namespace

namespace {

// The widest human state record: the baseline byte and the seat, life and
// bleeding fields, three positions in full, the root and fifteen bones in
// full, every part at the widest an adaptive delta takes.
constexpr int HUMAN_HEAD_BITS = BASELINE_BYTE_BITS + HUMAN_VEHICLE_BITS + HUMAN_SEAT_BITS + 2;
constexpr int WIDEST_PART_BITS = 3 + (MAX_DELTA_BITS > ROOT_PART_BITS ? MAX_DELTA_BITS : ROOT_PART_BITS);
constexpr int WIDEST_HUMAN_STATE_BITS = HUMAN_HEAD_BITS + 3 * (2 + POSITION_BITS) + ROTATION_INDEX_BITS +
                                        3 * WIDEST_PART_BITS +
                                        (SNAPSHOT_BONES - 1) * (1 + ROTATION_INDEX_BITS + 3 * WIDEST_PART_BITS);
static_assert(WIDEST_HUMAN_STATE_BITS <= BIT_PACK_WORDS * 64 && HUMAN_HEAD_BITS <= 32 && BONE_PART_BITS <= ROOT_PART_BITS);

// Each rotation's index and parts (and a bone's changed bit) are put
// together in a register and packed as one field: the widest, a bone's
// three marks and three parts at their widest, fits a field.
static_assert(1 + ROTATION_INDEX_BITS + 3 * WIDEST_PART_BITS <= 63);

// The index and parts of a rotation record as one field after `lead`
// (leadBits bits), against was.
template <typename Form>
inline uint64_t RotationField(const Form& form, const RotationRecord* r, const RotationRecord* was, int deltaAllowed,
                              uint64_t lead, uint32_t leadBits, uint32_t* n)
{
    uint64_t field = lead | ((uint64_t)r->index & ((1u << ROTATION_INDEX_BITS) - 1)) << leadBits;
    uint32_t bits = leadBits + ROTATION_INDEX_BITS;
    for (int k = 0; k < 3; k++) {
        uint32_t width;
        field |= (uint64_t)AdaptiveDeltaField(form, r->part[k], was->part[k], deltaAllowed, &width) << bits;
        bits += width;
    }
    *n = bits;
    return field;
}

// CodeHumanPose's fields as the writer sends them, packed, with the part
// forms of rootForm and boneForm.
template <typename RootForm, typename BoneForm>
void PackHumanPoseWith(BitPack* p, const RootForm& rootForm, const BoneForm& boneForm, const HumanSnapshot* current,
                       const HumanSnapshot* reference, int deltaAllowed)
{
    for (int k = 0; k < 3; k++)
        PackDeltaInt(p, current->position[k], reference->position[k], deltaAllowed, POSITION_BITS);
    uint32_t n;
    uint64_t field = RotationField(rootForm, &current->root, &reference->root, deltaAllowed, 0, 0, &n);
    PackFieldBits(p, field, (int)n);
    for (int b = 1; b < SNAPSHOT_BONES; b++) {
        const RotationRecord* bone = &current->bones[b];
        const RotationRecord* was = &reference->bones[b];
        if (deltaAllowed && std::memcmp(bone, was, sizeof *bone) == 0) {
            PackFieldBits(p, 0, 1);
            continue;
        }
        // The changed bit, then the index and parts.
        field = RotationField(boneForm, bone, was, deltaAllowed, 1, 1, &n);
        PackFieldBits(p, field, (int)n);
    }
}

void PackHumanPose(BitPack* p, const HumanSnapshot* current, const HumanSnapshot* reference, int deltaAllowed)
{
    if (DeltaParametersAreDefault(deltaEncode)) {
        PackHumanPoseWith(p, DefaultDeltaForm<ROOT_PART_BITS>{}, DefaultDeltaForm<BONE_PART_BITS>{}, current, reference,
                          deltaAllowed);
        return;
    }
    PackHumanPoseWith(p, MakeDeltaForm(deltaEncode, ROOT_PART_BITS), MakeDeltaForm(deltaEncode, BONE_PART_BITS), current,
                      reference, deltaAllowed);
}

} // namespace

void WriteHumanState(int client, int slot, int human)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    VL_ASSERT_INDEX(human, SNAPSHOT_HUMANS);
    const HumanAck& ack = clientStates[client].humanAcks[human];
    if (WriteReusedState(REUSED_HUMAN, human, slot, ack.tick, 0))
        return;
    const Human* h = &humans[human];
    const uint32_t baseline = (uint32_t)ack.tick & SNAPSHOT_RING_MASK;
    const HumanSnapshot* current = &worldSnapshots[slot & SNAPSHOT_RING_MASK].humans[human];
    const HumanSnapshot* reference = &worldSnapshots[baseline].humans[human];
    // The two entries, the baseline's long out of the caches, are asked for
    // whole before the walk over their bones reaches them line by line.
    for (size_t at = 0; at < sizeof(HumanSnapshot); at += 64) {
        __builtin_prefetch(reinterpret_cast<const char*>(reference) + at);
        __builtin_prefetch(reinterpret_cast<const char*>(current) + at);
    }
    const int allowed = BaselineUsable(ack.tick, snapshotTick);
    const int32_t vehicle = (h->vehicleIndex >= 0 && h->vehicleIndex < SNAPSHOT_VEHICLES) ? h->vehicleIndex : -1;
    const int32_t seat = (h->seat >= 0 && h->seat < (1 << HUMAN_SEAT_BITS) - 1) ? h->seat : -1;
    const uint32_t alive = h->health > 0 ? 1 : 0;
    const uint32_t bleeding = h->bleeding ? 1 : 0;
    // Baseline, vehicle, seat (-1 as all ones), alive and bleeding, in one field.
    uint64_t words[BIT_PACK_WORDS];
    BitPack pack = StartBitPack(words);
    PackField(&pack,
             baseline | ((uint32_t)vehicle & ((1u << HUMAN_VEHICLE_BITS) - 1)) << BASELINE_BYTE_BITS |
                 ((uint32_t)seat & ((1u << HUMAN_SEAT_BITS) - 1)) << (BASELINE_BYTE_BITS + HUMAN_VEHICLE_BITS) |
                 alive << (HUMAN_HEAD_BITS - 2) | bleeding << (HUMAN_HEAD_BITS - 1),
             HUMAN_HEAD_BITS);
    PackHumanPose(&pack, current, reference, allowed);
    const uint32_t count = FinishBitPack(&pack);
    WriteWordBitsFrom(words, count);
    KeepReusedWords(REUSED_HUMAN, human, slot, ack.tick, 0, words, count);
}

void ReadHumanState(WireCoder* c, int slot, int human)
{
    VL_ASSERT_INDEX(human, SNAPSHOT_HUMANS);
    Human* h = &humans[human];
    int32_t baseline = 0, vehicle = -1, seat = 0, alive = 0, bleeding = 0;
    CodeBits(c, &baseline, BASELINE_BYTE_BITS);
    CodeIndex(c, &vehicle, HUMAN_VEHICLE_BITS);
    CodeIndex(c, &seat, HUMAN_SEAT_BITS);
    CodeBits(c, &alive, 1);
    CodeBits(c, &bleeding, 1);
    HumanSnapshot* current = &receivedSnapshots[slot & SNAPSHOT_RING_MASK].humans[human];
    const HumanSnapshot reference = receivedSnapshots[baseline & SNAPSHOT_RING_MASK].humans[human];
    *current = reference;
    CodeHumanPose(c, current, &reference, 1);
    if (WireFailed(c))
        return;
    if (vehicle >= SNAPSHOT_VEHICLES) {
        RefuseWire(c, "human in a vehicle outside the table");
        return;
    }
    h->vehicleIndex = vehicle;
    h->seat = seat;
    h->health = alive;
    h->bleeding = bleeding;
    h->position = DequantizePosition(current->position);
    UnpackRotation(&h->bones[0].rotation, &current->root);
    for (int b = 1; b < SNAPSHOT_BONES; b++)
        UnpackRotationBits(&h->bones[b].rotation, &current->bones[b], BONE_ROTATION_BITS);
}

// [SECTION] Descriptions

namespace {

// The twelve look words of a human in their fixed order.
int32_t Human::* const LOOK_WORDS[HUMAN_LOOK_WORDS] = {
    &Human::gender, &Human::head,        &Human::skinColor,   &Human::hairColor,
    &Human::hairStyle, &Human::eyeColor, &Human::uniform,     &Human::outfit,
    &Human::outfitColor, &Human::tieColor, &Human::necklace,  &Human::crimeLevel,
};

// Words sent (word 9 is not) and their widths.
struct LookField
{
    int word;
    int bits;
    int32_t max;   // highest value a reader keeps; larger values are clamped
};
constexpr LookField LOOK_FIELDS[] = {
    {0, 1, LOOK_GENDER_MAX},     {1, 5, LOOK_HEAD_MAX}, {2, 3, LOOK_SKIN_COLOR_MAX}, {4, 4, LOOK_HAIR_STYLE_MAX},
    {5, 3, LOOK_EYE_COLOR_MAX},  {3, 4, LOOK_HAIR_COLOR_MAX}, {6, 5, 31}, {7, 4, 15},
    {8, 4, 15},                  {10, 4, 15},           {11, 2, 3},
};

void CodeLooks(WireCoder* c, int32_t* player, int32_t words[HUMAN_LOOK_WORDS])
{
    CodeIndex(c, player, HUMAN_PLAYER_BITS);
    for (const LookField& f : LOOK_FIELDS)
        CodeBits(c, &words[f.word], f.bits);
}

struct ItemLinks
{
    int32_t type;
    int32_t parent;
    int32_t holder;
    int32_t slot;
    int32_t cursorLine;
    int32_t topLine;
};

void CodeLinks(WireCoder* c, ItemLinks* l)
{
    CodeBits(c, &l->type, LINK_TYPE_BITS);
    CodeIndex(c, &l->parent, ITEM_PARENT_BITS);
    CodeIndex(c, &l->holder, LINK_HOLDER_BITS);
    CodeIndex(c, &l->slot, ITEM_SLOT_BITS);
    if (l->type == ITEM_COMPUTER) {
        CodeBits(c, &l->cursorLine, LINK_SCREEN_LINE_BITS);
        CodeBits(c, &l->topLine, LINK_SCREEN_LINE_BITS);
    }
}

} // namespace

void WriteHumanLooks(int human)
{
    VL_ASSERT_INDEX(human, SNAPSHOT_HUMANS);
    Human* h = &humans[human];
    int32_t player = (h->playerIndex >= 0 && h->playerIndex < 256) ? h->playerIndex : -1;
    int32_t words[HUMAN_LOOK_WORDS];
    for (int k = 0; k < HUMAN_LOOK_WORDS; k++)
        words[k] = h->*LOOK_WORDS[k];
    WireCoder c = WireWriter();
    CodeLooks(&c, &player, words);
}

void ReadHumanLooks(WireCoder* c, int human)
{
    VL_ASSERT_INDEX(human, SNAPSHOT_HUMANS);
    Human* h = &humans[human];
    int32_t player = -1;
    int32_t words[HUMAN_LOOK_WORDS] = {};
    CodeLooks(c, &player, words);
    if (WireFailed(c))
        return;
    if (player >= 256) {
        RefuseWire(c, "human of a player outside the table");
        return;
    }
    h->playerIndex = player;
    for (const LookField& f : LOOK_FIELDS)
        h->*LOOK_WORDS[f.word] = words[f.word] > f.max ? f.max : words[f.word];
}

void WriteItemLinks(int item)
{
    VL_ASSERT_INDEX(item, SNAPSHOT_ITEMS);
    const Item* it = &items[item];
    ItemLinks l;
    l.type = it->type & 0xFF;
    l.parent = (it->parentItem >= 0 && it->parentItem < SNAPSHOT_ITEMS) ? it->parentItem : -1;
    l.holder = (it->holderHuman >= 0 && it->holderHuman < SNAPSHOT_HUMANS) ? it->holderHuman : -1;
    l.slot = (it->slot >= 0 && it->slot < HUMAN_SLOT_COUNT) ? it->slot : -1;
    l.cursorLine = it->cursor >= 0 ? (it->cursor / ITEM_SCREEN_COLUMNS) & 31 : 0;
    l.topLine = it->topLine & 31;
    WireCoder c = WireWriter();
    CodeLinks(&c, &l);
}

bool ItemSlotFits(int32_t slot)
{
    return slot >= -1 && slot < HUMAN_SLOT_COUNT;
}

void ReadItemLinks(WireCoder* c, int item)
{
    VL_ASSERT_INDEX(item, SNAPSHOT_ITEMS);
    ItemLinks l = {0, -1, -1, 0, 0, 0};
    CodeLinks(c, &l);
    if (WireFailed(c))
        return;
    if (l.parent >= SNAPSHOT_ITEMS || l.holder >= SNAPSHOT_HUMANS || !ItemSlotFits(l.slot)) {
        RefuseWire(c, "item links outside their tables");
        return;
    }
    Item* it = &items[item];
    it->type = l.type;
    it->parentItem = l.parent;
    it->holderHuman = l.holder;
    it->slot = l.slot;
    if (l.type == ITEM_COMPUTER)
        it->topLine = l.topLine;
}
