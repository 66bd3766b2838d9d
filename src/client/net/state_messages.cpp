// SendSnapshots and the three layouts it sends. The order of one call:
// the snapshot sequence advances, the ring entry is stored, the replay
// frame recorded, the directory refreshed, then each client served within
// its send budget, and the directory sent to administrators.
#include "net/state_messages.h"

#include <cstring>

#include "foundation/invariant.h"
#include "humans/human.h"
#include "net/bit_stream.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/game_event_wire.h"
#include "net/host_receive.h"
#include "net/listen_server.h"
#include "net/quantizers.h"
#include "net/replays.h"
#include "net/snapshot_schedule.h"
#include "net/world_snapshot.h"
#include "records/voice.h"
#include "rules/corporation.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/map_choice.h"
#include "rules/race_mode.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "sim/sim_calls.h"
#include "world/building_placement.h"

DirectoryEntry playerDirectory[PLAYER_DIRECTORY_SIZE];
void (*replayFrameRecorder)() = RecordReplayFrame;

namespace {

constexpr int ROUND_STATE_BITS = 4;
constexpr int ROUND_FLAG_PLAYERS = 32;
constexpr int ROUND_TEAMS = 3;
constexpr int STATE_CORPORATIONS = 5;
constexpr int SUN_ANGLE_BITS = 16;
constexpr int32_t EVENT_INDEX_MASK = 0xFFFF;
constexpr int HUMAN_INDEX_BITS = 10;
constexpr int PHONE_TEXT_MASK = 63;
constexpr int32_t PRICE_LIST_MAX = 255;

void Bits(int32_t value, int n)
{
    WriteBits(&value, n);
}

// The low n bits of value: what WriteBits keeps of it, so that fields
// joined into one write come out as they would one by one.
int32_t FieldBits(int32_t value, int n)
{
    return (int32_t)((uint32_t)value & ((1u << n) - 1));
}

// A voice slot's head (active bit, speaker, human, relay) and a voice
// packet's (ring slot, length, range) each go out as one field.
constexpr int VOICE_SLOT_BITS = 6;
constexpr int VOICE_LENGTH_BITS = 11;
constexpr int VOICE_RANGE_BITS = 2;
constexpr int VOICE_PACKET_HEAD_BITS = VOICE_SLOT_BITS + VOICE_LENGTH_BITS + VOICE_RANGE_BITS;
constexpr int VOICE_SLOT_HEAD_BITS = 1 + VOICE_SPEAKER_PLAYER_BITS + VOICE_SPEAKER_HUMAN_BITS + VOICE_RELAY_ITEM_BITS;
static_assert(VOICE_SLOT_HEAD_BITS <= MAX_FIELD_BITS && VOICE_PACKET_HEAD_BITS <= MAX_FIELD_BITS);
static_assert(VOICE_PACKETS <= 1 << VOICE_SLOT_BITS && VOICE_PACKET_BYTES <= 1 << VOICE_LENGTH_BITS);

void Raw32(int32_t value)
{
    WriteBytes(&value, 4, 1);
}

void RawFloat(float value)
{
    WriteBytes(&value, 4, 1);
}

// The totals of the weekly contest by team: the Versus week's two sides
// keep theirs in versusScores; the third team has none.
int32_t TeamTotal(int team)
{
    return team < VERSUS_TEAMS ? versusScores[team] : 0;
}

void WriteRoundSection()
{
    Bits(roundState, ROUND_STATE_BITS);
    if (roundState == ROUND_STATE_WAITING)
        for (int p = 0; p < ROUND_FLAG_PLAYERS; p++)
            Bits(players[p].ready & 1, 1);
    if (roundState == ROUND_STATE_WAITING || roundState == ROUND_STATE_OVER)
        for (int t = 0; t < ROUND_TEAMS; t++) {
            Bits(corporations[t].roundValue & 0xFFFF, 16);
            Bits(TeamTotal(t) & 0xFFFF, 16);
        }
    Bits(roundTimer & 0xFFFFFF, 24);
    Bits(raceClock, 16);
    Bits(worldClock & 0x3FFFFFFF, 30);
    for (int c = 0; c < STATE_CORPORATIONS; c++)
        Bits(corporations[c].memberCount, 6);
}

void WriteOwnHuman(int h)
{
    const Human* hu = &humans[h];
    RawFloat(hu->yaw);
    RawFloat(hu->pitch);
    RawFloat(hu->lookYawInput);
    RawFloat(hu->lookPitchInput);
    // The heading the body has turned to: the client measures its aim
    // from it and sends it back with every input.
    RawFloat(hu->turnAngle);
    Bits(hu->turnEnabled & 1, 1);
    Bits(hu->pain, 8);
    Bits(hu->actionHand, 8);   // -1 arrives as 255
    Bits(hu->actionPercent, 7);
    Bits(hu->actionKind, 4);
    Bits(hu->moveMode, 4);
    Bits(hu->actionParam, 8);
    Bits(hu->blood, 7);
    for (int k = 0; k < HUMAN_PART_GROUP_COUNT; k++)
        Bits(hu->partHealth[k], 7);
    Bits(hu->stamina, 8);
    Bits(hu->energy, 8);
}

// The offers of the placed building the player's shop menu names: count,
// then per offer item type, price and variant (none for a building that
// does not exist).
void WritePriceList(int32_t building)
{
    const PlacedBuilding* b = nullptr;
    if (placedBuildings != nullptr && building >= 0 && building < placedBuildingCount)
        b = &placedBuildings[building];
    int32_t count = b == nullptr ? 0 : b->offerCount;
    count = count < 0 ? 0 : count > MAX_SHOP_OFFERS ? MAX_SHOP_OFFERS : count;
    count = count > PRICE_LIST_MAX ? PRICE_LIST_MAX : count;
    Bits(count, 8);
    for (int k = 0; k < count; k++) {
        Bits(b->offers[k].type, 8);
        Bits(b->offers[k].price, 24);
        Bits(b->offers[k].extra, 4);
    }
}

void WritePlayerSection(int p)
{
    const Player* player = &players[p];
    Bits(p, 8);
    const int h = player->humanIndex >= 0 && player->humanIndex < MAX_HUMANS ? player->humanIndex : -1;
    Bits(h, HUMAN_INDEX_BITS);
    if (h != -1)
        WriteOwnHuman(h);
    Vec3 head = {0, 0, 0};
    if (h != -1)
        head = humans[h].bones[BONE_HEAD].velocity;
    RawFloat(head.x);
    RawFloat(head.y);
    RawFloat(head.z);
    Bits(player->corporation >= 0 && player->corporation < CORPORATION_COUNT ? 1 : 0, 1);
    Bits(player->menu, 8);
    // The menu's argument: the shop building whose offers the menu shows
    // (none goes as all ones). The client's own menu choice stays its own.
    Bits(player->shopBuilding, 16);
    if (player->menu == PRICE_LIST_MENU)
        WritePriceList(player->shopBuilding);
    Raw32(player->money);
    Raw32(player->corporationFunds);
    Raw32(player->budget);
    Raw32(player->score);
    Raw32(player->crimePoints);
    Bits(player->respawnDelay, 16);
    Bits(player->commandWrite, 8);
    Bits(player->healthShown, 10);
    Bits(player->role, 6);
    Bits(player->commandDelay, 8);
    for (int s = 0; s < PLAYER_HANDS_SUMMARY_SLOTS; s++) {
        const PlayerHandsSummary* list = &player->handsSummary[s];
        const int32_t n = list->count < 0 ? 0 : list->count > 8 ? 8 : list->count;
        Bits(n, 4);
        for (int k = 0; k < n; k++)
            Bits(list->codes[k], 16);
    }
    const int32_t q = player->phoneMenuCount < 0                      ? 0
                      : player->phoneMenuCount > PLAYER_PHONE_MENU_SIZE ? PLAYER_PHONE_MENU_SIZE
                                                                        : player->phoneMenuCount;
    Bits(q, 8);
    for (int k = 0; k < q; k++) {
        const PlayerPhoneMenuEntry* e = &player->phoneMenu[k];
        Raw32(e->code);
        const int32_t length = (int32_t)strnlen(e->text, sizeof e->text) & PHONE_TEXT_MASK;
        Bits(length, 6);
        WriteBytes(e->text, 1, length);
        Raw32(e->value);
    }
    Bits(player->resetWord & 0xFF, 8);
}

// A voice packet: its head (ring slot, length, range) in one field, then
// its bytes from the next whole byte.
void WriteVoicePacket(const PlayerVoice* v, int32_t ps)
{
    int32_t length = v->packetLengths[ps];
    if (length < 0 || length >= VOICE_PACKET_BYTES)
        length = 0;
    Bits(ps | length << VOICE_SLOT_BITS | FieldBits(v->packetRanges[ps], VOICE_RANGE_BITS)
                                              << (VOICE_SLOT_BITS + VOICE_LENGTH_BITS),
         VOICE_PACKET_HEAD_BITS);
    WriteBytes(v->packets[ps], 1, length);
}

// A speaker's packets after his first go out the same in every listener's
// message of a send step: the first packet's bytes leave the message at a
// whole byte, and the rest are whole bytes from there on. The first
// listener's copy of them is kept for the others while the step's voice
// pass is open (voiceTailPass non-zero); a tail longer than the room is
// written each time.
constexpr int VOICE_TAIL_BYTES = 1024;
struct VoiceTail
{
    uint32_t pass;
    int32_t size;
    uint8_t bytes[VOICE_TAIL_BYTES];
};
VoiceTail voiceTails[PLAYER_VOICE_COUNT];
uint32_t voiceTailPass;
uint32_t voiceTailPasses;

}  // namespace

void BeginVoiceSections()
{
    if (++voiceTailPasses == 0) {
        std::memset(voiceTails, 0, sizeof voiceTails);
        voiceTailPasses = 1;
    }
    voiceTailPass = voiceTailPasses;
}

void EndVoiceSections()
{
    voiceTailPass = 0;
}

void WriteVoiceSection(int k, int p)
{
    simCalls.updateProximityVoice(k, p);
    ClientState* cs = &clientStates[k];
    for (int s = 0; s < VOICE_SLOTS_PER_CLIENT; s++) {
        const VoiceSlot* slot = &cs->voiceSlots[s];
        if (!slot->active) {
            Bits(0, 1);
            continue;
        }
        // The active bit, speaker, human and relay in one field, as the
        // four would have been written (the first lowest).
        Bits(1 | FieldBits(slot->speakerPlayer, VOICE_SPEAKER_PLAYER_BITS) << 1 |
                 FieldBits(slot->speakerHuman, VOICE_SPEAKER_HUMAN_BITS) << (1 + VOICE_SPEAKER_PLAYER_BITS) |
                 FieldBits(slot->relayItem, VOICE_RELAY_ITEM_BITS)
                     << (1 + VOICE_SPEAKER_PLAYER_BITS + VOICE_SPEAKER_HUMAN_BITS),
             VOICE_SLOT_HEAD_BITS);
        const int speaker = slot->speakerPlayer;
        if (speaker < 0 || speaker >= PLAYER_VOICE_COUNT) {
            for (int j = 0; j < STATE_VOICE_PACKETS; j++) {
                Bits(0, VOICE_PACKET_HEAD_BITS);
                WriteBytes(nullptr, 1, 0);
            }
            continue;
        }
        PlayerVoice* v = &playerVoices[speaker];
        const int32_t w = v->packetWriteIndex & (VOICE_PACKETS - 1);
        v->packetWriteIndex = w;
        WriteVoicePacket(v, (w - STATE_VOICE_PACKETS) & (VOICE_PACKETS - 1));
        VoiceTail* tail = &voiceTails[speaker];
        // Only a copy that fits whole: one that does not writes packet by
        // packet, so that an overflowing message ends where it always did.
        if (voiceTailPass != 0 && tail->pass == voiceTailPass && !MessageWriteFailed() &&
            tail->size <= MESSAGE_BUFFER_SIZE - sendStream.size) {
            WriteBytes(tail->bytes, 1, tail->size);
            continue;
        }
        const int32_t from = sendStream.size;
        for (int j = STATE_VOICE_PACKETS - 1; j >= 1; j--)
            WriteVoicePacket(v, (w - j) & (VOICE_PACKETS - 1));
        const int32_t size = sendStream.size - from;
        if (voiceTailPass != 0 && !MessageWriteFailed() && size <= VOICE_TAIL_BYTES) {
            std::memcpy(tail->bytes, sendStream.data + from, (size_t)size);
            tail->size = size;
            tail->pass = voiceTailPass;
        }
    }
}

namespace {

void WriteEventSection(int k)
{
    ClientState* cs = &clientStates[k];
    Bits(gameEventWrite & EVENT_INDEX_MASK, 16);
    const int32_t first = cs->eventAck & EVENT_INDEX_MASK;
    int32_t count = (gameEventWrite - first) & EVENT_INDEX_MASK;
    if (count > STATE_MESSAGE_EVENTS)
        count = STATE_MESSAGE_EVENTS;
    WriteStateEvents(k);
    cs->eventAck = (first + count) & EVENT_INDEX_MASK;
}

void ChooseViewpoint(int k, int p)
{
    ClientState* cs = &clientStates[k];
    const int h = players[p].humanIndex;
    if (h >= 0 && h < MAX_HUMANS && humans[h].inUse && humans[h].health > 0)
        cs->viewpoint = humans[h].position;
    else if (roundState == ROUND_STATE_RUNNING)
        cs->viewpoint = cs->cameraPosition;
    else
        cs->viewpoint = {0, 0, 0};
}

}  // namespace

int FindFreeDirectoryEntry()
{
    for (int i = 0; i < PLAYER_DIRECTORY_SIZE; i++)
        if (!playerDirectory[i].inUse)
            return i;
    return -1;
}

void UpdatePlayerDirectory()
{
    for (DirectoryEntry& e : playerDirectory)
        if (e.inUse && --e.ttl < 0)
            e.inUse = 0;
    for (int k = 0; k < clientCount; k++) {
        ClientState* cs = &clientStates[k];
        const int p = cs->playerIndex;
        if (p < 0 || p >= MAX_PLAYERS)
            continue;
        const int32_t a = players[p].accountIndex;
        if (a == -1)
            continue;
        if (cs->directorySlot < 0 || cs->directorySlot >= PLAYER_DIRECTORY_SIZE) {
            cs->directorySlot = -1;
            for (int i = 0; i < PLAYER_DIRECTORY_SIZE && cs->directorySlot < 0; i++)
                if (playerDirectory[i].inUse && playerDirectory[i].accountIndex == a)
                    cs->directorySlot = i;
            if (cs->directorySlot < 0)
                cs->directorySlot = FindFreeDirectoryEntry();
            if (cs->directorySlot < 0)
                continue;
        }
        DirectoryEntry* e = &playerDirectory[cs->directorySlot];
        e->inUse = 1;
        e->ttl = DIRECTORY_ENTRY_TTL;
        e->accountIndex = a;
        std::memcpy(e->name, players[p].name, PLAYER_DIRECTORY_NAME_SIZE);
        e->name[PLAYER_DIRECTORY_NAME_SIZE - 1] = 0;
        e->phoneNumber = players[p].phoneNumber;
    }
}

void SendPlayerDirectory(int k)
{
    VL_ASSERT_INDEX(k, CLIENT_STATE_COUNT);
    BeginMessage(MSG_PLAYER_DIRECTORY);
    for (const DirectoryEntry& e : playerDirectory) {
        Bits(e.inUse ? 1 : 0, 1);
        if (!e.inUse)
            continue;
        Raw32(e.accountIndex);
        WriteBytes(e.name, 1, PLAYER_DIRECTORY_NAME_SIZE);
        Raw32(e.phoneNumber);
    }
    const ClientState* cs = &clientStates[k];
    SendPacket(cs->address, cs->port, cs->peerId);
}

void WriteGameInformation()
{
    BeginMessage(MSG_GAME_INFO);
    Raw32(gameSerial);
    Bits(gameMode, 4);
    Bits(weeklyRounds, 4);
    Bits(roundNumber, 8);
    char map[MAP_NAME_SIZE] = {};
    std::memcpy(map, mapName, strnlen(mapName, MAP_NAME_SIZE - 1));
    WriteBytes(map, 1, MAP_NAME_SIZE);
    WriteAngle(sunAngle, SUN_ANGLE_BITS);
    WriteAngle(sunTilt, SUN_ANGLE_BITS);
    if (gameMode == GAME_MODE_VERSUS)
        Bits(resetSettings.versusMoveDelay, 8);
}

void WriteStateMessage(int k)
{
    VL_ASSERT_INDEX(k, clientCount);
    ClientState* cs = &clientStates[k];
    const int p = cs->playerIndex;
    VL_ASSERT_INDEX(p, MAX_PLAYERS);
    ChooseViewpoint(k, p);
    BeginMessage(MSG_TICK_STATE);
    Raw32(gameSerial);
    Raw32(gameTick);
    WriteRoundSection();
    WritePlayerSection(p);
    WriteWorldSnapshot(k, p);
    WriteVoiceSection(k, p);
    WriteEventSection(k);
    Raw32(cs->stateSequence);
    cs->stateSequence++;
    Raw32(cs->pingSequence);
    Raw32(cs->pingTime);
}

void SendSnapshots()
{
    const int n = clientCount;
    snapshotTick++;
    BuildWorldSnapshot();
    BeginSnapshotStep();
    if (replayFrameRecorder != nullptr)
        replayFrameRecorder();
    UpdatePlayerDirectory();
    // One system call carries many clients' datagrams.
    BeginDatagramBatch();
    if (simCalls.beginVoiceRoutingPass != nullptr)
        simCalls.beginVoiceRoutingPass();
    BeginVoiceSections();
    for (int k = 0; k < n; k++) {
        ClientState* cs = &clientStates[k];
        if (cs->sendCredit > 0)
            continue;
        // A record whose player was taken over by a rejoin has no player to
        // describe; the next receive pass drops it.
        if (cs->playerIndex < 0 || cs->playerIndex >= MAX_PLAYERS)
            continue;
        if (cs->ackedGameSerial != gameSerial)
            WriteGameInformation();
        else
            WriteStateMessage(k);
        cs->sendCredit += SentMessageSize();
        SendPacket(cs->address, cs->port, cs->peerId);
    }
    EndVoiceSections();
    if (simCalls.endVoiceRoutingPass != nullptr)
        simCalls.endVoiceRoutingPass();
    EndSnapshotStep();
    for (int k = 0; k < n; k++)
        if (clientStates[k].isAdmin && ((gameTick ^ k) & DIRECTORY_TICK_MASK) == 0)
            SendPlayerDirectory(k);
    EndDatagramBatch();
}

void ResetStateMessages()
{
    std::memset(playerDirectory, 0, sizeof playerDirectory);
    replayFrameRecorder = RecordReplayFrame;
}
