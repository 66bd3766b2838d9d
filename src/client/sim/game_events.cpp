/*
 * Writes game events into a fixed ring of records. A post function takes the record at the write
 * index from BeginEvent, fills the fields its type uses, in several cases through a packer from
 * event_packing, and calls FinishEvent, which moves the index on and yields 1. On a client nothing
 * is written and the result is 0. Whatever can refuse an event has to be tested before
 * FinishEvent, because from then on the record counts as posted.
 */
#include "sim/game_events.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "records/item.h"
#include "sim/event_packing.h"
#include "sim/game_state.h"
#include "sim/player.h"

GameEvent gameEvents[GAME_EVENT_RING_SIZE];
int32_t gameEventWrite;
int32_t gameEventRead;
int32_t replayEventRead;
char gameWideText[GAME_EVENT_TEXT_SIZE];

namespace {

// The record at the write index with its type and tick stamped, or null on
// a client (nothing is posted there).
GameEvent* BeginEvent(int32_t type)
{
    if (!isHost)
        return nullptr;
    // The host's own write index: the mask below is the ring's wrap, not a
    // repair of an index that left the ring.
    VL_ASSERT_INDEX(gameEventWrite, GAME_EVENT_RING_SIZE);
    GameEvent* event = &gameEvents[gameEventWrite & GAME_EVENT_INDEX_MASK];
    // Only type and tick are set here. The other fields keep what the slot's previous event left,
    // so a post function must write each field its receivers read.
    event->type = type;
    event->tick = gameTick;
    return event;
}

int FinishEvent()
{
    // Until this step the next BeginEvent would hand out the same record again, so a post given up
    // halfway is simply overwritten.
    gameEventWrite = NextGameEventIndex(gameEventWrite);
    return 1;
}

Vec3 VectorOrZero(const Vec3* v)
{
    if (v)
        return *v;
    // A null vector is sent as zeros; skipping the write would send the slot's old vector instead.
    return Vec3{0.0f, 0.0f, 0.0f};
}

bool ValidPlayer(int player)
{
    // A negative player becomes a large unsigned number, so one comparison rejects both ends.
    return (unsigned)player < (unsigned)MAX_PLAYERS;
}

} // namespace

void ResetGameEvents()
{
    ZDClearTable(gameEvents, sizeof gameEvents);
    gameWideText[0] = '\0';
    RestartGameEventRing();
}

void RestartGameEventRing()
{
    // The records are not cleared, only the positions. All three go back together, or a reader
    // would start at a place the writer has not reached.
    gameEventWrite = 0;
    gameEventRead = 0;
    replayEventRead = 0;
}

int PostShotEvent(int bulletKind, const Vec3* muzzle, const Vec3* velocity, int gunItem)
{
    GameEvent* e = BeginEvent(EVENT_SHOT);
    if (!e)
        return 0;
    e->pointA = VectorOrZero(muzzle);
    e->pointB = VectorOrZero(velocity);
    e->args[0] = bulletKind;
    e->args[1] = gunItem;
    return FinishEvent();
}

int PostImpactEvent(int zero, int kind, const Vec3* point, const Vec3* direction)
{
    GameEvent* e = BeginEvent(EVENT_IMPACT);
    if (!e)
        return 0;
    e->pointA = VectorOrZero(point);
    e->pointB = VectorOrZero(direction);
    e->args[0] = zero;
    e->args[1] = kind;
    return FinishEvent();
}

int PostTextEvent(int channel, const char* text, int who, int range)
{
    GameEvent* e = BeginEvent(EVENT_TEXT);
    if (!e)
        return 0;
    PackTextLine(e, channel, text, who, range);
    return FinishEvent();
}

int PostVehicleCreatedEvent(int vehicle, int vehicleType, int spawnKind)
{
    GameEvent* e = BeginEvent(EVENT_VEHICLE_CREATED);
    if (!e)
        return 0;
    e->args[0] = vehicle;
    e->args[1] = vehicleType;
    e->args[2] = spawnKind;
    return FinishEvent();
}

int PostVehicleEvent(int vehicle, int subtype, int part, const Vec3* position, const Vec3* direction)
{
    GameEvent* e = BeginEvent(EVENT_VEHICLE_CHANGE);
    if (!e)
        return 0;
    e->args[0] = vehicle;
    e->args[1] = subtype;
    e->args[2] = part;
    e->pointA = VectorOrZero(position);
    e->pointB = VectorOrZero(direction);
    return FinishEvent();
}

int PostItemStateEvent(int item)
{
    if (!isHost || (unsigned)item >= (unsigned)MAX_ITEMS)
        return 0;
    // Counted after the host and range tests, so a refused call leaves the counter alone. Past
    // those tests BeginEvent cannot return null, which is why its result is used unchecked.
    itemChangeCounter[item] += 1;
    GameEvent* e = BeginEvent(EVENT_ITEM_STATE);
    const Item* it = &items[item];
    e->args[0] = item;
    e->args[1] = it->phoneState;
    e->args[2] = it->shownNumber;
    e->args[3] = it->phoneLine;
    return FinishEvent();
}

int PostPlayerInfoEvent(int player)
{
    if (!isHost || !ValidPlayer(player))
        return 0;
    GameEvent* e = BeginEvent(EVENT_PLAYER_INFO);
    const Player* p = &players[player];
    PlayerInfoFields fields;
    fields.player = player;
    fields.isBot = p->isBot;
    fields.inUse = p->inUse;
    fields.corporation = p->corporation;
    fields.humanIndex = p->humanIndex;
    std::memcpy(fields.appearance, p->appearance, sizeof fields.appearance);
    // The name is copied at its fixed 31 bytes and ended by hand, so it need not hold a NUL within
    // them.
    std::memcpy(fields.name, p->name, PLAYER_INFO_NAME_LENGTH);
    fields.name[PLAYER_INFO_NAME_LENGTH] = 0;
    PackPlayerInfo(e, &fields);
    return FinishEvent();
}

int PostPlayerStateEvent(int player)
{
    if (!isHost || !ValidPlayer(player))
        return 0;
    GameEvent* e = BeginEvent(EVENT_PLAYER_STATE);
    const Player* p = &players[player];
    e->args[0] = player;
    e->args[1] = p->money;
    e->args[2] = p->shares;
    e->args[3] = p->phoneNumber;
    return FinishEvent();
}

int PostSoundEvent(int sound, const Vec3* position, float volume, float pitch)
{
    GameEvent* e = BeginEvent(EVENT_SOUND);
    if (!e)
        return 0;
    e->args[0] = sound;
    e->pointA = VectorOrZero(position);
    // The float's bits are stored unconverted: 1.0 becomes 0x3F800000, and EventWordFloat gives
    // the exact value back.
    e->args[4] = EventFloatWord(volume);
    e->args[5] = EventFloatWord(pitch);
    return FinishEvent();
}

int PostDoorEvent(int corporation, int state)
{
    GameEvent* e = BeginEvent(EVENT_DOORS);
    if (!e)
        return 0;
    e->args[0] = corporation;
    e->args[1] = state;
    return FinishEvent();
}

int PostCorporationSlotEventFrom(int corporation, int slot, const int32_t* missionWords)
{
    if (!isHost || !missionWords)
        return 0;
    int32_t args[4];
    // Packed into a local array first, so that a refused corporation or slot leaves the ring's
    // record untouched.
    if (!PackMissionSlot(args, corporation, slot, missionWords))
        return 0;
    GameEvent* e = BeginEvent(EVENT_MISSION_STATE);
    std::memcpy(e->args, args, sizeof args);
    return FinishEvent();
}

int PostStockPricesEventFrom(const float prices[], int32_t tenthsOut[])
{
    if (!isHost)
        return 0;
    // Each corporation's price is converted and handed back in tenthsOut, but PackStockPrices
    // reads just the first STOCK_EVENT_PRICES of them. Both of the caller's arrays must hold
    // CORPORATION_COUNT entries.
    int32_t tenths[CORPORATION_COUNT];
    for (int k = 0; k < CORPORATION_COUNT; k++) {
        tenths[k] = StockPriceTenths(prices[k]);
        tenthsOut[k] = tenths[k];
    }
    GameEvent* e = BeginEvent(EVENT_STOCK_PRICES);
    PackStockPrices(e->args, tenths);
    return FinishEvent();
}

int PostSaleEvent(int offerWord, int offerIndex, int offerA, int offerB)
{
    GameEvent* e = BeginEvent(EVENT_SALE);
    if (!e)
        return 0;
    // The index sits above a 4-bit word: offerWord 1 and offerIndex 3 give 1 + 48 = 49. Nothing is
    // masked, so offerWord has to be 0..15 for the two to be told apart.
    e->args[0] = (int32_t)((uint32_t)offerWord + 16u * (uint32_t)offerIndex);
    e->args[1] = offerA;
    e->args[2] = offerB;
    e->args[3] = 0;
    return FinishEvent();
}

int PostPropSetEvent(int map, int x, int y, int z, int value, int flag)
{
    GameEvent* e = BeginEvent(EVENT_PROP_SET);
    if (!e)
        return 0;
    PackEventCell(e->args, map, x, y, z);
    e->args[2] = value;
    e->args[3] = flag;
    return FinishEvent();
}

int PostPropHitEvent(int map, int x, int y, int z, int propWord, int part, const Vec3* point, const Vec3* direction)
{
    GameEvent* e = BeginEvent(EVENT_PROP_HIT);
    if (!e)
        return 0;
    PackEventCell(e->args, map, x, y, z);
    e->args[2] = propWord;
    // The part is sent as given; UnpackPropHitPart sorts out unusable numbers on receipt.
    e->args[3] = part;
    e->pointA = VectorOrZero(point);
    e->pointB = VectorOrZero(direction);
    return FinishEvent();
}

int PostBlockChangeEvent(int map, int x, int y, int z, int value)
{
    GameEvent* e = BeginEvent(EVENT_ITEM_SET_CELL);
    if (!e)
        return 0;
    PackEventCell(e->args, map, x, y, z);
    e->args[2] = value;
    return FinishEvent();
}

int PostItemSoundEvent(int sound, int item, float volume, float pitch)
{
    GameEvent* e = BeginEvent(EVENT_ITEM_SOUND);
    if (!e)
        return 0;
    e->args[0] = sound;
    // The sound is tied to an item index instead of a point, so pointA is not written.
    e->args[1] = item;
    e->args[4] = EventFloatWord(volume);
    e->args[5] = EventFloatWord(pitch);
    return FinishEvent();
}

int PostExplosionEvent(const Vec3* position)
{
    GameEvent* e = BeginEvent(EVENT_EXPLOSION);
    if (!e)
        return 0;
    e->pointA = VectorOrZero(position);
    e->args[0] = 0;
    return FinishEvent();
}

int PostPlayerMessageEvent(int player, int subtype, int valueA, int valueB, const Vec3* vector)
{
    GameEvent* e = BeginEvent(EVENT_PLAYER_MESSAGE);
    if (!e)
        return 0;
    e->args[0] = player;
    e->args[1] = subtype;
    e->args[2] = valueA;
    e->args[3] = valueB;
    e->pointA = VectorOrZero(vector);
    return FinishEvent();
}

int PostCorporationTextEventFrom(int corporation, int slot, int chunk, int count, const int32_t* missionWords)
{
    // The chunk range is tested here so that PackMissionTextChunk cannot refuse below, where its
    // result is ignored. count needs no test because it is clamped there.
    if (!isHost || !missionWords || chunk < 0 || chunk >= MISSION_TEXT_CHUNKS)
        return 0;
    GameEvent* e = BeginEvent(EVENT_MISSION_TEXT);
    PackMissionTextChunk(e, corporation, slot, chunk, count, missionWords);
    return FinishEvent();
}

int PostCorporationTextEventsFrom(int corporation, int slot, const int32_t* missionWords)
{
    if (!isHost || !missionWords)
        return 0;
    const int chunks = MissionTextChunkCount(MissionTextLength(missionWords));
    int posted = 0;
    // Chunks go out in rising order, which UnpackMissionTextChunk depends on. Each carries a full
    // 64 bytes so that the text's NUL travels along: 100 characters give 101 / 64 + 1 = 2 chunks,
    // covering bytes 0..127.
    for (int n = 0; n < chunks; n++)
        posted += PostCorporationTextEventFrom(corporation, slot, n, MISSION_TEXT_CHUNK, missionWords);
    return posted;
}

