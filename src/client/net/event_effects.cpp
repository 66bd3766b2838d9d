// Playing the game events that reached this machine's event ring. Every
// machine plays their sights and sounds (sounds only while an event is
// fresh, so a replay seek or a late join stays quiet); a joined client also
// writes the state they carry into its tables, since it simulates none of it.
//
// [SECTION] Sights and sounds
// [SECTION] State carried to clients
// [SECTION] The loop
#include "net/event_effects.h"

#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/game_random.h"
#include "humans/human.h"
#include "items/bullets.h"
#include "items/debris.h"
#include "items/item.h"
#include "items/message_feed.h"
#include "items/particles.h"
#include "items/positional_sound.h"
#include "rules/corporation.h"
#include "rules/mute_list.h"
#include "sim/event_packing.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/extrapolation.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_part_particles.h"
#include "world/block_map.h"
#include "world/brick_mesh.h"
#include "world/building_placement.h"

namespace {

constexpr int32_t VEHICLE_START_HEALTH = 100;
// A face's hit points when whole (the host's creation value) and when damaged.
constexpr int32_t VEHICLE_PART_START_HIT_POINTS = 8;
// Where a player's two face points sit on a client that only hears of him.
constexpr Vec3 FACE_POINT_OFFSETS[2] = {{0.046875f, 0.046875f, -0.15f}, {-0.046875f, 0.046875f, -0.15f}};

bool IsItemIndex(int32_t i) { return i >= 0 && i < MAX_ITEMS; }
bool IsPlayerIndex(int32_t p) { return p >= 0 && p < MAX_PLAYERS; }
bool IsVehicleIndex(int32_t v) { return v >= 0 && v < MAX_VEHICLES; }

// [SECTION] Sights and sounds

void PlayShot(const GameEvent& e, bool fresh)
{
    if (!isHost)
        CreateBullet(e.args[0], &e.pointA, &e.pointB, 0);
    const int32_t gun = e.args[1];
    int32_t gunType = 0;
    if (IsItemIndex(gun)) {
        EmitShotCasing(&e.pointA, &items[gun].rotation, &items[gun].velocity);
        gunType = items[gun].type;
    }
    if (fresh)
        PlayShotSound(gunType, &e.pointA);
}

void PlayImpact(const GameEvent& e, bool fresh)
{
    switch (e.args[1]) {
    case IMPACT_WORLD:
        EmitImpactParticles(IMPACT_WORLD, &e.pointA, &e.pointB);
        if (fresh)
            PlayImpactSound(IMPACT_WORLD, &e.pointA);
        EmitImpactChips(&e.pointA, &e.pointB);
        break;
    case IMPACT_HUMAN:
    case IMPACT_VEHICLE:
        if (fresh)
            PlayImpactSound(e.args[1], &e.pointA);
        EmitImpactParticles(e.args[1], &e.pointA, &e.pointB);
        break;
    case IMPACT_BODY:
        EmitImpactParticles(IMPACT_BODY, &e.pointA, &e.pointB);
        break;
    default:
        break;
    }
}

void PlayTextLine(GameEvent* e, bool fresh)
{
    const int32_t channel = e->args[1];
    if (!fresh && channel != TEXT_CHANNEL_DEATH && channel != TEXT_CHANNEL_GAME_TEXT) {
        vl_debug_log_limited("Text line of channel %d not shown: it was old when it came", channel);
        return;
    }
    const int length = UnpackTextLine(e);
    switch (channel) {
    case TEXT_CHANNEL_NOTICE:
        if (IsPlayerIndex(e->args[2]) && playerMuted[e->args[2]])
            return;
        // Its length only, as for speech: what a whole-program run waits
        // for before it looks for the line on the screen.
        vl_debug_trace_log("Notice line shown: %d characters", length);
        AddFeedMessage(channel, e->text, e->args[2], e->args[3]);
        break;
    case TEXT_CHANNEL_SPEECH:
        // The line's length and speaker, not its words: they are another
        // player's, and the log is a trace of what the copy showed.
        vl_debug_trace_log("Spoken line of human %d shown: %d characters", e->args[2], length);
        AddFeedMessage(channel, e->text, e->args[2], e->args[3]);
        break;
    case TEXT_CHANNEL_GAME_TEXT:
        // No feed line: the line is the game's new game-wide text.
        std::memcpy(gameWideText, e->text, (size_t)length + 1);
        break;
    case TEXT_CHANNEL_PHONE:
    case TEXT_CHANNEL_DEATH:
    case TEXT_CHANNEL_ADMIN:
    case TEXT_CHANNEL_PRIVATE:
        AddFeedMessage(channel, e->text, e->args[2], e->args[3]);
        break;
    default:
        break;
    }
}

void PlayPropHit(const GameEvent& e, bool fresh)
{
    int map, x, y, z;
    UnpackEventCell(e.args, &map, &x, &y, &z);
    CellValue v = GetPropCell(map, x, y, z);
    if ((v & CELL_KIND_MASK) != CELL_KIND_BLOCK)
        return;
    const int part = UnpackPropHitPart(e.args);
    if (part != -1) {
        EmitBlockParticles(map, x, y, z, v, part, &e.pointA, &e.pointB);
        if (fresh)
            PlayGlassSound(&e.pointA);
        v |= 0x10000u << part;
        HideBrickMeshPart(map, x, y, z, part);
    }
    if (!isHost)
        StorePropCell(map, x, y, z, v);
}

void PlayVehicleChange(const GameEvent& e, bool fresh)
{
    const int32_t v = e.args[0];
    if (!IsVehicleIndex(v))
        return;
    Vehicle* vehicle = &vehicles[v];
    const int32_t part = e.args[2];
    const bool partOk = part >= 0 && part < VEHICLE_MAX_PARTS;
    switch (e.args[1]) {
    case VEHICLE_CHANGE_PART_BROKEN:
        if (!partOk) {
            vl_debug_log_limited("events: vehicle %d part %d refused", v, part);
            break;
        }
        // A body traced on its model loses the panel; a node-built body
        // loses the face.
        if (!isHost) {
            const int32_t type = vehicle->type;
            if (type >= 0 && type < VEHICLE_TYPE_COUNT && vehicleTypes[type].hasModelFile)
                vehicle->partBroken[part] = 1;
            else
                vehicle->parts[part].hitPoints = 0;
        }
        if (vehicle->type != VEHICLE_TRAIN) {
            EmitVehiclePartParticles(v, part, &e.pointA, &e.pointB);
            if (fresh)
                PlayGlassSound(&e.pointA);
        }
        break;
    case VEHICLE_CHANGE_PART_DAMAGED:
        // A burst tyre: the same change the host made to its wheel.
        if (!isHost && part >= 0 && part < VEHICLE_MAX_WHEELS) {
            VehicleWheel* wheel = &vehicle->wheels[part];
            wheel->kind = 1;
            wheel->tag |= 1;
            wheel->radius *= 0.75f;
        }
        break;
    case VEHICLE_CHANGE_PART_HEALTH_ZERO:
        if (!isHost && partOk)
            vehicle->parts[part].hitPoints = 0;
        break;
    case VEHICLE_CHANGE_PART_HEALTH_EIGHT:
        if (!isHost && partOk)
            vehicle->parts[part].hitPoints = VEHICLE_PART_START_HIT_POINTS;
        break;
    case VEHICLE_CHANGE_PART_FLAG_CLEAR:
        if (!isHost && partOk)
            vehicle->partBroken[part] = 0;
        break;
    case VEHICLE_CHANGE_HEALTH:
        if (!isHost)
            vehicle->health = e.args[2];
        break;
    case VEHICLE_CHANGE_REMOVED:
        if (isHost)
            break;
        if (vehicle->aiDriver >= 0 && vehicle->aiDriver < MAX_AI_DRIVERS)
            aiDrivers[vehicle->aiDriver].vehicleIndex = -1;
        vehicle->inUse = 0;
        break;
    default:
        break;
    }
}

// [SECTION] State carried to clients

void ApplyVehicleCreated(const GameEvent& e)
{
    const int32_t v = e.args[0];
    if (!IsVehicleIndex(v) || e.args[1] < 0 || e.args[1] >= VEHICLE_TYPE_COUNT) {
        vl_debug_log_limited("events: vehicle %d of type %d refused", v, e.args[1]);
        return;
    }
    Vehicle* vehicle = &vehicles[v];
    vehicle->inUse = 1;
    NoteVehicleInUse(v);
    vehicle->health = VEHICLE_START_HEALTH;
    vehicle->type = e.args[1];
    vehicle->spawnKind = e.args[2];
    // The record may have held a wrecked vehicle: every face and panel is
    // whole again, and no position sample is kept.
    for (int p = 0; p < VEHICLE_MAX_PARTS; p++) {
        vehicle->parts[p].hitPoints = VEHICLE_PART_START_HIT_POINTS;
        vehicle->partBroken[p] = 0;
    }
    vehicle->latestSample.tick = -1;
    vehicle->previousSample.tick = -1;
    // The seats of its type, which the seated humans are put on: the record
    // may be new or have held a vehicle of another type.
    const VehicleType& type = vehicleTypes[e.args[1]];
    vehicle->seatCount = type.seatCount < VEHICLE_MAX_SEATS ? (type.seatCount > 0 ? type.seatCount : 0)
                                                            : VEHICLE_MAX_SEATS;
    for (int s = 0; s < vehicle->seatCount; s++)
        vehicle->seats[s] = type.seats[s];
}

void ApplyItemPresence(const GameEvent& e)
{
    int present = 0, type = 0;
    const int i = UnpackItemPresenceItem(e.args, &present, &type);
    const int32_t holder = e.args[1], parent = e.args[2];
    if (!IsItemIndex(i) || holder < -1 || holder >= MAX_HUMANS || parent < -1 || parent >= MAX_ITEMS) {
        vl_debug_log_limited("events: item presence refused");
        return;
    }
    Item* item = &items[i];
    if (present && !item->inUse) {
        item->position = Vec3{0, 0, 0};
        item->samplePosition = Vec3{0, 0, 0};
        item->previousSamplePosition = Vec3{0, 0, 0};
    }
    item->inUse = present;
    if (present)
        NoteItemInUse(i);
    item->holderHuman = holder;
    item->parentItem = parent;
    item->slot = e.args[3];
    item->type = type;
}

void ApplyItemWords(const GameEvent& e)
{
    Item* item = &items[UnpackItemStateItem(e.args) & (MAX_ITEMS - 1)];
    item->phoneState = e.args[1];
    item->shownNumber = e.args[2];
    item->phoneLine = e.args[3];
}

void ApplyPlayerInfo(const GameEvent& e)
{
    PlayerInfoFields f;
    if (!UnpackPlayerInfo(&e, &f) || !IsPlayerIndex(f.player)) {
        vl_debug_log_limited("events: player info refused");
        return;
    }
    Player* p = &players[f.player];
    p->inUse = f.inUse;
    if (!f.inUse)
        return;
    p->isBot = f.isBot;
    p->humanIndex = f.humanIndex;
    p->corporation = f.corporation;
    std::memcpy(p->appearance, f.appearance, sizeof p->appearance);
    for (int k = 0; k < 2; k++) {
        p->lookPoints[k].offset = FACE_POINT_OFFSETS[k];
        p->lookPoints[k].scale = Vec3{1, 1, 1};
    }
    std::memcpy(p->name, f.name, PLAYER_INFO_NAME_LENGTH);
    p->name[PLAYER_INFO_NAME_LENGTH] = 0;
}

void ApplyPlayerState(const GameEvent& e)
{
    if (!IsPlayerIndex(e.args[0]))
        return;
    Player* p = &players[e.args[0]];
    p->money = e.args[1];
    p->shares = e.args[2];
    p->phoneNumber = e.args[3];
    RefreshPlayerMute(e.args[0]);
}

void ApplyMissionSlot(const GameEvent& e)
{
    int corporation = 0, slot = 0;
    int32_t scratch[MISSION_RECORD_WORDS] = {};
    if (!UnpackMissionSlot(e.args, &corporation, &slot, scratch))
        return;
    if (int32_t* words = CorporationMissionWords(corporation, slot))
        UnpackMissionSlot(e.args, &corporation, &slot, words);
}

void ApplyMissionText(const GameEvent& e)
{
    int corporation = 0, slot = 0;
    static int32_t scratch[MISSION_RECORD_WORDS];
    if (!UnpackMissionTextChunk(&e, &corporation, &slot, scratch))
        return;
    if (int32_t* words = CorporationMissionWords(corporation, slot))
        UnpackMissionTextChunk(&e, &corporation, &slot, words);
}

void ApplyStockPrices(const GameEvent& e)
{
    int32_t tenths[STOCK_EVENT_PRICES];
    UnpackStockPrices(e.args, tenths);
    for (int c = 0; c < STOCK_EVENT_PRICES; c++)
        SetCorporationPriceTenths(c, tenths[c]);
}

void ApplyHumanPresence(const GameEvent& e)
{
    int h = 0, present = 0, p = -1;
    if (!UnpackHumanPresence(e.args, &h, &present, &p))
        return;
    // A body shown anew has no sample yet: carrying it on from an earlier
    // showing's samples would place it where it stood then.
    if (present && !humans[h].inUse) {
        humans[h].netTick = NO_SAMPLE_TICK;
        humans[h].netPreviousTick = NO_SAMPLE_TICK;
    }
    humans[h].inUse = present;
    if (!present) {
        if (p != -1)
            players[p].humanIndex = -1;
        return;
    }
    humans[h].playerIndex = p;
    if (p == -1)
        return;
    players[p].humanIndex = h;
    // The body takes its player's two face points (offset, then scale).
    for (int k = 0; k < 2; k++) {
        const PlayerLookPoint& look = players[p].lookPoints[k];
        const float words[6] = {look.offset.x, look.offset.y, look.offset.z, look.scale.x, look.scale.y, look.scale.z};
        std::memcpy(humans[h].eyes[k], words, sizeof words);
    }
}

void ApplyRoleMessage(const GameEvent& e)
{
    const int32_t p = e.args[0];
    if (p < 0 || p > 255 || p != localPlayer)
        return;
    if (e.args[1] == 0)
        players[p].corporation = e.args[2];
}

// The state a client takes from an event it cannot simulate itself.
void ApplyClientState(GameEvent* e)
{
    switch (e->type) {
    case EVENT_VEHICLE_CREATED: ApplyVehicleCreated(*e); break;
    case EVENT_ITEM_PRESENCE: ApplyItemPresence(*e); break;
    case EVENT_ITEM_STATE: ApplyItemWords(*e); break;
    case EVENT_PLAYER_INFO: ApplyPlayerInfo(*e); break;
    case EVENT_PLAYER_STATE: ApplyPlayerState(*e); break;
    case EVENT_MISSION_STATE: ApplyMissionSlot(*e); break;
    case EVENT_STOCK_PRICES: ApplyStockPrices(*e); break;
    case EVENT_HUMAN_PRESENCE: ApplyHumanPresence(*e); break;
    case EVENT_MISSION_TEXT: ApplyMissionText(*e); break;
    case EVENT_PROP_SET: {
        int map, x, y, z;
        UnpackEventCell(e->args, &map, &x, &y, &z);
        if (e->args[3] == 0)
            SetPropCell(map, x, y, z, (CellValue)e->args[2]);
        else if (e->args[3] == 1)
            SetItemSetSpawnMask(map, x, y, z, e->args[2]);
        break;
    }
    case EVENT_ITEM_SET_CELL: {
        int map, x, y, z;
        UnpackEventCell(e->args, &map, &x, &y, &z);
        SetItemSetCell(map, x, y, z, e->args[2]);
        break;
    }
    default:
        break;
    }
}

void PlayEvent(GameEvent* e, bool fresh)
{
    switch (e->type) {
    case EVENT_EXPLOSION:
        EmitExplosionSparks(&e->pointA);
        if (fresh)
            PlayExplosionSound(&e->pointA);
        return;
    case EVENT_SOUND:
        if (fresh)
            PlaySoundAt(e->args[0], &e->pointA, nullptr, EventWordFloat(e->args[4]), EventWordFloat(e->args[5]));
        return;
    case EVENT_ITEM_SOUND:
        if (fresh && IsItemIndex(e->args[1]) && items[e->args[1]].inUse)
            PlaySoundAt(e->args[0], &items[e->args[1]].position, &items[e->args[1]].velocity,
                        EventWordFloat(e->args[4]), EventWordFloat(e->args[5]));
        return;
    case EVENT_SHOT: PlayShot(*e, fresh); return;
    case EVENT_VEHICLE_CHANGE: PlayVehicleChange(*e, fresh); return;
    case EVENT_PLAYER_MESSAGE: ApplyRoleMessage(*e); return;
    case EVENT_IMPACT: PlayImpact(*e, fresh); return;
    case EVENT_TEXT: PlayTextLine(e, fresh); return;
    case EVENT_DOORS: SetCorporationDoors(e->args[0], e->args[1]); return;
    case EVENT_PROP_HIT: PlayPropHit(*e, fresh); return;
    default:
        if (!isHost)
            ApplyClientState(e);
        return;
    }
}

}  // namespace

// [SECTION] The loop

namespace {

// The tick of the state message each event of the ring arrived with.
int32_t eventArrivalTicks[GAME_EVENT_RING_SIZE];
// The tick of the joined game's first state message; -1 none yet.
int32_t joinedGameTick = -1;

}  // namespace

void NoteEventArrival(int eventIndex, int32_t tick)
{
    eventArrivalTicks[eventIndex & GAME_EVENT_INDEX_MASK] = tick;
}

void NoteGameJoined(int32_t tick)
{
    joinedGameTick = tick;
}

void ResetEventEffects()
{
    joinedGameTick = -1;
}

void PlayEventEffects()
{
    if (gameEventRead == gameEventWrite)
        return;
    int32_t now = gameTick;
    if (replayPlaying && replaySeekTick > now)
        now = replaySeekTick;
    while (gameEventRead != gameEventWrite) {
        GameEvent* e = &gameEvents[gameEventRead & GAME_EVENT_INDEX_MASK];
        const bool fresh = (uint32_t)(now - e->tick) < EVENT_FRESH_TICKS;
        // A joined client's step takes every state message that came since
        // the one before: after a slow frame (seconds on a loaded machine)
        // the tick is far past the lines those messages brought, though each
        // was new when it came. A text line is judged by its age on arrival,
        // so a slow frame loses no chat or notice, while a line the host
        // sends late (a join) stays out of the feed. A line made since the
        // client's first message was sent while he played: a lost message
        // and its resend a slow round trip later do not make it old. Sounds
        // keep the present: the noise of seconds ago is not played.
        const bool joined = !isHost && !replayPlaying;
        const int32_t arrived = joined ? eventArrivalTicks[gameEventRead & GAME_EVENT_INDEX_MASK] : now;
        const bool sinceJoin = joined && joinedGameTick >= 0 && e->tick >= joinedGameTick && e->tick <= arrived;
        const bool freshOnArrival = (uint32_t)(arrived - e->tick) < EVENT_FRESH_TICKS;
        if (e->type == EVENT_TEXT && sinceJoin && !freshOnArrival)
            vl_debug_log_limited("Text line of channel %d came %d ticks after it was made (a resend): shown",
                                 e->args[1], (int)(arrived - e->tick));
        const bool textFresh = sinceJoin || freshOnArrival;
        PlayEvent(e, e->type == EVENT_TEXT ? textFresh : fresh);
        gameEventRead = NextGameEventIndex(gameEventRead);
    }
}
