// Stand-ins for the game rules still to come: no bots, no mode rules, no
// office set-up, no traffic spawning. Each body is deleted when the real function of
// the same name is written (a second definition would not link); this file
// goes with the last of them.
#include "rules/bot_players.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"
#include "rules/mode_services.h"

// Services the game modes call whose own topics have not landed: the
// server roster and its files (the replication) and disk texts (the in-game
// computer). Each does nothing (or answers "none") until its real body
// replaces it.
int32_t ServerAccountMoney(int) { return 0; }
int32_t ServerAccountBestRaceTime(int) { return 0; }
void SetServerAccountBestRaceTime(int, int32_t) {}
void AddServerAccountPlayTime(int, int32_t) {}
void AgeServerAccounts() {}
void FadeServerAccountCrime(int32_t) {}
void SaveServerRoster() {}
void SetDiskText(int, const char*) {}
