// The host's receive loop and its handling of client input. Every field of
// a datagram is read only while the datagram holds it; a join or input
// message that is cut short is dropped whole.
#include "net/host_receive.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/invariant.h"
#include "foundation/settings_values.h"
#include "net/admission.h"
#include "net/bit_stream.h"
#include "net/client_input_wire.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/listen_server.h"
#include "net/master_server.h"
#include "net/server_browser.h"
#include "net/server_roster.h"
#include "net/session.h"
#include "net/snapshot_schedule.h"
#include "net/world_snapshot.h"
#include "records/voice.h"
#include "rules/game_log.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"

int32_t humanPlayerCount;
uint32_t hostPublicAddress;
uint16_t hostPublicPort;
uint32_t kickedAddresses[MAX_KICKED_SENDERS];
uint64_t kickedPeers[MAX_KICKED_SENDERS];
int32_t kickedAddressCount;

namespace {

constexpr int32_t COMMAND_RING_MASK = PLAYER_COMMAND_RING_SIZE - 1;
constexpr int32_t VOICE_RING_MASK = VOICE_PACKETS - 1;
constexpr int TEXT_EVENT_LENGTH = 63;
constexpr size_t VOICE_PREFETCH_STEP = 64;   // a cache line

// The query answer is near six times the size of the query, and UDP lets
// anyone write a stranger's address as the sender: unlimited answers would
// make this host an amplifier aimed at that stranger. The layouts stay as
// peers speak them; only how often a sender is answered is limited.
//
// A sender is an address and a port (a platform peer counts by its id): a
// browser's share is its own, and another program on its address that does
// not know its port cannot spend it. All the ports of one address together
// get at most QUERY_ANSWERS_PER_ADDRESS answers a window, so that spraying
// from many ports aims no more than that at one address. Within that bound,
// up to QUERY_SEATS_PER_ADDRESS ports of an address that were answered in
// the window before hold a seat: each seat keeps its port's share out of
// what the address's other ports may spend, so a sprayer on a browser's
// address, not knowing the browser's port, cannot take the answers of a
// browser that was answered before it came. A seat is held while its port
// is answered in every window; seats go first to ports that held one.
//
// A flood from many senders must not shut out everyone else: every sender
// that asks in a window is counted, and each is answered up to an even
// share of the window's budget (QUERY_ANSWER_BUDGET shared among the
// askers of this window or the last, whichever are more), so that a browser
// asking now and then keeps its answers while a thousand addresses ask
// twenty times a second, and all the answers together stay within the
// budget. The askers of a window, and their addresses, are held in
// open-addressed tables, cleared when the window closes; at most half their
// slots are used, and a look-up walks at most QUERY_ASKER_PROBES of them, so
// that it stays short whatever keys a sender chooses to make collide.
struct QueryAsker
{
    int32_t used;
    uint32_t address;
    uint16_t port;
    uint64_t peer;
    int32_t answers;        // answers given in the current window (an address's: to its unseated ports)
    int32_t seatCount;      // an address's: its seated ports this window
    int32_t firstAnswer;    // an asker's: the window's answers given before its first, -1 before it
    uint16_t seats[QUERY_SEATS_PER_ADDRESS];
};
constexpr int QUERY_ASKER_SLOTS = 2 * QUERY_ASKERS;
constexpr int QUERY_ASKER_PROBES = 64;
static_assert((QUERY_ASKER_SLOTS & (QUERY_ASKER_SLOTS - 1)) == 0);
// The seats' shares together never pass the address's bound.
static_assert(QUERY_SEATS_PER_ADDRESS * QUERY_ANSWERS_PER_WINDOW <= QUERY_ANSWERS_PER_ADDRESS);
QueryAsker queryAskers[QUERY_ASKER_SLOTS];      // by address, port and peer
QueryAsker queryAddresses[QUERY_ASKER_SLOTS];   // by address and peer, port 0: all its ports' answers
// The window that closed last, while the next one's seats are given out.
QueryAsker closedAskers[QUERY_ASKER_SLOTS];
QueryAsker closedAddresses[QUERY_ASKER_SLOTS];
int closedOrder[QUERY_ASKERS];   // its answered askers, by their first answer
int32_t queryAskerCount;        // askers held in the current window
int32_t lastWindowAskers;       // askers of the window before it
int32_t queryWindowAnswers;     // answers given in the current window
int64_t queryWindowStart;       // receive call that opened the current window
// The reasons for silence already logged in the current window.
bool shareRefusalLogged;
bool addressRefusalLogged;
bool budgetRefusalLogged;
bool askerTableRefusalLogged;
int64_t hostReceiveCalls;
// The silence limit of a client that has loaded the game; the test switch
// may make it shorter. -1 until read.
int32_t clientSilenceLimit = -1;

// How far sequence a lies after b, with wrap-around (no signed overflow
// whatever a datagram carries).
int32_t SequenceAfter(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a - (uint32_t)b);
}

bool FromMaster()
{
    return masterAddress != 0 && senderAddress == masterAddress && senderPort == masterPort && senderPeer == 0;
}

// " Exited" (or " Joined") after the player's name, cut to 63 characters.
void PostJoinExitText(int player, const char* what)
{
    if (gameMode == GAME_MODE_WORLD && hostShowJoinExit == 0)
        return;
    char text[TEXT_EVENT_LENGTH + 1];
    std::snprintf(text, sizeof text, "%.31s%s", players[player].name, what);
    PostTextEvent(TEXT_CHANNEL_NOTICE, text, -1, 0);
}

void AgeJoinTickets()
{
    for (int32_t i = 0; i < joinTicketCount; i++)
        joinTickets[i].age++;
    for (int32_t i = 0; i < joinTicketCount;) {
        if (joinTickets[i].age > JOIN_TICKET_MAX_AGE)
            RemoveJoinTicket(i);   // the moved ticket is looked at next
        else
            i++;
    }
}

void DropClient(int i, int player, const char* why)
{
    LogPlayerLeft(player, why);
    const int32_t a = players[player].accountIndex;
    if (a >= 0 && a < serverAccountCount && a < MAX_SERVER_ACCOUNTS)
        serverAccounts[a].nameHold = NAME_HOLD_DROPPED;
    RemovePlayer(player);
    PostJoinExitText(player, " Exited");
    RemoveClientRecord(i);
}

int32_t ClientSilenceLimit()
{
    if (clientSilenceLimit >= 0)
        return clientSilenceLimit;
    clientSilenceLimit = CLIENT_SILENCE_LIMIT;
    if (const char* calls = std::getenv(SILENCE_CALLS_ENV)) {
        const long n = std::strtol(calls, nullptr, 10);
        if (n >= 1 && n <= CLIENT_SILENCE_LIMIT + 1) {
            clientSilenceLimit = (int32_t)n - 1;
            vl_debug_log("Test switch %s: a client that has loaded the game is dropped after %ld silent calls",
                         SILENCE_CALLS_ENV, n);
        }
    }
    return clientSilenceLimit;
}

void TimeOutClients()
{
    const int32_t silenceLimit = ClientSilenceLimit();
    for (int i = 0; i < clientCount; i++)
        clientStates[i].timeout++;
    for (int i = 0; i < clientCount;) {
        const int p = clientStates[i].playerIndex;
        if (p < 0 || p >= MAX_PLAYERS) {
            RemoveClientRecord(i);
            continue;
        }
        const int32_t a = players[p].accountIndex;
        const bool banned = a >= 0 && a < serverAccountCount && a < MAX_SERVER_ACCOUNTS
                            && serverAccounts[a].banCountdown > 0;
        const int32_t timeout = clientStates[i].timeout;
        const bool kicked = SenderKicked(clientStates[i].address, clientStates[i].peerId);
        const bool loading = !kicked && clientStates[i].ackedGameSerial != gameSerial;
        const int32_t limit = loading ? CLIENT_LOADING_LIMIT : silenceLimit;
        if (!banned && timeout <= limit) {
            // Said once, so that an admin who sees the player stand still
            // knows he is waited for.
            if (loading && timeout == silenceLimit + 1)
                vl_debug_log("net: player %d (%.31s) has been silent for %d s while loading the game; "
                             "waiting up to %d s for him",
                             p, players[p].name, (int)(timeout / TICKS_PER_SECOND),
                             (int)((CLIENT_LOADING_LIMIT + 1) / TICKS_PER_SECOND));
            i++;
            continue;
        }
        char silence[80];
        std::snprintf(silence, sizeof silence, "nothing heard from the client for %d s%s",
                      (int)((limit + 1) / TICKS_PER_SECOND), loading ? " while it loaded the game" : "");
        const char* why = banned ? "banned"
                          : kicked                             ? "kicked"
                          : timeout > CLIENT_LEAVE_TIMEOUT     ? "left the server"
                                                               : silence;
        // The client is told why, so that a player dropped while his copy
        // still runs hears it at once (one datagram: a lost one leaves him
        // to find the silence himself).
        if (timeout <= CLIENT_LEAVE_TIMEOUT || banned || kicked) {
            char told[SERVER_TEXT_MAX + 1];
            if (banned || kicked)
                std::snprintf(told, sizeof told, "the server dropped you: %s", why);
            else
                std::snprintf(told, sizeof told, "the server dropped you: nothing heard from you for %d s",
                              (int)((limit + 1) / TICKS_PER_SECOND));
            SendTextMessage(clientStates[i].address, clientStates[i].port, clientStates[i].peerId, told);
        }
        DropClient(i, p, why);
    }
}

void AnswerQuery()
{
    int32_t asker = 0;
    int32_t stamp = 0;
    if (!ReadBits(&asker, 8))
        return;
    ReadBytes(&stamp, 4, 1);
    if (!QueryAnswerAllowed(senderAddress, senderPort, senderPeer))
        return;
    const uint32_t to = senderAddress;
    const uint16_t port = senderPort;
    const uint64_t peer = senderPeer;
    BeginMessage(MSG_SERVER_ANSWER);
    const int32_t version = PROTOCOL_VERSION;
    WriteBits(&version, 8);
    WriteBytes(&stamp, 4, 1);
    WriteBits(&gameMode, 4);
    WriteBits(&humanPlayerCount, 8);
    WriteBits(&maxPlayers, 8);
    char name[LISTEN_SERVER_NAME_SIZE] = {};
    std::memcpy(name, listenServerName, strnlen(listenServerName, LISTEN_SERVER_NAME_SIZE - 1));
    WriteBytes(name, 1, LISTEN_SERVER_NAME_SIZE);
    if (asker > QUERY_VERSION_SERVER_ID)
        WriteBytes(&serverId, 4, 1);
    if (asker > QUERY_VERSION_PUBLIC_ADDRESS) {
        WriteBytes(&hostPublicAddress, 4, 1);
        WriteBytes(&hostPublicPort, 2, 1);
    }
    if (asker > QUERY_VERSION_PASSWORD) {
        const int32_t hasPassword = serverHasPassword != 0 ? 1 : 0;
        WriteBits(&hasPassword, 1);
    }
    if (asker > QUERY_VERSION_LETTERS) {
        const int32_t letter = PROTOCOL_REVISION;
        const int32_t protocol = DATA_VERSION;
        WriteBits(&letter, 8);
        WriteBits(&protocol, 8);
    }
    SendPacket(to, port, peer);
}

void TakeLeave()
{
    const int i = FindClientRecord(senderAddress, senderPort, senderPeer);
    if (i >= 0)
        clientStates[i].timeout = CLIENT_LEAVE_TIMEOUT;
}

void TakePublicAddress()
{
    if (!FromMaster())
        return;
    uint32_t address = 0;
    if (!ReadBytes(&address, 4, 1))
        return;
    hostPublicAddress = address;
    uint16_t port = 0;
    if (ReadBytes(&port, 2, 1))
        hostPublicPort = port;
}

void TakeJoinTicket()
{
    if (!FromMaster() || joinTicketCount >= MAX_JOIN_TICKETS)
        return;
    JoinTicket t = {};
    ReadBytes(&t.accountId, 4, 1);
    ReadBytes(&t.phoneNumber, 4, 1);
    ReadBytes(&t.platformUserId, 8, 1);
    ReadBytes(&t.joinToken, 4, 1);
    ReadBytes(t.name, 1, ACCOUNT_NAME_SIZE);
    if (MessageReadFailed()) {
        vl_debug_log_limited("net: a short join ticket from the master was dropped");
        return;
    }
    t.name[ACCOUNT_NAME_SIZE - 1] = 0;
    for (int32_t i = 0; i < joinTicketCount; i++) {
        JoinTicket* o = &joinTickets[i];
        if (o->accountId == t.accountId && o->phoneNumber == t.phoneNumber && o->platformUserId == t.platformUserId
            && o->joinToken == t.joinToken) {
            o->age = 0;
            return;
        }
    }
    AddJoinTicket(&t);
}

// [SECTION] Client input

// Commands already held (between the host's read and write index) are not
// stored again, and a message whose first command lies beyond the write
// index, or behind the read index, brings nothing new: a late or repeated
// datagram can never move the write index back over commands already
// carried out, nor past the end of the ring.
void TakeCommands(Player* p, const ClientInputMessage* m)
{
    p->commandRead &= COMMAND_RING_MASK;
    p->commandWrite &= COMMAND_RING_MASK;
    for (int k = 0; k < m->commandCount && k < INPUT_MAX_COMMANDS; k++) {
        const int32_t index = (m->firstCommand + k) & COMMAND_RING_MASK;
        const int32_t ahead = (index - p->commandRead) & COMMAND_RING_MASK;
        const int32_t stored = (p->commandWrite - p->commandRead) & COMMAND_RING_MASK;
        if (ahead < stored)
            continue;
        if (ahead != stored || stored == COMMAND_RING_MASK)
            return;
        const InputCommandRecord* r = &m->commands[k];
        PlayerCommand* c = &p->commands[index];
        c->kind = r->kind;
        c->a = r->arg0;
        c->b = r->arg1;
        c->c = r->arg2;
        std::memcpy(c->text, r->data, sizeof c->text);
        c->text[sizeof c->text - 1] = 0;
        p->commandWrite = (index + 1) & COMMAND_RING_MASK;
    }
}

void TakeVoice(int player, const ClientInputMessage* m)
{
    if (player < 0 || player >= PLAYER_VOICE_COUNT)
        return;
    PlayerVoice* v = &playerVoices[player];
    int32_t last = -1;
    for (int k = 0; k < INPUT_VOICE_RECORDS; k++) {
        const InputVoiceRecord* r = &m->voice[k];
        const int32_t s = r->slot & VOICE_RING_MASK;
        v->packetLengths[s] = r->length;
        v->packetRanges[s] = r->range;
        if (r->length > 0)
            std::memcpy(v->packets[s], r->packet, (size_t)r->length);
        // The routing measures how far the speaker carries by the range of
        // his newest packet: without this a client's yell stays a whisper.
        v->rangeMode = r->range;
        last = s;
    }
    if (last >= 0)
        v->packetWriteIndex = (last + 1) & VOICE_RING_MASK;
    v->silent = m->silent;
}

}  // namespace

namespace {

// The client records by sender: an open-addressed table of record indices
// keyed by address, port and peer, so that the host finds the sender of
// each input message without reading every record (each is large, and
// every client sends every tick). An entry is only a hint: it counts when
// the record it names is in use and still has the sender's key, and a
// sender the table does not know is looked for record by record, which
// builds the table again when it finds him. Records are added at the end
// and taken out by RemoveClientRecord (which moves the last into the hole
// and drops the table), and no two records have the same key (a join from
// a known sender is no new record), so the hint gives the record the
// record-by-record search would give.
constexpr int CLIENT_LOOKUP_SIZE = 1024;  // a power of two, four times the records
static_assert((CLIENT_LOOKUP_SIZE & (CLIENT_LOOKUP_SIZE - 1)) == 0 && CLIENT_LOOKUP_SIZE > 2 * MAX_CLIENTS);
int16_t clientLookup[CLIENT_LOOKUP_SIZE];
bool clientLookupBuilt;

uint32_t ClientLookupHome(uint32_t address, uint16_t port, uint64_t peer)
{
    uint32_t h = address * 0x9E3779B1u;
    h ^= (uint32_t)port * 0x85EBCA6Bu;
    h ^= (uint32_t)(peer ^ (peer >> 32)) * 0xC2B2AE35u;
    h ^= h >> 15;
    return h & (CLIENT_LOOKUP_SIZE - 1);
}

bool RecordHasKey(int i, uint32_t address, uint16_t port, uint64_t peer)
{
    const ClientState* c = &clientStates[i];
    return c->address == address && c->port == port && c->peerId == peer;
}

int SearchClientRecords(uint32_t address, uint16_t port, uint64_t peer)
{
    for (int i = 0; i < clientCount && i < MAX_CLIENTS; i++)
        if (RecordHasKey(i, address, port, peer))
            return i;
    return -1;
}

// Every record in use, in index order; a key already entered keeps its
// first record.
void BuildClientLookup()
{
    std::memset(clientLookup, 0xFF, sizeof clientLookup);
    for (int i = 0; i < clientCount && i < MAX_CLIENTS; i++) {
        const ClientState* c = &clientStates[i];
        uint32_t k = ClientLookupHome(c->address, c->port, c->peerId);
        bool known = false;
        while (clientLookup[k] >= 0 && !known) {
            known = RecordHasKey(clientLookup[k], c->address, c->port, c->peerId);
            k = (k + 1) & (CLIENT_LOOKUP_SIZE - 1);
        }
        if (!known)
            clientLookup[k] = (int16_t)i;
    }
    clientLookupBuilt = true;
}

}  // namespace

int FindClientRecord(uint32_t address, uint16_t port, uint64_t peer)
{
    if (clientLookupBuilt) {
        // At most MAX_CLIENTS entries: an empty one always ends the walk.
        for (uint32_t k = ClientLookupHome(address, port, peer); clientLookup[k] >= 0;
             k = (k + 1) & (CLIENT_LOOKUP_SIZE - 1)) {
            const int i = clientLookup[k];
            if (i < clientCount && i < MAX_CLIENTS && RecordHasKey(i, address, port, peer))
                return i;
        }
    }
    const int i = SearchClientRecords(address, port, peer);
    if (i >= 0)
        BuildClientLookup();
    return i;
}

void RemoveClientRecord(int i)
{
    VL_ASSERT_INDEX(i, clientCount);
    clientCount--;
    if (i != clientCount)
        clientStates[i] = clientStates[clientCount];
    ResetClientRecord(clientCount);
    clientLookupBuilt = false;
}

int AddKickedSender(uint32_t address, uint64_t peer)
{
    if (kickedAddressCount < 0 || kickedAddressCount >= MAX_KICKED_SENDERS)
        return 0;
    kickedAddresses[kickedAddressCount] = address;
    kickedPeers[kickedAddressCount] = address == 0 ? peer : 0;
    kickedAddressCount++;
    return 1;
}

int SenderKicked(uint32_t address, uint64_t peer)
{
    for (int32_t k = 0; k < kickedAddressCount && k < MAX_KICKED_SENDERS; k++)
        if (kickedAddresses[k] == address && (address != 0 || kickedPeers[k] == peer))
            return 1;
    return 0;
}

int32_t CountHumanPlayers()
{
    int32_t n = 0;
    for (const Player& p : players)
        if (p.inUse && !p.isBot)
            n++;
    return n;
}

void ApplyClientInput()
{
    const int i = FindClientRecord(senderAddress, senderPort, senderPeer);
    if (i < 0)
        return;
    ClientState* cs = &clientStates[i];
    cs->timeout = 0;
    // The player's voice record (one of 128 KB records, a page or more
    // apart) is written at the end: its words are asked for now, so that
    // reading the message overlaps their way into the cache.
    const int voiceOwner = cs->playerIndex;
    if (voiceOwner >= 0 && voiceOwner < PLAYER_VOICE_COUNT) {
        const PlayerVoice* v = &playerVoices[voiceOwner];
        const char* head = reinterpret_cast<const char*>(v);
        for (size_t at = 0; at < offsetof(PlayerVoice, packets); at += VOICE_PREFETCH_STEP)
            __builtin_prefetch(head + at, 1);
        __builtin_prefetch(&v->rangeMode, 1);
    }

    // The record is cleared before every read, so that no field the wire
    // leaves out (a command kind's unused arguments and text) keeps an
    // earlier message's value. The six voice packets are nearly all of its
    // 14 KB and only a packet's own length of them is ever read, always
    // after the read wrote them: their bytes are left as they are. The read
    // writes only the commands its count names, so of the fifteen command
    // records only those the last read wrote are cleared (all fifteen the
    // first time).
    static ClientInputMessage m;
    static int32_t commandsWritten = INPUT_MAX_COMMANDS;
    std::memset(&m, 0, offsetof(ClientInputMessage, commands));
    std::memset(m.commands, 0, sizeof m.commands[0] * (size_t)commandsWritten);
    for (InputVoiceRecord& r : m.voice) {
        r.slot = 0;
        r.length = 0;
        r.range = 0;
    }
    std::memset(&m.silent, 0, sizeof m - offsetof(ClientInputMessage, silent));
    WireCoder c = WireReader();
    CodeClientInput(&c, &m);
    commandsWritten = m.commandCount < 0 ? 0 : m.commandCount > INPUT_MAX_COMMANDS ? INPUT_MAX_COMMANDS : m.commandCount;
    if (WireFailed(&c))
        return;
    // UDP may deliver an older datagram after a newer one: only input newer
    // than the last one taken counts.
    if (cs->inputApplied && SequenceAfter(m.pingSequence, cs->lastInputSequence) <= 0)
        return;
    cs->inputApplied = 1;
    cs->lastInputSequence = m.pingSequence;
    cs->ackedGameSerial = m.gameSerial;
    if (m.gameSerial != gameSerial)
        return;
    const int p = cs->playerIndex;
    if (p < 0 || p >= MAX_PLAYERS)
        return;
    Player* player = &players[p];
    for (int k = 0; k < INPUT_CONTROL_AXES; k++)
        player->inputs[k] = m.controlAxes[k];
    for (int k = 0; k < INPUT_AIM_AXES; k++)
        player->aimInputs[k] = m.aimAxes[k];
    player->controlFlags = m.controlFlags;
    player->controlMode = m.controlMode;
    player->aimState = m.controlState;

    cs->eventAck = m.eventsPlayed;
    // A confirmation of a snapshot not yet sent names no real ring entry.
    if (SequenceAfter(m.snapshotAck, snapshotTick) <= 0) {
        cs->snapshotAck = m.snapshotAck;
        ApplySnapshotAck(i);
    }
    cs->cameraPosition = m.cameraPosition;
    cs->viewpoint = m.cameraPosition;
    TakeCommands(player, &m);
    TakeVoice(p, &m);
    cs->followedHuman = m.followedHuman == 255 ? -1 : m.followedHuman;
    cs->relevanceAck = m.relevanceAck;
    cs->streamAck = m.streamAck;
    cs->pingSequence = m.pingSequence;
    cs->pingTime = m.pingStamp;
}

namespace {

uint32_t QueryAskerHome(uint32_t address, uint16_t port, uint64_t peer)
{
    uint32_t h = address * 0x9E3779B1u;
    h ^= (uint32_t)port * 0x85EBCA6Bu;
    h ^= (uint32_t)(peer ^ (peer >> 32)) * 0xC2B2AE35u;
    h ^= h >> 15;
    return h & (QUERY_ASKER_SLOTS - 1);
}

// The slot of table that holds the key, or else the first free slot of its
// walk; -1 when the walk meets only other keys.
int FindQueryAsker(const QueryAsker* table, uint32_t address, uint16_t port, uint64_t peer)
{
    uint32_t k = QueryAskerHome(address, port, peer);
    for (int probes = 0; probes < QUERY_ASKER_PROBES; probes++) {
        const QueryAsker* a = &table[k];
        if (!a->used || (a->address == address && a->port == port && a->peer == peer))
            return (int)k;
        k = (k + 1) & (QUERY_ASKER_SLOTS - 1);
    }
    return -1;
}

void ClearQueryAskers()
{
    std::memset(queryAskers, 0, sizeof queryAskers);
    std::memset(queryAddresses, 0, sizeof queryAddresses);
    queryAskerCount = 0;
    queryWindowAnswers = 0;
    shareRefusalLogged = false;
    addressRefusalLogged = false;
    budgetRefusalLogged = false;
    askerTableRefusalLogged = false;
}

bool PortSeated(const QueryAsker* address, uint16_t port)
{
    for (int i = 0; i < address->seatCount; i++)
        if (address->seats[i] == port)
            return true;
    return false;
}

// Gives the answered port of the closed window a seat in the new window
// when its address has one free (`keepers`: only ports that held a seat).
void SeatAnsweredPort(const QueryAsker* asker, bool keepers)
{
    if (asker->address == 0 || asker->answers <= 0)
        return;
    if (keepers) {
        const int old = FindQueryAsker(closedAddresses, asker->address, 0, asker->peer);
        if (old < 0 || !closedAddresses[old].used || !PortSeated(&closedAddresses[old], asker->port))
            return;
    }
    const int d = FindQueryAsker(queryAddresses, asker->address, 0, asker->peer);
    if (d < 0)
        return;
    QueryAsker* all = &queryAddresses[d];
    if (!all->used)
        *all = QueryAsker{1, asker->address, 0, asker->peer, 0, 0, -1, {}};
    if (all->seatCount < QUERY_SEATS_PER_ADDRESS && !PortSeated(all, asker->port))
        all->seats[all->seatCount++] = asker->port;
}

// Closes the window when its time has passed; the next query opens one.
void RollQueryWindow()
{
    const int64_t age = hostReceiveCalls - queryWindowStart;
    if (age < QUERY_WINDOW_CALLS)
        return;
    // A window that closed longer ago than a window's time had no askers
    // after it.
    const bool adjacent = age < 2 * QUERY_WINDOW_CALLS;
    lastWindowAskers = adjacent ? queryAskerCount : 0;
    if (adjacent) {
        std::memcpy(closedAskers, queryAskers, sizeof closedAskers);
        std::memcpy(closedAddresses, queryAddresses, sizeof closedAddresses);
    }
    ClearQueryAskers();
    queryWindowStart = hostReceiveCalls;
    if (!adjacent)
        return;
    // The ports that held a seat keep it first; free seats then go to the
    // other ports answered in the closed window, the earliest answered
    // first: a browser answered before a sprayer came is not outnumbered.
    int count = 0;
    for (int i = 0; i < QUERY_ASKER_SLOTS; i++) {
        SeatAnsweredPort(&closedAskers[i], true);
        if (closedAskers[i].used && closedAskers[i].answers > 0 && count < QUERY_ASKERS)
            closedOrder[count++] = i;
    }
    std::sort(closedOrder, closedOrder + count,
              [](int a, int b) { return closedAskers[a].firstAnswer < closedAskers[b].firstAnswer; });
    for (int i = 0; i < count; i++)
        SeatAnsweredPort(&closedAskers[closedOrder[i]], false);
}

}  // namespace

int QueryAnswerAllowed(uint32_t address, uint16_t port, uint64_t peer)
{
    RollQueryWindow();
    const uint64_t who = address != 0 ? 0 : peer;
    const uint16_t at = address != 0 ? port : 0;
    const int k = FindQueryAsker(queryAskers, address, at, who);
    const int d = FindQueryAsker(queryAddresses, address, 0, who);
    // Each asker's address is held while the asker is (the window may hold
    // addresses of the last one's answered askers too, for their seats).
    const bool held = k >= 0 && queryAskers[k].used;
    if (!held) {
        // A newcomer goes into the first free slot of its walk; a walk of
        // QUERY_ASKER_PROBES taken slots counts as a full table.
        if (queryAskerCount >= QUERY_ASKERS || k < 0 || d < 0) {
            if (!askerTableRefusalLogged)
                vl_debug_log("net: the table of %d senders asking for the server's details is full this second; "
                             "new askers are not answered until it passes", QUERY_ASKERS);
            askerTableRefusalLogged = true;
            return 0;
        }
        queryAskers[k] = QueryAsker{1, address, at, who, 0, 0, -1, {}};
        queryAskerCount++;
        if (!queryAddresses[d].used)
            queryAddresses[d] = QueryAsker{1, address, 0, who, 0, 0, -1, {}};
    }
    VL_ASSERT(d >= 0 && queryAddresses[d].used);
    QueryAsker* a = &queryAskers[k];
    QueryAsker* all = &queryAddresses[d];
    const int32_t askers = queryAskerCount > lastWindowAskers ? queryAskerCount : lastWindowAskers;
    int32_t share = QUERY_ANSWER_BUDGET / askers;
    share = share < 1 ? 1 : share > QUERY_ANSWERS_PER_WINDOW ? QUERY_ANSWERS_PER_WINDOW : share;
    if (a->answers >= share) {
        if (!shareRefusalLogged)
            vl_debug_log("net: queries beyond %d a second from one sender (%d senders asking) are not answered",
                         share, askers);
        shareRefusalLogged = true;
        return 0;
    }
    // A seated port has its share kept for it; the other ports of its
    // address share what the seats leave of the address's bound.
    const bool seated = address != 0 && PortSeated(all, at);
    const int32_t unseated = QUERY_ANSWERS_PER_ADDRESS - all->seatCount * share;
    if (!seated && all->answers >= unseated) {
        if (!addressRefusalLogged)
            vl_debug_log("net: queries beyond %d a second from the ports of one address are not answered "
                         "(%d ports answered before keep %d each)",
                         unseated, (int)all->seatCount, share);
        addressRefusalLogged = true;
        return 0;
    }
    if (queryWindowAnswers >= QUERY_ANSWER_BUDGET) {
        if (!budgetRefusalLogged)
            vl_debug_log("net: %d query answers were sent this second; the rest are not answered until it passes",
                         QUERY_ANSWER_BUDGET);
        budgetRefusalLogged = true;
        return 0;
    }
    if (a->answers == 0)
        a->firstAnswer = queryWindowAnswers;
    a->answers++;
    if (!seated)
        all->answers++;
    queryWindowAnswers++;
    return 1;
}

void TakeHostMessage()
{
    if (SenderKicked(senderAddress, senderPeer))
        return;
    uint8_t type = 0;
    if (!ReadBytes(&type, 1, 1))
        return;
    switch (type) {
    case MSG_SERVER_QUERY:
        AnswerQuery();
        break;
    case MSG_JOIN_REQUEST:
        HandleJoinRequest();
        break;
    case MSG_CLIENT_INPUT:
        ApplyClientInput();
        break;
    case MSG_CLIENT_LEAVES:
        TakeLeave();
        break;
    case MSG_MASTER_LISTING:
        TakePublicAddress();
        break;
    case MSG_MASTER_JOIN_TICKET:
        TakeJoinTicket();
        break;
    default:
        break;
    }
}

void ReceiveClientMessages()
{
    hostReceiveCalls++;
    humanPlayerCount = CountHumanPlayers();
    AgeAdmission();
    AgeJoinTickets();
    TimeOutClients();
    while (ReceivePacket() > 0)
        TakeHostMessage();
}

void ResetHostReceive()
{
    humanPlayerCount = 0;
    hostPublicAddress = 0;
    hostPublicPort = 0;
    std::memset(kickedAddresses, 0, sizeof kickedAddresses);
    std::memset(kickedPeers, 0, sizeof kickedPeers);
    kickedAddressCount = 0;
    ClearQueryAskers();
    lastWindowAskers = 0;
    queryWindowStart = 0;
    hostReceiveCalls = 0;
    clientLookupBuilt = false;
    clientSilenceLimit = -1;
}
