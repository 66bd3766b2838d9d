// Session start and leave. A session is one stretch of play (practice,
// hosting, a joined game or a replay); its start clears what the previous
// one left on this client, gives a host its own player with its account,
// and resets the game; its leave removes the host's players or tells the
// server, and releases the vehicles, the sounds and the mouse.
#include "net/session.h"

#include <cstdio>
#include <cstring>

#include "draw/front_end.h"
#include "foundation/debug_console.h"
#include "foundation/invariant.h"
#include "foundation/random.h"
#include "foundation/settings_values.h"
#include "humans/human.h"
#include "items/message_feed.h"
#include "net/account_roster.h"
#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/listen_server.h"
#include "net/master_server.h"
#include "net/replays.h"
#include "net/server_browser.h"
#include "net/server_roster.h"
#include "net/tick_rings.h"
#include "rules/corporation.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/mode_services.h"
#include "rules/money_rules.h"
#include "rules/offices.h"
#include "rules/player_commands.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "sim/sim_calls.h"
#include "vehicles/vehicle.h"
#include "world/generate_world.h"

int32_t mouseCaptured;
char leaveNotice[LEAVE_NOTICE_SIZE];

namespace {

void SetRelativeMouse(int on)
{
    sessionCalls.setRelativeMouse(on);
}

void CopyName(char* to, const char* from)
{
    std::memset(to, 0, PLAYER_NAME_SIZE);
    std::memcpy(to, from, strnlen(from, PLAYER_NAME_SIZE - 1));
}

// The host's own player: its looks from the settings, its ticket and
// account (money, score and crime kept between games in the account modes),
// its start money by the mode's rules.
void CreateHostPlayer()
{
    if (gameMode == GAME_MODE_ROUND)
        weeklyRounds = resetSettings.roundWeekly != 0 ? 1 : 0;

    const int p = CreatePlayer();
    VL_ASSERT(p == 0);   // every record was freed just before
    Player* player = &players[p];
    CopyName(player->name, playerName);
    player->appearance[PLAYER_LOOK_GENDER] = playerGender;
    player->appearance[PLAYER_LOOK_HEAD] = playerHead;
    player->appearance[PLAYER_LOOK_SKIN_COLOUR] = playerSkinColor;
    player->appearance[PLAYER_LOOK_HAIR_COLOUR] = playerHairColor;
    player->appearance[PLAYER_LOOK_HAIR_STYLE] = playerHairStyle;
    player->appearance[PLAYER_LOOK_EYE_COLOUR] = playerEyeColor;
    SanitizePlayerName(p);
    player->connected = 1;
    // The hosting program plays as this record: its controls, camera and
    // HUD follow it (a client learns its own from the state messages).
    localPlayer = p;
    if (gameMode < GAME_MODE_RACE || gameMode > GAME_MODE_VERSUS)
        return;

    JoinTicket* ticket = &joinTickets[0];
    std::memset(ticket, 0, sizeof *ticket);
    ticket->accountId = accountId;
    ticket->phoneNumber = phoneNumber;
    ticket->platformUserId = sessionCalls.platformUserId();
    ticket->joinToken = HOST_JOIN_TOKEN;
    CopyName(ticket->name, playerName);
    joinTicketCount = 1;

    if (ZDGetRandomPairForId(&player->idPair[0], &player->idPair[1], (uint32_t)joinedServerId) < 0)
        player->idPair[0] = player->idPair[1] = 0;

    int32_t a = FindOrAddServerAccount(accountId, HOST_JOIN_TOKEN);
    if (a < 0)
        a = 0;
    player->accountIndex = a;
    ServerAccount* account = &serverAccounts[a];
    CopyName(player->name, account->name);
    player->accountId = account->accountId;
    player->phoneNumber = account->phoneNumber;
    if (serverAccountCount == 0)
        serverAccountCount = 1;
    if (gameMode == GAME_MODE_ROUND || gameMode == GAME_MODE_WORLD) {
        player->money = account->money;
        if (account->score < 0)
            account->score = 0;
        player->score = account->score;
        player->crimePoints = account->crimeRecord;
        player->respawnDelay = account->respawnDelay;
    }
    if (player->money < MIN_HOST_START_MONEY)
        player->money = MIN_HOST_START_MONEY;
    if (gameMode == GAME_MODE_VERSUS)
        player->money = resetSettings.versusStartCash;
    if (gameMode == GAME_MODE_ROUND && weeklyRounds == 1)
        player->money = resetSettings.roundStartCash;
    player->corporation = CORPORATION_NONE;
}

}  // namespace

void StartGameSession()
{
    leaveNotice[0] = '\0';
    sessionCalls.resetClientView();
    speechRange = 1;
    ResetMessageFeed();
    for (int p = 0; p < MAX_PLAYERS; p++) {
        players[p].inUse = 0;
        players[p].commandWrite = 0;
        players[p].commandRead = 0;
    }

    if (isHost)
        CreateHostPlayer();

    if (replayPlaying) {
        replayPosition = 0;
        simCalls.stepReplayPlayback();
    }

    PrepareTickRings();   // the ticks' rings take their pages now, not in the first ticks
    simCalls.resetGame();

    const Vec3 spectatorPoint = {spawnArea.origin.x + SPECTATOR_START_ALONG_X, spawnArea.origin.y + SPECTATOR_START_UP,
                                 spawnArea.origin.z};
    int openPlayerMenu = 0;
    if (localPlayer >= 0 && localPlayer < MAX_PLAYERS && players[localPlayer].humanIndex == -1
        && (roundState == ROUND_STATE_WAITING || gameMode == GAME_MODE_WORLD))
        openPlayerMenu = 1;
    sessionCalls.enterGameView(&spectatorPoint, openPlayerMenu);

    SetRelativeMouse(1);
    mouseCaptured = 1;
    inGame = 1;
}

void LeaveGame()
{
    if (!inGame)
        return;
    inGame = 0;
    mouseCaptured = 0;
    SetRelativeMouse(0);
    if (isHost) {
        WriteKeptReplayAtStop();
        for (int p = 0; p < MAX_PLAYERS; p++)
            if (players[p].inUse)
                RemovePlayer(p);
        // The players' values have just gone back into their accounts: a
        // host that quits between two saves keeps them.
        if (serverAccountCount > 0)
            SaveServerRoster();
        ReleaseHostSocket();
    } else if (!replayPlaying) {
        BeginMessage(MSG_CLIENT_LEAVES);
        SendPacket(serverAddress, serverPort, serverPeer);
    }
    // Leaving ends the viewing: the next game is played, not watched.
    replayPlaying = 0;
    serverPeer = 0;
    for (int v = 0; v < MAX_VEHICLES; v++)
        vehicles[v].inUse = 0;
    sessionCalls.stopAllVoices();
    localPlayer = -1;
}

void LeaveGameBecause(const char* cause)
{
    vl_debug_log("Left the game: %s; back to the main menu", cause);
    std::snprintf(leaveNotice, sizeof leaveNotice, "Disconnected: %s", cause);
    LeaveGame();
    menuScreen = MENU_MAIN;
}

void RemovePlayer(int p)
{
    VL_ASSERT_INDEX(p, MAX_PLAYERS);
    Player* player = &players[p];
    if (!player->isBot) {
        RemoveFromApplicantLists(p);
        SellShares(p, player->shares);
        for (int c = 0; c < CORPORATION_COUNT; c++) {
            if (corporations[c].manager != p)
                continue;
            // The pool belongs to the day's team: it is paid out while the
            // leaving manager still counts as its manager.
            if (gameMode == GAME_MODE_WORLD)
                PayOutCorporationPool(c);
            corporations[c].manager = -1;
            corporations[c].firedAccountCount = 0;
        }
        if (player->accountIndex >= 0 && player->accountIndex < serverAccountCount
            && player->accountIndex < MAX_SERVER_ACCOUNTS) {
            ServerAccount* account = &serverAccounts[player->accountIndex];
            account->money = player->money;
            account->score = player->score;
            account->crimeRecord = player->crimePoints;
            account->respawnDelay = player->respawnDelay;
        }
    }
    const int h = player->humanIndex;
    if (h >= 0 && h < MAX_HUMANS && humans[h].playerIndex == p) {
        humans[h].ownerAccount = player->accountIndex;
        humans[h].playerIndex = -1;
    }
    player->inUse = 0;
    PostPlayerInfoEvent(p);
}

void ResetSession()
{
    mouseCaptured = 0;
    leaveNotice[0] = '\0';
}
