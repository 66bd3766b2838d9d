#include "humans/human.h"

#include <cstring>

#include "foundation/clear_table.h"

Human humans[MAX_HUMANS];
int32_t humanChangeCounter[MAX_HUMANS];
BoneTemplate boneTemplates[HUMAN_BONE_COUNT];

void ResetHumanTables()
{
    ZDClearTable(humans, sizeof(humans));
    std::memset(humanChangeCounter, 0, sizeof(humanChangeCounter));
}
