// Weak stand-ins until the game rules land: a real definition of the same name
// in this folder replaces each one.
#include "rules/rules_placeholders.h"

int32_t newspaperCount;

__attribute__((weak)) void vl_ResetGame() {}
__attribute__((weak)) void ControlBotPlayer(int) {}
__attribute__((weak)) void UpdatePlayers() {}
__attribute__((weak)) void UpdateGameRules() {}

__attribute__((weak)) int32_t* CorporationMissionWords(int, int)
{
    return nullptr;
}

__attribute__((weak)) float CorporationSharePrice(int)
{
    return 0.0f;
}

__attribute__((weak)) void SetCorporationPriceTenths(int, int32_t) {}
