// The client's message loop, the state message it applies and the input
// message it sends. The state message is read in the order the host writes
// it; every index that arrives is checked against its table before use, and
// a message whose index is out of range is given up at that field (what came
// before it stays applied, as with a message cut short).
//
// [SECTION] Message loop
// [SECTION] State message
// [SECTION] Input message
#include "net/client_messages.h"

#include <cstdio>
#include <cstring>

#include "draw/front_end.h"
#include "foundation/clear_table.h"
#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "humans/human.h"
#include "items/item.h"
#include "net/admission.h"
#include "net/bit_stream.h"
#include "net/client_input_wire.h"
#include "net/datagram_transport.h"
#include "net/event_effects.h"
#include "net/game_event_wire.h"
#include "net/server_browser.h"
#include "net/session.h"
#include "net/state_messages.h"
#include "net/state_records.h"
#include "net/wire_coder.h"
#include "net/world_snapshot.h"
#include "records/voice.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/race_mode.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "world/building_placement.h"

int32_t pingMs;
int32_t receivedFlags[RECEIVED_FLAG_COUNT];
int32_t silentTicks;
int32_t stateArrived;
int32_t pingSequence;
ClientViewSource clientViewSource;

// The game whose relevance the client's slot table holds; -1 none. The
// host starts every client's slots afresh at a game reset, so the first
// state message of another game clears the client's copy to match.
static int32_t receiverGameSerial = -1;
static int32_t receiverSerialKnown;
// The player and human the state messages named last (for the log).
static int32_t loggedPlayer = -1;
static int32_t loggedHuman = -1;
// The clock when the server was last heard (a game information or state
// message) or the connection began.
static uint32_t lastHeardMs;

namespace {

constexpr int ROUND_STATE_BITS = 4;
constexpr int ROUND_FLAG_PLAYERS = 32;
constexpr int ROUND_TEAMS = 3;
constexpr int STATE_CORPORATIONS = 5;
constexpr int HUMAN_INDEX_BITS = 10;
constexpr int32_t HUMAN_NONE = 1023;
constexpr int32_t SHOP_BUILDING_NONE = 0xFFFF;   // 16 bits, all ones
constexpr int BYTE_NONE = 255;
constexpr int SUMMARY_COUNT_BITS = 4;
constexpr int SUMMARY_KEPT = 8;
constexpr int PHONE_TEXT_BITS = 6;
constexpr int PRICE_TYPE_BITS = 8;
constexpr int PRICE_VALUE_BITS = 24;
constexpr int PRICE_VARIANT_BITS = 4;
constexpr int VOICE_SLOT_BITS = 6;
constexpr int VOICE_LENGTH_BITS = 11;
constexpr int VOICE_RANGE_BITS = 2;
constexpr int32_t VOICE_RING_MASK = VOICE_PACKETS - 1;
constexpr int32_t COMMAND_RING_MASK = PLAYER_COMMAND_RING_SIZE - 1;

// [SECTION] Message loop

// The directory persists across games; an entry sent as unused keeps its
// other fields and is no longer listed.
void ReadDirectoryEntry(DirectoryEntry* e)
{
    int32_t inUse = e->inUse;
    if (!ReadBits(&inUse, 1))
        return;
    e->inUse = inUse;
    if (!inUse)
        return;
    ReadBytes(&e->accountIndex, 4, 1);
    ReadBytes(e->name, 1, PLAYER_DIRECTORY_NAME_SIZE);
    e->name[PLAYER_DIRECTORY_NAME_SIZE - 1] = 0;
    ReadBytes(&e->phoneNumber, 4, 1);
}

void LeaveSilentServer()
{
    silentTicks = 0;
    char cause[64];
    std::snprintf(cause, sizeof cause, "nothing heard from the server for %d s",
                  (int)((SERVER_SILENCE_MS + 500) / 1000));
    LeaveGameBecause(cause);
}

// The server's text (6 bits of length, then its bytes, of which only those
// that arrived are taken) as the cause of leaving.
void LeaveWithServerText()
{
    int32_t length = 0;
    char text[SERVER_TEXT_MAX + 1] = {};
    if (ReadBits(&length, SERVER_TEXT_LENGTH_BITS)) {
        const int32_t available = RawBytesLeft();
        int32_t n = length < available ? length : available;
        n = n < 0 ? 0 : n > SERVER_TEXT_MAX ? SERVER_TEXT_MAX : n;
        if (n > 0)
            ReadBytes(text, 1, n);
        text[n] = '\0';
        for (int32_t k = 0; k < n; k++)
            if ((unsigned char)text[k] < ' ' || (unsigned char)text[k] > '~')
                text[k] = '?';
    }
    LeaveGameBecause(text[0] != '\0' ? text : "the server dropped you");
}

}  // namespace

void ReadPlayerDirectory()
{
    for (DirectoryEntry& e : playerDirectory)
        ReadDirectoryEntry(&e);
}

void ReceiveServerMessages()
{
    silentTicks += 1;
    if (silentTicks >= SERVER_SILENCE_LIMIT) {
        LeaveSilentServer();
        return;
    }
    while (ReceivePacket() > 0) {
        // Anyone can send to our port: only the joined server is heard.
        if (!FromChosenServer())
            continue;
        uint8_t type = 0;
        if (!ReadBytes(&type, 1, 1))
            continue;
        if (type == MSG_GAME_INFO) {
            silentTicks = 0;
            lastHeardMs = vl_GetTicks();
            ReadGameInformation();
        } else if (type == MSG_TICK_STATE) {
            silentTicks = 0;
            lastHeardMs = vl_GetTicks();
            ApplyStateMessage();
        } else if (type == MSG_SERVER_TEXT) {
            // The server dropped this client and says why.
            LeaveWithServerText();
            return;
        } else if (type == MSG_PLAYER_DIRECTORY) {
            // The host sends the directory only to administrators.
            if (localPlayer >= 0 && localPlayer < MAX_PLAYERS)
                players[localPlayer].isAdmin = 1;
            ReadPlayerDirectory();
        }
    }
    // Checked after the waiting messages are taken: a long stall of this
    // copy's own (a level generated) is not the server's silence.
    if (vl_GetTicks() - lastHeardMs >= SERVER_SILENCE_MS)
        LeaveSilentServer();
}

// [SECTION] State message

namespace {

int32_t Bits(int n, int32_t fallback)
{
    int32_t v = fallback;
    ReadBits(&v, n);
    return v;
}

int32_t ByteIndex(int32_t fallback)
{
    int32_t v = fallback;
    if (ReadBits(&v, 8) && v == BYTE_NONE)
        return -1;
    return v;
}

// An index into a table of count records in n bits: all ones is none, and
// so is a value past the table, which no consumer may take as an index.
int32_t TableIndex(int n, int32_t count, int32_t fallback)
{
    int32_t v = fallback;
    if (!ReadBits(&v, n))
        return v;
    return v < count && v != (1 << n) - 1 ? v : -1;
}

void ReadRoundSection()
{
    roundState = Bits(ROUND_STATE_BITS, roundState);
    if (roundState == ROUND_STATE_WAITING)
        for (int p = 0; p < ROUND_FLAG_PLAYERS; p++)
            players[p].ready = Bits(1, players[p].ready);
    if (roundState == ROUND_STATE_WAITING || roundState == ROUND_STATE_OVER)
        for (int t = 0; t < ROUND_TEAMS; t++) {
            ReadSignedBits(&corporations[t].roundValue, 16);
            // The third team has no weekly total to keep.
            int32_t total = t < VERSUS_TEAMS ? versusScores[t] : 0;
            ReadSignedBits(&total, 16);
            if (t < VERSUS_TEAMS)
                versusScores[t] = total;
        }
    roundTimer = Bits(24, roundTimer);
    raceClock = Bits(16, raceClock);
    worldClock = Bits(30, worldClock);
    for (int c = 0; c < STATE_CORPORATIONS; c++)
        corporations[c].memberCount = Bits(6, corporations[c].memberCount);
}

void ReadOwnHuman(Human* h)
{
    ReadBytes(&h->yaw, 4, 1);
    ReadBytes(&h->pitch, 4, 1);
    ReadBytes(&h->lookYawInput, 4, 1);
    ReadBytes(&h->lookPitchInput, 4, 1);
    ReadBytes(&h->turnAngle, 4, 1);
    h->turnEnabled = Bits(1, h->turnEnabled);
    h->pain = Bits(8, h->pain);
    h->actionHand = ByteIndex(h->actionHand);
    h->actionPercent = Bits(7, h->actionPercent);
    h->actionKind = Bits(4, h->actionKind);
    h->moveMode = Bits(4, h->moveMode);
    h->actionParam = Bits(8, h->actionParam);
    h->blood = Bits(7, h->blood);
    for (int k = 0; k < HUMAN_PART_GROUP_COUNT; k++)
        h->partHealth[k] = Bits(7, h->partHealth[k]);
    h->stamina = Bits(8, h->stamina);
    h->energy = Bits(8, h->energy);
}

// The price list of the shop the player's menu shows: kept in the placed
// building it names, as many entries as the building holds; a building
// outside the table takes nothing, and the entries are passed over.
void ReadPriceList(int32_t building)
{
    PlacedBuilding* b = nullptr;
    if (placedBuildings != nullptr && building >= 0 && building < placedBuildingCount)
        b = &placedBuildings[building];
    const int32_t n = Bits(8, 0);
    for (int k = 0; k < n; k++) {
        ShopOffer read{0, 0, 0};
        read.type = Bits(PRICE_TYPE_BITS, 0);
        read.price = Bits(PRICE_VALUE_BITS, 0);
        read.extra = Bits(PRICE_VARIANT_BITS, 0);
        if (b != nullptr && k < MAX_SHOP_OFFERS)
            b->offers[k] = read;
    }
    if (b != nullptr)
        b->offerCount = n < MAX_SHOP_OFFERS ? n : MAX_SHOP_OFFERS;
}

// The local player's private part. 0 when the message names a player or a
// human outside the tables (the rest cannot be read then).
int ReadPlayerSection()
{
    int32_t p = localPlayer;
    if (!ReadBits(&p, 8))
        return 0;
    localPlayer = p;   // 8 bits: always inside the 256 players
    Player* player = &players[p];
    int32_t h = player->humanIndex;
    if (!ReadBits(&h, HUMAN_INDEX_BITS))
        return 0;
    if (h == HUMAN_NONE) {
        h = -1;
    } else if (h >= MAX_HUMANS) {
        vl_debug_log_limited("net: state message for human %d dropped", (int)h);
        return 0;
    }
    // Logged when the server's word changes (events may have set the
    // record's index before): a join's trace for bug reports.
    if (p != loggedPlayer || h != loggedHuman) {
        loggedPlayer = p;
        loggedHuman = h;
        if (h == -1)
            vl_debug_log("net: this client's player %d has no human", (int)p);
        else
            vl_debug_log("net: this client's player %d has human %d", (int)p, (int)h);
    }
    player->humanIndex = h;
    if (h != -1)
        ReadOwnHuman(&humans[h]);
    Vec3 head{0, 0, 0};
    ReadBytes(&head, 4, 3);
    if (h != -1 && !MessageReadFailed())
        humans[h].bones[BONE_HEAD].velocity = head;
    Bits(1, 0);   // employed: the HUD takes it from the corporation
    player->menu = Bits(8, player->menu);
    // The shop building the menu names. It is not the menu choice: that is
    // what this client's player picks, and a choice read from here would be
    // sent back as a command every frame.
    const int32_t building = Bits(16, player->shopBuilding & SHOP_BUILDING_NONE);
    player->shopBuilding = building == SHOP_BUILDING_NONE ? -1 : building;
    if (player->menu == PRICE_LIST_MENU)
        ReadPriceList(player->shopBuilding);
    ReadBytes(&player->money, 4, 1);
    ReadBytes(&player->corporationFunds, 4, 1);
    ReadBytes(&player->budget, 4, 1);
    ReadBytes(&player->score, 4, 1);
    ReadBytes(&player->crimePoints, 4, 1);
    player->respawnDelay = Bits(16, player->respawnDelay);
    // The host's write index of this player's commands: the client sends
    // again from there.
    player->commandRead = Bits(8, player->commandRead) & COMMAND_RING_MASK;
    player->healthShown = Bits(10, player->healthShown);
    if (h != -1)
        humans[h].health = player->healthShown;
    player->role = Bits(6, player->role);
    player->commandDelay = Bits(8, player->commandDelay);
    for (int s = 0; s < PLAYER_HANDS_SUMMARY_SLOTS; s++) {
        PlayerHandsSummary* list = &player->handsSummary[s];
        const int32_t n = Bits(SUMMARY_COUNT_BITS, 0);
        for (int k = 0; k < n; k++) {
            const int32_t code = Bits(16, 0);
            if (k < SUMMARY_KEPT)
                list->codes[k] = code;
        }
        list->count = n < SUMMARY_KEPT ? n : SUMMARY_KEPT;
    }
    const int32_t q = Bits(8, 0);
    for (int k = 0; k < q; k++) {
        PlayerPhoneMenuEntry scratch;
        PlayerPhoneMenuEntry* e = k < PLAYER_PHONE_MENU_SIZE ? &player->phoneMenu[k] : &scratch;
        ReadBytes(&e->code, 4, 1);
        const int32_t length = Bits(PHONE_TEXT_BITS, 0);   // at most 63: fits the 64-byte text
        std::memset(e->text, 0, sizeof e->text);
        ReadBytes(e->text, 1, length);
        e->text[length] = 0;
        ReadBytes(&e->value, 4, 1);
    }
    player->phoneMenuCount = q < PLAYER_PHONE_MENU_SIZE ? q : PLAYER_PHONE_MENU_SIZE;
    player->resetWord = Bits(8, player->resetWord);
    return 1;
}

void ReadTalker(TalkerStream* t)
{
    int32_t active = t->active;
    if (!ReadBits(&active, 1))
        return;
    t->active = active;
    if (!active) {
        std::memset(t->packetLengths, 0, sizeof t->packetLengths);
        return;
    }
    t->speakerPlayer = TableIndex(VOICE_SPEAKER_PLAYER_BITS, MAX_PLAYERS, t->speakerPlayer);
    t->speakerHuman = TableIndex(VOICE_SPEAKER_HUMAN_BITS, MAX_HUMANS, t->speakerHuman);
    t->relayItem = TableIndex(VOICE_RELAY_ITEM_BITS, MAX_ITEMS, t->relayItem);
    int32_t last = -1;
    for (int j = 0; j < STATE_VOICE_PACKETS; j++) {
        int32_t slot = 0;
        if (!ReadBits(&slot, VOICE_SLOT_BITS))
            return;
        last = slot;
        // 11 bits may claim up to 2047 bytes: a slot holds 2048.
        t->packetLengths[slot] = Bits(VOICE_LENGTH_BITS, t->packetLengths[slot]);
        t->packetRanges[slot] = Bits(VOICE_RANGE_BITS, t->packetRanges[slot]);
        ReadBytes(t->packets[slot], 1, t->packetLengths[slot]);
    }
    t->packetWriteIndex = (last + 1) & VOICE_RING_MASK;
}

// Marks tick t as arrived and the ticks skipped since the previous one as not.
void NoteArrival(int32_t previous, int32_t t)
{
    const int64_t gap = (int64_t)t - previous;
    if (gap > 0 && gap < RECEIVED_FLAG_COUNT)
        for (int32_t k = previous + 1; k < t; k++)
            receivedFlags[k & (RECEIVED_FLAG_COUNT - 1)] = 0;
    receivedFlags[t & (RECEIVED_FLAG_COUNT - 1)] = 1;
}

// The world snapshot tells only whether a human lives, and gives a living
// one full health; the player's own human has its health in his private
// part, read before the snapshot. That finer value is put back, so that a
// hit which does not kill shows (the hurt flash, the HUD) as on the host.
// A human the snapshot has just called dead stays dead: the private word
// is taken before the host's physics step and lags the death by a tick.
void KeepOwnHealth()
{
    if (localPlayer < 0 || localPlayer >= MAX_PLAYERS)
        return;
    const Player& player = players[localPlayer];
    const int32_t h = player.humanIndex;
    if (h < 0 || h >= MAX_HUMANS || humans[h].health <= 0 || player.healthShown <= 0)
        return;
    humans[h].health = player.healthShown;
}

}  // namespace

void ApplyStateMessage()
{
    int32_t serial = 0, tick = 0;
    if (!ReadBytes(&serial, 4, 1) || serial != gameSerial)
        return;
    if (!ReadBytes(&tick, 4, 1))
        return;
    // The tick is the sender's word: the difference is taken wide, so a tick
    // far below ours cannot overflow it.
    if (tick < gameTick && (int64_t)gameTick - tick < STALE_TICK_WINDOW)
        return;
    NoteArrival(gameTick, tick);
    gameTick = tick;
    if (!receiverSerialKnown || receiverGameSerial != gameSerial) {
        ZDClearTable(&snapshotReceiver, sizeof snapshotReceiver);
        receiverGameSerial = gameSerial;
        receiverSerialKnown = 1;
        NoteGameJoined(tick);
    }

    ReadRoundSection();
    if (ReadPlayerSection()) {
        WireCoder coder = WireReader();
        const int snapshotRead = ReadWorldSnapshot(&coder);
        KeepOwnHealth();
        if (snapshotRead) {
            for (TalkerStream& t : talkerStreams)
                ReadTalker(&t);
            Bits(16, 0);   // the host's own event write index
            WireCoder events = WireReader();
            if (ReadStateEvents(&events)) {
                int32_t sequence = 0, echoedSequence = 0;
                uint32_t sentAt = 0;
                ReadBytes(&sequence, 4, 1);
                ReadBytes(&echoedSequence, 4, 1);
                if (ReadBytes(&sentAt, 4, 1))
                    pingMs = (int32_t)(vl_GetTicks() - sentAt);
            }
        }
    }
    RebuildCarryingLists();
    stateArrived = 1;
}

void RebuildCarryingLists()
{
    for (Human& h : humans)
        for (int s = 0; s < REBUILT_HUMAN_SLOTS; s++)
            h.slots[s].count = 0;
    for (Item& it : items)
        if (it.inUse)
            it.childCount = 0;
    for (int i = 0; i < MAX_ITEMS; i++) {
        const Item& it = items[i];
        if (!it.inUse)
            continue;
        const int parent = it.parentItem;
        if (parent >= 0 && parent < MAX_ITEMS && items[parent].childCount < MAX_ITEM_CHILDREN) {
            Item* p = &items[parent];
            p->children[p->childCount++] = i;
        }
        const int holder = it.holderHuman;
        if (holder >= 0 && holder < MAX_HUMANS && it.slot >= 0 && it.slot < REBUILT_HUMAN_SLOTS) {
            HumanSlot* s = &humans[holder].slots[it.slot];
            if (s->count < REBUILT_SLOT_ITEMS)
                s->items[s->count++] = i;
        }
    }
}

// [SECTION] Input message

void SendClientInput()
{
    static ClientInputMessage m;
    // A client learns its player from the first state message, and the host
    // sends state only once an input message has confirmed the game: so the
    // input goes out before the player is known too, then only as that
    // confirmation, with resting controls, no commands and no voice.
    const bool known = localPlayer >= 0 && localPlayer < MAX_PLAYERS;
    static const Player nobody{};   // never written: all zero
    static PlayerVoice silence;      // its ring stays empty
    silence.silent = 1;
    const Player* p = known ? &players[localPlayer] : &nobody;
    m.gameSerial = gameSerial;
    for (int k = 0; k < INPUT_CONTROL_AXES; k++)
        m.controlAxes[k] = p->inputs[k];
    for (int k = 0; k < INPUT_AIM_AXES; k++)
        m.aimAxes[k] = p->aimInputs[k];
    m.controlFlags = p->controlFlags;
    m.controlMode = p->controlMode;
    m.controlState = p->aimState;
    m.eventsPlayed = gameEventRead & 0xFFFF;
    m.snapshotAck = snapshotTick;
    m.cameraPosition = clientViewSource.cameraPosition ? *clientViewSource.cameraPosition : Vec3{0, 0, 0};
    // Every command the host has not confirmed goes again, from its read
    // index on; the ring moves only when a state message says so.
    const int32_t read = p->commandRead & COMMAND_RING_MASK;
    m.commandCount = InputCommandCount(p->commandWrite, read);
    m.firstCommand = read;
    for (int i = 0; i < m.commandCount; i++) {
        const PlayerCommand* cmd = &p->commands[(read + i) & COMMAND_RING_MASK];
        InputCommandRecord* r = &m.commands[i];
        r->kind = cmd->kind;
        r->arg0 = cmd->a;
        r->arg1 = cmd->b;
        r->arg2 = cmd->c;
        std::memcpy(r->data, cmd->text, sizeof r->data);
    }
    PlayerVoice* voice = !known ? &silence : &playerVoices[localPlayer < PLAYER_VOICE_COUNT ? localPlayer : 0];
    voice->packetWriteIndex &= VOICE_RING_MASK;
    for (int k = 0; k < INPUT_VOICE_RECORDS; k++) {
        const int32_t slot = InputVoiceSlot(voice->packetWriteIndex, k);
        InputVoiceRecord* r = &m.voice[k];
        r->slot = slot;
        const int32_t length = voice->packetLengths[slot];
        r->length = length >= 0 && length < INPUT_VOICE_PACKET_SIZE ? length : 0;
        r->range = voice->packetRanges[slot];
        std::memcpy(r->packet, voice->packets[slot], (size_t)r->length);
    }
    m.silent = voice->silent;
    m.followedHuman = clientViewSource.followedHuman ? *clientViewSource.followedHuman : -1;
    m.relevanceAck = snapshotReceiver.relevanceApply;
    m.streamAck = snapshotReceiver.streamWrite;
    m.pingSequence = pingSequence;
    m.pingStamp = (int32_t)vl_GetTicks();
    pingSequence += 1;

    BeginMessage(MSG_CLIENT_INPUT);
    WireCoder c = WireWriter();
    CodeClientInput(&c, &m);
    SendPacket(serverAddress, serverPort, serverPeer);
}

void ClearClientReceiveState()
{
    loggedPlayer = -1;
    loggedHuman = -1;
    receiverSerialKnown = 0;
    receiverGameSerial = -1;
    silentTicks = 0;
    lastHeardMs = vl_GetTicks();
    stateArrived = 0;
    pingMs = 0;
    std::memset(receivedFlags, 0, sizeof receivedFlags);
}

void ResetClientMessages()
{
    ClearClientReceiveState();
    pingSequence = 0;
}
