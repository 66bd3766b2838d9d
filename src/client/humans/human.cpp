#include "humans/human.h"

#include <cstring>

Human humans[MAX_HUMANS];
int32_t humanChangeCounter[MAX_HUMANS];
BoneTemplate boneTemplates[HUMAN_BONE_COUNT];

void ResetHumanTables()
{
    std::memset(humans, 0, sizeof(humans));
    std::memset(humanChangeCounter, 0, sizeof(humanChangeCounter));
}
