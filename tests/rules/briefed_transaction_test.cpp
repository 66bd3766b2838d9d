// The briefed transaction: roles and briefings, the buyers' amounts handed
// out in $100 bills behind their bases, the records' price factors and what
// a completion does to the rivals, and a handout that meets a full item table.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "foundation/game_random.h"
#include "items/item.h"
#include "items/item_data_streams.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/missions.h"
#include "rules_fixture.h"
#include "sim/game_tick.h"
#include "sim/rigid_body.h"

namespace {

constexpr float QUARTER = 1.5707964f;

class BriefedTransactionTest : public RulesTest
{
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        vl_SetupItemTypes();
        // Every base faces a quarter turn, so the briefed frame is (almost)
        // the identity and its base point lies 1.5 units towards -x.
        for (int c = 0; c < CORPORATION_COUNT; c++) {
            corporations[c].respawnPoint = Vec3{100.0f * (float)c, 10.0f, 50.0f};
            corporations[c].baseHeading = QUARTER;
            stockRecords[c].price = 100.0f;
            stockRecords[c].totalShares = 1000;
        }
        worldClock = 2376000;  // 11:00; the window of 522000 ends at 1:25
        vl_srand(77);
    }

    // Cash stacks whose briefcase lies at the corporation's briefed base,
    // and the dollars in them.
    static int32_t CashBehindBase(int corporation, int* stacks, int* briefcases)
    {
        *stacks = *briefcases = 0;
        int32_t dollars = 0;
        const float baseX = 100.0f * (float)corporation - 1.5f;
        for (int i = 0; i < MAX_ITEMS; i++) {
            const Item& bag = items[i];
            if (!bag.inUse || bag.type != ITEM_OPEN_BRIEFCASE)
                continue;
            const float along = bag.position.x - baseX;
            if (along < -0.01f || along > 10.0f || std::fabs(bag.position.z - 50.0f) > 0.01f)
                continue;
            // Briefcases stand 0.75 apart from the base point outwards.
            EXPECT_NEAR(along, 0.75f * (float)*briefcases, 1e-4f);
            (*briefcases)++;
            for (int k = 0; k < bag.childCount; k++) {
                const Item& stack = items[bag.children[k]];
                EXPECT_EQ(stack.type, ITEM_CASH_STACK);
                (*stacks)++;
                dollars += GetCashValue(bag.children[k]);
                // Only $100 bills.
                EXPECT_EQ(GetCashValue(bag.children[k]), 100 * (stack.cashTop + 1));
            }
        }
        return dollars;
    }

    static std::string Briefing(const char* format, int record, const char* name, int amount, int value)
    {
        char text[1024];
        std::snprintf(text, sizeof text, format, record, name, amount, itemTypes[19].name, value);
        return std::string(text) + "\nThis mission expires at 1:25\n\n";
    }
};

} // namespace

TEST_F(BriefedTransactionTest, BuyerAmountSteps)
{
    // Every amount a value can lead to, over many draws; a step applied at the
    // wrong threshold or in the wrong direction shows up as a stray amount.
    struct Case { int32_t value; std::set<int32_t> amounts; } cases[] = {
        {2000, {1500, 1000, 500}},
        {2500, {2000, 1500, 1000}},
        {3000, {2500, 2000, 1500}},
        {4000, {3500, 3000, 2500, 2000, 1500}},
        {10000, {9500, 9000, 8500, 8000, 7500, 7000, 6500, 6000, 5500}},
        {1500, {1000, 500}},
        {1000, {500}},
    };
    for (const Case& c : cases) {
        std::set<int32_t> seen;
        for (uint32_t seed = 1; seed < 400; seed++) {
            vl_srand(seed);
            seen.insert(DrawBriefedBuyerAmount(c.value));
        }
        EXPECT_EQ(seen, c.amounts) << c.value;
    }
}

TEST_F(BriefedTransactionTest, TwoCorporationsSellerAndBuyer)
{
    missionSerial = 4;
    const int32_t list[] = {2, 4};
    CreateBriefedTransaction(0, 2, list);
    EXPECT_EQ(missionSerial, 5);
    EXPECT_EQ(missionKindCounter, 1);

    // The seller's disk at its briefed base point, in the briefed frame.
    const int disk = missionTargets[0];
    ASSERT_GE(disk, 0);
    EXPECT_EQ(items[disk].type, 19);
    EXPECT_NEAR(items[disk].position.x, 198.5f, 1e-4f);
    EXPECT_NEAR(items[disk].position.y, 10.0f, 1e-4f);
    EXPECT_NEAR(items[disk].position.z, 50.0f, 1e-4f);
    EXPECT_NEAR(items[disk].rotation.m[0], 1.0f, 1e-5f);
    EXPECT_NEAR(items[disk].rotation.m[8], 1.0f, 1e-5f);
    EXPECT_EQ(CountItemsOfType(19), 1);

    const Mission* seller = CorporationMission(2, 0);
    const Mission* buyer = CorporationMission(4, 0);
    ASSERT_EQ(seller->inUse, 1);
    ASSERT_EQ(buyer->inUse, 1);
    EXPECT_EQ(seller->type, MISSION_TRANSACTION_SELLER);
    EXPECT_EQ(buyer->type, MISSION_TRANSACTION_BUYER);  // buyers are at most one fewer than participants
    for (const Mission* m : {seller, buyer}) {
        EXPECT_EQ(m->serial, 4);
        EXPECT_EQ(m->targetItem, disk);
        EXPECT_EQ(m->targetItemType, 19);
        EXPECT_EQ(m->place, -1);
        EXPECT_EQ(m->expiry, 2376000 + 522000);
        EXPECT_EQ(m->partnerCorp, 2);
        EXPECT_EQ(m->done, 0);
    }
    EXPECT_EQ(seller->value, 0);
    EXPECT_EQ(seller->funds, 0);
    EXPECT_EQ(seller->gainFactor, 0.0f);
    EXPECT_EQ(seller->lossFactor, 0.0f);

    EXPECT_TRUE(buyer->value >= 2000 && buyer->value <= 4000 && buyer->value % 500 == 0) << buyer->value;
    EXPECT_EQ(buyer->gainFactor, (float)buyer->value * 2.4999999e-5f);
    EXPECT_EQ(buyer->lossFactor, (float)buyer->value * -1.25e-5f);
    EXPECT_GE(buyer->funds, 500);
    EXPECT_LE(buyer->funds, buyer->value - 500);
    EXPECT_EQ(buyer->funds % 500, 0);

    // The funds lie behind the buyer's base: 10 bills to a stack, 4 stacks
    // to an open briefcase.
    int stacks = 0, briefcases = 0;
    EXPECT_EQ(CashBehindBase(4, &stacks, &briefcases), buyer->funds);
    EXPECT_EQ(stacks, (buyer->funds + 999) / 1000);
    EXPECT_EQ(briefcases, (stacks + 3) / 4);
    EXPECT_EQ(CountItemsOfType(ITEM_CASH_STACK), stacks);
    EXPECT_EQ(CountItemsOfType(ITEM_OPEN_BRIEFCASE), briefcases);
    EXPECT_EQ(CountItemsOfType(ITEM_CASH), 0);
    EXPECT_EQ(corporations[4].missionBalance, 0);

    char expected[1024];
    std::snprintf(expected, sizeof expected,
                  "Transaction(1):\nWe have acquired a disk that has information that can be\n"
                  "traded for money with another corporation.\nThe corporation expects at least $0 from this deal.\n\n"
                  "%s value:               $0 Bonus\nThis mission expires at 1:25\n\n",
                  itemTypes[19].name);
    EXPECT_EQ(std::string(seller->text), std::string(expected));
    EXPECT_EQ(std::string(buyer->text),
              Briefing("Transaction(%d):\nWe have received reports that %s has acquired a disk\n"
                       "containing information that will be beneficial to one of our\n"
                       "subsidiaries.  Negotiate the best terms and execute the deal.\n"
                       "You have been provided with $%d.\n\n%s value:               $%d Bonus",
                       1, "VIZ International", (int)buyer->funds, (int)buyer->value));
}

TEST_F(BriefedTransactionTest, RivalsGetATextAndNoCash)
{
    // Corporation 1's first record is taken, so its record number in the
    // text is 2.
    bool sawRival = false;
    for (uint32_t seed = 1; seed < 30 && !sawRival; seed++) {
        for (int c = 0; c < CORPORATION_COUNT; c++)
            for (int k = 0; k < CORPORATION_MISSION_SLOTS; k++)
                *CorporationMission(c, k) = Mission{};
        CorporationMission(1, 0)->inUse = 1;
        vl_srand(seed);
        const int32_t list[] = {0, 3, 5, 1};
        CreateBriefedTransaction(0, 4, list);
        int buyers = 0, rivals = 0;
        for (int k = 1; k < 4; k++) {
            const int record = list[k] == 1 ? 1 : 0;
            const Mission* m = CorporationMission(list[k], record);
            ASSERT_EQ(m->inUse, 1);
            EXPECT_EQ(m->partnerCorp, 0);
            if (m->type == MISSION_TRANSACTION_BUYER) {
                // Buyers come first in the list.
                EXPECT_EQ(rivals, 0);
                buyers++;
                continue;
            }
            ASSERT_EQ(m->type, MISSION_TRANSACTION_RIVAL);
            rivals++;
            EXPECT_EQ(m->funds, 0);
            int stacks = 0, briefcases = 0;
            EXPECT_EQ(CashBehindBase(list[k], &stacks, &briefcases), 0);
            EXPECT_EQ(briefcases, 0);
            char expected[1024];
            std::snprintf(expected, sizeof expected,
                          "Transaction(%d):\nWe have received reports that Rireriz Inc has acquired a disk\n"
                          "containing information that will be beneficial to one of our\n"
                          "subsidiaries.  Acquire the disk by any means neccessary.\n\n"
                          "%s value:               $%d Bonus\nThis mission expires at 1:25\n\n",
                          record + 1, itemTypes[19].name, (int)m->value);
            EXPECT_EQ(std::string(m->text), std::string(expected));
        }
        EXPECT_GE(buyers, 1);
        EXPECT_LE(buyers, 3);
        sawRival = rivals > 0;
    }
    EXPECT_TRUE(sawRival);
}

TEST_F(BriefedTransactionTest, GoldValuesAreFiveFold)
{
    missionKindCounter = 4;
    const int32_t list[] = {1, 2, 3};
    CreateBriefedTransaction(0, 3, list);
    for (int c : {2, 3}) {
        const Mission* m = CorporationMission(c, 0);
        ASSERT_EQ(m->inUse, 1);
        EXPECT_EQ(m->targetItemType, MISSION_GOLD_DISK);
        EXPECT_TRUE(m->value >= 10000 && m->value <= 20000 && m->value % 2500 == 0) << m->value;
        if (m->type == MISSION_TRANSACTION_BUYER) {
            int stacks = 0, briefcases = 0;
            EXPECT_EQ(CashBehindBase(c, &stacks, &briefcases), m->funds);
            EXPECT_GE(m->funds, 5500);
        }
    }
}

TEST_F(BriefedTransactionTest, CompletionByABuyerMovesTheRivalsPrices)
{
    // Find a draw with one buyer and two rivals among four participants.
    const int32_t list[] = {0, 1, 2, 3};
    int buyer = -1;
    for (uint32_t seed = 1; seed < 60 && buyer < 0; seed++) {
        ResetEverything();
        SetUp();
        vl_srand(seed);
        CreateBriefedTransaction(0, 4, list);
        int buyers = 0;
        for (int c = 1; c < 4; c++)
            if (CorporationMission(c, 0)->type == MISSION_TRANSACTION_BUYER) {
                buyers++;
                buyer = c;
            }
        if (buyers != 1)
            buyer = -1;
    }
    ASSERT_EQ(buyer, 1);
    stockRecords[2].pendingFunds = 0;
    const std::string sellerText = CorporationMission(0, 0)->text;
    const Mission won = *CorporationMission(1, 0);
    const int32_t rivalValue[2] = {CorporationMission(2, 0)->value, CorporationMission(3, 0)->value};

    CompleteMission(1, 0);

    // The seller's record has value 0: closed with its briefing left and its price as it was.
    const Mission* seller = CorporationMission(0, 0);
    EXPECT_EQ(seller->done, 1);
    EXPECT_EQ(std::string(seller->text), sellerText);
    EXPECT_EQ(stockRecords[0].price, 100.0f);
    // The winner gains; its own funds settle to nothing (no floor was set).
    EXPECT_STREQ(CorporationMission(1, 0)->text, "Transaction:  Success");
    // Posted prices are kept in tenths.
    EXPECT_NEAR(stockRecords[1].price, 100.0f * (1.0f + won.gainFactor), 0.1f);
    EXPECT_GT(stockRecords[1].price, 100.0f);
    EXPECT_EQ(CorporationMission(1, 0)->funds, 0);
    for (int r = 0; r < 2; r++) {
        const Mission* m = CorporationMission(2 + r, 0);
        EXPECT_EQ(m->done, 1);
        EXPECT_STREQ(m->text, "Transaction:  Failed");
        EXPECT_NEAR(stockRecords[2 + r].price, 100.0f * (1.0f + (float)rivalValue[r] * -1.25e-5f), 0.1f);
        EXPECT_LT(stockRecords[2 + r].price, 100.0f);
    }
    EXPECT_EQ(items[won.targetItem].lifetime, 0);
}

TEST_F(BriefedTransactionTest, AFullItemTableStopsTheHandout)
{
    // Free records at the end of the item table: the disk, then a briefcase,
    // then stacks; the handout stops at the first item it cannot make and
    // the buyer is told (and charged with) what it got.
    struct Case { int free; int32_t atMost; bool records; } cases[] = {
        {0, 0, false},   // no disk: no mission at all
        {1, 0, true},    // the disk only
        {2, 0, true},    // an empty briefcase: its stack could not be made
        {3, 1000, true}, // one stack
        {5, 3000, true},
    };
    for (const Case& c : cases) {
        ResetEverything();
        SetUp();
        for (int i = 0; i < MAX_ITEMS - c.free; i++)
            items[i].inUse = 1;  // taken by something else
        const int32_t list[] = {2, 4};
        CreateBriefedTransaction(0, 2, list);
        const Mission* buyer = CorporationMission(4, 0);
        EXPECT_EQ(buyer->inUse, c.records ? 1 : 0) << c.free;
        EXPECT_EQ(missionSerial, c.records ? 1 : 0) << c.free;
        if (!c.records) {
            EXPECT_EQ(CorporationMission(2, 0)->inUse, 0);
            continue;
        }
        int32_t dollars = 0;
        for (int i = MAX_ITEMS - c.free; i < MAX_ITEMS; i++)
            if (items[i].inUse && items[i].type == ITEM_CASH_STACK)
                dollars += GetCashValue(i);
        EXPECT_EQ(buyer->funds, dollars) << c.free;
        EXPECT_LE(buyer->funds, c.atMost) << c.free;
        char said[64];
        std::snprintf(said, sizeof said, "You have been provided with $%d.", (int)dollars);
        EXPECT_NE(std::string(buyer->text).find(said), std::string::npos) << c.free;
    }
}

TEST_F(BriefedTransactionTest, NeedsTwoParticipants)
{
    const int32_t list[] = {0};
    CreateBriefedTransaction(0, 1, list);
    EXPECT_EQ(missionKindCounter, 0);
    EXPECT_EQ(missionSerial, 0);
    EXPECT_EQ(CountItemsOfType(19), 0);
    EXPECT_EQ(CorporationMission(0, 0)->inUse, 0);
}
