/*
 * Tests how missions are created and handed out, from drawing the disk kind and setting the expiry
 * to the generators that write linked records for their participants. The fixture fixes the clock
 * and the random seed and replaces the mission car spawn with a hook that just lays down a disk.
 * The generators share missionKindCounter and missionSerial, so the tests set or read these around
 * the calls. AssignRoundMissions works one level higher and decides which teams get a mission.
 */
#include <cstring>
#include <string>

#include "foundation/game_random.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/missions.h"
#include "rules_fixture.h"
#include "sim/game_tick.h"
#include "sim/player.h"

namespace {

class MissionsTest : public RulesTest
{
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        vl_SetupItemTypes();
        for (int c = 0; c < CORPORATION_COUNT; c++) {
            corporations[c].respawnPoint = Vec3{100.0f * (float)c, 10.0f, 50.0f};
            corporations[c].baseHeading = 0.5f * (float)c;
        }
        worldClock = 2376000;
        missionCalls.spawnMissionCar = PlaceTestDisk;
        vl_srand(7);
    }

    // A disk lying in the street, as the car spawn would hand it over.
    static void PlaceTestDisk(int kind, int)
    {
        const Vec3 at{5, 1, 5};
        Mat3 r{};
        r.m[0] = r.m[4] = r.m[8] = 1;
        // The hook returns nothing; CreateAcquisition takes the disk and its place from these two
        // globals.
        missionTargetItem = vl_CreateItem(kind, &at, nullptr, &r);
        missionTargetBuilding = MISSION_PLACE_TOWN_CAR;
    }
};

// Adds up inUse over the corporation's slots. It doesn't look at done or expiry, so a closed or
// expired record still counts.
int CountRecords(int corporation)
{
    int n = 0;
    for (int k = 0; k < CORPORATION_MISSION_SLOTS; k++)
        n += CorporationMission(corporation, k)->inUse;
    return n;
}

} // namespace

TEST_F(MissionsTest, KindsCycleThroughTheFiveMissionDisks)
{
    const int expected[] = {19, 20, 21, 22, 23, 19, 20};
    for (int e : expected)
        EXPECT_EQ(NextMissionKind(), e);
}

TEST_F(MissionsTest, ExpiryIsCappedAndFormattedOnATwelveHourClock)
{
    // The clock runs 216000 to the hour and 3600 to the minute: 1746000 is 8 hours and 18000 over,
    // so 8:05. The first row hits the cap, since its full window would pass 3870000, and 2592000
    // is noon, which shows as 12 and not 0.
    struct Case { int32_t clock, window, expiry; const char* time; } cases[] = {
        {3800000, ACQUISITION_WINDOW, 3870000, "5:55"},
        {2376000, BRIEFED_ACQUISITION_WINDOW, 3006000, "1:55"},
        {2592000 - 1000, 1000, 2592000, "12:00"},
        {1728000, 3600 * 5, 1746000, "8:05"},
    };
    for (const Case& c : cases) {
        worldClock = c.clock;
        EXPECT_EQ(MissionExpiry(c.window), c.expiry) << c.clock;
        char text[128] = "Brief";
        FormatExpiryLine(c.expiry, text, sizeof text);
        EXPECT_EQ(std::string(text), std::string("Brief\nThis mission expires at ") + c.time + "\n\n");
    }
}

TEST_F(MissionsTest, SeventeenthMissionFindsNoRecordAndAClaimStartsClean)
{
    for (int k = 0; k < CORPORATION_MISSION_SLOTS; k++) {
        ASSERT_EQ(ClaimMission(2), k);
        // A slot counts as taken through inUse, which the test sets itself after each claim so
        // that the next one moves on to k + 1.
        CorporationMission(2, k)->inUse = 1;
    }
    EXPECT_EQ(FindFreeMission(2), -1);
    EXPECT_EQ(ClaimMission(2), -1);
    EXPECT_EQ(FindFreeMission(CORPORATION_NONE), -1);

    // A record freed by the reset keeps its old fields until it is claimed.
    Mission* m = CorporationMission(2, 5);
    m->inUse = 0;
    m->done = 1;
    m->value = 999;
    m->funds = 5;
    EXPECT_EQ(ClaimMission(2), 5);
    EXPECT_EQ(m->done, 0);
    EXPECT_EQ(m->value, 0);
    EXPECT_EQ(m->funds, 0);
}

TEST_F(MissionsTest, AcquisitionGivesEveryParticipantARecordOfTheSameDisk)
{
    const int32_t list[] = {0, 2, 1};
    missionSerial = 4;
    CreateAcquisition(MISSION_ACQUISITION_CAR, 3, list);
    // One mission uses one serial, however many records it writes: the three here all carry 4 and
    // the counter moves on once.
    EXPECT_EQ(missionSerial, 5);
    const int disk = missionTargets[0];
    ASSERT_GE(disk, 0);
    for (int c : list) {
        ASSERT_EQ(CountRecords(c), 1) << c;
        const Mission* m = CorporationMission(c, 0);
        EXPECT_EQ(m->serial, 4);
        EXPECT_EQ(m->type, MISSION_ACQUISITION_CAR);
        EXPECT_EQ(m->targetItem, disk);
        EXPECT_EQ(m->targetItemType, 19);
        EXPECT_EQ(m->expiry, 2376000 + ACQUISITION_WINDOW);
        EXPECT_EQ(m->place, MISSION_PLACE_TOWN_CAR);
        EXPECT_TRUE(m->value >= 1000 && m->value <= 2000 && m->value % 250 == 0) << m->value;
        EXPECT_FLOAT_EQ(m->gainFactor, (float)m->value * 2.4999999e-5f);
        EXPECT_EQ(m->lossFactor, 0.0f);
        EXPECT_EQ(m->funds, 0);
    }
    EXPECT_EQ(CountRecords(3), 0);
}

TEST_F(MissionsTest, GoldAcquisitionValuesAreMultiplesOfAThousand)
{
    missionKindCounter = 4;
    const int32_t list[] = {0, 1};
    CreateAcquisition(MISSION_ACQUISITION_CAR, 2, list);
    for (int c : list) {
        const Mission* m = CorporationMission(c, 0);
        EXPECT_EQ(m->targetItemType, MISSION_GOLD_DISK);
        // Gold multiplies the usual value by four, so 1000 to 2000 in steps of 250 becomes 4000 to
        // 8000 in steps of 1000.
        EXPECT_TRUE(m->value >= 4000 && m->value <= 8000 && m->value % 1000 == 0) << m->value;
    }
    EXPECT_EQ(missionKindCounter, 0);
}

TEST_F(MissionsTest, AcquisitionWithoutADiskWritesNothing)
{
    // The last mission's disk must not become the new target.
    PlaceTestDisk(19, 0);
    missionCalls.spawnMissionCar = [](int, int) {};
    const int32_t list[] = {0};
    CreateAcquisition(MISSION_ACQUISITION_CAR, 1, list);
    EXPECT_EQ(CountRecords(0), 0);
    EXPECT_EQ(missionSerial, 0);
    EXPECT_EQ(missionKindCounter, 1);  // the kind was drawn all the same
    // Lab mode with no placed buildings gives up too.
    CreateAcquisition(MISSION_ACQUISITION, 1, list);
    EXPECT_EQ(CountRecords(0), 0);
}

TEST_F(MissionsTest, TransactionRolesCashAndFunds)
{
    bool sawLandmark = false, sawBase = false;
    // Chance decides whether the seller's disk waits at a landmark or at the base, so seeds are
    // tried until both have been seen. The expectations after the loop fail if 39 seeds never show
    // one of them.
    for (uint32_t seed = 1; seed < 40 && !(sawLandmark && sawBase); seed++) {
        ResetEverything();
        SetUp();
        // Has to follow SetUp, which seeds the generator with 7; the other way round every pass
        // would play the same deal.
        vl_srand(seed);
        // The landmark's number is carried in x, so landmark 3 lies at 1003 and the briefcase's
        // position can be checked against seller->place.
        missionCalls.landmarkPosition = [](int landmark, Vec3* at) {
            *at = Vec3{1000.0f + (float)landmark, 2.0f, 900.0f};
            return 1;
        };
        const int32_t list[] = {1, 0};
        CreateTransaction(0, 2, list);
        ASSERT_EQ(CountRecords(1), 1);
        ASSERT_EQ(CountRecords(0), 1);
        const Mission* seller = CorporationMission(1, 0);
        const Mission* buyer = CorporationMission(0, 0);
        EXPECT_EQ(seller->type, MISSION_TRANSACTION_SELLER);
        EXPECT_EQ(buyer->type, MISSION_TRANSACTION_BUYER);  // two participants: one buyer, no rival
        EXPECT_EQ(seller->partnerCorp, 1);                   // the seller names itself
        EXPECT_EQ(buyer->partnerCorp, 1);
        EXPECT_EQ(seller->value, 100);
        EXPECT_EQ(corporations[1].missionBalance, -100);
        EXPECT_EQ(buyer->place, -1);
        EXPECT_EQ(seller->serial, buyer->serial);
        // The buyer's cash: 2..4 items of 250, a briefcase before every fourth.
        const int cash = CountItemsOfType(ITEM_CASH);
        EXPECT_TRUE(cash >= 2 && cash <= 4) << cash;
        // Three cash items give funds of 750 and a missionBalance of -750, the charge matching
        // what was handed out.
        EXPECT_EQ(buyer->funds, 250 * cash);
        EXPECT_EQ(corporations[0].missionBalance, -250 * cash);
        const Item& disk = items[seller->targetItem];
        if (seller->place >= 0) {
            sawLandmark = true;
            ASSERT_GE(disk.parentItem, 0);
            EXPECT_EQ(items[disk.parentItem].type, ITEM_BRIEFCASE);
            EXPECT_FLOAT_EQ(items[disk.parentItem].position.x, 1000.0f + (float)seller->place);
        } else {
            sawBase = true;
            EXPECT_EQ(disk.parentItem, -1);
            EXPECT_EQ(CountItemsOfType(ITEM_BRIEFCASE), 2);  // the seller's and the buyer's
        }
    }
    EXPECT_TRUE(sawLandmark);
    EXPECT_TRUE(sawBase);
}

TEST_F(MissionsTest, DoubleDiskDealHoldersAndSeeker)
{
    missionKindCounter = 4;  // gold
    // The first two listed hold a disk each and the last seeks both. The first holder's disk is in
    // targetItem and the second's in secondTargetItem, the same fields the seeker uses for them.
    const int32_t list[] = {2, 0, 1};
    CreateDoubleDiskDeal(3, 3, list);
    const Mission* h0 = CorporationMission(2, 0);
    const Mission* h1 = CorporationMission(0, 0);
    const Mission* s = CorporationMission(1, 0);
    EXPECT_EQ(h0->type, MISSION_DOUBLE_DISK_HOLDER);
    EXPECT_EQ(h1->type, MISSION_DOUBLE_DISK_HOLDER);
    EXPECT_EQ(s->type, MISSION_DOUBLE_DISK_SEEKER);
    EXPECT_EQ(h0->partnerCorp, 1);
    EXPECT_EQ(s->partnerCorp, 2);
    EXPECT_EQ(s->secondPartnerCorp, 0);
    EXPECT_EQ(h0->targetItem, s->targetItem);
    EXPECT_EQ(h1->secondTargetItem, s->secondTargetItem);
    EXPECT_NE(s->targetItem, s->secondTargetItem);
    EXPECT_EQ(h0->value, 100);
    // Gold: 2 x 4 x (1000..2000 + 0..1000).
    EXPECT_TRUE(s->value >= 8000 && s->value <= 24000 && s->value % 2000 == 0) << s->value;
    const int cash = CountItemsOfType(ITEM_CASH);
    EXPECT_TRUE(cash >= 6 && cash <= 12) << cash;
    EXPECT_EQ(s->funds, 250 * cash);
    EXPECT_EQ(CountItemsOfType(MISSION_GOLD_DISK), 2);
    EXPECT_EQ(missionSerial, 1);
}

TEST_F(MissionsTest, GeneratorsNeedTheirParticipantCount)
{
    // Three corporations are listed each time, so it is the count passed that falls short: below
    // two for a transaction, three for a double disk deal and one for an acquisition. No kind is
    // drawn in that case, so missionKindCounter stays 0.
    const int32_t list[] = {0, 1, 2};
    CreateTransaction(0, 1, list);
    CreateDoubleDiskDeal(3, 2, list);
    CreateAcquisition(1, 0, list);
    EXPECT_EQ(missionKindCounter, 0);
    EXPECT_EQ(missionSerial, 0);
    EXPECT_EQ(CountRecords(0) + CountRecords(1) + CountRecords(2), 0);
}

TEST_F(MissionsTest, ActiveCountAndRoundEligibility)
{
    // 2592000 is a whole hour, 12 x 216000, and 2592001 is one tick past it. A type of -1 means
    // the team has no earlier record.
    struct Case { int type; int done; int32_t expiry; int32_t clock; int members; bool eligible; } cases[] = {
        {MISSION_TRANSACTION_BUYER, 0, 4000000, 2592000, 2, false},  // counts 2, even on the hour
        {MISSION_ACQUISITION_CAR, 0, 4000000, 2592000, 2, true},     // counts 1 on the hour
        {MISSION_ACQUISITION_CAR, 0, 4000000, 2592001, 2, false},    // off the hour
        {MISSION_TRANSACTION_BUYER, 0, 2500000, 2592001, 2, true},   // expired: not active
        {MISSION_TRANSACTION_BUYER, 1, 4000000, 2592001, 2, true},   // closed
        {-1, 0, 0, 2592000, 0, false},                               // no members
    };
    for (const Case& c : cases) {
        ResetEverything();
        SetUp();
        worldClock = c.clock;
        corporations[0].memberCount = c.members;
        if (c.type >= 0) {
            Mission* m = CorporationMission(0, 0);
            m->inUse = 1;
            m->type = c.type;
            m->done = c.done;
            m->expiry = c.expiry;
        }
        AssignRoundMissions();
        // The earlier record stays in its slot even when done or expired, so an eligible team that
        // had one ends with 2.
        const int expectedRecords = (c.type >= 0 ? 1 : 0) + (c.eligible ? 1 : 0);
        EXPECT_EQ(CountRecords(0), expectedRecords) << c.type << " " << c.clock;
        EXPECT_EQ(missionCount, c.eligible ? 1 : 0);
    }
}

TEST_F(MissionsTest, RoundAssignmentServesEveryEligibleTeamOnce)
{
    for (int c = 0; c < 3; c++)
        corporations[c].memberCount = 1;
    corporations[3].memberCount = 5;  // not a Round team
    AssignRoundMissions();
    for (int c = 0; c < 3; c++)
        EXPECT_GE(CountRecords(c), 1) << c;
    EXPECT_EQ(CountRecords(3), 0);
    // Teams leave the eligible list as they are served, so it must be empty at the end.
    EXPECT_EQ(eligibleCorpCount, 0);
    EXPECT_GE(missionCount, 1);
    // The bounds run from one mission shared by all three teams to a separate one for each.
    EXPECT_LE(missionCount, 3);
}
