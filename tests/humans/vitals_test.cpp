// Damage by body part and the blood and wound upkeep.
#include "foundation/game_random.h"
#include "humans_fixture.h"
#include "sim/entity_delete.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

// Checks the two halves of a human's condition: DamageHuman, which spreads one hit over body
// health, part health, blood, pain and bleeding, and UpdateHumanVitals, which applies the
// consequences tick by tick. The tests write the fields of a new human directly, make one or a few
// calls and read the fields back. Upkeep depends on the global gameTick, so a test sets it before
// updating to choose whether regeneration or a bleed falls due. The random generator is global as
// well, and is reseeded where a draw matters.
class VitalsTest : public HumansTest
{
protected:
    int Make()
    {
        const Vec3 at{0, 1, 0};
        const Mat3 identity = IdentityMat3();
        return CreateHuman(&at, &identity, -1);
    }
};

struct DamageCase
{
    const char* name;
    int bodyHealth;      // before the hit
    int bone;
    int amount;
    int eliminator;
    int wantBodyHealth;
    int group;
    int wantPart;
    int wantBlood;
    int wantPain;
};

// Body health loses half the amount, except under the eliminator flag. The part loses the amount
// itself for torso and head, twice that for a leg and three times for an arm: 10 on an arm leaves
// 70. In these rows only torso hits add pain.
TEST_F(VitalsTest, DamageByBodyPart)
{
    const DamageCase cases[] = {
        {"torso on a fresh human", 100, 1, 10, 0, 95, PART_TORSO, 90, 98, 10},
        {"second torso hit", 95, 0, 10, 0, 90, PART_TORSO, 90, 96, 10},
        {"torso drain capped at the amount", 60, 2, 10, 0, 55, PART_TORSO, 90, 90, 10},
        {"head drains the amount", 100, 3, 40, 0, 80, PART_HEAD, 60, 60, 0},
        {"left arm triple, no blood", 100, 5, 10, 0, 95, PART_LEFT_ARM, 70, 100, 0},
        {"right arm triple", 100, 9, 10, 0, 95, PART_RIGHT_ARM, 70, 100, 0},
        {"left leg at -15", -15, 11, 10, 0, -20, PART_LEFT_LEG, 80, 88, 0},
        {"right leg at -15", -15, 15, 10, 0, -20, PART_RIGHT_LEG, 80, 88, 0},
        {"eliminator keeps body health", 100, 3, 40, 1, 100, PART_HEAD, 60, 60, 0},
        {"zero only applies the caps", 100, 0, 0, 0, 100, PART_TORSO, 100, 100, 0},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        // The templates are set up again after the reset and before a human is made.
        SetupBoneTemplates();
        const int h = Make();
        humans[h].bodyHealth = c.bodyHealth;
        humans[h].eliminatorFlag = c.eliminator;
        DamageHuman(h, c.bone, c.amount);
        EXPECT_EQ(humans[h].bodyHealth, c.wantBodyHealth);
        EXPECT_EQ(humans[h].partHealth[c.group], c.wantPart);
        EXPECT_EQ(humans[h].blood, c.wantBlood);
        EXPECT_EQ(humans[h].pain, c.wantPain);
    }
}

// The first hit leaves body health 95 and drains 2 blood, the second leaves 90 and drains 4, so
// blood ends at 100 - 2 - 4 = 94.
TEST_F(VitalsTest, TwoTorsoHitsDrainMoreAsBodyHealthFalls)
{
    const int h = Make();
    DamageHuman(h, 1, 10);
    DamageHuman(h, 1, 10);
    EXPECT_EQ(humans[h].bodyHealth, 90);
    EXPECT_EQ(humans[h].partHealth[PART_TORSO], 80);
    EXPECT_EQ(humans[h].pain, 20);
    EXPECT_EQ(humans[h].blood, 94);
}

// 85 + 10 would be 95 and is held at 90; a head hit drains its full amount, so 5 - 30 is held at
// 0.
TEST_F(VitalsTest, PainCapsAtNinetyAndBloodFloorsAtZero)
{
    const int h = Make();
    humans[h].pain = 85;
    DamageHuman(h, 0, 10);
    EXPECT_EQ(humans[h].pain, 90);
    humans[h].blood = 5;
    DamageHuman(h, 3, 30);
    EXPECT_EQ(humans[h].blood, 0);
}

TEST_F(VitalsTest, BleedingOpensWhenTheAmountBeatsOneDraw)
{
    const int h = Make();
    // 32 or more beats every draw of 0..31.
    DamageHuman(h, 5, 32);
    EXPECT_EQ(humans[h].bleeding, 1);

    // A small hit opens a wound exactly when it exceeds the draw.
    for (int amount = 1; amount < 32; amount += 7) {
        // The wound from the hit before would otherwise still read as 1.
        humans[h].bleeding = 0;
        vl_srand(777 + amount);
        // Looks ahead at the draw; seeding again with the same value below makes DamageHuman
        // receive the same number. An amount equal to the draw opens no wound.
        const int draw = vl_rand() & 31;
        vl_srand(777 + amount);
        DamageHuman(h, 5, amount);
        EXPECT_EQ(humans[h].bleeding, amount > draw ? 1 : 0) << amount;
    }
    // No draw for an amount of 0: the generator is untouched.
    vl_srand(99);
    const int first = vl_rand();
    vl_srand(99);
    DamageHuman(h, 5, 0);
    EXPECT_EQ(vl_rand(), first);
}

struct PainCase
{
    int blood;
    int pain;
};

// Pain is twice the shortfall below 75: blood 74 gives 2 and 60 gives 30. Blood 40 would give 70,
// but the result stops at 60.
TEST_F(VitalsTest, LowBloodRaisesPain)
{
    const PainCase cases[] = {{60, 30}, {40, 60}, {75, 0}, {74, 2}};
    gameTick = 1;  // no regeneration tick
    for (const PainCase& c : cases) {
        const int h = Make();
        humans[h].blood = c.blood;
        UpdateHumanVitals(h);
        EXPECT_EQ(humans[h].pain, c.pain) << c.blood;
        DeleteHuman(h);
    }
}

TEST_F(VitalsTest, EscortAndBotHumansDieAtLowBlood)
{
    gameTick = 1;
    gameMode = GAME_MODE_ESCORT;
    const int h = Make();
    humans[h].blood = 49;
    humans[h].bleeding = 1;
    UpdateHumanVitals(h);
    EXPECT_EQ(humans[h].health, 0);
    EXPECT_EQ(humans[h].blood, 0);
    EXPECT_EQ(humans[h].bleeding, 0);

    // Outside escort mode the bot flag alone brings the rule in: blood 50 is survived, 49 is not.
    gameMode = GAME_MODE_PRACTICE;
    const int p = CreatePlayer();
    players[p].isBot = 1;
    const Vec3 at{5, 1, 0};
    const Mat3 identity = IdentityMat3();
    const int b = CreateHuman(&at, &identity, p);
    humans[b].blood = 50;
    UpdateHumanVitals(b);
    EXPECT_EQ(humans[b].health, 100);
    humans[b].blood = 49;
    UpdateHumanVitals(b);
    EXPECT_EQ(humans[b].health, 0);
}

TEST_F(VitalsTest, BleedingCapsBloodAndKillsOnTheBleedTick)
{
    isHost = 1;
    // Human 3 bleeds on ticks whose low byte is 27 (3 x 3 x 3).
    for (int i = 0; i < 4; i++)
        Make();
    // Four humans were made so that index 3 exists.
    const int h = 3;
    humans[h].bleeding = 1;
    humans[h].bodyHealth = 12;
    humans[h].blood = 80;
    // The low byte is 26, one tick early: blood is already cut from 80 to 34, but body health
    // stays at 12.
    gameTick = 256 * 5 + 26;
    UpdateHumanVitals(h);
    EXPECT_EQ(humans[h].blood, 34);
    EXPECT_EQ(humans[h].bodyHealth, 12);
    EXPECT_EQ(humans[h].health, 100);
    const int before = gameEventWrite;
    gameTick += 1;
    UpdateHumanVitals(h);
    // The bleed tick takes 3 from body health, and this same call kills him and writes exactly one
    // event.
    EXPECT_EQ(humans[h].bodyHealth, 9);
    EXPECT_EQ(humans[h].health, 0);
    EXPECT_EQ(gameEventWrite, before + 1);
    EXPECT_EQ(gameEvents[before].type, EVENT_IMPACT);
}

// The bleed tick is the low byte of the index cubed: 16 x 16 x 16 = 4096, whose low byte is 0, so
// 512 matches and 513 does not.
TEST_F(VitalsTest, BleedTickOfHumanSixteenIsTickZero)
{
    for (int i = 0; i < 17; i++)
        Make();
    humans[16].bleeding = 1;
    humans[16].bodyHealth = 50;
    gameTick = 512 + 1;
    UpdateHumanVitals(16);
    EXPECT_EQ(humans[16].bodyHealth, 50);
    gameTick = 512;
    UpdateHumanVitals(16);
    EXPECT_EQ(humans[16].bodyHealth, 47);
}

TEST_F(VitalsTest, RegenerationFollowsTheTickMasks)
{
    const int h = Make();
    humans[h].blood = 90;
    humans[h].bodyHealth = 90;
    for (int g = 0; g < HUMAN_PART_GROUP_COUNT; g++)
        humans[h].partHealth[g] = 90;
    gameTick = 256;  // every mask matches
    UpdateHumanVitals(h);
    EXPECT_EQ(humans[h].blood, 91);
    EXPECT_EQ(humans[h].bodyHealth, 91);
    EXPECT_EQ(humans[h].partHealth[PART_LEFT_LEG], 91);
    gameTick = 32;  // blood only
    UpdateHumanVitals(h);
    EXPECT_EQ(humans[h].blood, 92);
    EXPECT_EQ(humans[h].bodyHealth, 91);
    EXPECT_EQ(humans[h].partHealth[PART_LEFT_LEG], 91);

    // Bleeding halves the blood rate and stops the rest.
    humans[h].bleeding = 1;
    // The tick is still 32, which the mask 31 would let through but 63 does not, so blood stays at
    // 92.
    UpdateHumanVitals(h);
    EXPECT_EQ(humans[h].blood, 92);
    gameTick = 64 * 3 + 0 * 1;  // 192: blood mask 63 matches, part mask would too
    UpdateHumanVitals(h);
    EXPECT_EQ(humans[h].blood, 93);
    EXPECT_EQ(humans[h].partHealth[PART_LEFT_LEG], 91);
}

// With the flag, neither a head at 0 nor blood at 40 kills or hurts, and blood regenerates on tick
// 8, where the ordinary rate waits for 32. Low blood also sets protectTicks to 1800; at blood 60
// it counts down by one instead.
TEST_F(VitalsTest, EliminatorFlagProtectsAndRegeneratesFaster)
{
    const int h = Make();
    humans[h].eliminatorFlag = 1;
    humans[h].partHealth[PART_HEAD] = 0;
    humans[h].blood = 40;
    humans[h].protectTicks = 5;
    gameTick = 8;
    UpdateHumanVitals(h);
    EXPECT_EQ(humans[h].health, 100);
    EXPECT_EQ(humans[h].blood, 41);
    EXPECT_EQ(humans[h].pain, 0);
    EXPECT_EQ(humans[h].protectTicks, 1800);
    humans[h].blood = 60;
    gameTick = 9;
    UpdateHumanVitals(h);
    EXPECT_EQ(humans[h].protectTicks, 1799);
}

TEST_F(VitalsTest, NegativePartHealthIsRaisedToZeroAndATorsoAtZeroKills)
{
    const int h = Make();
    humans[h].partHealth[PART_LEFT_ARM] = -5;
    // No regeneration falls on tick 1, so a part raised to 0 still reads 0 after the call.
    gameTick = 1;
    UpdateHumanVitals(h);
    EXPECT_EQ(humans[h].partHealth[PART_LEFT_ARM], 0);
    EXPECT_EQ(humans[h].health, 100);
    // The same -5 is harmless in an arm but fatal in the torso, although both are raised to 0.
    humans[h].partHealth[PART_TORSO] = -5;
    UpdateHumanVitals(h);
    EXPECT_EQ(humans[h].partHealth[PART_TORSO], 0);
    EXPECT_EQ(humans[h].health, 0);
}

} // namespace
