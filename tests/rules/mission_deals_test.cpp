/*
 * Checks the functions that hand missions to corporations: deals between three or more of them,
 * acquisitions from a laboratory, and the assignment that serves the whole world. Each creator
 * takes a list of corporations, places a disk or file, and fills mission row 0 of the
 * participants, which the tests read through CorporationMission. The creators share the counters
 * missionSerial and missionKindCounter, so a test sets these beforehand when it expects certain
 * numbers. Values are drawn at random, so they are checked by range and step rather than by an
 * exact figure.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "computer/file_system.h"
#include "foundation/game_random.h"
#include "foundation/kept_tables.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/missions.h"
#include "rules/offices_setup.h"
#include "rules_fixture.h"
#include "sim/game_tick.h"
#include "sim/rigid_body.h"
#include "world/building_placement.h"

namespace {

class MissionDealsTest : public RulesTest
{
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        // Needed before any disk or memo is created, and for the disk name in the briefing text.
        vl_SetupItemTypes();
        // The rooms lie 100 apart along x, so the position of a disk tells whose room it is in.
        // Each is 4 wide and 6 deep, with its centre at x = 100c + 2 and z = 23.
        for (int c = 0; c < CORPORATION_COUNT; c++) {
            corporations[c].respawnPoint = Vec3{100.0f * (float)c, 10.0f, 50.0f};
            corporations[c].baseHeading = 0.5f * (float)c;
            corporations[c].safeBoxMin = Vec3{100.0f * (float)c, 8.0f, 20.0f};
            corporations[c].safeBoxMax = Vec3{100.0f * (float)c + 4.0f, 12.0f, 26.0f};
        }
        // The expiry time written out in the briefing text below depends on this clock.
        worldClock = 2376000;
        // Replaces the spawning of a lab disk, so the tests need no real building interior.
        missionCalls.spawnBuildingMission = PlaceLabDisk;
        vl_srand(31);
    }

    // The disk as the lab spawn would leave it: in the building.
    static void PlaceLabDisk(int building, int kind)
    {
        const Vec3 at{7, 1, 7};
        Mat3 r{};
        // Ones on the diagonal make the identity, so the disk is not rotated.
        r.m[0] = r.m[4] = r.m[8] = 1;
        // The hook returns nothing. It hands back its result through missionTargetItem and
        // missionTargetBuilding, so both have to be set.
        missionTargetItem = vl_CreateItem(kind, &at, nullptr, &r);
        missionTargetBuilding = building;
    }

    // n labs, lab i in building i + 1 (building 0 is an office) with one
    // computer, drive 10 + i.
    static void MakeLabs(int n)
    {
        placedBuildings = (PlacedBuilding*)ZDTakeTable(MAX_PLACED_BUILDINGS * sizeof(PlacedBuilding));
        ASSERT_NE(placedBuildings, nullptr);
        placedBuildingCount = n + 1;
        placedBuildings[0].kind = BUILDING_OFFICE;
        laboratoryCount = n;
        for (int i = 0; i < n; i++) {
            placedBuildings[i + 1].kind = BUILDING_LAB;
            // Lab number and building number differ by one, because building 0 is the office. The
            // checks on place below rely on this.
            laboratories[i].building = i + 1;
            laboratories[i].officeCount = 1;
            laboratories[i].offices[0] = 10 + i;
        }
    }

    // The position is read from the item's rigid body, so the item must have one.
    static Vec3 ItemPosition(int item) { return rigidBodies[items[item].bodyIndex].position; }
};

} // namespace

TEST_F(MissionDealsTest, ThreeWayDealEachWantsTheNextOnesDisk)
{
    const int32_t list[] = {3, 1, 4};
    missionSerial = 9;
    CreateThreeWayDeal(0, 3, list);
    // Each of the three disks takes a serial of its own, 9, 10 and 11.
    EXPECT_EQ(missionSerial, 12);
    for (int k = 0; k < 3; k++) {
        // The wishes form a ring: corporation 3 wants the disk of 1, 1 that of 4, and 4 that of 3.
        // Serial, partner, item and type below all follow the wanted disk, not the participant's
        // own.
        const int want = (k + 1) % 3;
        const Mission* m = CorporationMission(list[k], 0);
        ASSERT_EQ(m->inUse, 1) << k;
        EXPECT_EQ(m->type, MISSION_THREE_WAY);
        EXPECT_EQ(m->serial, 9 + want);
        EXPECT_EQ(m->partnerCorp, list[want]);
        EXPECT_EQ(m->targetItem, missionTargets[want]);
        EXPECT_EQ(m->targetItemType, 19 + want);
        EXPECT_EQ(m->place, -1);
        EXPECT_EQ(m->funds, 0);
        EXPECT_TRUE(m->value >= 1000 && m->value <= 4000 && m->value % 500 == 0) << m->value;
        EXPECT_EQ(m->gainFactor, (float)m->value * 2.4999999e-5f);
        // The loss is half the gain with the sign reversed: a value of 2000 gives about 0.05 and
        // -0.025.
        EXPECT_EQ(m->lossFactor, (float)m->value * -1.25e-5f);
        // Disk d lies at the centre of participant d's inner room.
        const Vec3 p = ItemPosition(missionTargets[k]);
        EXPECT_FLOAT_EQ(p.x, 100.0f * (float)list[k] + 2.0f);
        EXPECT_FLOAT_EQ(p.z, 23.0f);
    }
    EXPECT_EQ(CorporationMission(0, 0)->inUse, 0);
}

TEST_F(MissionDealsTest, ThreeWayDealExtraParticipantsAndGold)
{
    // Kinds 22, 23, 19: the second disk is gold (five times 1000..3500).
    missionKindCounter = 3;
    const int32_t list[] = {0, 1, 2, 5};
    CreateThreeWayDeal(0, 4, list);
    // The fourth participant has no disk of his own and goes after the second one, which
    // corporation 0 wants too. That is why the two missions end up with equal values.
    const Mission* extra = CorporationMission(5, 0);
    EXPECT_EQ(extra->type, MISSION_THREE_WAY_EXTRA);
    EXPECT_EQ(extra->targetItem, missionTargets[1]);
    EXPECT_EQ(extra->partnerCorp, 1);
    const Mission* gold = CorporationMission(0, 0);
    EXPECT_EQ(gold->targetItemType, MISSION_GOLD_DISK);
    EXPECT_TRUE(gold->value >= 5000 && gold->value <= 17500 && gold->value % 2500 == 0) << gold->value;
    EXPECT_EQ(gold->value, extra->value);
}

TEST_F(MissionDealsTest, BankedDealFloorIsTheMarketEffectInFifties)
{
    // The effects noted here agree with amount x 0.000025 x shares x price: 500 x 0.000025 x 200 x
    // 500 = 1250. Adding 25 before the whole division by 50 rounds to the nearest fifty, so (25 +
    // 24) / 50 gives 0 for an effect of 25.
    struct Case { int32_t shares; float price; int32_t amount, floor; } cases[] = {
        {100, 100.0f, 1000, 250},    // effect 250: (25 + 249) / 50 x 50
        {100, 100.0f, 2000, 500},
        {200, 500.0f, 500, 1250},    // above the amount
        {100, 10.0f, 1000, 0},       // effect 25 rounds away
        {0, 100.0f, 1000, 0},        // no shares
    };
    for (const Case& c : cases) {
        stockRecords[2].totalShares = c.shares;
        stockRecords[2].price = c.price;
        EXPECT_EQ(BankedDealFloor(c.amount, 2), c.floor) << c.shares << " " << c.price << " " << c.amount;
    }
}

TEST_F(MissionDealsTest, BankedDealPutsOneDiskAndBanksTheSeekersMoney)
{
    // Corporation 4 comes last in the list and so becomes the seeker. It needs shares and a price,
    // or its floor would be 0; the 70 already banked shows that the new funds are added and do not
    // replace it.
    stockRecords[4].totalShares = 200;
    stockRecords[4].price = 500.0f;
    stockRecords[4].pendingFunds = 70;
    missionSerial = 13;  // 13 & 7 = 5: 3.75 along x
    const int32_t list[] = {1, 3, 4};
    CreateBankedDoubleDiskDeal(0, 3, list);
    EXPECT_EQ(missionSerial, 14);
    ASSERT_EQ(CountItemsOfType(19), 1);
    const Vec3 p = ItemPosition(missionTargets[0]);
    EXPECT_FLOAT_EQ(p.x, 102.0f + 3.75f);
    EXPECT_FLOAT_EQ(p.z, 22.0f);
    // All but the last participant are holders. Both name corporation 1, where the disk was put,
    // as partner, even corporation 1 itself.
    for (int k = 0; k < 2; k++) {
        const Mission* h = CorporationMission(list[k], 0);
        EXPECT_EQ(h->type, MISSION_DOUBLE_DISK_HOLDER);
        EXPECT_EQ(h->value, 0);
        EXPECT_EQ(h->gainFactor, 0.0f);
        EXPECT_EQ(h->partnerCorp, 1);
        EXPECT_EQ(h->serial, 13);
    }
    const Mission* s = CorporationMission(4, 0);
    EXPECT_EQ(s->type, MISSION_DOUBLE_DISK_SEEKER);
    EXPECT_EQ(s->partnerCorp, 1);
    // 4 x (1000..2500 in steps of 500).
    EXPECT_TRUE(s->value >= 4000 && s->value <= 10000 && s->value % 2000 == 0) << s->value;
    EXPECT_EQ(s->gainFactor, (float)s->value * 2.4999999e-5f);
    EXPECT_EQ(s->lossFactor, (float)s->value * -1.25e-5f);
    EXPECT_GE(s->funds, s->floorPrice);
    EXPECT_GT(s->floorPrice, 0);
    EXPECT_EQ(s->funds % 50, 0);
    EXPECT_EQ(stockRecords[4].pendingFunds, 70 + s->funds);
}

TEST_F(MissionDealsTest, DealsNeedThreeParticipants)
{
    const int32_t list[] = {0, 1, 2};
    CreateThreeWayDeal(0, 2, list);
    CreateBankedDoubleDiskDeal(0, 2, list);
    // The deal gives up before drawing a kind, unlike the acquisition without labs below, which
    // still uses one up.
    EXPECT_EQ(missionKindCounter, 0);
    EXPECT_EQ(missionSerial, 0);
    EXPECT_EQ(CountItemsOfType(19), 0);
}

TEST_F(MissionDealsTest, BriefedAcquisitionUsesTheLeastUsedLab)
{
    MakeLabs(4);
    // Labs 1 and 3 tie at no uses, so either may be picked. The test finds out which one by its
    // raised count.
    const int32_t uses[] = {2, 0, 1, 0};
    for (int i = 0; i < 4; i++)
        laboratories[i].useCount = uses[i];
    missionSerial = 7;
    const int32_t list[] = {2, 5};
    EXPECT_EQ(CreateBriefedAcquisition(MISSION_ACQUISITION, 2, list), 0);
    const int chosen = laboratories[1].useCount == 1 ? 1 : 3;
    EXPECT_EQ(laboratories[chosen].useCount, 1);
    // Just one of the two tied labs may have been used.
    EXPECT_EQ(laboratories[1].useCount + laboratories[3].useCount, 1);
    EXPECT_EQ(laboratories[0].useCount, 2);
    EXPECT_EQ(laboratories[2].useCount, 1);

    const FileSystem& fs = fileSystems[10 + chosen];
    ASSERT_EQ(fs.fileCount, 1);
    // File name and content number both come from the serial: 7 gives 07 and 100 + 7.
    EXPECT_STREQ(fs.files[0].name, "SECRET07.TXT");
    EXPECT_EQ(fs.files[0].contentId, 107);
    EXPECT_EQ(fs.files[0].directory, 0);
    EXPECT_EQ(missionContentId, 107);

    for (int k = 0; k < 2; k++) {
        const Mission* m = CorporationMission(list[k], 0);
        ASSERT_EQ(m->inUse, 1);
        EXPECT_EQ(m->type, MISSION_ACQUISITION);
        EXPECT_EQ(m->serial, 7);
        EXPECT_EQ(m->contentId, 107);
        EXPECT_EQ(m->place, chosen + 1);
        EXPECT_EQ(m->expiry, 2376000 + BRIEFED_ACQUISITION_WINDOW);
        EXPECT_EQ(m->gainFactor, (float)m->value * 2.4999999e-5f);
        // The text is built with the mission's own value, because that is random.
        char expected[1024];
        std::snprintf(expected, sizeof expected,
                      "Acquisition(1):\nWe have received reports that Zozevaza has disks containing\n"
                      "information that will be beneficial to one of our subsidiaries.\n"
                      "The %s is in a town car driving around the city.\n\nValue:               $%d Bonus\n"
                      "\nThis mission expires at 1:55\n\n",
                      itemTypes[19].name, (int)m->value);
        EXPECT_EQ(std::string(m->text), std::string(expected));
    }
    EXPECT_EQ(CountItemsOfType(ITEM_MEMO), 2);
    // Both corporations share one mission, so a single serial is used up, though each gets its own
    // memo.
    EXPECT_EQ(missionSerial, 8);
}

TEST_F(MissionDealsTest, BriefedAcquisitionWithoutLabsMakesNothing)
{
    const int32_t list[] = {0};
    MakeLabs(0);
    EXPECT_EQ(CreateBriefedAcquisition(MISSION_ACQUISITION, 1, list), 0);
    EXPECT_EQ(missionSerial, 0);
    EXPECT_EQ(missionKindCounter, 1);  // the kind is drawn all the same
    EXPECT_EQ(CorporationMission(0, 0)->inUse, 0);
    EXPECT_EQ(CountItemsOfType(ITEM_MEMO), 0);
}

TEST_F(MissionDealsTest, WorldAssignmentGivesEveryStaffedCorporationAMission)
{
    MakeLabs(3);
    for (int c = 0; c < CORPORATION_COUNT; c++)
        corporations[c].memberCount = c == 4 ? 0 : 1;
    worldClock = 2592000;
    AssignWorldMissions();
    for (int c = 0; c < CORPORATION_COUNT; c++) {
        EXPECT_EQ(CorporationMission(c, 0)->inUse, c == 4 ? 0 : 1) << c;
        // The door stands open for the corporation without members and is shut for those given a
        // mission.
        EXPECT_EQ(corporations[c].doorOpen, c == 4 ? 1 : 0) << c;
        if (c != 4) {
            EXPECT_EQ(CorporationMission(c, 0)->type, MISSION_ACQUISITION);
        }
    }
    EXPECT_EQ(missionCount, missionSerial);
    // Corporations can share a mission, so five staffed ones may need fewer than five. Hence a
    // range instead of a fixed count.
    EXPECT_GE(missionCount, 2);
    EXPECT_LE(missionCount, 5);
}

TEST_F(MissionDealsTest, WorldAssignmentStopsAfterQuarterPastFive)
{
    MakeLabs(3);
    corporations[0].memberCount = 2;
    // One tick past the last moment at which missions are given; the same call at 3726000 below
    // still assigns one.
    worldClock = 3726001;
    AssignWorldMissions();
    EXPECT_EQ(CorporationMission(0, 0)->inUse, 0);
    EXPECT_EQ(missionCount, 0);
    // The doors are handled even when it is too late for missions.
    EXPECT_EQ(corporations[1].doorOpen, 1);
    worldClock = 3726000;
    AssignWorldMissions();
    EXPECT_EQ(CorporationMission(0, 0)->inUse, 1);
    EXPECT_EQ(missionCount, 1);
}
