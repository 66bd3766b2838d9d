/*
 * Defines the human, change-counter and bone-template tables, and clears the first two together
 * with the remembered relative bone angles.
 */
#include "humans/human.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "humans/human_tick.h"

Human humans[MAX_HUMANS];
int32_t humanChangeCounter[MAX_HUMANS];
BoneTemplate boneTemplates[HUMAN_BONE_COUNT];

void ResetHumanTables()
{
    ZDClearTable(humans, sizeof(humans));
    ForgetRelativeBoneAngles(-1);
    std::memset(humanChangeCounter, 0, sizeof(humanChangeCounter));
}
