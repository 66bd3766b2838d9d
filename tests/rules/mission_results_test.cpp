/*
 * Checks what finishing a mission does to records, players and stock prices. The tests write
 * mission records straight into the corporations' slots, add members where money, score or shares
 * matter, then call CompleteMission for a winning record or CloseMission for a single one. Results
 * are read back from the shared tables, so records, members and stock values have to be in place
 * before that call.
 */
#include <string>

#include "items/item.h"
#include "items/item_types.h"
#include "rules/missions.h"
#include "rules_fixture.h"
#include "sim/game_tick.h"
#include "sim/player.h"

namespace {

class MissionResultsTest : public RulesTest
{
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        vl_SetupItemTypes();
        worldClock = 2376000;
    }

    // Wipes and fills the given slot directly, without claiming it. The pointer returned is the
    // live record, so a test can still change factors and funds before completing the mission.
    static Mission* Open(int corporation, int record, int type, int32_t serial, int32_t value, int item)
    {
        Mission* m = CorporationMission(corporation, record);
        *m = Mission{};
        m->inUse = 1;
        m->type = type;
        m->serial = serial;
        m->value = value;
        m->targetItem = item;
        // Later than the clock of 2376000 from SetUp, so a mission is still running unless a test
        // moves worldClock up to this value.
        m->expiry = 3000000;
        // A value of 2000 gives about 0.05, which lifts a price of 100 to 105 when the mission is
        // won.
        m->gainFactor = (float)value * 2.4999999e-5f;
        return m;
    }

    static int Member(int corporation, int32_t shares)
    {
        const int p = CreatePlayer();
        players[p].corporation = corporation;
        players[p].money = 1000;
        players[p].shares = shares;
        return p;
    }

    static int Disk()
    {
        const Vec3 at{0, 0, 0};
        Mat3 r{};
        r.m[0] = r.m[4] = r.m[8] = 1;
        return vl_CreateItem(ITEM_GREEN_DISK, &at, nullptr, &r);
    }
};

} // namespace

TEST_F(MissionResultsTest, AcquisitionWinnerIsPaidAndTheLoserOnlyClosed)
{
    const int disk = Disk();
    Open(0, 0, MISSION_ACQUISITION_CAR, 3, 2000, disk);
    Open(1, 2, MISSION_ACQUISITION_CAR, 3, 1500, disk);
    Open(2, 0, MISSION_ACQUISITION_CAR, 4, 1500, -1);  // another mission
    const int a = Member(0, 0), b = Member(1, 0);
    CompleteMission(0, 0);

    EXPECT_EQ(items[disk].lifetime, 0);
    EXPECT_EQ(players[a].money, 3000);
    EXPECT_EQ(players[b].money, 1000);
    EXPECT_STREQ(CorporationMission(0, 0)->text, "Acquisition:  Success");
    EXPECT_STREQ(CorporationMission(1, 2)->text, "Acquisition:  Failed");
    EXPECT_EQ(CorporationMission(1, 2)->done, 1);
    EXPECT_EQ(CorporationMission(2, 0)->done, 0);
    // 100 x (1 + 2000 x 2.4999999e-5) = 105; the loser's factor is 0.
    // (The posted prices travel as truncated tenths: 104.99999 shows as 104.9.)
    EXPECT_NEAR(stockRecords[0].price, 105.0f, 0.11f);
    EXPECT_NEAR(stockRecords[1].price, 100.0f, 0.01f);
}

TEST_F(MissionResultsTest, TransactionLosersAndFundsSettlement)
{
    const int disk = Disk();
    Open(0, 0, MISSION_TRANSACTION_SELLER, 1, 100, disk);
    Mission* winner = Open(1, 0, MISSION_TRANSACTION_BUYER, 1, 1500, disk);
    // Open gave this buyer 1500 x 2.4999999e-5, about 0.0375, which would move the price to
    // 103.75. With the factor cleared, only the funds can move it.
    winner->gainFactor = 0;
    winner->funds = 750;
    Mission* loser = Open(2, 0, MISSION_TRANSACTION_BUYER, 1, 1250, disk);
    loser->gainFactor = 0;
    loser->funds = 1000;
    Mission* rival = Open(3, 0, MISSION_TRANSACTION_RIVAL, 1, 1000, disk);
    rival->lossFactor = -0.0125f;
    Open(4, 0, MISSION_TRANSACTION_SELLER, 1, 0, disk);  // value 0: closed silently
    stockRecords[2].totalShares = 200;
    stockRecords[1].pendingFunds = 300;
    // The buyer's record is the one completed, yet the seller of serial 1 succeeds with it, while
    // the other buyer and the rival fail.
    CompleteMission(1, 0);

    EXPECT_STREQ(CorporationMission(0, 0)->text, "Transaction:  Success");  // the seller
    EXPECT_STREQ(CorporationMission(1, 0)->text, "Transaction:  Success");
    EXPECT_STREQ(CorporationMission(2, 0)->text, "Transaction:  Failed");
    EXPECT_STREQ(CorporationMission(3, 0)->text, "Transaction:  Failed");
    EXPECT_STREQ(CorporationMission(4, 0)->text, "");
    EXPECT_EQ(CorporationMission(4, 0)->done, 1);
    // The winner's funds settle to nothing (floor price 0); the losing buyer's
    // 1000 drop its price by 1000 / 200.
    EXPECT_NEAR(stockRecords[1].price, 100.0f, 0.01f);
    EXPECT_EQ(stockRecords[1].pendingFunds, 0);
    EXPECT_NEAR(stockRecords[2].price, 95.0f, 0.01f);
    EXPECT_NEAR(stockRecords[3].price, 98.75f, 0.051f);
    EXPECT_EQ(CorporationMission(2, 0)->funds, 0);
}

TEST_F(MissionResultsTest, PricesAreFlooredAndSplitFiveForOne)
{
    const int disk = Disk();
    Open(0, 0, MISSION_ACQUISITION_CAR, 1, 0, disk);
    stockRecords[1].price = 9.5f;
    stockRecords[2].price = 520.0f;
    const int m = Member(2, 30);
    const int other = Member(1, 30);
    // Corporations 1 and 2 hold no mission here, so their new prices show that completing one
    // mission adjusts other stock records as well.
    CompleteMission(0, 0);
    EXPECT_NEAR(stockRecords[1].price, 10.0f, 1e-4f);
    EXPECT_NEAR(stockRecords[2].price, 104.0f, 1e-3f);
    EXPECT_EQ(players[m].shares, 150);
    EXPECT_EQ(players[other].shares, 30);
    // Each of the 30 shares held becomes five, which adds 30 x 4 = 120 to the total.
    EXPECT_EQ(stockRecords[2].totalShares, 100 + 120);
}

TEST_F(MissionResultsTest, ClosingRatesTheRecord)
{
    // The clock against the expiry of 3000000 picks the word in the text: at 3000000 it reads
    // Expired even when success is 1, at 2900000 Complete. The number in brackets is the slot plus
    // one, 3 for slot 2, and not the serial, which is 1.
    struct Case {
        int type; int32_t value, funds; int success, cash; int32_t clock;
        int32_t rating; const char* text;
    } cases[] = {
        {MISSION_ACQUISITION, 1500, 0, 0, 0, 3000000, -10, "Acquisition(3): Expired    Rating:  -10"},
        {MISSION_ACQUISITION_CAR, 1500, 0, 1, 200, 2900000, 170, "Acquisition(3): Complete   Rating:  170"},
        {MISSION_TRANSACTION_SELLER, 100, 0, 0, 0, 3000000, 50, "Transaction(3): Expired    Rating:  50"},
        {MISSION_TRANSACTION_SELLER, 100, 1000, 1, 0, 3000000, -10, "Transaction(3): Expired    Rating:  -10"},
        {MISSION_TRANSACTION_SELLER, 100, 0, 1, 0, 3000000, 60, "Transaction(3): Expired    Rating:  60"},
        {MISSION_TRANSACTION_BUYER, 1500, 1000, 0, 0, 3000000, -100, "Transaction(3): Expired    Rating:  -100"},
        {MISSION_TRANSACTION_BUYER, 1000, 1000, 1, 0, 3000000, 0, "Transaction(3): Expired    Rating:  0"},
    };
    for (const Case& c : cases) {
        ResetEverything();
        SetUp();
        Mission* m = Open(4, 2, c.type, 1, c.value, -1);
        m->funds = c.funds;
        worldClock = c.clock;
        const int p = Member(4, 0);
        players[p].score = 5;
        EXPECT_EQ(CloseMission(4, 2, c.success, c.cash), 0);
        EXPECT_EQ(players[p].score, 5 + c.rating) << c.text;
        // A rating above zero also pays ten times its size, 170 giving 1700, while a negative one
        // lowers the score and takes no money.
        EXPECT_EQ(players[p].money, 1000 + (c.rating > 0 ? 10 * c.rating : 0)) << c.text;
        EXPECT_STREQ(m->text, c.text);
        EXPECT_EQ(m->done, 1);
    }
}
