// Game events on the wire.
//
// [SECTION] Layouts
// [SECTION] Per-client filter
// [SECTION] Checks of received events
// [SECTION] Writing and reading
// [SECTION] Event sections
#include "net/game_event_wire.h"

#include <cmath>
#include <cstring>

#include "collision/trace_ray.h"
#include "foundation/invariant.h"
#include "humans/human.h"
#include "items/item.h"
#include "net/bit_stream.h"
#include "net/client_state.h"
#include "net/event_bits_cache.h"
#include "net/event_effects.h"
#include "net/state_records.h"
#include "sim/event_packing.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"

int TraceSpeech(const Vec3* from, const Vec3* to)
{
    return TraceRay(from, to, 0);
}

int (*speechLineBlocked)(const Vec3* from, const Vec3* to) = TraceSpeech;

void ResetGameEventWire()
{
    speechLineBlocked = TraceSpeech;
    ResetEventBitsCache();
}

// [SECTION] Layouts

namespace {

enum FieldKind : uint8_t
{
    FIELD_END,
    FIELD_BITS,      // args[arg] in bits
    FIELD_INDEX,     // args[arg] in bits, -1 as all ones
    FIELD_RAW,       // args[arg] as 4 raw bytes (volume and pitch are args 4, 5)
    FIELD_POINT_A,   // 12 raw bytes
    FIELD_POINT_B,
    FIELD_TEXT7,     // (args[0] & 63) characters, 7 bits each, then a NUL
    FIELD_NAME7,     // 31 characters, 7 bits each, then a NUL
    FIELD_BYTES,     // args[2] raw bytes, no terminator
};

struct EventField
{
    FieldKind kind;
    uint8_t arg;
    uint8_t bits;
};

constexpr int MAX_EVENT_FIELDS = 7;
constexpr int ARG_VOLUME = 4;
constexpr int ARG_PITCH = 5;

using Layout = EventField[MAX_EVENT_FIELDS];

#define BITS(a, n) {FIELD_BITS, a, n}
#define INDEX(a, n) {FIELD_INDEX, a, n}
#define RAW(a) {FIELD_RAW, a, 0}
#define POINT_A {FIELD_POINT_A, 0, 0}
#define POINT_B {FIELD_POINT_B, 0, 0}

// The fields after type and tick, by type.
constexpr Layout EVENT_LAYOUTS[GAME_EVENT_TYPE_COUNT] = {
    /* 0 shot */ {BITS(0, 4), BITS(1, 10), POINT_A, POINT_B},
    /* 1 impact */ {BITS(0, 4), BITS(1, 6), POINT_A, POINT_B},
    /* 2 text */ {BITS(0, 6), BITS(1, 4), INDEX(2, 10), BITS(3, 4), {FIELD_TEXT7, 0, 7}},
    /* 3 vehicle created */ {BITS(0, 10), BITS(1, 8), INDEX(2, 4)},
    /* 4 vehicle change */ {BITS(0, 10), BITS(1, 4), BITS(2, 10), POINT_A, POINT_B},
    /* 5 item presence */ {BITS(0, 20), INDEX(1, 10), INDEX(2, ITEM_PARENT_BITS), INDEX(3, ITEM_SLOT_BITS)},
    /* 6 item words */ {BITS(0, 10), BITS(1, 3), BITS(2, 16), BITS(3, 2)},
    /* 7 player info */ {BITS(0, 16), INDEX(1, 10), RAW(2), BITS(3, 24), {FIELD_NAME7, 0, 7}},
    /* 8 player state */ {BITS(0, 8), RAW(1), RAW(2), RAW(3)},
    /* 9 sound */ {BITS(0, 8), POINT_A, RAW(ARG_VOLUME), RAW(ARG_PITCH)},
    /* 10 doors */ {BITS(0, 8), BITS(1, 1)},
    /* 11 spare */ {RAW(0), RAW(1), RAW(2), RAW(3)},
    /* 12 mission slot */ {RAW(0), RAW(1), RAW(2), RAW(3)},
    /* 13 stock prices */ {RAW(0), RAW(1), RAW(2)},
    /* 14 rules values */ {BITS(0, 8), BITS(1, 8), BITS(2, 8), BITS(3, 20)},
    /* 15 prop set */ {RAW(0), RAW(1), RAW(2), BITS(3, 2)},
    /* 16 prop hit */ {RAW(0), RAW(1), RAW(2), INDEX(3, 10), POINT_A, POINT_B},
    /* 17 human presence */ {BITS(0, 10), BITS(1, 1), INDEX(2, HUMAN_PLAYER_BITS)},
    /* 18 item-set cell */ {RAW(0), RAW(1), RAW(2)},
    /* 19 item sound */ {BITS(0, 8), BITS(1, 16), RAW(ARG_VOLUME), RAW(ARG_PITCH)},
    /* 20 explosion */ {BITS(0, 8), POINT_A},
    /* 21 player message */ {BITS(0, 10), BITS(1, 4), BITS(2, 4), BITS(3, 30), POINT_A},
    /* 22 mission text */ {BITS(0, 16), BITS(1, 6), BITS(2, 7), {FIELD_BYTES, 2, 8}},
};

#undef BITS
#undef INDEX
#undef RAW
#undef POINT_A
#undef POINT_B

// Longest raw text a mission chunk carries.
constexpr int32_t MISSION_CHUNK_BYTES_MAX = MISSION_TEXT_CHUNK;

// Where an event's bits lie: prefixBits (type and tick included) before its
// first raw field, whose byte alignment depends on the bit the event starts
// at, and alignedBits from that field on (-1 when it has none).
struct EventBitsShape
{
    int32_t prefixBits;
    int32_t alignedBits;
};

// The shape of an event of the layout with the lengths its args give (a
// text's in args[0], a chunk's in its field's arg), as CodeEventFields
// writes it.
constexpr EventBitsShape LayoutBitsShape(const Layout& layout, const int32_t* args)
{
    EventBitsShape shape{EVENT_TYPE_BITS + EVENT_TICK_BITS, -1};
    int32_t* at = &shape.prefixBits;
    for (const EventField& f : layout) {
        int32_t bits = 0;
        int32_t bytes = -1;
        switch (f.kind) {
        case FIELD_END:
            return shape;
        case FIELD_BITS:
        case FIELD_INDEX:
            bits = f.bits;
            break;
        case FIELD_RAW:
            bytes = 4;
            break;
        case FIELD_POINT_A:
        case FIELD_POINT_B:
            bytes = 12;
            break;
        case FIELD_TEXT7:
            bits = (args[0] & 63) * 7;
            break;
        case FIELD_NAME7:
            bits = PLAYER_INFO_NAME_LENGTH * 7;
            break;
        case FIELD_BYTES:
            bytes = args[f.arg];
            break;
        }
        if (bytes >= 0) {
            if (shape.alignedBits < 0) {
                shape.alignedBits = 0;
                at = &shape.alignedBits;
            }
            *at = (*at + 7) / 8 * 8 + bytes * 8;
        } else {
            *at += bits;
        }
    }
    return shape;
}

constexpr int32_t ShapeWords(EventBitsShape shape)
{
    return (shape.prefixBits + 63) / 64 + (shape.alignedBits > 0 ? (shape.alignedBits + 63) / 64 : 0);
}

// The widest event's bits fit an entry of the kept bits.
constexpr bool EventBitsFitTheCache()
{
    // The longest text, and every arg the longest chunk.
    int32_t longest[GAME_EVENT_ARGS] = {};
    for (int32_t& a : longest)
        a = MISSION_CHUNK_BYTES_MAX;
    longest[0] = 63;
    for (const Layout& layout : EVENT_LAYOUTS)
        if (ShapeWords(LayoutBitsShape(layout, longest)) > EVENT_BITS_WORDS)
            return false;
    return true;
}
static_assert(EventBitsFitTheCache());

EventBitsShape EventShape(const GameEvent* sent)
{
    return LayoutBitsShape(EVENT_LAYOUTS[sent->type], sent->args);
}

// Walks the layout of e->type. A reader refuses a chunk longer than the
// event's text before copying it.
void CodeEventFields(WireCoder* c, GameEvent* e)
{
    for (const EventField& f : EVENT_LAYOUTS[e->type]) {
        switch (f.kind) {
        case FIELD_END:
            return;
        case FIELD_BITS:
            CodeBits(c, &e->args[f.arg], f.bits);
            break;
        case FIELD_INDEX:
            CodeIndex(c, &e->args[f.arg], f.bits);
            break;
        case FIELD_RAW:
            CodeRaw(c, &e->args[f.arg], 4);
            break;
        case FIELD_POINT_A:
            CodeRaw(c, &e->pointA, 12);
            break;
        case FIELD_POINT_B:
            CodeRaw(c, &e->pointB, 12);
            break;
        case FIELD_TEXT7: {
            const int n = e->args[0] & 63;
            CodeText7(c, e->text, n);
            if (c->reading)
                e->text[n] = 0;
            break;
        }
        case FIELD_NAME7:
            CodeText7(c, e->text, PLAYER_INFO_NAME_LENGTH);
            if (c->reading)
                e->text[PLAYER_INFO_NAME_LENGTH] = 0;
            break;
        case FIELD_BYTES: {
            const int32_t n = e->args[f.arg];
            if (n < 0 || n > MISSION_CHUNK_BYTES_MAX) {
                RefuseWire(c, "mission text chunk longer than an event's text");
                return;
            }
            CodeRaw(c, e->text, n);
            break;
        }
        }
        if (c->reading && MessageReadFailed())
            return;
    }
}

// [SECTION] Per-client filter

// The special form: the speaker's own line as he typed it. A line that names
// no speaker (-1) is nobody's, also not a player's who has no body.
bool SpeakerGetsOwnLine(const GameEvent* e, const Player* p)
{
    return e->args[1] == TEXT_CHANNEL_SPEECH && e->args[2] != -1 && p != nullptr && p->echoText[0] != 0 &&
           p->humanIndex == e->args[2];
}

bool SpeechInRange(const GameEvent* e, const ClientState* cs)
{
    const int channel = e->args[1];
    const int source = e->args[2];
    Vec3 at;
    if (channel == TEXT_CHANNEL_SPEECH) {
        if (source < 0 || source >= MAX_HUMANS)
            return true;
        at = humans[source].bones[BONE_HEAD].position;
    } else {
        if (source < 0 || source >= MAX_ITEMS)
            return true;
        at = items[source].position;
    }
    const float dx = cs->viewpoint.x - at.x;
    const float dy = cs->viewpoint.y - at.y;
    const float dz = cs->viewpoint.z - at.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float d = std::sqrt(d2);
    float range = 64.0f;
    if (e->args[3] == 0)
        range = 8.0f;
    else if (e->args[3] == 2)
        range = 128.0f;
    if (channel == TEXT_CHANNEL_PHONE)
        range = 2.0f;
    // A wall, or a distance past 128, halves the range: the trace can only
    // matter between the half range and the whole one, and most listeners
    // are outside it. A distance that is no number is heard nowhere.
    if (d <= range * 0.5f)
        return true;
    if (!(d <= range) || d2 > 16384.0f)
        return false;
    return !speechLineBlocked(&at, &cs->viewpoint);
}

const Player* ClientPlayer(const ClientState* cs)
{
    return (cs->playerIndex >= 0 && cs->playerIndex < MAX_PLAYERS && players[cs->playerIndex].inUse)
               ? &players[cs->playerIndex]
               : nullptr;
}

} // namespace

int ClientGetsEvent(int eventIndex, int client)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    const GameEvent* e = &gameEvents[eventIndex & GAME_EVENT_INDEX_MASK];
    if (client == REPLAY_RECORDER_CLIENT)
        return 1;
    const ClientState* cs = &clientStates[client];
    const Player* p = ClientPlayer(cs);
    const int type = e->type;
    const int channel = e->args[1];
    const uint32_t age = (uint32_t)gameTick - (uint32_t)e->tick;
    if (age > EVENT_EXPIRY_TICKS) {
        if (type == EVENT_SOUND || type == EVENT_ITEM_SOUND)
            return 0;
        if (type == EVENT_TEXT && channel != TEXT_CHANNEL_DEATH && channel != TEXT_CHANNEL_GAME_TEXT)
            return 0;
    }
    if (type == EVENT_TEXT && channel == TEXT_CHANNEL_ADMIN && !cs->isAdmin)
        return 0;
    if (type == EVENT_TEXT && channel == TEXT_CHANNEL_PRIVATE && cs->playerIndex != e->args[2])
        return 0;
    if (type == EVENT_PLAYER_MESSAGE)
        return cs->playerIndex == e->args[0];
    if (type == EVENT_MISSION_TEXT && p != nullptr && p->corporation != (e->args[0] & 15))
        return 0;
    if (type == EVENT_MISSION_STATE && p != nullptr && p->corporation != ((e->args[0] >> 4) & 15))
        return 0;
    if (type == EVENT_TEXT && (channel == TEXT_CHANNEL_SPEECH || channel == TEXT_CHANNEL_PHONE) && e->args[2] != -1 &&
        (p == nullptr || p->godMode == 0)) {
        if (SpeakerGetsOwnLine(e, p))
            return 1;
        if (!SpeechInRange(e, cs))
            return 0;
    }
    return 1;
}

// [SECTION] Checks of received events

namespace {

bool IndexIn(int32_t v, int32_t count)
{
    return v >= 0 && v < count;
}

bool IndexOrNone(int32_t v, int32_t count)
{
    return v == -1 || IndexIn(v, count);
}

// Whether every index an event names lies inside its table.
bool EventIndicesValid(const GameEvent* e)
{
    const int32_t* a = e->args;
    switch (e->type) {
    case EVENT_TEXT:
        if (!IndexIn(a[1], TEXT_CHANNEL_COUNT))
            return false;
        if (a[1] == TEXT_CHANNEL_SPEECH)
            return IndexOrNone(a[2], MAX_HUMANS);
        if (a[1] == TEXT_CHANNEL_PHONE)
            return IndexOrNone(a[2], MAX_ITEMS);
        return true;
    case EVENT_VEHICLE_CREATED:
        return IndexIn(a[0], MAX_VEHICLES);
    case EVENT_VEHICLE_CHANGE:
        return IndexIn(a[0], MAX_VEHICLES) && IndexIn(a[2], VEHICLE_MAX_PARTS);
    case EVENT_ITEM_PRESENCE:
        return IndexOrNone(a[1], MAX_HUMANS) && IndexOrNone(a[2], MAX_ITEMS) && ItemSlotFits(a[3]);
    case EVENT_PLAYER_INFO: {
        const int32_t corporationPlusOne = (a[0] >> 10) & 63;
        return IndexOrNone(a[1], MAX_HUMANS) && corporationPlusOne <= CORPORATION_NONE + 1;
    }
    case EVENT_DOORS:
        return IndexIn(a[0], CORPORATION_COUNT);
    case EVENT_MISSION_STATE:
        return IndexIn((a[0] >> 4) & 15, CORPORATION_COUNT);
    case EVENT_PROP_HIT:
        return a[3] == -1 || IndexIn(a[3], 16);
    case EVENT_HUMAN_PRESENCE:
        return IndexIn(a[0], MAX_HUMANS) && IndexOrNone(a[2], MAX_PLAYERS);
    case EVENT_ITEM_SOUND:
        return IndexIn(a[1], MAX_ITEMS);
    case EVENT_PLAYER_MESSAGE:
        return IndexIn(a[0], MAX_PLAYERS);
    case EVENT_MISSION_TEXT:
        return IndexIn(a[0] & 15, CORPORATION_COUNT) && IndexIn(a[1], MISSION_TEXT_CHUNKS) &&
               a[2] >= 0 && a[2] <= MISSION_CHUNK_BYTES_MAX;
    default:
        return true;
    }
}

} // namespace

// [SECTION] Writing and reading

namespace {

// Type, tick and fields of an event as a client gets it.
void CodeSentEvent(WireCoder* c, GameEvent* sent)
{
    CodeBits(c, &sent->type, EVENT_TYPE_BITS);
    CodeBits(c, &sent->tick, EVENT_TICK_BITS);
    CodeEventFields(c, sent);
}

} // namespace

void WriteGameEvent(int eventIndex, int client)
{
    const GameEvent* e = &gameEvents[eventIndex & GAME_EVENT_INDEX_MASK];
    WireCoder c = WireWriter();
    if (e->type < 0 || e->type >= GAME_EVENT_TYPE_COUNT || !ClientGetsEvent(eventIndex, client)) {
        int32_t skipped = EVENT_SKIPPED;
        CodeBits(&c, &skipped, EVENT_TYPE_BITS);
        return;
    }
    if (client != REPLAY_RECORDER_CLIENT && e->type == EVENT_TEXT) {
        const Player* p = ClientPlayer(&clientStates[client]);
        if (SpeakerGetsOwnLine(e, p) && p->godMode == 0) {
            GameEvent sent = *e;
            const size_t n = strnlen(p->echoText, GAME_EVENT_TEXT_MAX);
            std::memcpy(sent.text, p->echoText, n);
            sent.text[n] = 0;
            sent.args[0] = (int32_t)n;
            CodeSentEvent(&c, &sent);
            return;
        }
    }
    // Everyone else gets the common form: the same bits for every client.
    if (WriteKeptEventBits(eventIndex))
        return;
    GameEvent sent = *e;
    // A length beyond the text would send bytes past it.
    if (sent.type == EVENT_MISSION_TEXT && (sent.args[2] < 0 || sent.args[2] > MISSION_CHUNK_BYTES_MAX))
        sent.args[2] = MISSION_CHUNK_BYTES_MAX;
    const uint32_t from = EventBitCursor();
    CodeSentEvent(&c, &sent);
    const EventBitsShape shape = EventShape(&sent);
    KeepEventBits(eventIndex, from, shape.prefixBits, shape.alignedBits);
}

int ReadGameEvent(WireCoder* c, int eventIndex)
{
    GameEvent* slot = &gameEvents[eventIndex & GAME_EVENT_INDEX_MASK];
    int32_t type = EVENT_SKIPPED;
    CodeBits(c, &type, EVENT_TYPE_BITS);
    if (WireFailed(c))
        return 0;
    if (type == EVENT_SKIPPED) {
        slot->type = EVENT_SKIPPED;
        return 1;
    }
    if (type > EVENT_SKIPPED) {
        RefuseWire(c, "unknown event type");
        slot->type = EVENT_SKIPPED;
        return 0;
    }
    // Read into a copy: the slot keeps its old fields where the message
    // leaves them out, and a refused event never shows half-read values.
    GameEvent e = *slot;
    e.type = type;
    CodeBits(c, &e.tick, EVENT_TICK_BITS);
    CodeEventFields(c, &e);
    if (WireFailed(c)) {
        slot->type = EVENT_SKIPPED;
        return 0;
    }
    if (!EventIndicesValid(&e)) {
        RefuseWire(c, "event naming an entity outside its table");
        c->refused = 0;   // the event was read whole; the stream stays in step
        slot->type = EVENT_SKIPPED;
        return 1;
    }
    *slot = e;
    return 1;
}

// [SECTION] Event sections

void WriteStateEvents(int client)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    const int32_t first = clientStates[client].eventAck & GAME_EVENT_INDEX_MASK;
    int32_t count = (gameEventWrite - first) & GAME_EVENT_INDEX_MASK;
    if (count > STATE_MESSAGE_EVENTS)
        count = STATE_MESSAGE_EVENTS;
    int32_t firstField = first;
    WireCoder c = WireWriter();
    CodeBits(&c, &count, 6);
    CodeBits(&c, &firstField, 16);
    for (int k = 0; k < count; k++)
        WriteGameEvent((first + k) & GAME_EVENT_INDEX_MASK, client);
}

int ReadStateEvents(WireCoder* c)
{
    int32_t count = 0, first = 0;
    CodeBits(c, &count, 6);
    CodeBits(c, &first, 16);
    if (WireFailed(c))
        return 0;
    for (int k = 0; k < count; k++) {
        const int32_t index = (first + k) & GAME_EVENT_INDEX_MASK;
        if (!ReadGameEvent(c, index))
            return 0;
        if (index == gameEventWrite) {
            NoteEventArrival(index, gameTick);
            gameEventWrite = NextGameEventIndex(gameEventWrite);
        }
    }
    return 1;
}

void WriteReplayEvents(int32_t first, int32_t last)
{
    int32_t count = (last - first) & GAME_EVENT_INDEX_MASK;
    int32_t firstField = first & GAME_EVENT_INDEX_MASK;
    WireCoder c = WireWriter();
    CodeBits(&c, &count, 16);
    CodeBits(&c, &firstField, 16);
    for (int k = 0; k < count; k++)
        WriteGameEvent((first + k) & GAME_EVENT_INDEX_MASK, REPLAY_RECORDER_CLIENT);
}

int ReadReplayEvents(WireCoder* c)
{
    int32_t count = 0, first = 0;
    CodeBits(c, &count, 16);
    CodeBits(c, &first, 16);
    if (WireFailed(c))
        return 0;
    gameEventWrite = first;
    for (int k = 0; k < count; k++) {
        if (!ReadGameEvent(c, gameEventWrite))
            return 0;
        gameEventWrite = NextGameEventIndex(gameEventWrite);
    }
    return 1;
}
