// Stand-ins for the game rules until they land: no reset, no bots, no
// per-step rules, no corporation offices. The mute toggle and the text
// command already do what their contracts say. Each body is deleted when the
// real function of the same name is written (a second definition would not
// link); this file goes with the last of them.
#include <cstring>
#include "rules/bot_players.h"
#include "rules/corporation.h"
#include "rules/corporations.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/mute_list.h"
#include "rules/player_commands.h"
#include "rules/player_step.h"
#include "sim/player.h"

void vl_ResetGame() {}
void ControlBotPlayer(int) {}
void UpdatePlayers() {}
void UpdateGameRules() {}

int32_t* CorporationMissionWords(int, int)
{
    return nullptr;
}

float CorporationSharePrice(int)
{
    return 0.0f;
}

void SetCorporationPriceTenths(int, int32_t) {}

void ToggleMutePlayer(int player)
{
    if (player < 0 || player >= MUTE_PLAYER_COUNT)
        return;
    playerMuted[player] = !playerMuted[player];
}

void QueueTextCommand(int player, const char* text)
{
    if (player < 0 || player >= MAX_PLAYERS || text == nullptr)
        return;
    Player* p = &players[player];
    int32_t w = p->commandWrite;
    if (w < 0 || w >= PLAYER_COMMAND_RING_SIZE)
        w = 0;
    PlayerCommand* c = &p->commands[w];
    std::memset(c, 0, sizeof *c);
    size_t length = strnlen(text, sizeof c->text - 1);
    c->kind = 1;
    c->a = (int32_t)(length % 64);
    c->b = speechRange;
    std::memcpy(c->text, text, length);
    p->commandWrite = (w + 1) % PLAYER_COMMAND_RING_SIZE;
}

void SetupCorporationOffices() {}
