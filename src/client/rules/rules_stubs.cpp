// Stand-ins for game-rules functions the level generation calls before the
// game rules exist. Each is replaced by the real function of the same name.
#include "rules/corporation.h"

void SetupCorporationOffices() {}
