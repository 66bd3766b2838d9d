// The payout of a World corporation's pool into its members' scores.
#include "rules/corporation.h"
#include "rules/money_rules.h"
#include "sim/player.h"

void PayOutCorporationPool(int corporation)
{
    if (!IsCorporationIndex(corporation))
        return;
    int members = 0;
    for (const Player& p : players)
        if (p.inUse && p.corporation == corporation)
            members++;
    if (members == 0)
        return;
    CorporationPool* pool = &corporationPools[corporation];
    int32_t share = pool->budget / 10;
    // A pool in debt costs the members twice its tenth.
    if (pool->budget < -9)
        share *= 2;
    const int32_t managerPart = members == 1 ? share : share / 2;
    const int32_t memberPart = members == 1 ? share : (share / 2) / (members - 1);
    for (int i = 0; i < MAX_PLAYERS; i++) {
        Player* p = &players[i];
        if (!p->inUse || p->corporation != corporation)
            continue;
        p->score += corporations[corporation].manager == i ? managerPart : memberPart;
    }
    pool->budget = 0;
}
