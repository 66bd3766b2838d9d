// Stand-ins for the functions of pending_calls.h until their real bodies
// land: no traffic car is placed, bots see no targets, drivers do not steer,
// and the office, shop, share and mission rules refuse every request. Each
// body is deleted when the real definition of the same name is merged (a
// second definition would not link).
#include "rules/pending_calls.h"

int SpawnTrafficCar(int, int, int, int, int, float)
{
    return -1;
}
void UpdateBotTargets(int, int) {}
void StepAIDriver(int) {}

void SellShares(int, int) {}
void HandleOfficeMenuChoice(int, int, int32_t) {}
int HandleRoundShopChoice(int, int)
{
    return 0;
}
int BuyStoreCar(int, int)
{
    return 0;
}
void CompleteMission(int, int) {}
void RemoveFromApplicantLists(int) {}
int MakeCorporationManager(int, int)
{
    return 0;
}
int ParkCorporationVehicle(int, int, int)
{
    return -1;
}
void SetPlayerCorporation(int, int) {}

int RunChatCommand(int, const char*)
{
    return 0;
}
void ComputerKeyInput(int, int) {}

int32_t keypadToneSounds[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

int ServerAccountCount()
{
    return 0;
}
const char* ServerAccountName(int)
{
    return "";
}
void SetServerAccountBan(int, int) {}
void SetServerAccountRating(int, int) {}

int RoundCarOfferInfo(int, int*, int*, int*)
{
    return 0;
}

void RestockStores() {}
void StockGunShops() {}
