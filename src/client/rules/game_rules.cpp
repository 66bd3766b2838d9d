#include "rules/game_rules.h"

int32_t roundLength;
int32_t warmupPreset;
int32_t roundEndTime;

void ResetGameRules()
{
    roundLength = 0;
    warmupPreset = 0;
    roundEndTime = 0;
}
