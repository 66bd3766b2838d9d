// Stand-ins for the game rules still to come: no bots, no mode rules, no
// office set-up, no traffic spawning. Each body is deleted when the real function of
// the same name is written (a second definition would not link); this file
// goes with the last of them.
#include "rules/bot_players.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"
#include "rules/mode_services.h"

void ControlBotPlayer(int) {}


void SpawnRandomTraffic(int) {}

// Services the game modes call whose own topics have not landed: each does
// nothing (or answers "none") until its real body replaces it.
void SavePlayerInventory(int) {}
void RestorePlayerInventory(int) {}
void GiveWeaponWithMagazines(int, int, int) {}
int32_t savedVehicleCount;
int SpawnTrafficCar(int, int, int, int, int, float) { return -1; }
int PickRandomStreet() { return -1; }
void PlanDriverRoute(int, int, int, int, int) {}
void SpawnTrains() {}
int CreateDriverVehicle(int) { return -1; }
int32_t ServerAccountMoney(int) { return 0; }
int32_t ServerAccountBestRaceTime(int) { return 0; }
void SetServerAccountBestRaceTime(int, int32_t) {}
void AddServerAccountPlayTime(int, int32_t) {}
void AgeServerAccounts() {}
void FadeServerAccountCrime(int32_t) {}
void SaveServerRoster() {}
void WriteServerStats() {}
void SetDiskText(int, const char*) {}
