// Stand-ins for the game rules still to come: no bots, no mode rules, no
// office set-up, no traffic spawning. Each body is deleted when the real function of
// the same name is written (a second definition would not link); this file
// goes with the last of them.
#include "rules/bot_players.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"

void SetupCorporationOffices() {}

void UpdateRaceMode() {}
void UpdateRoundMode() {}
void UpdateWorldMode() {}
void UpdateEliminatorMode() {}
void UpdateEscortMode() {}
void UpdateVersusMode() {}
