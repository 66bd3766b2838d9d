/*
 * Defines the game-wide state words and clears them after the core's entity tables, so a reset
 * leaves isHost 0 and the tick at 0.
 */
#include "sim/game_state.h"

#include "sim/joint.h"
#include "sim/physics_node.h"
#include "sim/physics_step.h"
#include "sim/player.h"
#include "sim/rigid_body.h"

int32_t isHost;
int32_t gameTick;
int32_t gameMode;
int32_t roundState;
int32_t newspaperCount;

void ResetSimTables()
{
    ResetPlayerTables();
    ResetRigidBodies();
    ResetPhysicsNodes();
    ResetJointTables();
    isHost = 0;
    gameTick = 0;
    gameMode = 0;
    roundState = 0;
    newspaperCount = 0;
}
