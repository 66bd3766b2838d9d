// Pieces the game modes share.
#include "rules/mode_helpers.h"

#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/inventory_save.h"
#include "sim/game_state.h"
#include "sim/game_events.h"
#include "sim/player.h"

Mat3 ModeIdentity()
{
    // Empty braces zero the whole matrix, so only the three diagonal elements need a value.
    Mat3 m{};
    m.m[0] = m.m[4] = m.m[8] = 1.0f;
    return m;
}

void TurnAboutUp(Mat3* m, float angle)
{
    // The axis is copied out first, so it stays fixed while the matrix it came from is being
    // turned.
    const Vec3 axis = Mat3Row(*m, 1);
    ZDRotateAndNormalizeMat3(m, &axis, angle);
}

Mat3 TurnedAboutUp(float angle)
{
    Mat3 m = ModeIdentity();
    TurnAboutUp(&m, angle);
    return m;
}

bool PlayerHasHuman(int player)
{
    if (player < 0 || player >= MAX_PLAYERS || !players[player].inUse)
        return false;
    // The index may hold -1 for a player without a body, so it is range-checked before it reaches
    // the humans table.
    const int h = players[player].humanIndex;
    return h >= 0 && h < MAX_HUMANS && humans[h].inUse;
}

bool PlayerAlive(int player)
{
    return PlayerHasHuman(player) && humans[players[player].humanIndex].health > 0;
}

Vec3 PlayerPelvis(int player)
{
    if (!PlayerHasHuman(player))
        return Vec3{0.0f, 0.0f, 0.0f};
    return humans[players[player].humanIndex].bones[BONE_PELVIS].position;
}

void CopyUniformToHuman(int player)
{
    if (!PlayerHasHuman(player))
        return;
    const Player* p = &players[player];
    const int h = p->humanIndex;
    humans[h].uniform = p->appearance[PLAYER_LOOK_UNIFORM_ON];
    humans[h].outfit = p->appearance[PLAYER_LOOK_CLOTHING];
    humans[h].outfitColor = p->appearance[PLAYER_LOOK_UNIFORM_COLOUR];
    humanChangeCounter[h]++;
}

void WearUniform(int player, int32_t look, int32_t colour)
{
    Player* p = &players[player];
    p->appearance[PLAYER_LOOK_UNIFORM_ON] = 1;
    // Clothing above 2 is kept: with clothing 5 and look 1 the player stays in 5, yet still gets
    // the team colour.
    if (p->appearance[PLAYER_LOOK_CLOTHING] <= 2)
        p->appearance[PLAYER_LOOK_CLOTHING] = look;
    p->appearance[PLAYER_LOOK_UNIFORM_COLOUR] = colour;
    CopyUniformToHuman(player);
}

int SpawnPlayerHuman(int player, const Vec3& position, const Mat3& rotation, float facing)
{
    Player* p = &players[player];
    // The index is stored before the test below, because PlayerHasHuman reads it from the player's
    // record.
    p->humanIndex = CreateHuman(&position, &rotation, player);
    p->menu = 0;
    if (PlayerHasHuman(player)) {
        humans[p->humanIndex].yaw = facing;
        CopyUniformToHuman(player);
    }
    // Posted last, so the index, yaw and uniform are already set; it goes out even when no human
    // was made.
    PostPlayerInfoEvent(player);
    return p->humanIndex;
}

ReadyCount CountReadyHumans()
{
    // With no human players the result is 0 and true, so allReady means something only together
    // with the player count.
    ReadyCount r{0, true};
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const Player* p = &players[i];
        if (!p->inUse || p->isBot)
            continue;
        r.players++;
        if (!p->ready)
            r.allReady = false;
    }
    return r;
}

void CountDownToReset()
{
    roundTimer--;
    if (roundTimer <= 0)
        vl_ResetGame();
}

void SaveInventoriesAndReset()
{
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (players[i].inUse && !players[i].isBot)
            SavePlayerInventory(i);
    // The reset follows the loop, so each save still reads the state of the finished game.
    vl_ResetGame();
}
