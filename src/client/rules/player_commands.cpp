// The command ring on each player record: writers append at commandWrite,
// the host's player rules read from commandRead; both wrap at the ring size.
#include "rules/player_commands.h"

#include <cstring>

#include "humans/human.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"

int32_t speechRange = 1;

namespace {

// The entry the next command fills; a write index broken by outside data
// starts the ring over rather than writing past it.
PlayerCommand* ClaimCommand(Player* p)
{
    int32_t w = p->commandWrite;
    if (w < 0 || w >= PLAYER_COMMAND_RING_SIZE)
        w = 0;
    PlayerCommand* c = &p->commands[w];
    std::memset(c, 0, sizeof *c);
    p->commandWrite = (w + 1) % PLAYER_COMMAND_RING_SIZE;
    return c;
}

} // namespace

void QueueTextCommand(int player, const char* text)
{
    if (player < 0 || player >= MAX_PLAYERS || text == nullptr)
        return;
    PlayerCommand* c = ClaimCommand(&players[player]);
    const size_t length = strnlen(text, sizeof c->text - 1);
    c->kind = COMMAND_TEXT;
    c->a = (int32_t)(length % 64);
    c->b = speechRange;
    std::memcpy(c->text, text, length);
}

void QueueActionCommand(int player, int32_t a, int32_t b, int32_t c)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return;
    PlayerCommand* e = ClaimCommand(&players[player]);
    e->kind = COMMAND_ACTION;
    e->a = a;
    e->b = b;
    e->c = c;
}

int PendingCommandCount(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return 0;
    const Player* p = &players[player];
    return ((p->commandWrite - p->commandRead) % PLAYER_COMMAND_RING_SIZE + PLAYER_COMMAND_RING_SIZE) %
           PLAYER_COMMAND_RING_SIZE;
}

void SpeakCommandText(int player, int entry)
{
    if (player < 0 || player >= MAX_PLAYERS || entry < 0 || entry >= PLAYER_COMMAND_RING_SIZE)
        return;
    const PlayerCommand* c = &players[player].commands[entry];
    // The ring's text is not terminated and its length came over the network:
    // bound it and terminate a copy before it becomes an event.
    char text[64];
    int length = c->a;
    if (length < 0 || length > (int)sizeof text - 1)
        length = (int)sizeof text - 1;
    std::memcpy(text, c->text, (size_t)length);
    text[length] = '\0';
    const int range = c->b;
    const int h = players[player].humanIndex;
    const bool alive = h >= 0 && h < MAX_HUMANS && humans[h].inUse && humans[h].health > 0;
    if (roundState == ROUND_STATE_OVER || !alive) {
        PostTextEvent(TEXT_CHANNEL_NOTICE, text, player, range);
        return;
    }
    PostTextEvent(TEXT_CHANNEL_SPEECH, text, h, range);
}

void UpdatePlayerRules(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return;
    Player* p = &players[player];
    if (p->commandRead < 0 || p->commandRead >= PLAYER_COMMAND_RING_SIZE)
        p->commandRead = 0;
    if (p->commandWrite < 0 || p->commandWrite >= PLAYER_COMMAND_RING_SIZE)
        p->commandWrite = 0;
    while (p->commandRead != p->commandWrite) {
        const int entry = p->commandRead;
        if (p->commands[entry].kind == COMMAND_TEXT)
            SpeakCommandText(player, entry);
        p->commandRead = (entry + 1) % PLAYER_COMMAND_RING_SIZE;
    }
}

void ResetPlayerCommands()
{
    speechRange = 1;
}
