// A transaction among more corporations than it has buyers: the first is the
// seller, the next one or two are buyers with cash at their bases, and the
// rest are rivals, who get the disk to chase with a larger value and nothing
// handed out.
#include "foundation/game_random.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/missions.h"
#include "rules_fixture.h"
#include "sim/game_tick.h"

namespace {

class TransactionRivalsTest : public RulesTest
{
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        vl_SetupItemTypes();
        for (int c = 0; c < CORPORATION_COUNT; c++) {
            corporations[c].respawnPoint = Vec3{37.0f * (float)c - 90.0f, 4.5f, 20.0f + 11.0f * (float)c};
            corporations[c].baseHeading = 0.7f * (float)c - 1.1f;
        }
        worldClock = 1900000;
    }
};

TEST_F(TransactionRivalsTest, ParticipantsPastTheBuyersAreRivalsWithoutCash)
{
    const int32_t list[] = {4, 1, 5, 2, 0};
    bool sawOneBuyer = false, sawTwoBuyers = false, sawRivalPastABonus = false;
    for (uint32_t seed = 3; seed < 80 && !(sawOneBuyer && sawTwoBuyers && sawRivalPastABonus); seed++) {
        SCOPED_TRACE(seed);
        ResetEverything();
        SetUp();
        vl_srand(seed);
        CreateTransaction(0, 5, list);
        const Mission* seller = CorporationMission(4, 0);
        ASSERT_EQ(seller->inUse, 1);
        ASSERT_EQ(seller->type, MISSION_TRANSACTION_SELLER);
        const int disk = seller->targetItem;
        ASSERT_GE(disk, 0);
        int buyers = 0, handedOut = 0;
        for (int k = 1; k < 5; k++) {
            const int c = list[k];
            const Mission* m = CorporationMission(c, 0);
            ASSERT_EQ(m->inUse, 1) << c;
            EXPECT_EQ(m->targetItem, disk) << c;
            EXPECT_EQ(m->partnerCorp, 4) << c;
            EXPECT_EQ(m->place, -1) << c;
            EXPECT_EQ(m->expiry, 1900000 + TRANSACTION_WINDOW) << c;
            EXPECT_EQ(m->serial, seller->serial) << c;
            if (k <= buyers + 1 && m->type == MISSION_TRANSACTION_BUYER) {
                // Buyers come first, with the cash put at their bases.
                buyers++;
                EXPECT_TRUE(m->funds >= 500 && m->funds <= 1000 && m->funds % 250 == 0) << c << " " << m->funds;
                EXPECT_EQ(corporations[c].missionBalance, -m->funds) << c;
                EXPECT_TRUE(m->value >= 1000 && m->value <= 2000 && m->value % 250 == 0) << c << " " << m->value;
                handedOut += m->funds;
            } else {
                EXPECT_EQ(m->type, MISSION_TRANSACTION_RIVAL) << c;
                EXPECT_EQ(m->funds, 0) << c;
                EXPECT_EQ(corporations[c].missionBalance, 0) << c;
                // A rival's value: the bonus and up to four more steps of 250.
                EXPECT_TRUE(m->value >= 1000 && m->value <= 3000 && m->value % 250 == 0) << c << " " << m->value;
                sawRivalPastABonus |= m->value > 2000;
            }
        }
        ASSERT_TRUE(buyers == 1 || buyers == 2) << buyers;
        EXPECT_EQ(CountItemsOfType(ITEM_CASH) * 250, handedOut);
        sawOneBuyer |= buyers == 1;
        sawTwoBuyers |= buyers == 2;
    }
    EXPECT_TRUE(sawOneBuyer);
    EXPECT_TRUE(sawTwoBuyers);
    EXPECT_TRUE(sawRivalPastABonus) << "no rival's value ever went past the largest bonus (2000)";
}

} // namespace
