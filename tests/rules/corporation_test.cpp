/*
 * Checks the corporation and stock tables: their start values, how lookups answer an index outside
 * 0 to 5, and which points count as inside a base. A refused lookup gives null or zero, so callers
 * need no range check of their own.
 */
#include "rules/corporation.h"
#include "rules_fixture.h"
#include "sim/player.h"

TEST_F(RulesTest, AFreshProcessHasNoManagersAndTheStartPrice)
{
    for (int i = 0; i < CORPORATION_COUNT; i++) {
        EXPECT_EQ(corporations[i].manager, -1);
        EXPECT_FLOAT_EQ(stockRecords[i].price, 100.0f);
        EXPECT_EQ(stockRecords[i].priceTimesTen, 1000);
        EXPECT_EQ(stockRecords[i].totalShares, 100);
    }
    EXPECT_STREQ(corporationNames[2], "VIZ International");
}

TEST_F(RulesTest, CorporationLookupsRefuseNoneAndOutOfRange)
{
    // 17 is "no corporation": never an index.
    for (int c : {-1, 6, 7, CORPORATION_NONE}) {
        EXPECT_EQ(CorporationMissionWords(c, 0), nullptr) << c;
        EXPECT_EQ(CorporationSharePrice(c), 0.0f) << c;
        SetCorporationPriceTenths(c, 5);
        const Vec3 origin{0, 0, 0};
        EXPECT_EQ(IsInCorporationBase(&origin, c, 100.0f), 0) << c;
    }
    EXPECT_EQ(CorporationMissionWords(0, 16), nullptr);  // the 17th record is never handed out
    EXPECT_NE(CorporationMissionWords(5, 15), nullptr);
    // Prices go in as tenths and come out as a float: 1234 reads back as 123.4, which a float
    // cannot hold exactly, hence the tolerance.
    SetCorporationPriceTenths(1, 1234);
    EXPECT_NEAR(CorporationSharePrice(1), 123.4f, 1e-4f);
}

TEST_F(RulesTest, BaseBoxEdges)
{
    // The box spans x 10 to 30 and z 20 to 40. A margin of 1 lowers the x minimum to 9, which lets
    // 9.5 in.
    corporations[0].baseBoxMin = Vec3{10, 0, 20};
    corporations[0].baseBoxMax = Vec3{30, 4, 40};
    struct Case { Vec3 p; float margin; int inside; } cases[] = {
        {{10, 99, 20}, 0, 1},   // minimum edge inside; height not tested
        {{30, 0, 25}, 0, 0},    // maximum edge outside
        {{9.5f, 0, 25}, 1, 1},  // widened by the margin
        {{25, 0, 40.5f}, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInCorporationBase(&c.p, 0, c.margin), c.inside) << c.p.x << "," << c.p.z;
}
