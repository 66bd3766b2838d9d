// Join admission. The checks run in a fixed order (version, repeated join,
// protocol, password, ticket, ban, player limit); the first that fails
// answers with its text or, for a missing ticket, not at all.
#include "net/admission.h"

#include <cstdio>
#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/settings_values.h"
#include "humans/human.h"
#include "net/bit_stream.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/host_receive.h"
#include "net/listen_server.h"
#include "net/server_browser.h"
#include "net/server_roster.h"
#include "net/session.h"
#include "rules/corporation.h"
#include "rules/game_log.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/player_step.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"

namespace {

constexpr int TEXT_EVENT_LENGTH = 63;
// Bit positions and caps of the looks word's six fields.
struct LookField
{
    int shift;
    int bits;
    int32_t cap;
};
constexpr LookField LOOK_FIELDS[6] = {{0, 1, 1}, {1, 4, 4}, {5, 3, 5}, {8, 4, 11}, {12, 4, 8}, {16, 4, 7}};
constexpr int LOOK_SLOTS[6] = {PLAYER_LOOK_GENDER,      PLAYER_LOOK_HEAD,        PLAYER_LOOK_SKIN_COLOUR,
                               PLAYER_LOOK_HAIR_COLOUR, PLAYER_LOOK_HAIR_STYLE, PLAYER_LOOK_EYE_COLOUR};

struct JoinRequest
{
    int32_t accountId;
    int32_t joinToken;
    char name[JOIN_NAME_BYTES];
    int32_t looks;
    char password[JOIN_PASSWORD_BYTES];
    int32_t protocol;
    int32_t phoneNumber;
};

// Wrong passwords per guesser: a guesser past the limit is refused, the
// right password included, until the cooldown has passed since its last
// wrong guess, so the password cannot be found by trying at the rate of
// datagrams. The refusal says so and how long is left: a player who typed
// it wrong five times would otherwise wait on a server that seems gone.
//
// A UDP source address proves nothing: anyone can write a player's address
// on a join request and needs no answer to send it, so a count by address
// would let five forged datagrams lock the player out (and one guesser lock
// out everyone behind his address). A guess counts only when the request
// names a ticket the master server handed over for its account and token,
// which only the account's holder knows, and it counts against that
// account: a guesser must show a ticket for every account he guesses
// under, and a new ticket does not lift the lock. A platform peer's id is
// its transport's, not the datagram's, and it counts by that id.
struct PasswordGuess
{
    int32_t accountId;      // 0 for a platform peer
    uint64_t peer;          // 0 for an account
    int32_t failures;
    int64_t lastCall;
};
PasswordGuess passwordGuesses[PASSWORD_GUESSERS];
int64_t admissionCalls;

PasswordGuess* FindGuesses(int32_t accountId, uint64_t peer, bool add)
{
    PasswordGuess* spare = nullptr;
    for (PasswordGuess& g : passwordGuesses) {
        if (g.failures > 0 && g.accountId == accountId && g.peer == peer)
            return &g;
        if (spare == nullptr && g.failures == 0)
            spare = &g;
    }
    if (!add)
        return nullptr;
    // A full table lets the guesser who guessed longest ago go.
    if (spare == nullptr) {
        spare = &passwordGuesses[0];
        for (PasswordGuess& g : passwordGuesses)
            if (g.lastCall < spare->lastCall)
                spare = &g;
    }
    *spare = PasswordGuess{accountId, peer, 0, admissionCalls};
    return spare;
}

// The whole seconds the guesser's lock has left, 0 when it is not locked.
int32_t PasswordLockSeconds(int32_t accountId, uint64_t peer)
{
    PasswordGuess* g = FindGuesses(accountId, peer, false);
    if (g == nullptr || g->failures < PASSWORD_GUESS_LIMIT)
        return 0;
    const int64_t left = PASSWORD_GUESS_COOLDOWN - (admissionCalls - g->lastCall);
    if (left > 0)
        return (int32_t)((left + TICKS_PER_SECOND - 1) / TICKS_PER_SECOND);
    g->failures = 0;
    return 0;
}

void LogPasswordLock(int32_t accountId, uint64_t peer, uint32_t address)
{
    const int32_t seconds = (int32_t)((PASSWORD_GUESS_COOLDOWN + TICKS_PER_SECOND - 1) / TICKS_PER_SECOND);
    if (peer == 0)
        vl_debug_log("net: joins of account %d are refused for %d s after %d wrong passwords (the last from "
                     "%u.%u.%u.%u)",
                     accountId, seconds, PASSWORD_GUESS_LIMIT, address >> 24, (address >> 16) & 255,
                     (address >> 8) & 255, address & 255);
    else
        vl_debug_log("net: joins from platform peer %llu are refused for %d s after %d wrong passwords",
                     (unsigned long long)peer, seconds, PASSWORD_GUESS_LIMIT);
}

// The same time for every wrong byte position.
bool SamePassword(const char* typed, const char* expected)
{
    const size_t n = strnlen(expected, SETTING_TEXT_SIZE);
    const size_t m = strnlen(typed, JOIN_PASSWORD_BYTES);
    unsigned difference = (unsigned)(n ^ m);
    for (size_t i = 0; i < n; i++)
        difference |= (unsigned char)expected[i] ^ (unsigned char)(i < m ? typed[i] : 0);
    return difference == 0;
}

void Refuse(const char* text)
{
    SendTextMessage(senderAddress, senderPort, senderPeer, text);
}

// Bodies the account left in the world come back to the player.
void TakeBackBodies(int p, int32_t account)
{
    Player* player = &players[p];
    for (int h = 0; h < MAX_HUMANS; h++) {
        Human* human = &humans[h];
        if (!human->inUse || human->ownerAccount != account)
            continue;
        human->playerIndex = p;
        player->humanIndex = h;
        player->corporation = human->corporation;
        // Leaving sold his shares; the body kept their count, and he buys
        // them back at today's price when his money covers them (BuyShares
        // keeps the 10000-share cap and pays only when the money is
        // strictly greater than the cost).
        if (gameMode == GAME_MODE_WORLD && IsCorporationIndex(human->corporation))
            BuyShares(p, human->heldShares);
        if (gameMode != GAME_MODE_WORLD) {
            player->menu = 0;
            player->appearance[PLAYER_LOOK_UNIFORM_ON] = 1;
            player->appearance[PLAYER_LOOK_UNIFORM_COLOUR] = human->corporation;
        }
        humanChangeCounter[h]++;
    }
}

void SetStartMoney(Player* player)
{
    if (player->humanIndex != -1)
        return;
    if (gameMode == GAME_MODE_WORLD) {
        if (player->money < hostWorldMinCash)
            player->money = hostWorldMinCash;
    } else if (gameMode == GAME_MODE_VERSUS) {
        player->money = resetSettings.versusStartCash;
    } else if (gameMode == GAME_MODE_ROUND && weeklyRounds == 1) {
        player->money = resetSettings.roundStartCash;
    }
}

void FillClientRecord(int p)
{
    ClientState* cs = &clientStates[clientCount];
    cs->address = senderAddress;
    cs->port = senderPort;
    cs->peerId = senderPeer;
    cs->playerIndex = p;
    cs->isAdmin = players[p].isAdmin ? 1 : 0;
    clientCount++;
}

}  // namespace

int32_t PasswordGuesses(int32_t accountId, uint64_t peer)
{
    const PasswordGuess* g = FindGuesses(accountId, peer, false);
    return g == nullptr ? 0 : g->failures;
}

void AgeAdmission()
{
    admissionCalls++;
}

void ResetAdmission()
{
    std::memset(passwordGuesses, 0, sizeof passwordGuesses);
    admissionCalls = 0;
}

void UnpackJoinLooks(int32_t looks, int32_t out[6])
{
    for (int k = 0; k < 6; k++) {
        const LookField& f = LOOK_FIELDS[k];
        int32_t v = (int32_t)(((uint32_t)looks >> f.shift) & ((1u << f.bits) - 1));
        out[k] = v > f.cap ? f.cap : v;
    }
}

void SendTextMessage(uint32_t address, uint16_t port, uint64_t peer, const char* text)
{
    int32_t n = (int32_t)strnlen(text, SERVER_TEXT_MAX);
    BeginMessage(MSG_SERVER_TEXT);
    WriteBits(&n, SERVER_TEXT_LENGTH_BITS);
    WriteBytes(text, 1, n);
    SendPacket(address, port, peer);
}

void HandleJoinRequest()
{
    int32_t version = 0;
    if (!ReadBits(&version, 8) || version != PROTOCOL_VERSION)
        return;
    const int known = FindClientRecord(senderAddress, senderPort, senderPeer);
    if (known >= 0) {
        clientStates[known].timeout = 0;
        return;
    }
    JoinRequest r = {};
    ReadBytes(&r.accountId, 4, 1);
    ReadBytes(&r.joinToken, 4, 1);
    ReadBytes(r.name, 1, JOIN_NAME_BYTES);
    ReadBytes(&r.looks, 4, 1);
    ReadBytes(r.password, 1, JOIN_PASSWORD_BYTES);
    if (!ReadBits(&r.protocol, 8))
        return;
    r.name[JOIN_NAME_BYTES - 1] = 0;
    r.password[JOIN_PASSWORD_BYTES - 1] = 0;
    if (r.protocol != DATA_VERSION) {
        Refuse(REFUSE_VERSION);
        return;
    }
    ReadBytes(&r.phoneNumber, 4, 1);
    if (MessageReadFailed())
        return;
    if (serverHasPassword) {
        const bool platformPeer = senderAddress == 0 && senderPeer != 0;
        const int32_t guesserAccount = platformPeer ? 0 : r.accountId;
        const uint64_t guesserPeer = platformPeer ? senderPeer : 0;
        const int32_t locked = PasswordLockSeconds(guesserAccount, guesserPeer);
        if (locked > 0) {
            char text[SERVER_TEXT_MAX + 1];
            std::snprintf(text, sizeof text, REFUSE_PASSWORD_LOCK_FORMAT, locked);
            Refuse(text);
            return;
        }
        if (!SamePassword(r.password, serverPassword)) {
            // Without a ticket the guess is refused as ever but not counted.
            if (platformPeer || FindJoinTicket(r.accountId, r.joinToken) >= 0) {
                PasswordGuess* g = FindGuesses(guesserAccount, guesserPeer, true);
                g->failures++;
                g->lastCall = admissionCalls;
                if (g->failures == PASSWORD_GUESS_LIMIT)
                    LogPasswordLock(guesserAccount, guesserPeer, senderAddress);
            }
            Refuse(REFUSE_PASSWORD);
            return;
        }
    }
    // A platform peer's own ticket: its peer id is the transport's, never
    // the request's, and it cannot carry an account id or phone number that
    // a ticket from the master server already holds for another peer.
    if (senderAddress == 0 && senderPeer != 0) {
        JoinTicket t = {};
        t.accountId = r.accountId;
        t.phoneNumber = 0;   // a claimed phone number could name an admin
        t.platformUserId = senderPeer;
        t.joinToken = r.joinToken;
        std::memcpy(t.name, r.name, JOIN_NAME_BYTES);
        bool claimsOther = false;
        for (int32_t a = 0; a < serverAccountCount && a < MAX_SERVER_ACCOUNTS; a++)
            if (serverAccounts[a].accountId == r.accountId && serverAccounts[a].platformUserId != senderPeer)
                claimsOther = true;
        if (!claimsOther)
            AddJoinTicket(&t);
    }
    const int32_t a = FindOrAddServerAccount(r.accountId, r.joinToken);
    if (a == ACCOUNT_NO_TICKET)
        return;
    if (a == ACCOUNT_ROSTER_FULL) {
        Refuse(REFUSE_CONNECTION);
        return;
    }
    ServerAccount* account = &serverAccounts[a];
    if (account->banCountdown > 0) {
        Refuse(REFUSE_BANNED);
        return;
    }
    if (humanPlayerCount >= maxPlayers && account->isAdmin == 0) {
        Refuse(REFUSE_FULL);
        return;
    }
    // Record 255 is the replay recorder's: a 256th client is refused.
    if (clientCount >= MAX_CLIENTS) {
        Refuse(REFUSE_FULL);
        return;
    }
    ResetClientRecord(clientCount);
    int p = CreatePlayer();
    if (p < 0)
        return;
    Player* player = &players[p];
    player->accountIndex = a;
    std::memcpy(player->name, account->name, PLAYER_NAME_SIZE);
    player->name[PLAYER_NAME_SIZE - 1] = 0;
    player->accountId = account->accountId;
    player->phoneNumber = account->phoneNumber;
    player->isAdmin = account->isAdmin ? 1 : 0;
    SanitizePlayerName(p);

    for (int i = 0; i < clientCount; i++) {
        const int q = clientStates[i].playerIndex;
        if (q < 0 || q >= MAX_PLAYERS || q == p || players[q].accountIndex != a)
            continue;
        // The same account again: the new connection takes the player
        // over. The fresh record is let go without storing its defaults
        // into the account.
        player->accountIndex = -1;
        RemovePlayer(p);
        clientStates[i].playerIndex = -1;
        p = q;
        LogPlayerJoined(p, senderAddress, senderPort, senderPeer);
        FillClientRecord(p);
        return;
    }

    int32_t looks[6];
    UnpackJoinLooks(r.looks, looks);
    for (int k = 0; k < 6; k++)
        player->appearance[LOOK_SLOTS[k]] = looks[k];
    if (gameMode == GAME_MODE_ROUND || gameMode == GAME_MODE_WORLD) {
        player->money = account->money;
        if (account->score < 0)
            account->score = 0;
        player->score = account->score;
        player->crimePoints = account->crimeRecord;
        player->respawnDelay = account->respawnDelay;
    }
    TakeBackBodies(p, a);
    if (player->money < JOIN_MONEY_FLOOR)
        player->money = JOIN_MONEY_FLOOR;
    SetStartMoney(player);
    player->connected = 1;

    humanPlayerCount++;
    PostPlayerInfoEvent(p);
    PostPlayerStateEvent(p);
    if (!(gameMode == GAME_MODE_WORLD && hostShowJoinExit == 0)) {
        char text[TEXT_EVENT_LENGTH + 1];
        std::snprintf(text, sizeof text, "%.31s Joined", player->name);
        PostTextEvent(TEXT_CHANNEL_NOTICE, text, -1, 0);
    }
    LogPlayerJoined(p, senderAddress, senderPort, senderPeer);
    FillClientRecord(p);
}
