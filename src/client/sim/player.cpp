/*
 * Hands out records from two fixed tables, players and bot spawn slots, and wipes both on reset. A
 * claim takes the lowest free index, clears the record and fills in its starting values. That
 * index is the caller's handle, and -1 means the table was full. ResetPlayerTables makes earlier
 * indices meaningless.
 */
#include "sim/player.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/game_random.h"
#include "sim/fixed_table.h"
#include "sim/game_state.h"

Player players[MAX_PLAYERS];
BotSpawnSlot botSpawnSlots[MAX_BOT_SPAWN_SLOTS];
int32_t localPlayer = -1;

int CreatePlayer()
{
    int index = -1;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        if (players[i].inUse == 0) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return -1;

    Player* p = &players[index];
    // Fields not set below stay zero. Index fields need an explicit -1, because 0 would name a
    // real record.
    ClearAfterInUse(p);
    const bool waitingForRound = roundState == ROUND_STATE_WAITING;
    p->accountIndex = -1;
    p->shopBuilding = -1;
    p->inUse = 1;
    p->corporation = CORPORATION_NONE;
    p->humanIndex = -1;
    p->money = PLAYER_START_MONEY;
    for (int r = 0; r < PLAYER_SAVED_INVENTORY_RECORDS; r++)
        p->savedInventory[r][0] = 0;
    p->menu = 0;
    // Both conditions must hold; otherwise the menu stays 0.
    if (waitingForRound && gameMode == GAME_MODE_ROUND)
        p->menu = PLAYER_MENU_TEAM_CHOICE;
    p->scale = 1.0f;

    vl_rand(); // the first draw is discarded

    const float lookX = 0.046875f;
    // The two points mirror each other across x = 0.
    p->lookPoints[0].offset = Vec3{lookX, 0.046875f, -0.15f};
    p->lookPoints[1].offset = Vec3{-lookX, 0.046875f, -0.15f};
    p->lookPoints[0].scale = Vec3{1.0f, 1.0f, 1.0f};
    p->lookPoints[1].scale = Vec3{1.0f, 1.0f, 1.0f};

    p->appearance[PLAYER_LOOK_HEAD] = vl_rand() % 5;
    p->appearance[PLAYER_LOOK_SKIN_COLOUR] = vl_rand() % 6;
    // Three of the four values of the low two bits replace the skin colour with 2. The earlier
    // draw still happens, so the number of draws stays fixed.
    if ((vl_rand() & 3) != 3)
        p->appearance[PLAYER_LOOK_SKIN_COLOUR] = 2;
    p->appearance[PLAYER_LOOK_HAIR_COLOUR] = vl_rand() % 6;
    p->appearance[PLAYER_LOOK_HAIR_STYLE] = vl_rand() % 9;
    p->appearance[PLAYER_LOOK_EYE_COLOUR] = vl_rand() % 8;

    p->botMark = -1;
    return index;
}

int CreateBotSpawnSlot(int kind, const Vec3* home, float heading)
{
    for (int i = 0; i < MAX_BOT_SPAWN_SLOTS; i++) {
        BotSpawnSlot* s = &botSpawnSlots[i];
        if (s->inUse != 0)
            continue;
        ClearAfterInUse(s);
        s->inUse = 1;
        s->kind = kind;
        s->home = *home;
        s->heading = heading;
        // No player or human exists yet, and 0 would point at the first one.
        s->playerIndex = -1;
        s->humanIndex = -1;
        return i;
    }
    return -1;
}

void ResetPlayerTables()
{
    ZDClearTable(players, sizeof(players));
    ZDClearTable(botSpawnSlots, sizeof botSpawnSlots);
    // The old index would otherwise name a cleared record.
    localPlayer = -1;
}
