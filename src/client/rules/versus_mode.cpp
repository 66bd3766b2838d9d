// Versus mode.
#include "rules/versus_mode.h"

#include "foundation/game_random.h"
#include "foundation/vec3_ops.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/mode_helpers.h"
#include "rules/mode_services.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"

namespace {

// A draw of 0..255 less 127, times this, gives an offset from -2.9765625 to 3.0 units.
constexpr float SIDE_SPREAD = 0.0234375f;
constexpr int32_t SIDE_COLOURS[VERSUS_SIDES] = {2, 9};

bool IsSide(int32_t c) { return c == 0 || c == 1; }

bool QualifiesForSpawn(int i)
{
    const Player* p = &players[i];
    return p->inUse && !p->isBot && !PlayerHasHuman(i) && IsSide(p->corporation);
}

// The caller must have checked QualifiesForSpawn: the corporation indexes SIDE_COLOURS, which has
// entries for 0 and 1 alone.
void SpawnOnSide(int i)
{
    const int side = players[i].corporation;
    const Corporation* c = &corporations[side];
    const int r1 = vl_rand() & 255;
    const int r2 = vl_rand() & 255;
    const Vec3 at{c->respawnPoint.x + (float)(r1 - 127) * SIDE_SPREAD, c->respawnPoint.y - 0.25f,
                  c->respawnPoint.z + (float)(r2 - 127) * SIDE_SPREAD};
    const float facing = c->baseHeading + MODE_HALF_PI;
    WearUniform(i, side, SIDE_COLOURS[side]);
    SpawnPlayerHuman(i, at, TurnedAboutUp(facing), facing);
}

// Lays n + 1 briefcases along z, centred between the two respawn points. With n = 4 the row starts
// at m.z - 1.25 and ends 4 x 0.625 further on, at m.z + 1.25.
void LayOutBriefcases(int sidePlayers)
{
    int32_t n = VersusBriefcaseCount(sidePlayers, roundNumber);
    const Vec3 a = corporations[0].respawnPoint;
    const Vec3 b = corporations[1].respawnPoint;
    const Vec3 m{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    float z = m.z - (float)n * 0.3125f;
    // A doubled round can ask for 24. The 5.625 is 18 x 0.3125, which keeps the cut row centred,
    // so it must change with VERSUS_ROW_LIMIT.
    if (n > VERSUS_ROW_LIMIT) {
        n = VERSUS_ROW_LIMIT;
        z = m.z - 5.625f;
    }
    const Mat3 r = ModeIdentity();
    for (int k = 0; k <= n; k++) {
        const Vec3 at{m.x, m.y, z + (float)k * VERSUS_BRIEFCASE_GAP};
        const int bag = vl_CreateItem(ITEM_BRIEFCASE, &at, nullptr, &r);
        if (bag < 0)
            continue;
        items[bag].type = ITEM_OPEN_BRIEFCASE;
        for (int c = 0; c < VERSUS_CASH_PER_BRIEFCASE; c++) {
            const int cash = vl_CreateItem(ITEM_CASH, &at, nullptr, &r);
            if (cash >= 0)
                PutItem(bag, cash, -1, 0);
        }
        items[bag].type = ITEM_BRIEFCASE;
        itemChangeCounter[bag]++;
    }
}

// Counts down to the round's start. With nobody on either side the timer goes back to the full
// wait, overriding the ready cut, so a round starts with at least one side player.
void UpdateWaiting()
{
    int sidePlayers = 0;
    for (const Player& p : players)
        if (p.inUse && !p.isBot && IsSide(p.corporation))
            sidePlayers++;
    const ReadyCount r = CountReadyHumans();
    roundTimer--;
    if (r.allReady && roundTimer > VERSUS_READY_CUT)
        roundTimer = VERSUS_READY_CUT;
    if (sidePlayers == 0) {
        roundTimer = TEAM_MODE_WAIT_TICKS;
        return;
    }
    if (roundTimer > 0)
        return;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        if (!QualifiesForSpawn(i))
            continue;
        // Inventories come back at this first spawn; a respawn in UpdateRunning clears the shop
        // purchases instead.
        SpawnOnSide(i);
        RestorePlayerInventory(i);
    }
    LayOutBriefcases(sidePlayers);
    roundState = ROUND_STATE_RUNNING;
    roundTimer = modeSettings.versusMinutes * 3600;
}

// True also when there is no cash at all.
bool AllCashInBases()
{
    for (int i = 0; i < MAX_ITEMS; i++) {
        if (!items[i].inUse || items[i].type != ITEM_CASH)
            continue;
        if (!IsInCorporationInnerBox(&items[i].position, 0, 0.0f) &&
            !IsInCorporationInnerBox(&items[i].position, 1, 0.0f))
            return false;
    }
    return true;
}

void UpdateRunning()
{
    roundElapsed++;
    roundTimer--;
    if (modeSettings.versusAllowRespawn != 0) {
        for (int i = 0; i < MAX_PLAYERS; i++) {
            if (!QualifiesForSpawn(i))
                continue;
            players[i].shopPurchases = 0;
            SpawnOnSide(i);
        }
    }
    // With the ordinary step this makes 6 a tick, so 3600 remaining ticks pass in 600. Cash
    // carried out of a base brings the normal pace back. The timer can jump below 0, hence the <=
    // 0 test below.
    if (AllCashInBases())
        roundTimer -= 5;
    int alive[VERSUS_SIDES] = {0, 0};
    bool present[VERSUS_SIDES] = {false, false};
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const Player* p = &players[i];
        if (!p->inUse || p->isBot || !IsSide(p->corporation))
            continue;
        present[p->corporation] = true;
        if (PlayerHasHuman(i))
            alive[p->corporation]++;
    }
    if (modeSettings.versusAllowRespawn == 0) {
        // Without respawns the round goes on while both sides have a living member, or while one
        // side alone has players and one of them lives. If side 1 is present but all dead, both
        // tests fail and the timer drops to 60.
        const bool both = present[0] && present[1] && alive[0] > 0 && alive[1] > 0;
        const bool one = (present[0] != present[1]) && (present[0] ? alive[0] > 0 : alive[1] > 0);
        if (!both && !one && roundTimer > VERSUS_READY_CUT)
            roundTimer = VERSUS_READY_CUT;
    }
    if (roundTimer <= 0) {
        ScoreVersusRound();
        roundState = ROUND_STATE_OVER;
        roundTimer = VERSUS_OVER_TICKS;
    }
}

void UpdateOver()
{
    roundTimer--;
    if (roundTimer > 0)
        return;
    ChooseVersusManagers();
    SaveInventoriesAndReset();
}

}  // namespace

// Clears the manager flag of players in every corporation, then sets it for the winners of sides 0
// and 1. A side with no account above 0 gets manager -1.
void ChooseVersusManagers()
{
    for (Player& p : players)
        if (p.inUse)
            p.isManager = 0;
    for (int side = 0; side < VERSUS_SIDES; side++) {
        int best = -1;
        int32_t bestMoney = 0;
        for (int i = 0; i < MAX_PLAYERS; i++) {
            const Player* p = &players[i];
            if (!p->inUse || p->corporation != side || p->accountIndex < 0)
                continue;
            const int32_t money = ServerAccountMoney(p->accountIndex);
            if (money > bestMoney) {
                bestMoney = money;
                best = i;
            }
        }
        if (best >= 0)
            players[best].isManager = 1;
        // The fired list is emptied only when the manager's player index changes.
        if (best != corporations[side].manager) {
            corporations[side].manager = best;
            corporations[side].firedAccountCount = 0;
        }
    }
}

// Nine players give 9 / 4 + 2 = 4, or 8 in round 5. The cap comes before the doubling, so round 5
// can reach 24.
int32_t VersusBriefcaseCount(int sidePlayers, int round)
{
    int32_t n = sidePlayers / 4 + 2;
    if (n > VERSUS_MAX_BRIEFCASES)
        n = VERSUS_MAX_BRIEFCASES;
    if (round == VERSUS_DOUBLE_ROUND)
        n *= 2;
    return n;
}

void UpdateVersusMode()
{
    for (Player& p : players)
        if (p.inUse && p.teamChangeDelay > 0)
            p.teamChangeDelay--;
    // One handler runs per tick, so a state it sets takes effect on the next tick.
    if (roundState == ROUND_STATE_WAITING)
        UpdateWaiting();
    else if (roundState == ROUND_STATE_RUNNING)
        UpdateRunning();
    else if (roundState == ROUND_STATE_OVER)
        UpdateOver();
}
