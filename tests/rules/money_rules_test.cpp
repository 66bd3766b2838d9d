/*
 * Checks the money and corporation rules by setting global game state, calling one rule function
 * and reading the globals back. The fixture switches to world mode and gives corporations 0 and 1
 * neighbouring bases, so a person's position can decide which rate applies. Person and InCarOf
 * then place attackers, victims and cars. Table tests call ResetEverything and SetUp again for
 * each row, because players, pools and stock records are shared globals and one row's result would
 * leak into the next.
 */
#include "humans/human.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/missions.h"
#include "rules/money_rules.h"
#include "rules_fixture.h"
#include "sim/game_events.h"
#include "sim/player.h"
#include "sim/weapon_rules.h"
#include "vehicles/vehicle.h"

namespace {

// Lies outside both base boxes, so a victim here never counts as being at home.
const Vec3 STREET{500, 1, 500};
const Vec3 BASE_0{15, 1, 15};  // inside corporation 0's base
const Vec3 BASE_1{55, 1, 15};  // inside corporation 1's base

class MoneyRulesTest : public RulesTest
{
protected:
    // Table tests also call this directly after ResetEverything, so it has to set the mode and
    // both boxes in full each time. The boxes meet at x = 40; the test points at x = 15 and x = 55
    // keep well away from that shared edge.
    void SetUp() override
    {
        RulesTest::SetUp();
        gameMode = GAME_MODE_WORLD;
        corporations[0].baseBoxMin = Vec3{0, 0, 0};
        corporations[0].baseBoxMax = Vec3{40, 10, 40};
        corporations[1].baseBoxMin = Vec3{40, 0, 0};
        corporations[1].baseBoxMax = Vec3{80, 10, 40};
    }

    // Writes the corporation straight into the player instead of going through
    // SetPlayerCorporation, so no uniform, manager or payout effects disturb the test.
    static int Person(int corporation, const Vec3& at)
    {
        const int p = CreatePlayer();
        players[p].corporation = corporation;
        const Mat3 r{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        players[p].humanIndex = CreateHuman(&at, &r, p);
        return p;
    }

    // Puts the victim's human just out of a car owned by owner.
    static void InCarOf(int victim, int owner)
    {
        // The victim must already have a human, since the link is stored on the human and not on
        // the player. Which vehicle slot is used does not matter.
        vehicles[3].inUse = 1;
        vehicles[3].ownerPlayer = owner;
        humans[players[victim].humanIndex].recentVehicle = 3;
    }
};

} // namespace

TEST_F(MoneyRulesTest, CrimeRatesByAttackerAndVictim)
{
    enum Where { STREET_SIDE, VICTIM_HOME, ATTACKER_BASE, ATTACKER_CAR, COLLEAGUE_CAR };
    // Points are the damage times the rate for the pair: 30 damage at 200 % gives 60, at 50 %
    // gives 15. Place, car and the victim's own crime can then reduce that, down to 0.
    struct Case { int attackerCorp, victimCorp; Where where; int32_t victimCrime; int damage; int32_t points; } cases[] = {
        {CORPORATION_NONE, CORPORATION_NONE, STREET_SIDE, 0, 30, 30},    // civcv 100 %
        {CORPORATION_NONE, 1, STREET_SIDE, 0, 30, 60},                   // civteam 200 %
        {CORPORATION_NONE, 1, ATTACKER_CAR, 0, 30, 0},                   // the civilian's own car
        {CORPORATION_NONE, 1, COLLEAGUE_CAR, 0, 30, 60},                 // only his own car is free
        {0, CORPORATION_NONE, STREET_SIDE, 0, 30, 15},                   // teamciv 50 %
        {0, 1, STREET_SIDE, 0, 30, 0},                                   // teamteam 0 %
        {0, 1, VICTIM_HOME, 0, 30, 30},                                  // teamteaminbase 100 %
        {0, 1, ATTACKER_BASE, 0, 30, 0},                                 // inside the attacker's base
        {0, CORPORATION_NONE, COLLEAGUE_CAR, 0, 30, 0},                  // a colleague's car
        {0, CORPORATION_NONE, ATTACKER_CAR, 0, 30, 0},
        {CORPORATION_NONE, CORPORATION_NONE, STREET_SIDE, 50, 30, 15},   // half for a criminal victim
        {CORPORATION_NONE, CORPORATION_NONE, STREET_SIDE, 100, 30, 0},   // free at 100
        {CORPORATION_NONE, CORPORATION_NONE, STREET_SIDE, 0, 0, 0},      // below one point
        {CORPORATION_BOTS, CORPORATION_NONE, STREET_SIDE, 0, 30, 30},    // other corporations: civciv
    };
    for (const Case& c : cases) {
        ResetEverything();
        SetUp();
        // In the car cases the victim stays on the street, so the car alone explains a result of
        // 0.
        const Vec3 victimAt = c.where == VICTIM_HOME ? BASE_1 : c.where == ATTACKER_BASE ? BASE_0 : STREET;
        const int a = Person(c.attackerCorp, STREET);
        const int v = Person(c.victimCorp, victimAt);
        // Shares the attacker's corporation value. For a civilian attacker that value is
        // CORPORATION_NONE, which must not make two civilians colleagues; hence the row that still
        // expects 60.
        const int colleague = Person(c.attackerCorp, STREET);
        players[v].crimePoints = c.victimCrime;
        if (c.where == ATTACKER_CAR)
            InCarOf(v, a);
        if (c.where == COLLEAGUE_CAR)
            InCarOf(v, colleague);
        AddCrimePoints(a, v, c.damage);
        EXPECT_EQ(players[a].crimePoints, c.points)
            << c.attackerCorp << " -> " << c.victimCorp << " where " << c.where << " crime " << c.victimCrime;
    }
}

TEST_F(MoneyRulesTest, CrimeCapsKicksAndStaysInWorldMode)
{
    const int a = Person(CORPORATION_NONE, STREET);
    const int v = Person(CORPORATION_NONE, STREET);
    // The kick limit is put out of reach here, so 1000 + 500 shows the cap alone and the attacker
    // stays alive.
    moneySettings.crimeKick = 5000;
    players[a].crimePoints = 1000;
    AddCrimePoints(a, v, 500);
    EXPECT_EQ(players[a].crimePoints, CRIME_POINTS_MAX);
    EXPECT_GT(humans[players[a].humanIndex].health, 0);

    // 990 + 10 lands exactly on the limit, which shows that reaching it is enough to kill the
    // attacker; it need not be passed.
    moneySettings.crimeKick = 1000;
    players[a].crimePoints = 990;
    AddCrimePoints(a, v, 10);
    EXPECT_EQ(players[a].crimePoints, 1000);
    EXPECT_EQ(humans[players[a].humanIndex].health, 0);

    // In order: a mode other than world, a player hurting himself, no attacker, no victim, and a
    // bot as victim.
    struct Refused { int mode; int attacker, victim; bool bot; } refused[] = {
        {GAME_MODE_ROUND, a, v, false}, {GAME_MODE_WORLD, a, a, false}, {GAME_MODE_WORLD, -1, v, false},
        {GAME_MODE_WORLD, a, -1, false}, {GAME_MODE_WORLD, a, v, true},
    };
    for (const Refused& r : refused) {
        gameMode = r.mode;
        players[v].isBot = r.bot;
        players[a].crimePoints = 0;
        AddCrimePoints(r.attacker, r.victim, 50);
        EXPECT_EQ(players[a].crimePoints, 0) << r.mode;
    }
}

// Weapon rules reach these functions through a table of pointers, so the pointers must be in place
// before damage is dealt.
TEST_F(MoneyRulesTest, WeaponsReachTheCrimeAndTeamDamageRules)
{
    EXPECT_EQ(weaponRuleCalls.addCrimePoints, &AddCrimePoints);
    ASSERT_NE(weaponRuleCalls.applyTeamDamage, nullptr);
}

TEST_F(MoneyRulesTest, ShareSalesPayTheModesFactor)
{
    // Both sums come from ten shares at a price of 100, which is 1000 before the factor: 0.98 in
    // round mode and 0.95 in world mode.
    struct Case { int mode; int32_t money; } cases[] = {{GAME_MODE_ROUND, 980}, {GAME_MODE_WORLD, 950}};
    for (const Case& c : cases) {
        ResetEverything();
        SetUp();
        gameMode = c.mode;
        const int p = Person(2, STREET);
        players[p].money = 0;
        players[p].shares = 30;
        stockRecords[2].totalShares = 130;
        SellShares(p, 10);
        EXPECT_EQ(players[p].money, c.money);
        EXPECT_EQ(players[p].shares, 20);
        EXPECT_EQ(stockRecords[2].totalShares, 120);
    }
}

TEST_F(MoneyRulesTest, PendingMissionMoneyLowersTheSalePrice)
{
    gameMode = GAME_MODE_WORLD;
    const int p = Person(3, STREET);
    players[p].money = 0;
    players[p].shares = 10;
    // Compared with each mission separately, not with their sum: 1000 exceeds it by 400, while 500
    // does not exceed it and adds nothing.
    stockRecords[3].pendingFunds = 600;
    const int32_t funds[] = {1000, 500};
    for (int k = 0; k < 2; k++) {
        Mission* m = CorporationMission(3, k);
        m->inUse = 1;
        m->funds = funds[k];
    }
    // The price drops from 100 to 96, so ten shares bring about 912. The expected value repeats
    // the float product and its cut to an integer rather than a literal, so rounding of 0.95f is
    // included.
    SellShares(p, 10);
    // (1000 - 600) / 100 = 4 off the price; the 500 is covered.
    EXPECT_EQ(players[p].money, (int32_t)(0.95f * 96.0f * 10.0f));

    // Uncovered money beyond the price never makes the seller pay.
    players[p].shares = 10;
    // A balance above zero makes a negative payout visible: without the floor, a price of -50 for
    // ten shares would take money away.
    players[p].money = 100;
    stockRecords[3].totalShares = 10;
    stockRecords[3].pendingFunds = 0;  // (1000 + 500) / 10 = 150 off a price of 100
    SellShares(p, 10);
    EXPECT_EQ(players[p].money, 100);
}

// Three refusals: a seller without a corporation, more shares than he holds, and a negative count.
// If -3 were accepted it would add shares, taking the holding from 5 to 8.
TEST_F(MoneyRulesTest, ShareSaleRefusals)
{
    const int p = Person(CORPORATION_NONE, STREET);
    players[p].shares = 5;
    SellShares(p, 1);
    const int q = Person(1, STREET);
    players[q].shares = 5;
    SellShares(q, 6);
    SellShares(q, -3);
    EXPECT_EQ(players[p].shares, 5);
    EXPECT_EQ(players[q].shares, 5);
    EXPECT_EQ(players[q].money, PLAYER_START_MONEY);
    EXPECT_EQ(stockRecords[1].totalShares, STOCK_BASE_SHARES);
}

TEST_F(MoneyRulesTest, TeamDamageHitsTheAttackersHead)
{
    // The head loses damage times percent: 40 at 50 % is 20, and 10 at 150 % is 15. A rate of 0 %
    // still posts events although nothing is lost, whereas god mode, zero damage, world and
    // eliminator mode post none.
    struct Case { int mode; int32_t percent; int damage; int godMode; int lost; bool posted; } cases[] = {
        {GAME_MODE_ROUND, 50, 40, 0, 20, true},
        {GAME_MODE_VERSUS, 150, 10, 0, 15, true},
        {GAME_MODE_ESCORT, 0, 40, 0, 0, true},
        {GAME_MODE_WORLD, 50, 40, 0, 0, false},
        {GAME_MODE_ELIMINATOR, 50, 40, 0, 0, false},
        {GAME_MODE_ROUND, 50, 40, 1, 0, false},
        {GAME_MODE_ROUND, 50, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        ResetEverything();
        SetUp();
        gameMode = c.mode;
        teamDamagePercent = c.percent;
        const int p = Person(0, STREET);
        players[p].godMode = c.godMode;
        Human* h = &humans[players[p].humanIndex];
        const int before = h->partHealth[PART_HEAD];
        // The difference taken below counts new events only while the write index does not wrap in
        // between.
        const int32_t events = gameEventWrite;
        EXPECT_EQ(ApplyTeamDamage(p, c.damage), 0);
        EXPECT_EQ(before - h->partHealth[PART_HEAD], c.lost) << c.mode << " " << c.percent;
        EXPECT_EQ(gameEventWrite - events, c.posted ? 2 : 0) << c.mode;
    }
    // The indices just outside both ends of the player slots are accepted and also return 0.
    EXPECT_EQ(ApplyTeamDamage(-1, 10), 0);
    EXPECT_EQ(ApplyTeamDamage(MAX_PLAYERS, 10), 0);
}

// Each corporation's uniform: clothing {6, 10, 11, 2, 1, 2} in colours
// {2, 9, 8, 3, 7, 1}.
TEST_F(MoneyRulesTest, EachCorporationHasItsOwnUniform)
{
    const int32_t clothing[6] = {6, 10, 11, 2, 1, 2};
    const int32_t colour[6] = {2, 9, 8, 3, 7, 1};
    const int p = Person(CORPORATION_NONE, STREET);
    for (int c = 0; c < 6; c++) {
        // Leaving first puts the clothing back to 0. Clothing that is already worn can survive a
        // join, as the suit in the next test does, so each round starts from plain clothes.
        SetPlayerCorporation(p, CORPORATION_NONE);
        SetPlayerCorporation(p, c);
        EXPECT_EQ(players[p].appearance[PLAYER_LOOK_CLOTHING], clothing[c]) << c;
        EXPECT_EQ(players[p].appearance[PLAYER_LOOK_UNIFORM_COLOUR], colour[c]) << c;
    }
}

TEST_F(MoneyRulesTest, JoiningAndLeavingChangesTheUniformButNotASuit)
{
    const int p = Person(CORPORATION_NONE, STREET);
    SetPlayerCorporation(p, 2);
    EXPECT_EQ(players[p].appearance[PLAYER_LOOK_UNIFORM_ON], 1);
    EXPECT_EQ(players[p].appearance[PLAYER_LOOK_CLOTHING], 11);
    EXPECT_EQ(players[p].appearance[PLAYER_LOOK_UNIFORM_COLOUR], 8);
    // The look is stored twice, in the player's appearance and on his human, and a join has to
    // update both.
    const Human& h = humans[players[p].humanIndex];
    EXPECT_EQ(h.outfit, 11);
    EXPECT_EQ(h.outfitColor, 8);
    SetPlayerCorporation(p, CORPORATION_NONE);
    EXPECT_EQ(players[p].appearance[PLAYER_LOOK_CLOTHING], 0);
    EXPECT_EQ(players[p].appearance[PLAYER_LOOK_UNIFORM_ON], 0);

    // Corporation 4's uniform would be clothing 1, so the kept 7 is the suit. The 7 expected for
    // the colour is that corporation's own colour and merely happens to be the same number.
    players[p].appearance[PLAYER_LOOK_CLOTHING] = 7;  // a suit
    SetPlayerCorporation(p, 4);
    EXPECT_EQ(players[p].appearance[PLAYER_LOOK_CLOTHING], 7);
    EXPECT_EQ(players[p].appearance[PLAYER_LOOK_UNIFORM_COLOUR], 7);
    EXPECT_EQ(players[p].corporation, 4);
}

TEST_F(MoneyRulesTest, AManagerWhoLeavesPaysThePoolOutInWorldModeOnly)
{
    for (int mode : {GAME_MODE_WORLD, GAME_MODE_ROUND}) {
        ResetEverything();
        SetUp();
        gameMode = mode;
        const int m = Person(1, STREET);
        const int other = Person(1, STREET);
        corporations[1].manager = m;
        corporationPools[1].budget = 1000;
        SetPlayerCorporation(m, 2);
        EXPECT_EQ(corporations[1].manager, -1);
        // The leaver gets his 50 as well, so the pool must be paid out while he still counts as
        // manager. In round mode he loses the post but the budget stays untouched.
        EXPECT_EQ(players[m].score, mode == GAME_MODE_WORLD ? 50 : 0);
        EXPECT_EQ(players[other].score, mode == GAME_MODE_WORLD ? 50 : 0);
        EXPECT_EQ(corporationPools[1].budget, mode == GAME_MODE_WORLD ? 0 : 1000);
    }
}

TEST_F(MoneyRulesTest, PoolPayout)
{
    // In the first row the manager gets a twentieth of 10000 and the other two share an equal 500.
    // Without a manager the three members still get 250 each. Debts are charged more heavily: -50
    // costs both members 5, while -5 is too small to cost anything. A pool without members keeps
    // its money.
    struct Case { int32_t pool; int members; bool managed; int32_t managerGets, memberGets; int32_t left; } cases[] = {
        {10000, 3, true, 500, 250, 0},
        {-50, 2, true, -5, -5, 0},
        {-5, 2, true, 0, 0, 0},
        {-10, 1, true, -2, 0, 0},
        {10000, 3, false, 0, 250, 0},
        {777, 0, false, 0, 0, 777},
    };
    for (const Case& c : cases) {
        ResetEverything();
        SetUp();
        corporationPools[4].budget = c.pool;
        int first = -1;
        for (int i = 0; i < c.members; i++) {
            // No human is created, because the payout works on player records alone.
            const int p = CreatePlayer();
            players[p].corporation = 4;
            if (i == 0)
                first = p;
        }
        if (c.managed)
            corporations[4].manager = first;
        // Belongs to corporation 3, to show that corporation 4's pool pays nobody outside it.
        const int stranger = Person(3, STREET);
        PayOutCorporationPool(4);
        for (int p = 0; p < MAX_PLAYERS; p++) {
            if (!players[p].inUse || players[p].corporation != 4)
                continue;
            const int32_t expected = c.managed && p == first ? c.managerGets : c.memberGets;
            EXPECT_EQ(players[p].score, expected) << c.pool << " player " << p;
        }
        EXPECT_EQ(players[stranger].score, 0);
        EXPECT_EQ(corporationPools[4].budget, c.left);
    }
}
