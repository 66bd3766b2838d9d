// Functions the player rules call in other topics, by their own headers: the
// traffic and bot targeting of the vehicles, the office, shop, share and
// mission rules, the roster accounts and the calls into the folders above.
#pragma once

#include <cstdint>

#include "rules/missions.h"
#include "rules/money_rules.h"
#include "rules/offices.h"
#include "rules/round_shop.h"
#include "rules/rules_calls.h"
#include "rules/server_accounts.h"
#include "rules/shops.h"
#include "vehicles/ai_driver.h"
#include "vehicles/bots.h"
#include "vehicles/traffic.h"
