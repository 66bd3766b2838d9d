// Proximity voice routing on the hosting program: which speakers each
// listener hears in its eight voice slots, directly, through a phone call or
// through a walkie-talkie.
#include "audio/voice.h"

#include <cmath>

#include "audio/voice_routing.h"
#include "collision/trace_ray.h"
#include "foundation/settings_values.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/item_logic.h"
#include "net/client_state.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

constexpr float SPEECH_RANGES[3] = {8.0f, 64.0f, 128.0f};   // whisper, say, yell
constexpr float RELAY_RANGE = 1.0f;
constexpr float ROUND_END_DISTANCE = 4.0f;
constexpr float GAIN_SMOOTHING = 0.125f;
constexpr float SLOT_RATIO_EPSILON = 0.01f;
constexpr float SLOT_RATIO_START = 65536.0f;
constexpr int32_t PHONE_CONNECTED = 3;
// The direct speakers' loop skips the ray where a clear line would not
// open a slot: that holds while an occluded voice never carries further.
static_assert(OCCLUDED_FACTOR > 0.0f && OCCLUDED_FACTOR <= 1.0f);

// The items that can relay a voice, in index order, while a routing pass
// is open; -1 when none is (every item is looked at).
int32_t relayItems[MAX_ITEMS];
int32_t relayItemCount = -1;
// Likewise the players in use who are not silent, in index order: the
// direct speakers a listener can hear.
int32_t speakingPlayers[MAX_PLAYERS];
int32_t speakingPlayerCount = -1;

bool ValidHuman(int h) { return h >= 0 && h < MAX_HUMANS && humans[h].inUse != 0; }
bool ValidItem(int i) { return i >= 0 && i < MAX_ITEMS && items[i].inUse != 0; }
bool ValidPlayer(int p) { return p >= 0 && p < MAX_PLAYERS && players[p].inUse != 0; }

Vec3 HeadOf(int h) { return humans[h].bones[BONE_HEAD].position; }

// A range index from a packet's 2-bit field (3 counts as a yell).
float SpeechRange(int32_t rangeMode)
{
    if (rangeMode < 0)
        rangeMode = 0;
    if (rangeMode > 2)
        rangeMode = 2;
    return SPEECH_RANGES[rangeMode];
}

float Distance(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The player whose human holds item, or -1.
int HolderPlayer(int item)
{
    const int h = items[item].holderHuman;
    if (!ValidHuman(h))
        return -1;
    for (int p = 0; p < MAX_PLAYERS; p++)
        if (players[p].inUse && players[p].humanIndex == h)
            return p;
    return -1;
}

bool Silent(int p) { return playerVoices[p].silent != 0; }

// The speaker's side of a call still carries his voice.
bool PhoneCarries(int phone)
{
    if (!ValidItem(phone) || items[phone].type != ITEM_CELL_PHONE || !ValidHuman(items[phone].holderHuman) ||
        items[phone].slot != 0 || items[phone].phoneState != PHONE_CONNECTED)
        return false;
    return ValidItem(items[phone].linkedPhone) && items[items[phone].linkedPhone].type == ITEM_CELL_PHONE;
}

bool WalkieCarries(int walkie)
{
    return ValidItem(walkie) && items[walkie].type == ITEM_WALKIE_TALKIE && ValidHuman(items[walkie].holderHuman) &&
           (items[walkie].slot == 0 || items[walkie].slot == 1) && items[walkie].transmitting != 0;
}

// An active slot already carries this speaker: directly as this human
// (relay -1), or through this relay item.
bool SlotOpenFor(const ClientState* c, int speaker, int human, int relay)
{
    for (int k = 0; k < VOICE_SLOTS_PER_CLIENT; k++) {
        const VoiceSlot* s = &c->voiceSlots[k];
        if (s->active && s->speakerPlayer == speaker && (relay < 0 ? s->speakerHuman == human : s->relayItem == relay))
            return true;
    }
    return false;
}

// What ChooseVoiceSlot weighs, worked out once for a client's slots as
// they stand: a slot out of use, and the lowest distance-to-gain value of
// the slots in use (SLOT_RATIO_START when none is lower).
struct SlotRoom
{
    bool free;
    float lowest;
};

SlotRoom RoomOf(const ClientState* c)
{
    SlotRoom room{false, SLOT_RATIO_START};
    for (int k = 0; k < VOICE_SLOTS_PER_CLIENT; k++) {
        if (c->voiceSlots[k].active == 0) {
            room.free = true;
            return room;
        }
    }
    for (int k = 0; k < VOICE_SLOTS_PER_CLIENT; k++) {
        const float value = c->voiceSlots[k].distance / (c->voiceSlots[k].gain + SLOT_RATIO_EPSILON);
        if (value < room.lowest)
            room.lowest = value;
    }
    return room;
}

// ChooseVoiceSlot(client, ratio) >= 0 for the slots RoomOf saw.
bool RoomFor(const SlotRoom& room, float ratio)
{
    return room.free || (room.lowest < SLOT_RATIO_START && room.lowest > ratio);
}

}  // namespace

float OcclusionFactor(const Vec3* point, const Vec3* listener)
{
    const float dx = point->x - listener->x, dy = point->y - listener->y, dz = point->z - listener->z;
    if (dx * dx + dy * dy + dz * dz > OCCLUSION_RANGE_SQUARED)
        return OCCLUDED_FACTOR;
    if (SegmentBlocked(point, listener))
        return OCCLUDED_FACTOR;
    return 1.0f;
}

int AcceptedViewHuman(int viewHuman, int player)
{
    if (!ValidHuman(viewHuman) || humans[viewHuman].health < 1)
        return -1;
    // While a round runs, a team player follows only his own team (the
    // client's spectator rules); the host does not take the client's word.
    if (roundState == ROUND_STATE_RUNNING && ValidPlayer(player)) {
        const int32_t corporation = players[player].corporation;
        if (corporation != CORPORATION_NONE && humans[viewHuman].corporation != corporation)
            return -1;
    }
    return viewHuman;
}

int ChooseVoiceSlot(int client, float ratio)
{
    ClientState* c = &clientStates[client];
    for (int k = 0; k < VOICE_SLOTS_PER_CLIENT; k++)
        if (c->voiceSlots[k].active == 0)
            return k;
    int best = -1;
    float bestValue = SLOT_RATIO_START;
    for (int k = 0; k < VOICE_SLOTS_PER_CLIENT; k++) {
        const float value = c->voiceSlots[k].distance / (c->voiceSlots[k].gain + SLOT_RATIO_EPSILON);
        if (value < bestValue) {
            bestValue = value;
            best = k;
        }
    }
    return best >= 0 && bestValue > ratio ? best : -1;
}

void OpenVoiceSlot(int client, int speaker, int human, int relay, int secondItem, float distance, float gain)
{
    const int k = ChooseVoiceSlot(client, gain > 0 ? distance / gain : SLOT_RATIO_START);
    if (k < 0)
        return;
    VoiceSlot* s = &clientStates[client].voiceSlots[k];
    s->active = 1;
    s->speakerPlayer = speaker;
    s->speakerHuman = human;
    s->relayItem = relay;
    s->secondItem = secondItem;
    s->distance = distance;
    s->gain = gain;
}

void UpdateProximityVoice(int client, int p)
{
    if (client < 0 || client >= CLIENT_STATE_COUNT)
        return;
    ClientState* c = &clientStates[client];
    if (voiceChat == 0) {
        for (int k = 0; k < VOICE_SLOTS_PER_CLIENT; k++)
            c->voiceSlots[k].active = 0;
        return;
    }
    const int H = ValidPlayer(p) && ValidHuman(players[p].humanIndex) ? players[p].humanIndex : -1;
    // The listening point: the player's own head, else the head of the
    // human the client follows when the host accepts that choice; else none.
    int listenerHuman = H;
    if (listenerHuman < 0)
        listenerHuman = AcceptedViewHuman(c->followedHuman, p);
    const bool hasPoint = listenerHuman >= 0;
    const Vec3 L = hasPoint ? HeadOf(listenerHuman) : Vec3{0, 0, 0};
    const bool roundOver = roundState == ROUND_STATE_OVER;

    // Keep or drop each active slot.
    for (int k = 0; k < VOICE_SLOTS_PER_CLIENT; k++) {
        VoiceSlot* s = &c->voiceSlots[k];
        if (!s->active)
            continue;
        const int q = s->speakerPlayer;
        if (!ValidPlayer(q) || Silent(q)) {
            s->active = 0;
            continue;
        }
        if (s->relayItem < 0) {
            const float range = SpeechRange(playerVoices[q].rangeMode);
            const int h = ValidHuman(players[q].humanIndex) ? players[q].humanIndex : -1;
            s->speakerHuman = h;
            if (roundOver || (H < 0 && h < 0))
                continue;
            if (h < 0 || !hasPoint || humans[h].health < 1) {
                s->active = 0;
                continue;
            }
            const Vec3 head = HeadOf(h);
            s->distance = Distance(head, L);
            s->gain += (OcclusionFactor(&head, &L) - s->gain) * GAIN_SMOOTHING;
            if (s->gain * range < s->distance)
                s->active = 0;
            continue;
        }
        const int relay = s->relayItem, own = s->secondItem;
        const bool carries = ValidItem(own) && (items[own].type == ITEM_CELL_PHONE ? PhoneCarries(own) : WalkieCarries(own));
        if (!carries || !ValidItem(relay) || !hasPoint) {
            s->active = 0;
            continue;
        }
        s->distance = Distance(items[relay].position, L);
        s->gain += (OcclusionFactor(&items[relay].position, &L) - s->gain) * GAIN_SMOOTHING;
        if (s->gain * RELAY_RANGE < s->distance)
            s->active = 0;
    }

    // Direct speakers. The slots' room is weighed again only when a slot
    // opens.
    SlotRoom room = RoomOf(c);
    const int speakerCount = speakingPlayerCount >= 0 ? speakingPlayerCount : MAX_PLAYERS;
    for (int r = 0; r < speakerCount; r++) {
        const int q = speakingPlayerCount >= 0 ? speakingPlayers[r] : r;
        if (q == p || !ValidPlayer(q) || Silent(q))
            continue;
        const int h = ValidHuman(players[q].humanIndex) ? players[q].humanIndex : -1;
        // The tests before the ray read nothing they change, so the slots'
        // own test (eight slots read) comes after the cheaper ones, which
        // leave out nearly every speaker.
        float distance, gain;
        if (roundOver || (h < 0 && H < 0)) {
            if (SlotOpenFor(c, q, h, -1))
                continue;
            distance = ROUND_END_DISTANCE;
            gain = 1.0f;
        } else {
            if (h < 0 || !hasPoint || humans[h].health < 1)
                continue;
            const Vec3 head = HeadOf(h);
            distance = Distance(head, L);
            // The world ray costs the most here, and an occluded voice
            // (half the gain) carries less than a clear one and asks a slot
            // for twice the distance: a speaker whom even a clear line would
            // leave out of range, or out of every slot, needs no ray.
            if (!(distance < SpeechRange(playerVoices[q].rangeMode)) || !RoomFor(room, distance) ||
                SlotOpenFor(c, q, h, -1))
                continue;
            gain = OcclusionFactor(&head, &L);
        }
        if (distance < gain * SpeechRange(playerVoices[q].rangeMode)) {
            OpenVoiceSlot(client, q, h, -1, -1, distance, gain);
            room = RoomOf(c);
        }
    }

    if (!hasPoint)
        return;
    // Speech through phones and walkie-talkies.
    const int relayCount = relayItemCount >= 0 ? relayItemCount : MAX_ITEMS;
    for (int r = 0; r < relayCount; r++) {
        const int v = relayItemCount >= 0 ? relayItems[r] : r;
        if (!ValidItem(v))
            continue;
        if (items[v].type == ITEM_CELL_PHONE && PhoneCarries(v)) {
            const int speaker = HolderPlayer(v);
            const int w = items[v].linkedPhone;
            if (speaker < 0 || Silent(speaker) || SlotOpenFor(c, speaker, -1, w) || items[w].linkedPhone != v)
                continue;
            const float distance = Distance(items[w].position, L);
            const float gain = OcclusionFactor(&items[w].position, &L);
            if (distance < gain * RELAY_RANGE)
                OpenVoiceSlot(client, speaker, -1, w, v, distance, gain);
        } else if (items[v].type == ITEM_WALKIE_TALKIE && WalkieCarries(v)) {
            const int speaker = HolderPlayer(v);
            if (speaker < 0 || Silent(speaker))
                continue;
            const WalkieChannel* channel = &walkieChannels[items[v].channel & (WALKIE_CHANNEL_COUNT - 1)];
            const int count = channel->count < WALKIE_CHANNEL_CAPACITY ? channel->count : WALKIE_CHANNEL_CAPACITY;
            for (int j = 0; j < count; j++) {
                const int w = channel->items[j];
                if (w == v || !ValidItem(w) || SlotOpenFor(c, speaker, -1, w))
                    continue;
                const float distance = Distance(items[w].position, L);
                const float gain = OcclusionFactor(&items[w].position, &L);
                if (distance < gain * RELAY_RANGE)
                    OpenVoiceSlot(client, speaker, -1, w, v, distance, gain);
            }
        }
    }
}

void BeginVoiceRoutingPass()
{
    relayItemCount = 0;
    for (int v = 0; v < MAX_ITEMS; v++)
        if (ValidItem(v) && (items[v].type == ITEM_CELL_PHONE || items[v].type == ITEM_WALKIE_TALKIE))
            relayItems[relayItemCount++] = v;
    speakingPlayerCount = 0;
    for (int q = 0; q < MAX_PLAYERS; q++)
        if (ValidPlayer(q) && !Silent(q))
            speakingPlayers[speakingPlayerCount++] = q;
}

void EndVoiceRoutingPass()
{
    relayItemCount = -1;
    speakingPlayerCount = -1;
}
