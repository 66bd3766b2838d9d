// Stand-ins until the game rules land. Delete each one in the change that
// writes its real definition: a second definition would not link.
#include "rules/rules_placeholders.h"

int32_t newspaperCount;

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
