/*
 * Checks the prompts and gauges drawn over the game for one player. Each test fills the player,
 * human, item or vehicle records that matter, calls DrawHudPrompts and searches the recorded
 * calls. Words are found by their text, while shapes such as the centre dot, the needles and the
 * crosshair are recognised by position, colour or vertex count. The recorder is cleared between
 * draws wherever an earlier call could satisfy a later check.
 */
#include "hud_fixture.h"

#include <cmath>

#include "controls/local_input.h"
#include "hud/hud_prompts.h"
#include "vehicles/vehicle.h"

namespace {

// Gives each test player 0 in corporation 0, with the menu closed and the round in state 2, where
// the prompts are drawn. The player has no human until a test calls AddHuman.
class PromptTest : public HudTest
{
protected:
    void SetUp() override
    {
        // The base set-up must come first: it sets roundState to 0 and resets the player tables,
        // which would undo the lines below.
        HudTest::SetUp();
        playerMenuOpen = 0;
        roundState = 2;
        localPlayer = AddPlayer(0, "me", 0);
    }
    void TearDown() override
    {
        // A car filled in by one test must not remain for the next.
        std::memset(vehicles, 0, sizeof vehicles);
        HudTest::TearDown();
    }
};

TEST_F(PromptTest, NoticeRingDrawsThirtyOneOfThirtyTwoOldestFirstSkippingTheWriteIndex)
{
    // Reading starts one past the write index and wraps round: notices 6 to 31, then 0 to 4. Slot
    // 5 is skipped although it has ticks left.
    hudNoticeIndex = 5;
    for (int k = 0; k < HUD_NOTICE_COUNT; k++) {
        hudNotices[k].ticksLeft = 10;
        std::snprintf(hudNotices[k].text, sizeof hudNotices[k].text, "notice %d", k);
    }
    DrawHudPrompts(0);   // no human: only the notices
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 31u);
    EXPECT_STREQ(texts[0]->text, "notice 6");
    EXPECT_EQ(texts[0]->y, 256);
    EXPECT_EQ(texts[0]->x, 512);
    EXPECT_EQ(texts[0]->size, 24);
    EXPECT_STREQ(texts[30]->text, "notice 4");
    // Each notice takes 24 units, so the last one is at 256 + 720 = 976.
    EXPECT_EQ(texts[30]->y, 256 + 30 * 24);
    EXPECT_EQ(FindText("notice 5"), nullptr);
}

TEST_F(PromptTest, ExpiredNoticesTakeNoLineAndAPlayerOfMinusOneDrawsNothing)
{
    // From write index 0 the expired notice 2 is reached before the live notice 3. If it took up a
    // line, the live one would be at 280 instead of 256.
    hudNoticeIndex = 0;
    hudNotices[3].ticksLeft = 1;
    std::snprintf(hudNotices[3].text, sizeof hudNotices[3].text, "/s live");
    hudNotices[2].ticksLeft = 0;
    std::snprintf(hudNotices[2].text, sizeof hudNotices[2].text, "gone");
    DrawHudPrompts(0);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_STREQ(Texts()[0]->text, "/s live");
    EXPECT_EQ(Texts()[0]->y, 256);
    ClearHudRecorder(&recorder);
    // A player index of -1 stops everything, even the notice that is still live.
    DrawHudPrompts(-1);
    EXPECT_EQ(recorder.callCount, 0);
}

TEST_F(PromptTest, PhonePromptsAndTheNumberLineByStateAndMode)
{
    const int human = AddHuman(0, 0);
    // An item of type 25 in the first hand brings up the phone prompts. The loop below changes
    // this one item from case to case.
    const int phone = Hold(human, 0, 10, 25);
    struct Case
    {
        int mode;
        int state;
        int dialled;
        int shown;
        const char* prompt;
        float numberY;   // 0: no number line
    };
    // In state 1 the number line shows the dialled number and is left out when that is 0; mode 4
    // moves it from 472 to 520. In state 2 a shown number other than 0 means a call to answer,
    // while 0 offers to hang up.
    const Case cases[] = {
        {0, 0, 0, 0, "Left-click to dial", 0},
        {0, 1, 55, 0, "Use Numpad or number keys", 472},
        {4, 1, 55, 0, "Use Numpad or number keys", 520},
        {0, 1, 0, 0, "Use Numpad or number keys", 0},
        {0, 2, 0, 1234567, "Left-click to answer", 312},
        {0, 2, 0, 0, "Left-click to hang up", 0},
        {0, 4, 0, 0, "Busy", 0},
        {0, 3, 0, 0, "In Use", 0},
    };
    for (const Case& c : cases) {
        ClearHudRecorder(&recorder);
        gameMode = c.mode;
        items[phone].phoneState = c.state;
        items[phone].dialedNumber = c.dialled;
        items[phone].shownNumber = c.shown;
        DrawHudPrompts(0);
        EXPECT_NE(FindText(c.prompt), nullptr) << c.prompt;
        const HudCall* number = nullptr;
        for (const HudCall* t : Texts()) {
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix.
            if (std::string(t->text).rfind("Number:", 0) == 0)
                number = t;
        }
        if (c.numberY == 0) {
            EXPECT_EQ(number, nullptr) << c.state;
        } else {
            ASSERT_NE(number, nullptr) << c.state;
            EXPECT_EQ(number->y, c.numberY) << c.state << " mode " << c.mode;
            EXPECT_EQ(number->x, 640);
        }
        // The list of numbers to call appears only in mode 4 while dialling.
        EXPECT_EQ(FindText("4444 - Razeru") != nullptr, c.mode == 4 && c.state == 1);
    }
    // The recorder still holds the last case, state 3, because nothing was cleared after the loop.
    const HudCall* inUse = FindText("In Use");
    EXPECT_EQ(inUse->y, 288);
}

TEST_F(PromptTest, APhoneInTheSecondHandOnlyShowsNoPrompt)
{
    const int human = AddHuman(0, 0);
    Hold(human, 1, 10, 25);
    DrawHudPrompts(0);
    EXPECT_EQ(FindText("Left-click to dial"), nullptr);
}

TEST_F(PromptTest, RoundOverDrawsOnlyTheHandsPanelAndNotices)
{
    AddHuman(0, 0);
    // State 3 leaves out the speech range and movement words, but the pocket numbers and notices
    // stay.
    roundState = 3;
    speechRange = 0;
    DrawHudPrompts(0);
    EXPECT_EQ(FindText("Whisper"), nullptr);
    EXPECT_EQ(FindText("Run"), nullptr);
    EXPECT_NE(FindText("1"), nullptr);   // a pocket number of the hands panel
}

TEST_F(PromptTest, MovementModeSpeechRangeAndCentreDotOnFoot)
{
    const int human = AddHuman(0, 0);
    humans[human].stamina = 100;
    // The food marker rises one unit per unit of energy up to 127, so 200 puts it at 540 - 127 =
    // 413. The stamina bar is as high as its value, here 100.
    humans[human].energy = 200;
    players[0].moveMode = 1;
    speechRange = 2;
    DrawHudPrompts(0);
    const HudCall* walk = FindText("Walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->x, 64);
    EXPECT_EQ(walk->y, 572);
    EXPECT_NE(FindText("Yell"), nullptr);
    bool dot = false, food = false, stamina = false;
    for (const HudCall* r : Calls(HUD_CALL_RECT)) {
        if (r->x == 512 && r->y == 288 && r->h == 4)
            dot = true;
        if (r->x == 24 && r->y == 540 - 127 && r->h == 8)
            food = true;   // the food marker stops at 127
        if (r->x == 24 && r->y == 540 && r->h == 100)
            stamina = true;
    }
    EXPECT_TRUE(dot);
    EXPECT_TRUE(food);
    EXPECT_TRUE(stamina);
}

TEST_F(PromptTest, ACarDriverGetsDialsAndGearGateButNoCentreDotOrMoveMode)
{
    const int human = AddHuman(0, 0);
    // Sitting in seat 0 of a vehicle with control mode 2 makes the player the driver, which swaps
    // the walking display for the dials and the gear gate.
    humans[human].vehicleIndex = 3;
    humans[human].seat = 0;
    players[0].controlMode = 2;
    vehicles[3].inUse = 1;
    DrawHudPrompts(0);
    EXPECT_EQ(FindText("Run"), nullptr);
    EXPECT_NE(FindText("R"), nullptr);
    EXPECT_NE(FindText("A"), nullptr);
    for (const HudCall* r : Calls(HUD_CALL_RECT))
        EXPECT_FALSE(r->x == 512 && r->y == 288 && r->h == 4);
    // Dials: a standing car and an idle engine both point at -3 pi / 4.
    int needles = 0;
    for (const HudCall* b : Calls(HUD_CALL_BATCH)) {
        if (b->value != HUD_LINES)
            continue;
        // A dial's line batch ends with its needle, first the centre and then the tip. The 0.75
        // red of the centre vertex tells dials from other line batches.
        const HudVertex& centre = recorder.vertices[b->firstVertex + b->vertexCount - 2];
        const HudVertex& tip = recorder.vertices[b->firstVertex + b->vertexCount - 1];
        if (centre.r != 0.75f)
            continue;
        needles++;
        // Screen y grows downwards, so this measures the angle clockwise from straight up.
        const float angle = std::atan2(tip.x - centre.x, centre.y - tip.y);
        EXPECT_NEAR(angle, -3 * 3.14159265f / 4, 1e-4);
    }
    EXPECT_EQ(needles, 2);
    // The largest engine value turns the revolution needle by 1.6382 pi.
    ClearHudRecorder(&recorder);
    vehicles[3].engineRevs = 8191;
    DrawHudPrompts(0);
    std::vector<float> angles;
    for (const HudCall* b : Calls(HUD_CALL_BATCH)) {
        if (b->value != HUD_LINES)
            continue;
        const HudVertex& centre = recorder.vertices[b->firstVertex + b->vertexCount - 2];
        const HudVertex& tip = recorder.vertices[b->firstVertex + b->vertexCount - 1];
        if (centre.r == 0.75f)
            angles.push_back(std::atan2(tip.x - centre.x, centre.y - tip.y));
    }
    ASSERT_EQ(angles.size(), 2u);
    // 8191 * 0.0002 = 1.6382, and 1.6382 - 0.75 = 0.8882, so the needle ends at 0.8882 pi, about
    // 2.79 radians. It is the second needle drawn; the first is the speed.
    const float turned = 8191 * 0.0002f * 3.14159265f - 3 * 3.14159265f / 4;   // beyond pi: wraps
    EXPECT_NEAR(angles[1], std::remainder(turned, 2 * 3.14159265f), 1e-3);
}

TEST_F(PromptTest, AComputerInHandHidesTheSilhouetteAndTheCentreDot)
{
    const int human = AddHuman(0, 0);
    Hold(human, 0, 10, 39);
    // The hand's content is kept twice, in the human's slots and in the player's summary. The
    // phone prompts work from the slots alone and the crosshair from the summary alone, so this
    // test fills both.
    players[0].handsSummary[0].count = 1;
    players[0].handsSummary[0].codes[0] = 39;
    DrawHudPrompts(0);
    for (const HudCall* r : Calls(HUD_CALL_RECT))
        EXPECT_FALSE(r->x == 512 && r->y == 288 && r->h == 4);
    // The silhouette is 16 outlines; without it no capsule batches of 128 line vertices.
    for (const HudCall* b : Calls(HUD_CALL_BATCH))
        EXPECT_FALSE(b->value == HUD_LINES && b->vertexCount == 128);
}

TEST_F(PromptTest, MoneyLinesFollowTheMenuAndMode)
{
    AddHuman(0, 0);
    // With the menu closed only the Tab hint appears, and the money and funds wait until it is
    // open.
    players[0].menu = 1;
    players[0].money = 5000;
    players[0].corporationFunds = 1200000;
    players[0].budget = 300;
    DrawHudPrompts(0);
    EXPECT_NE(FindText("Press Tab for Menu"), nullptr);
    EXPECT_EQ(FindText("$5,000"), nullptr);
    ClearHudRecorder(&recorder);
    playerMenuOpen = 1;
    DrawHudPrompts(0);
    EXPECT_NE(FindText("$5,000"), nullptr);
    const HudCall* funds = FindText("$1,200,000");
    ASSERT_NE(funds, nullptr);
    EXPECT_EQ(funds->x, 192);
    ClearHudRecorder(&recorder);
    gameMode = 4;
    // Without a corporation the funds line disappears in this mode, while the budget is still
    // drawn.
    players[0].menu = 14;
    players[0].corporation = -1;
    DrawHudPrompts(0);
    EXPECT_EQ(FindText("$1,200,000"), nullptr);
    EXPECT_NE(FindText("Budget: $300"), nullptr);
}

TEST_F(PromptTest, CrosshairForAGunInTheFirstHandUnlessTheSecondHandIsActive)
{
    AddHuman(0, 0);
    itemTypes[4].isGun = 1;
    players[0].handsSummary[0].count = 1;
    // The low byte holds the item type and the bits above it the state: 4 | (1 << 8) is 260, type
    // 4 in state 1.
    players[0].handsSummary[0].codes[0] = 4 | (1 << 8);
    DrawHudPrompts(0);
    bool crosshair = false;
    for (const HudCall* b : Calls(HUD_CALL_BATCH))
        crosshair |= b->value == HUD_LINES && b->vertexCount == 8;
    EXPECT_TRUE(crosshair);
    ClearHudRecorder(&recorder);
    // This control flag makes the second hand the active one, so the gun in the first hand loses
    // its crosshair.
    players[0].controlFlags = 0x10;
    DrawHudPrompts(0);
    crosshair = false;
    for (const HudCall* b : Calls(HUD_CALL_BATCH))
        crosshair |= b->value == HUD_LINES && b->vertexCount == 8;
    EXPECT_FALSE(crosshair);
}

}  // namespace

// TakeHudInputSwitches copies three input globals into hudView. Setting each one alone would
// expose two swapped copies, and the final row of zeros shows that a switch also goes off again
// and leaves the globals clear.
TEST_F(PromptTest, TheInputStepsMapAndAimSwitchesReachTheHud)
{
    struct Case {
        int big, small, aim;
    } cases[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        bigMapShown = c.big;
        mapToggleM = c.small;
        aimMode = c.aim;
        TakeHudInputSwitches();
        EXPECT_EQ(hudView.bigMapShown, c.big);
        EXPECT_EQ(hudView.mapToggleM, c.small);
        EXPECT_EQ(hudView.aimMode, c.aim);
    }
}

// Modes 0, 1 and 2 stand for Run, Walk and Aim. All three words are searched for in each mode, so
// a second word drawn beside the right one also fails.
TEST_F(PromptTest, TheMovementModeWordNamesTheShownMode)
{
    const int human = AddHuman(0, 0);
    const char* names[3] = {"Run", "Walk", "Aim"};
    for (int mode = 0; mode < 3; mode++) {
        players[0].moveMode = mode;
        ClearHudRecorder(&recorder);
        DrawHudPrompts(0);
        for (int other = 0; other < 3; other++)
            EXPECT_EQ(FindText(names[other]) != nullptr, other == mode) << mode << " " << names[other];
    }
    (void)human;
}
