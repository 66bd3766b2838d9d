// The game event ring: every one-time happening of the game (a shot, an
// impact, a text line, a sound, a vehicle change, a door, a player's money,
// a broken prop part, ...) as one GameEvent in a ring of 65,536 records.
//
// The hosting program posts events while the simulation runs; the event
// effects code plays them locally, the replication code sends them to every
// client and the replay recorder stores them. A client fills the same ring
// positions from what it receives; posting on a client does nothing.
//
// Ring indices advance by adding 1 and clearing the upper 16 bits; there is
// no count and no test of the write index against the read index, so more
// than 65,536 unread events overwrite the oldest ones.
//
// The field layout of every type (which words hold what, and how packed
// words are built and taken apart) is defined once in sim/event_packing.h,
// which both these posting operations and the network decoders use.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int GAME_EVENT_RING_SIZE = 65536;
constexpr int32_t GAME_EVENT_INDEX_MASK = 0xFFFF;
constexpr int GAME_EVENT_ARGS = 8;
constexpr int GAME_EVENT_TEXT_SIZE = 64;
// Longest text of an EVENT_TEXT line (the 64th byte is its NUL).
constexpr int GAME_EVENT_TEXT_MAX = 63;

// GameEvent.type values.
enum GameEventType
{
    EVENT_SHOT = 0,
    EVENT_IMPACT = 1,
    EVENT_TEXT = 2,
    EVENT_VEHICLE_CREATED = 3,
    EVENT_VEHICLE_CHANGE = 4,
    EVENT_ITEM_PRESENCE = 5,
    EVENT_ITEM_STATE = 6,
    EVENT_PLAYER_INFO = 7,
    EVENT_PLAYER_STATE = 8,
    EVENT_SOUND = 9,
    EVENT_DOORS = 10,
    EVENT_SPARE = 11,
    EVENT_MISSION_STATE = 12,
    EVENT_STOCK_PRICES = 13,
    EVENT_SALE = 14,
    EVENT_PROP_SET = 15,
    EVENT_PROP_HIT = 16,
    EVENT_HUMAN_PRESENCE = 17,
    EVENT_ITEM_SET_CELL = 18,
    EVENT_ITEM_SOUND = 19,
    EVENT_EXPLOSION = 20,
    EVENT_PLAYER_MESSAGE = 21,
    EVENT_MISSION_TEXT = 22,
    // On the wire: an event this client does not get. No posting operation
    // writes it; the effects code passes over it.
    EVENT_NOT_SENT = 23,
    GAME_EVENT_TYPE_COUNT = 23
};

// EVENT_TEXT channels (args[1]).
enum TextChannel
{
    TEXT_CHANNEL_NOTICE = 0,       // notices to everyone; chat without a living human
    TEXT_CHANNEL_SPEECH = 1,       // speech of a living human, heard within its range
    TEXT_CHANNEL_PHONE = 2,        // speech carried by a phone or radio
    TEXT_CHANNEL_DEATH = 3,        // death notices
    TEXT_CHANNEL_ADMIN = 4,        // replies to administrators
    TEXT_CHANNEL_GAME_TEXT = 5,    // a new game-wide text
    TEXT_CHANNEL_PRIVATE = 6,      // a line for one player
    TEXT_CHANNEL_COUNT = 7
};

// EVENT_VEHICLE_CHANGE subtypes (args[1]).
enum VehicleChangeSubtype
{
    VEHICLE_CHANGE_PART_BROKEN = 0,
    VEHICLE_CHANGE_PART_DAMAGED = 1,
    VEHICLE_CHANGE_HEALTH = 2,
    VEHICLE_CHANGE_REMOVED = 3,
    VEHICLE_CHANGE_PART_HEALTH_ZERO = 4,
    VEHICLE_CHANGE_PART_HEALTH_EIGHT = 5,
    VEHICLE_CHANGE_PART_FLAG_CLEAR = 6
};

// EVENT_IMPACT effect kinds (args[1]).
enum ImpactKind
{
    IMPACT_WORLD = 0,
    IMPACT_HUMAN = 1,
    IMPACT_VEHICLE = 2,
    IMPACT_BODY = 3
};

// One record of the ring: 128 bytes. Fields a type does not use are not
// written when it is posted and keep what the slot held before.
struct GameEvent
{
    int32_t type;
    int32_t tick;                       // gameTick when posted
    Vec3 pointA;
    Vec3 pointB;
    int32_t args[GAME_EVENT_ARGS];      // args[4], args[5] hold floats for types 9 and 19
    char text[GAME_EVENT_TEXT_SIZE];
};
static_assert(sizeof(GameEvent) == 128, "a GameEvent is a 128-byte record");

extern GameEvent gameEvents[GAME_EVENT_RING_SIZE];
// Position of the next record to write and of the next record to play; only
// the low 16 bits are ever non-zero.
extern int32_t gameEventWrite;
extern int32_t gameEventRead;
// The replay recorder's position: the next record it has not recorded. It
// reads the same ring, so whatever restarts the ring restarts it too: a
// reader left behind a restarted ring would take the whole ring for new.
extern int32_t replayEventRead;

// The game-wide text: the first game reset of the program sets it, and
// every text line of TEXT_CHANNEL_GAME_TEXT that this program plays replaces
// it (at any age, on the host and on clients alike). Empty at start-up.
extern char gameWideText[GAME_EVENT_TEXT_SIZE];
constexpr char FIRST_GAME_WIDE_TEXT[] = "Buy Stuff";

// index + 1 with the upper 16 bits cleared.
inline int32_t NextGameEventIndex(int32_t index)
{
    return (index + 1) & GAME_EVENT_INDEX_MASK;
}

// Empties the ring (every index 0) and clears every record.
void ResetGameEvents();
// A new game's ring: the write index and both readers' back to 0 (the
// records stay; only positions below the write index count).
void RestartGameEventRing();

// ---------------------------------------------------------------------------
// Posting. Every operation returns 0 and changes nothing while isHost is 0;
// otherwise it fills the record at gameEventWrite (type, tick = gameTick and
// the fields of its type), advances gameEventWrite and returns 1 (the number
// of records posted for PostCorporationTextEvents). A null vector is written
// as (0, 0, 0).
// ---------------------------------------------------------------------------

int PostShotEvent(int bulletKind, const Vec3* muzzle, const Vec3* velocity, int gunItem);
int PostImpactEvent(int zero, int kind, const Vec3* point, const Vec3* direction);
// The text is cut to its first 63 bytes; a null text posts an empty line.
int PostTextEvent(int channel, const char* text, int who, int range);
int PostVehicleCreatedEvent(int vehicle, int vehicleType, int spawnKind);
int PostVehicleEvent(int vehicle, int subtype, int part, const Vec3* position, const Vec3* direction);
// Posts nothing for an item outside 0..1023; raises the item's change counter.
int PostItemStateEvent(int item);
// Post nothing for a player outside 0..255.
int PostPlayerInfoEvent(int player);
int PostPlayerStateEvent(int player);
int PostSoundEvent(int sound, const Vec3* position, float volume, float pitch);
int PostDoorEvent(int corporation, int state);
// The events of the corporations' records and share prices that take them
// from the game rules are the rules' (rules/corporation_events.h).
int PostSaleEvent(int offerWord, int offerIndex, int offerA, int offerB);
int PostPropSetEvent(int map, int x, int y, int z, int value, int flag);
int PostPropHitEvent(int map, int x, int y, int z, int propWord, int part, const Vec3* point, const Vec3* direction);
int PostBlockChangeEvent(int map, int x, int y, int z, int value);
int PostItemSoundEvent(int sound, int item, float volume, float pitch);
int PostExplosionEvent(const Vec3* position);
int PostPlayerMessageEvent(int player, int subtype, int valueA, int valueB, const Vec3* vector);

// The same operations with the rules' data passed in, for the wrappers
// above and for tests: the mission record as MISSION_RECORD_WORDS words,
// and the six share prices (the tenths are written back into tenthsOut).
int PostCorporationSlotEventFrom(int corporation, int slot, const int32_t* missionWords);
int PostCorporationTextEventFrom(int corporation, int slot, int chunk, int count, const int32_t* missionWords);
int PostCorporationTextEventsFrom(int corporation, int slot, const int32_t* missionWords);
int PostStockPricesEventFrom(const float prices[], int32_t tenthsOut[]);
