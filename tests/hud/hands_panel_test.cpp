#include "hud_fixture.h"

#include "draw/atlas.h"
#include "humans/hand_actions.h"
#include "hud/hud_panels.h"

namespace {

class HandsPanelTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // Atlas 0 with 48 x 32 pictures for the icons of types 1..40.
        textureAtlases[0].entryCount = 41;
        for (int e = 0; e < 41; e++) {
            textureAtlases[0].entries[e].w = 50;
            textureAtlases[0].entries[e].h = 34;
        }
        for (int t = 1; t <= 40; t++)
            itemIcons[t] = t;
        localPlayer = AddPlayer(0, "me");
        AddHuman(0, 0);
        itemTypes[4].isGun = 1;
        itemTypes[5].capacity = 30;   // the gun's magazine
    }
    void TearDown() override
    {
        std::memset(&textureAtlases[0].entries[0], 0, sizeof(AtlasEntry) * 41);
        textureAtlases[0].entryCount = 0;
        HudTest::TearDown();
    }

    void Summary(int slot, std::vector<int32_t> codes)
    {
        players[0].handsSummary[slot].count = (int)codes.size();
        for (size_t i = 0; i < codes.size(); i++)
            players[0].handsSummary[slot].codes[i] = codes[i];
    }

    const HudCall* Icon(int entry)
    {
        for (const HudCall* c : Calls(HUD_CALL_ATLAS)) {
            if (c->value == entry)
                return c;
        }
        return nullptr;
    }
};

TEST_F(HandsPanelTest, MagazineStatesRoundCountsAndTheBriefcaseException)
{
    const struct
    {
        int32_t code;
        const char* text;   // null: no state text
    } cases[] = {
        {4 | (1 << 8), "+magazine"},
        {4 | (3 << 8), "+empty magazine"},
        {4, nullptr},
        {5 | (17 << 8), "17"},
        {16 | (1 << 8), nullptr},
    };
    for (const auto& c : cases) {
        ClearHudRecorder(&recorder);
        Summary(0, {c.code});
        DrawHandsPanel(0, 0);
        bool any = false;
        for (const HudCall* t : Texts()) {
            if (t->size != 8)
                continue;
            any = true;
            if (c.text) {
                EXPECT_STREQ(t->text, c.text);
            }
        }
        EXPECT_EQ(any, c.text != nullptr) << c.code;
    }
    ClearHudRecorder(&recorder);
    Summary(0, {5 | (17 << 8)});
    DrawHandsPanel(0, 0);
    const HudCall* rounds = FindText("17");
    ASSERT_NE(rounds, nullptr);
    EXPECT_EQ(rounds->x, 608 + 16);
    EXPECT_EQ(rounds->y, 492);
    EXPECT_EQ(rounds->font, 1);
    EXPECT_EQ(HudCurrentFont(), 2);
}

TEST_F(HandsPanelTest, IconsAtHalfSizeAnUnarmedGrenadeInRedAndPocketNumbers)
{
    Summary(1, {13});
    Summary(3, {20, 21});
    DrawHandsPanel(0, 0);
    const HudCall* grenade = Icon(13);
    ASSERT_NE(grenade, nullptr);
    EXPECT_EQ(grenade->x, 424);
    EXPECT_EQ(grenade->w, 24);
    EXPECT_EQ(grenade->h, 16);
    EXPECT_EQ(grenade->g, 0);
    EXPECT_EQ(grenade->flags, HUD_CENTER_X | HUD_BOTTOM);
    const HudCall* second = Icon(21);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->x, 352 + 8);
    EXPECT_EQ(second->y, 544 + 32);
    for (int n = 1; n <= 5; n++) {
        const HudCall* number = FindText(std::to_string(n));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->size, 12);
        EXPECT_EQ(number->x, 212 + 140 * (n - 1));
        EXPECT_EQ(number->y, 544 - 32);
    }
}

TEST_F(HandsPanelTest, AHeldNumberKeyHighlightsItsPocketUnlessThePhoneDials)
{
    Summary(4, {22});   // pocket 3
    keyDown[32] = 1;    // key 3
    DrawHandsPanel(0, 0);
    const HudCall* lit = Icon(22);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->r, 0);
    EXPECT_EQ(lit->g, 1);
    EXPECT_EQ(lit->w, 27);
    ClearHudRecorder(&recorder);
    Hold(0, 0, 12, 25);
    items[12].phoneState = 1;
    DrawHandsPanel(0, 0);
    EXPECT_EQ(Icon(22)->r, 1);
    EXPECT_EQ(Icon(22)->w, 24);
}

TEST_F(HandsPanelTest, MovingIconTravelsBetweenSlotAnchors)
{
    // Swapping hands at progress 50: halfway from hand 0 (608) to hand 1 (416).
    Summary(0, {20});
    humans[0].actionKind = HAND_ACTION_COMBINE;
    humans[0].actionHand = 0;
    humans[0].actionPercent = 50;
    DrawHandsPanel(0, 0);
    auto icons = Calls(HUD_CALL_ATLAS);
    ASSERT_GE(icons.size(), 1u);
    EXPECT_EQ(icons[0]->x, 512);
    EXPECT_EQ(icons[0]->y, 492);
    // Hand to pocket with an empty hand: the icon comes from the pocket.
    ClearHudRecorder(&recorder);
    Summary(0, {});
    Summary(2 + 2, {21});   // pocket 3 at x 492, y 544
    humans[0].actionKind = HAND_ACTION_WORN_SLOT;
    humans[0].actionParam = 2;
    humans[0].actionPercent = 0;
    DrawHandsPanel(0, 0);
    icons = Calls(HUD_CALL_ATLAS);
    ASSERT_GE(icons.size(), 1u);
    EXPECT_EQ(icons[0]->value, 21);
    EXPECT_EQ(icons[0]->x, 492);
    EXPECT_EQ(icons[0]->y, 544);
    // A pocket outside 0..4 from the wire moves nothing.
    ClearHudRecorder(&recorder);
    humans[0].actionParam = 9;
    DrawHandsPanel(0, 0);
    EXPECT_EQ(Calls(HUD_CALL_ATLAS).size(), 1u);
}

// The chosen pocket's number is drawn at size 24, the others at 12, each at
// its pocket's anchor; a choice that names a hand or no slot enlarges none.
TEST_F(HandsPanelTest, TheChosenPocketsNumberIsDrawnLarger)
{
    const struct {
        int selected;
        int largeNumber;   // 0: none
    } cases[] = {{4, 3}, {2, 1}, {6, 5}, {0, 0}, {1, 0}, {7, 0}};
    for (const auto& c : cases) {
        ClearHudRecorder(&recorder);
        players[0].selectedPocket = c.selected;
        DrawHandsPanel(0, 0);
        for (int n = 1; n <= 5; n++) {
            const HudCall* number = FindText(std::to_string(n));
            ASSERT_NE(number, nullptr) << n;
            EXPECT_EQ(number->size, n == c.largeNumber ? 24 : 12) << "chosen " << c.selected << " number " << n;
            EXPECT_EQ(number->x, 212 + 140 * (n - 1));
            EXPECT_EQ(number->y, 544 - 32);
            EXPECT_EQ(number->flags, HUD_BOTTOM);
            EXPECT_EQ(number->font, 1);
        }
    }
}

// The chosen pocket is named by its carrying slot, the numbering the panel
// itself lays pockets out by: choosing the slot whose items are drawn in a
// cell enlarges the number over that same cell, for each of the five (a
// choice of n + 2 would enlarge the next pocket's number and, for the last
// pocket, none).
TEST_F(HandsPanelTest, TheLargeNumberStandsOverTheChosenSlotsItems)
{
    for (int slot = 2; slot <= 6; slot++) {
        ClearHudRecorder(&recorder);
        for (int k = 2; k <= 6; k++)
            Summary(k, {});
        Summary(slot, {7});
        players[0].selectedPocket = slot;
        DrawHandsPanel(0, 0);
        const HudCall* icon = Icon(7);
        ASSERT_NE(icon, nullptr) << slot;
        int large = 0;
        for (const HudCall* t : Calls(HUD_CALL_TEXT)) {
            if (t->size != 24)
                continue;
            large++;
            EXPECT_EQ(t->x + 8, icon->x) << "slot " << slot;
            EXPECT_EQ(t->text, std::to_string(slot - 1)) << "slot " << slot;
        }
        EXPECT_EQ(large, 1) << "slot " << slot;
    }
}

}  // namespace
