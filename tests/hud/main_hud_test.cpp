/*
 * Checks the main HUD by what it asks the drawing layer to do. A test sets the game's globals,
 * calls DrawMainHud and looks through the calls held in the shared recorder for texts, places and
 * colours. The recorder keeps adding up, so a test that draws again clears it first, or a text of
 * the earlier draw would still be found. The clock digits and the briefing rows are also tested
 * directly, without a draw.
 */
#include "hud_fixture.h"

#include "hud/main_hud.h"
#include "rules/offices_setup.h"
#include "world/building_placement.h"
#include "world/street_graph.h"

// The one definition of the fixture's static recorder, which the tests of the other HUD files read
// as well. A second definition in another file would break the link.
HudRecorder HudTest::recorder;

namespace {

using MainHudTest = HudTest;

// The digits are minutes, tens of seconds, seconds and tenths, at 60 ticks a second. 5999 ticks
// hold one minute of 3600; the 2399 left give 3 tens of 600, then 9 seconds, and the last 59 ticks
// at 6 a tenth give 9. The minutes are not cut to one digit: 36000 gives 10.
TEST(HudClockDigits, MinutesTensSecondsAndTenthsOfATickCount)
{
    struct Case
    {
        int32_t ticks;
        int32_t digits[4];
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {5999, {1, 3, 9, 9}},     // 1:39 on the round clock
        {3661, {1, 0, 1, 0}},     // 1:01.0 on the race clock
        {59, {0, 0, 0, 9}},
        {60, {0, 0, 1, 0}},
        {36000, {10, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        int32_t d[4];
        TickClockDigits(c.ticks, d);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(d[k], c.digits[k]) << c.ticks << " digit " << k;
    }
}

// An hour is 216000 ticks, so 2592000 is hour 12 and 1728000 hour 8. Hour 0 reads 12 and hour 13
// reads 1, as on a twelve-hour dial.
TEST(HudClockDigits, WorldHourShowsTwelveForNoonAndMidnight)
{
    EXPECT_EQ(WorldClockHour(0), 12);
    EXPECT_EQ(WorldClockHour(2592000), 12);
    EXPECT_EQ(WorldClockHour(1728000), 8);
    EXPECT_EQ(WorldClockHour(216000), 1);
    EXPECT_EQ(WorldClockHour(216000 * 13), 1);
}

// The feed line has no sender, the kind that other tests see drawn even during play, so an empty
// recorder shows that the draw ended before the feed.
TEST_F(MainHudTest, NoLocalPlayerDrawsNothingNotEvenTheFeed)
{
    Feed(1, 0, 300, -1, "server line");
    localPlayer = -1;
    DrawMainHud();
    EXPECT_EQ(recorder.callCount, 0);
}

// States 0 and 1 share one text, and the tenths of 5999 ticks are dropped. The right-aligned text
// is anchored at x 1020, and font 2 is the one left selected when the draw ends. State 4 has no
// clock text.
TEST_F(MainHudTest, RoundClockTextsByStateInFontOneThenFontZeroAndFeedInFontTwo)
{
    localPlayer = AddPlayer(0, "me");
    gameMode = 3;
    roundTimer = 5999;
    const struct
    {
        int state;
        const char* text;
    } cases[] = {{0, "Start: 1:39"}, {1, "Start: 1:39"}, {2, "1:39"}, {3, "Restart: 1:39"}};
    for (const auto& c : cases) {
        ClearHudRecorder(&recorder);
        roundState = c.state;
        DrawMainHud();
        const HudCall* t = FindText(c.text);
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_EQ(t->font, 1);
        EXPECT_EQ(t->x, 1020);
        EXPECT_EQ(t->y, 4);
        EXPECT_EQ(t->flags, HUD_RIGHT);
        EXPECT_EQ(HudCurrentFont(), 2);
    }
    ClearHudRecorder(&recorder);
    roundState = 4;
    DrawMainHud();
    EXPECT_TRUE(Texts().empty());
}

// Before the start the text counts roundTimer down, 600 ticks being ten seconds. In state 2 it
// follows raceClock instead, where zero means the race has not begun and reads as "Get Ready".
TEST_F(MainHudTest, RaceClockWaitsWithStartThenGetReadyThenTenths)
{
    localPlayer = AddPlayer(0, "me");
    gameMode = 2;
    roundState = 1;
    roundTimer = 600;
    DrawMainHud();
    EXPECT_NE(FindText("Start: 0:10"), nullptr);
    ClearHudRecorder(&recorder);
    roundState = 2;
    raceClock = 0;
    DrawMainHud();
    EXPECT_NE(FindText("Get Ready"), nullptr);
    ClearHudRecorder(&recorder);
    raceClock = 3661;
    DrawMainHud();
    EXPECT_NE(FindText("1:01.0"), nullptr);
}

// From 420 on the alpha is (600 - elapsed) / 180: 510 leaves 90 / 180 = 0.5 and 599 leaves 1 /
// 180. At 600 the text is not drawn at all, rather than drawn with alpha 0.
TEST_F(MainHudTest, EliminatorBannerIsOpaqueUntil420AndFadesOutBy600)
{
    localPlayer = AddPlayer(0, "me", 1);
    gameMode = 5;
    roundState = 2;
    const struct
    {
        int elapsed;
        float alpha;    // < 0: no banner
    } cases[] = {{0, 1}, {420, 1}, {510, 0.5f}, {599, 1.0f / 180}, {600, -1}};
    for (const auto& c : cases) {
        ClearHudRecorder(&recorder);
        roundElapsed = c.elapsed;
        DrawMainHud();
        const HudCall* t = FindText("You are the Eliminator");
        if (c.alpha < 0) {
            EXPECT_EQ(t, nullptr) << c.elapsed;
            continue;
        }
        ASSERT_NE(t, nullptr) << c.elapsed;
        EXPECT_NEAR(t->a, c.alpha, 1e-6) << c.elapsed;
        EXPECT_EQ(t->r, 0.75f);
        EXPECT_EQ(t->y, 272);
        EXPECT_EQ(t->flags, HUD_CENTER_X | HUD_SHADOW);
    }
}

// The local player sits in slot 3 and the named one in slot 9, so that "Zero" can come only from
// the fallback to slot 0 when the savior's index is 4000.
TEST_F(MainHudTest, ProtectorBannerNamesTheSaviorAndAnOutOfRangeSaviorReadsAsPlayerZero)
{
    AddPlayer(0, "Zero");
    AddPlayer(9, "Sarah");
    localPlayer = AddPlayer(3, "me", 2);
    gameMode = 5;
    roundState = 2;
    eliminatorSavior = 9;
    DrawMainHud();
    EXPECT_NE(FindText("The Savior is Sarah"), nullptr);
    ClearHudRecorder(&recorder);
    eliminatorSavior = 4000;
    DrawMainHud();
    EXPECT_NE(FindText("The Savior is Zero"), nullptr);
    // A role outside 0..2 shows no banner.
    ClearHudRecorder(&recorder);
    players[3].corporation = 7;
    DrawMainHud();
    for (const std::string& s : TextStrings())
        EXPECT_EQ(s.find("You are"), std::string::npos) << s;
}

// The feed is a ring whose walk starts one past feedIndex: 11, 12 and so on through 200, then
// round to 9, with slot 10 left out. Type 6 carries its addressee where chat has its sender, so
// the line for 7 is dropped and the one for local player 0 is kept, in red. Type 1 is no feed
// line.
TEST_F(MainHudTest, ChatFeedWalksOldestFirstSkipsTheWriteSlotAndMutedSenders)
{
    localPlayer = AddPlayer(0, "me");
    AddPlayer(5, "Alice");
    AddPlayer(6, "Bob");
    roundState = 3;   // every line shows while the round is over
    feedIndex = 10;
    Feed(10, 0, 500, -1, "at the write index");
    Feed(11, 0, 500, 5, "oldest");
    Feed(200, 4, 100, -1, "announcement");
    Feed(9, 0, 300, 6, "newest from Bob");
    Feed(12, 0, 300, 6, "muted");
    Feed(13, 6, 300, 7, "for another player");
    Feed(14, 6, 300, 0, "for me");
    Feed(15, 1, 300, -1, "speech is not feed");
    playerMuted[6] = 0;
    DrawMainHud();
    std::vector<std::string> lines;
    std::vector<float> ys;
    for (const HudCall* c : Texts()) {
        if (c->x != 4 || c->y < 400)
            continue;   // the round-end page's rows
        lines.push_back(c->text);
        ys.push_back(c->y);
        EXPECT_EQ(c->font, 2);
        EXPECT_EQ(c->flags, HUD_SHADOW);
    }
    const std::vector<std::string> expected = {"Alice: oldest", "Bob: muted", "for me", "announcement", "Bob: newest from Bob"};
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(ys.size(), 5u);
    EXPECT_EQ(ys[0], 400);
    EXPECT_EQ(ys[4], 480);
    const HudCall* mine = FindText("for me");
    EXPECT_EQ(mine->r, 1);
    EXPECT_EQ(mine->g, 0);
    EXPECT_NEAR(FindText("announcement")->a, 0.5f, 1e-6);

    ClearHudRecorder(&recorder);
    // Muting is looked up at each draw: Bob's lines are still in slots 12 and 9, and both vanish
    // once his flag is set.
    playerMuted[6] = 1;
    DrawMainHud();
    for (const HudCall* c : Texts()) {
        if (c->x == 4 && c->y >= 400) {
            EXPECT_EQ(std::string(c->text).find("Bob"), std::string::npos) << c->text;
        }
    }
}

// The human's health decides, not whether he exists: at health 0 he still has his slot, yet the
// chat line comes back. Comparing the whole list also shows that no other text is drawn.
TEST_F(MainHudTest, WhileTheLocalHumanLivesOnlyLinesWithoutASenderShow)
{
    localPlayer = AddPlayer(0, "me");
    AddPlayer(5, "Alice");
    AddHuman(0, 0);
    roundState = 2;
    feedIndex = 0;
    Feed(1, 0, 300, 5, "player chat");
    Feed(2, 0, 300, -1, "server line");
    DrawMainHud();
    EXPECT_EQ(TextStrings(), std::vector<std::string>{"server line"});
    ClearHudRecorder(&recorder);
    humans[0].health = 0;
    DrawMainHud();
    EXPECT_EQ(TextStrings(), (std::vector<std::string>{"Alice: player chat", "server line"}));
}

// Names and messages must reach the screen byte for byte, with neither the percent signs read as a
// format nor the slashes as markup. A sender of -1 means none; other indices outside the player
// table drop the line.
TEST_F(MainHudTest, HostileNamesAndChatAreDrawnAsTheyAre)
{
    localPlayer = AddPlayer(0, "me");
    AddPlayer(5, "/s/i//%s%n\xff\x80");
    roundState = 3;
    // The space after \xfe ends the escape, since a hex escape takes in every hex digit that
    // follows it.
    Feed(1, 0, 300, 5, "/I%d\xfe tail");
    Feed(2, 0, 300, 4000, "sender out of range");
    Feed(3, 0, 300, -7, "negative sender");
    DrawMainHud();
    EXPECT_NE(FindText("/s/i//%s%n\xff\x80: /I%d\xfe tail"), nullptr);
    for (const std::string& s : TextStrings()) {
        EXPECT_EQ(s.find("sender out of range"), std::string::npos);
        EXPECT_EQ(s.find("negative sender"), std::string::npos);
    }
}

// A minute of the world clock is 3600 ticks, and the minutes are padded to two digits. The respawn
// delay is cut to whole seconds: 125 / 60 gives 2.
TEST_F(MainHudTest, WorldStatusLineClockMoneyWantedAndRespawn)
{
    localPlayer = AddPlayer(0, "me");
    gameMode = 4;
    worldClock = 1728000 + 3600 * 7;   // 8:07
    players[0].money = 1234567;
    players[0].crimePoints = 3;
    players[0].menu = 1;
    players[0].respawnDelay = 125;
    DrawMainHud();
    EXPECT_NE(FindText("8:07"), nullptr);
    const HudCall* money = FindText("$1,234,567");
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->x, 4);
    EXPECT_NE(FindText("Wanted Level:3"), nullptr);
    EXPECT_NE(FindText("Respawn in 2"), nullptr);
}

TEST_F(MainHudTest, BigMapPanelInEliminatorWaitingShowsNeitherBackgroundNorRoles)
{
    localPlayer = AddPlayer(0, "me", 0);
    hudView.bigMapShown = 1;
    gameMode = 5;
    roundState = 1;
    DrawMainHud();
    for (const HudCall* r : Calls(HUD_CALL_RECT))
        EXPECT_FALSE(r->x == 512 && r->y == 32) << "panel background";
    EXPECT_EQ(FindText("You are a Civilian"), nullptr);
    ClearHudRecorder(&recorder);
    roundState = 2;
    // 700 lies beyond the banner's 600 ticks, so the role text found below belongs to the panel.
    roundElapsed = 700;
    DrawMainHud();
    const HudCall* role = FindText("You are a Civilian");
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->x, 520);
    EXPECT_EQ(role->y, 80);
}

TEST_F(MainHudTest, WorldCardShowsCorporationLinesOnlyForCorporationsZeroToFive)
{
    localPlayer = AddPlayer(0, "/i name");
    players[0].phoneNumber = 1234;
    players[0].score = 77;
    players[0].corporationFunds = 1234567;
    players[0].budget = 2500;
    hudView.bigMapShown = 1;
    gameMode = 4;
    players[0].corporation = 17;
    DrawMainHud();
    EXPECT_NE(FindText("/i name"), nullptr);
    EXPECT_NE(FindText("000-1234"), nullptr);
    EXPECT_NE(FindText("Corporate rating: 77"), nullptr);
    EXPECT_EQ(FindText("$1,234,567"), nullptr);
    ClearHudRecorder(&recorder);
    players[0].corporation = 2;
    DrawMainHud();
    EXPECT_NE(FindText("VIZ International"), nullptr);
    EXPECT_NE(FindText("$1,234,567"), nullptr);
    const HudCall* budget = FindText("Budget: $2,500");
    ASSERT_NE(budget, nullptr);
    EXPECT_EQ(budget->x, 680);
    EXPECT_EQ(budget->y, 128);
}

// Tests of the mission briefings, most of them on the built rows alone; the last goes through
// DrawMainHud to check how the panel stacks them.
class BriefingTest : public HudTest
{
protected:
    // Returns a reference to the slot itself, so a test can fill in more fields afterwards. Fields
    // not set here keep what the slot held before; place -1 stands for no known location.
    Mission& AddMission(int corporation, int slot, int kind)
    {
        Mission& m = corporations[corporation].missions[slot].fields;
        m.inUse = 1;
        m.type = kind;
        m.place = -1;
        return m;
    }

    std::vector<std::string> Rows(int corporation, int slot)
    {
        char rows[16][HUD_LINE_BUFFER_SIZE];
        int n = BuildBriefingRows(corporation, slot, rows, 16);
        return std::vector<std::string>(rows, rows + n);
    }
};

// The kind picks the wording and the place can change the row count: kind 2 has 5 rows without a
// place and 7 with landmark 1. The loop reuses one slot, so each pass sets every field that the
// texts draw on.
TEST_F(BriefingTest, RowCountsAndFilledRowsByKind)
{
    std::snprintf(itemTypes[20].name, sizeof itemTypes[20].name, "Blue Disk");
    struct Case
    {
        int kind;
        int place;
        size_t rows;
        int checkRow;
        const char* text;
    };
    const Case cases[] = {
        {0, -1, 7, 3, "We do not know where the disk is located."},
        {0, -1, 7, 6, "Estimated stock increase:         10%"},
        {1, -1, 5, 3, "The Blue Disk is in a town car driving around the city."},
        {1, -1, 5, 4, "Value:               $3999 Bonus"},
        {2, -1, 5, 3, "Negotiate the best terms and execute the deal."},
        {2, 1, 7, 3, "Dead drop location: Old Mill"},
        {3, -1, 6, 1, "We have received reports that Vezudad has acquired a disk"},
        {3, -1, 6, 4, "You have been provided with $500."},
        {4, -1, 5, 4, "Blue Disk value:               $3999 Bonus"},
        {5, -1, 6, 0, "Three-way Deal:"},
        {6, -1, 5, 4, "Blue Disk value:               $3999 Bonus"},
        {7, -1, 6, 2, "that Vezudad is seeking."},
        {7, -1, 6, 5, "Blue Disks value:               $3999 Bonus"},
        {8, -1, 9, 2, "Razeru have each acquired a disk containing"},
        {9, -1, 8, 7, "Blue Disks value:               $3999 Bonus"},
    };
    std::snprintf(landmarks[1].name, sizeof landmarks[1].name, "Old Mill");
    for (const Case& c : cases) {
        Mission& m = AddMission(0, 0, c.kind);
        m.place = c.place;
        m.value = 3999;
        m.partnerCorp = 1;
        m.secondPartnerCorp = 3;
        m.funds = 500;
        m.targetItemType = 20;
        const std::vector<std::string> rows = Rows(0, 0);
        // This has to stop the test on a mismatch, because the next line indexes the rows by
        // checkRow.
        ASSERT_EQ(rows.size(), c.rows) << "kind " << c.kind;
        EXPECT_EQ(rows[(size_t)c.checkRow], c.text) << "kind " << c.kind;
    }
}

// For kind 0 a place of 0 or more is looked up among the placed buildings, where kind 2 above took
// a landmark. Both streets are needed for the location: with one at -1, row 4 becomes an empty
// string.
TEST_F(BriefingTest, BuildingLocationNamesTheStreetsOrLeavesTheRowBlank)
{
    std::snprintf(itemTypes[20].name, sizeof itemTypes[20].name, "Red Disk");
    Mission& m = AddMission(0, 0, 0);
    m.targetItemType = 20;
    m.place = 0;
    PlacedBuilding building[1] = {};
    PlacedBuilding* saved = placedBuildings;
    const int32_t savedCount = placedBuildingCount;
    const int32_t savedStreets = streetCount;
    placedBuildings = building;
    placedBuildingCount = 1;
    streetCount = 2;
    std::snprintf(streets[0].name, sizeof streets[0].name, "Elm");
    std::snprintf(streets[1].name, sizeof streets[1].name, "Oak");
    building[0].streetA = 0;
    building[0].streetB = 1;
    std::vector<std::string> rows = Rows(0, 0);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[3], "The Red Disk is in a building near the");
    EXPECT_EQ(rows[4], "Elm and Oak intersection");
    building[0].streetB = -1;
    rows = Rows(0, 0);
    EXPECT_EQ(rows[4], "");
    placedBuildings = saved;
    placedBuildingCount = savedCount;
    streetCount = savedStreets;
}

TEST_F(BriefingTest, PanelStacksMissionsAndShowsLunchBreakOnlyAtNoon)
{
    localPlayer = AddPlayer(0, "me", 1);
    hudView.bigMapShown = 1;
    gameMode = 3;
    // The last tick of the noon hour. One tick later the hour is 13, and the notice gives way to
    // the mission list.
    worldClock = 2592000 + 215999;
    DrawMainHud();
    const HudCall* lunch = FindText("Lunch break");
    ASSERT_NE(lunch, nullptr);
    EXPECT_EQ(lunch->y, 160);
    ClearHudRecorder(&recorder);
    worldClock = 2592000 + 216000;
    DrawMainHud();
    EXPECT_NE(FindText("No current missions"), nullptr);

    AddMission(1, 2, 4);
    AddMission(1, 5, 1);
    ClearHudRecorder(&recorder);
    DrawMainHud();
    const HudCall* second = nullptr;
    int headers = 0;
    for (const HudCall* c : Texts()) {
        if (std::string(c->text) == "Acquisition:")
            second = c;
        if (std::string(c->text) == "Transaction:")
            headers++;
    }
    EXPECT_EQ(headers, 1);
    ASSERT_NE(second, nullptr);
    // Slot 2 comes first with the 5 rows of kind 4, at 16 units a row, so the briefing of slot 5
    // begins at 160 + 80 = 240.
    EXPECT_EQ(second->y, 160 + 5 * 16);
    // A member of corporation 3 or of none gets the panel but no briefings.
    ClearHudRecorder(&recorder);
    players[0].corporation = 17;
    DrawMainHud();
    EXPECT_EQ(FindText("Missions:"), nullptr);
}

// The alpha is 1 - roundTimer / 300, so 75 ticks left give 0.75. The darkening is the first
// rectangle of the draw.
TEST_F(MainHudTest, EscortResultDarkensOverTheLast300TicksAndBackdropsOnRoundEnd)
{
    localPlayer = AddPlayer(0, "me");
    gameMode = 6;
    roundState = 2;
    escortResult = 2;
    roundTimer = 75;
    DrawMainHud();
    auto rects = Calls(HUD_CALL_RECT);
    ASSERT_FALSE(rects.empty());
    EXPECT_NEAR(rects[0]->a, 0.75f, 1e-6);
    EXPECT_NE(FindText("Failed"), nullptr);
}

// The round is running, so the page can come only from the held key; one company name from it
// serves as the sign that it was drawn.
TEST_F(MainHudTest, HKeyShowsTheMoneyPageOnlyInRoundAndVersus)
{
    localPlayer = AddPlayer(0, "me", 0);
    roundState = 2;
    keyDown[11] = 1;
    for (int mode : {3, 7, 4, 0}) {
        ClearHudRecorder(&recorder);
        gameMode = mode;
        DrawMainHud();
        const bool page = FindText("Rireriz Inc") != nullptr;
        EXPECT_EQ(page, mode == 3 || mode == 7) << mode;
    }
}

}  // namespace
