/*
 * Fills the game's globals, draws the round end, Versus, Eliminator win and intro pages into a
 * recorder, and looks up the recorded texts and icons by text, place and value. The recorder is
 * cleared between draws, since an earlier page's calls could otherwise satisfy or upset a later
 * check. The mute tests also depend on what one draw leaves for the next, because a click counts
 * on the press and not while the button stays down.
 */
#include "hud_fixture.h"

#include "hud/round_end_screens.h"

namespace {

using RoundEndTest = HudTest;

// Prices come in tenths of a dollar, the start price in whole dollars. 180 tenths is $18 against
// 100, a change of -82 percent, so the word Split takes the place of the number. 1005 tenths
// against 200 is -49.75 percent and shows as -50%, with the dollars printed as 100.
TEST(SharePriceText, ChangeRoundsHalfAwayFromZeroAndSplitsBelowMinusFifty)
{
    struct Case
    {
        int32_t tenths;
        int32_t start;
        int over;
        const char* text;
    };
    const Case cases[] = {
        {1200, 100, 1, "$120(+20%)"},
        {900, 100, 1, "$90(-10%)"},
        {180, 100, 1, "$18(Split)"},
        {500, 100, 1, "$50(-50%)"},     // exactly -50 is no split
        {1000, 100, 1, "$100(0%)"},
        {1000, 0, 1, "$100"},           // no start price: plain
        {1200, 100, 0, "$120"},         // round not over: plain
        {1005, 200, 1, "$100(-50%)"},
        {1010, 200, 1, "$101(-50%)"},   // -49.5 rounds away from zero, and -50 is still no split
    };
    for (const Case& c : cases) {
        char text[48];
        FormatSharePrice(text, sizeof text, c.tenths, c.start, c.over);
        EXPECT_STREQ(text, c.text) << c.tenths << "/" << c.start;
    }
    char text[48];
    FormatSharePrice(text, sizeof text, 2010, 200, 1);   // +0.5 -> +1
    EXPECT_STREQ(text, "$201(+1%)");
}

TEST_F(RoundEndTest, WeekWinnerTieGoesToTheLowerCorporationAndVersusTieSaysTie)
{
    localPlayer = AddPlayer(0, "me", 0);
    weeklyRounds = 1;
    roundState = 3;
    roundNumber = 5;
    gameMode = 3;
    stockRecords[0].priceTimesTen = 1500;
    stockRecords[1].priceTimesTen = 1500;
    stockRecords[2].priceTimesTen = 1400;
    DrawRoundEndScreen();
    const HudCall* title = FindText("Rireriz Wins!");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->r, 0.75f);
    EXPECT_EQ(title->g, 0.5625f);
    EXPECT_NE(FindText("Friday"), nullptr);
    ClearHudRecorder(&recorder);
    // 150.1 against 150.0: one tenth decides, though the shown dollars would be the same, so the
    // winner has to be found in tenths.
    stockRecords[2].priceTimesTen = 1501;
    DrawRoundEndScreen();
    EXPECT_NE(FindText("VIZ Wins!"), nullptr);

    ClearHudRecorder(&recorder);
    gameMode = 7;
    versusScores[0] = versusScores[1] = 40;
    DrawVersusEndScreen();
    EXPECT_NE(FindText("Tie"), nullptr);
    ClearHudRecorder(&recorder);
    versusScores[1] = 41;
    DrawVersusEndScreen();
    EXPECT_NE(FindText("Vezudad Wins!"), nullptr);
}

// Worth is cash plus shares at the dollar price, so column 0 runs 1100, 700, 700, 500, 10. Slots 3
// and 4 are equal and must keep their slot order, which an unstable sort would not promise. The
// bot in slot 5 has corporation 0 but takes no row.
TEST_F(RoundEndTest, ColumnsSortByWorthKeepingIndexOrderOnTiesAndSkipBots)
{
    localPlayer = AddPlayer(0, "me", 0);
    stockRecords[0].priceTimesTen = 1000;   // $100 a share
    AddPlayer(1, "poor", 0);
    AddPlayer(2, "rich", 0);
    AddPlayer(3, "equal-a", 0);
    AddPlayer(4, "equal-b", 0);
    AddPlayer(5, "bot", 0);
    players[5].isBot = 1;
    AddPlayer(6, "loner", CORPORATION_NONE);
    players[0].money = 500;
    players[1].money = 10;
    players[2].money = 100;
    players[2].shares = 10;   // 100 + 1000
    players[3].money = 700;
    players[4].money = 700;
    players[6].money = 42;
    players[6].shares = 99;   // no corporation: cash alone
    gameMode = 3;
    roundState = 3;
    DrawRoundEndScreen();
    std::vector<std::string> column0;
    for (const HudCall* c : Texts()) {
        // Columns start at 8 + 248 x column and names stand 24 further in: 32 for column 0, and
        // 776 for the players without a corporation.
        if (c->x == 32 && c->size == 17.5f)
            column0.push_back(c->text);
    }
    EXPECT_EQ(column0, (std::vector<std::string>{"rich", "equal-a", "equal-b", "me", "poor"}));
    EXPECT_EQ(playerNetWorth[2], 1100);
    EXPECT_EQ(playerNetWorth[6], 42);
    const HudCall* loner = FindText("loner");
    ASSERT_NE(loner, nullptr);
    EXPECT_EQ(loner->x, 8 + 3 * 248 + 24);
    EXPECT_NE(FindText("$1,100"), nullptr);
    // Versus: no column for players without a corporation.
    ClearHudRecorder(&recorder);
    gameMode = 7;
    DrawVersusEndScreen();
    EXPECT_EQ(FindText("loner"), nullptr);
}

// In round state 1 a player who is not ready is drawn at half strength, 0.09375 red instead of
// 0.1875. Both rows have an icon then, the local one too; in state 2 neither has.
TEST_F(RoundEndTest, ReadyDimsNamesWhileWaitingAndIconsOnlyOutsideTheRunningRound)
{
    localPlayer = AddPlayer(0, "me", 1);
    AddPlayer(1, "late", 1);
    players[0].ready = 1;
    gameMode = 3;
    roundState = 1;
    DrawRoundEndScreen();
    const HudCall* late = FindText("late");
    ASSERT_NE(late, nullptr);
    EXPECT_NEAR(late->r, 0.1875f * 0.5f, 1e-6);
    EXPECT_NEAR(FindText("me")->r, 0.1875f, 1e-6);
    EXPECT_EQ(Calls(HUD_CALL_ATLAS).size(), 2u);
    ClearHudRecorder(&recorder);
    roundState = 2;
    DrawRoundEndScreen();
    EXPECT_TRUE(Calls(HUD_CALL_ATLAS).empty());
}

// Rows are 24 high from y 152, so the mouse at 180 lies in row 1 and at 155 in row 0. A press
// flips the mute once, so the second click unmutes and takes the number off the list again.
TEST_F(RoundEndTest, AHeldClickOnAnIconMutesOnceAndTheLocalRowCannotBeMuted)
{
    localPlayer = AddPlayer(0, "me", 0);
    AddPlayer(1, "other", 0);
    players[1].money = 1;   // listed after "me"
    players[0].money = 2;
    players[1].phoneNumber = 5550001;
    gameMode = 7;
    roundState = 3;
    // Row 0 is "me" at y 152, row 1 "other" at y 176; icons at x 8.
    guiMouse.x = 10;
    guiMouse.y = 180;
    guiMouse.left = 1;
    DrawVersusEndScreen();
    EXPECT_EQ(playerMuted[1], 1);
    EXPECT_EQ(muteListCount, 1) << "the Versus page mutes the number too";
    DrawVersusEndScreen();   // still held: no second flip
    EXPECT_EQ(playerMuted[1], 1);
    guiMouse.left = 0;
    // This draw lets the page see the button up; without it the next press would pass for the
    // first one still held. The local row below needs the same, or its check would hold merely
    // because the click was ignored.
    DrawVersusEndScreen();
    guiMouse.left = 1;
    DrawVersusEndScreen();
    EXPECT_EQ(playerMuted[1], 0);
    EXPECT_EQ(muteListCount, 0);
    guiMouse.y = 155;
    guiMouse.left = 0;
    DrawVersusEndScreen();
    guiMouse.left = 1;
    DrawVersusEndScreen();
    EXPECT_EQ(playerMuted[0], 0);
}

TEST_F(RoundEndTest, EliminatorWinPageTitlesAndRosters)
{
    localPlayer = AddPlayer(0, "A", 0);
    AddPlayer(1, "B");
    AddPlayer(2, "C");
    AddPlayer(3, "D");
    roundState = 3;
    eliminatorTeamCount = 1;
    // The first three numbers are player slots, here B, C and D. Names are gathered by role across
    // the teams: C stands alone with one team, and a second team joins the first roles of both as
    // "B, A".
    eliminatorTeams[0] = EliminatorTeam{1, 2, 3, {}, {}};
    DrawEliminatorIntro();
    EXPECT_NE(FindText("Eliminator Wins!"), nullptr);
    EXPECT_NE(FindText("The Eliminator"), nullptr);
    const HudCall* names = FindText("C");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->y, 148);
    EXPECT_EQ(HudCurrentFont(), 0);

    ClearHudRecorder(&recorder);
    eliminatorTeamCount = 2;
    eliminatorTeams[1] = EliminatorTeam{0, 3, 2, {}, {}};
    DrawEliminatorIntro();
    EXPECT_NE(FindText("Eliminators Wins!"), nullptr);
    EXPECT_NE(FindText("The Saviors"), nullptr);
    EXPECT_NE(FindText("B, A"), nullptr);
    ClearHudRecorder(&recorder);
    corporations[0].roundValue = 1;
    DrawEliminatorIntro();
    EXPECT_NE(FindText("Humans Win!"), nullptr);
}

// In round state 1 the same function draws the intro and not the win page. The bot takes no row,
// so slot 4 lands in the second one, at 128 + 24 = 152. Phone number 9 is padded with zeros to
// seven digits.
TEST_F(RoundEndTest, EliminatorIntroListsHumansWithIconsExceptTheLocalRow)
{
    localPlayer = AddPlayer(0, "me");
    AddPlayer(2, "bot");
    players[2].isBot = 1;
    AddPlayer(4, "waiting");
    players[4].phoneNumber = 9;
    roundState = 1;
    DrawEliminatorIntro();
    EXPECT_NE(FindText("THE ELIMINATOR"), nullptr);
    EXPECT_NE(FindText("Civilian/The Savior"), nullptr);
    EXPECT_EQ(FindText("bot"), nullptr);
    const HudCall* waiting = FindText("waiting");
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->y, 152);
    EXPECT_NEAR(waiting->r, 0.375f, 1e-6);
    EXPECT_NEAR(waiting->b, 0.5f, 1e-6);
    EXPECT_NE(FindText("000-0009"), nullptr);
}

}  // namespace

namespace {

TEST_F(RoundEndTest, EveryPageMutesThroughTheMuteList)
{
    localPlayer = AddPlayer(0, "me", 2);
    AddPlayer(1, "other", 2);
    players[0].money = 2;
    players[1].money = 1;
    gameMode = 3;
    roundState = 3;
    // Column 2 stands at x 504; row 1 at y 152.
    guiMouse.x = 510;
    guiMouse.y = 160;
    guiMouse.left = 1;
    players[1].phoneNumber = 5550001;
    DrawRoundEndScreen();
    EXPECT_EQ(playerMuted[1], 1);
    EXPECT_EQ(muteListCount, 1);
    const auto icons = Calls(HUD_CALL_ATLAS);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[1]->value, 1);   // drawn before the click flips it: the speaker
    ClearHudRecorder(&recorder);
    DrawRoundEndScreen();
    EXPECT_EQ(Calls(HUD_CALL_ATLAS)[1]->value, 3);   // now the muted icon
    // Intro page: rows from y 128 at x 752; the local row has no icon.
    ResetMuteList();
    // The mute had to be reset before this page: with the player still muted, the click below
    // would unmute.
    roundState = 1;
    gameMode = 5;
    guiMouse.left = 0;
    DrawEliminatorIntro();
    guiMouse.x = 760;
    guiMouse.y = 130;   // the local row
    guiMouse.left = 1;
    DrawEliminatorIntro();
    EXPECT_EQ(playerMuted[0], 0);
    guiMouse.left = 0;
    DrawEliminatorIntro();
    // On this page 155 falls in row 1, 152 to 176, because the rows start at 128; on the Versus
    // page it is row 0.
    guiMouse.y = 155;
    guiMouse.left = 1;
    DrawEliminatorIntro();
    EXPECT_EQ(playerMuted[1], 1);
    ASSERT_EQ(muteListCount, 1);
    EXPECT_EQ(muteList[0], 5550001);
}

}  // namespace
