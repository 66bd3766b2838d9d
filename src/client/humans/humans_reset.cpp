#include "humans/humans_reset.h"

#include <cstring>

#include "humans/human.h"

void ResetHumansState()
{
    ResetHumanTables();
    std::memset(boneTemplates, 0, sizeof boneTemplates);
}
