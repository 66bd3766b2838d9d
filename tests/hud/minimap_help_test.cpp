/*
 * Checks the minimap with its markers and street labels, the prompt layer that opens it, the key
 * hints and the spectator line. Each test sets the game's globals, draws, and reads the recorded
 * calls back. Markers carry no names in the recording, so they are told apart by shape, by vertex
 * count and by their place in the drawing order; a change of that order shows up here as a wrong
 * colour or count. A test that draws again clears the recorder first.
 */
#include "hud_fixture.h"

#include "controls/local_input.h"
#include "hud/help_lines.h"
#include "hud/hud_panels.h"
#include "hud/hud_prompts.h"
#include "render/city_map.h"
#include "rules/map_choice.h"
#include "rules/offices_setup.h"
#include "world/building_placement.h"
#include "world/street_graph.h"

namespace {

// Runs the map without streets or buildings, so that labels come only from what a test adds. The
// origin at 896, 896 enters every expected map position below. The base fixture is set up first
// and torn down last, with the saved world globals put back in between.
class MinimapTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        playerMenuOpen = 0;
        mapOrigin = Vec3{896, 0, 896};
        isRoundMap = 0;
        savedStreets = streetCount;
        savedBuildings = placedBuildings;
        savedBuildingCount = placedBuildingCount;
        streetCount = 0;
        placedBuildings = nullptr;
        placedBuildingCount = 0;
    }
    void TearDown() override
    {
        streetCount = savedStreets;
        placedBuildings = savedBuildings;
        placedBuildingCount = savedBuildingCount;
        HudTest::TearDown();
    }

    // A circle is 64 line segments of two vertices each, hence 128; the count keeps other line
    // batches out. The result is in drawing order, which the colour test below relies on when it
    // indexes the rings.
    std::vector<const HudCall*> Circles()
    {
        std::vector<const HudCall*> out;
        for (const HudCall* b : Calls(HUD_CALL_BATCH)) {
            if (b->value == HUD_LINES && b->vertexCount == 128)
                out.push_back(b);
        }
        return out;
    }

    int32_t savedStreets = 0;
    PlacedBuilding* savedBuildings = nullptr;
    int32_t savedBuildingCount = 0;
};

// A map point is the world position less the origin, times the scale: (1984 - 960) x 0.25 = 256,
// and (1408 - 896) x 0.125 = 64. These values are exact in binary, so plain equality holds.
TEST(MapPoints, ScaleAndOrigin)
{
    mapOrigin = Vec3{960, 0, 896};
    float u, v;
    MapPoint(960, 896, 0.25f, &u, &v);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
    MapPoint(1984, 1920, 0.25f, &u, &v);
    EXPECT_EQ(u, 256);
    EXPECT_EQ(v, 256);
    mapOrigin = Vec3{896, 0, 896};
    MapPoint(1920, 1408, 0.125f, &u, &v);
    EXPECT_EQ(u, 128);
    EXPECT_EQ(v, 64);
}

// No human is viewed (-1), so the view rests on a fixed map point. The small view takes x 768 to
// 1024, the big one 0 to 512, and the hint starts right at the big one's edge. A viewport call
// keeps the map centre in the field that holds red for other calls.
TEST_F(MinimapTest, SmallOrBigViewportAndTheToggleHint)
{
    DrawMinimap(-1);
    auto views = Calls(HUD_CALL_VIEWPORT);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->x, 768);
    EXPECT_EQ(views[0]->w, 256);
    EXPECT_EQ(views[0]->r, 120);   // centred on map point (120, 120) off the round map
    EXPECT_EQ(FindText("Press C to toggle map"), nullptr);
    EXPECT_EQ(Calls(HUD_CALL_BEGIN_2D).size(), 1u);
    ClearHudRecorder(&recorder);
    hudView.bigMapShown = 1;
    isRoundMap = 1;
    DrawMinimap(-1);
    views = Calls(HUD_CALL_VIEWPORT);
    EXPECT_EQ(views[0]->x, 0);
    EXPECT_EQ(views[0]->w, 512);
    EXPECT_EQ(views[0]->r, 128);
    const HudCall* hint = FindText("Press C to toggle map");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->x, 512);
    EXPECT_EQ(hint->y, 0);
    const auto rects = Calls(HUD_CALL_RECT);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->value, HUD_TEXTURE_MAP);
    EXPECT_EQ(rects[0]->a, 0.75f);
}

// The counts are rebuilt from the player table on each draw, and a player without a corporation
// adds to none. Were the old 99 kept, corporation 2 would gain a members' ring and the total would
// be 10 instead of 9.
TEST_F(MinimapTest, MemberCountsAreRecountedAndWorldBasesShowTheirRings)
{
    localPlayer = AddPlayer(0, "me", 1);
    AddPlayer(1, "a", 1);
    AddPlayer(2, "b", 4);
    AddPlayer(3, "none", CORPORATION_NONE);
    corporations[2].memberCount = 99;   // stale from the wire
    gameMode = 4;
    DrawMinimap(-1);
    EXPECT_EQ(corporations[1].memberCount, 2);
    EXPECT_EQ(corporations[4].memberCount, 1);
    EXPECT_EQ(corporations[2].memberCount, 0);
    // Six bases of radius 16, corporation 1 also 8 (own) and 12 (members), 4 also 12.
    EXPECT_EQ(Circles().size(), 6u + 2u + 1u);
}

TEST_F(MinimapTest, RoundAndEliminatorMarkers)
{
    localPlayer = AddPlayer(0, "me", 0);
    gameMode = 3;
    Mission& m = corporations[0].missions[3].fields;
    m.inUse = 1;
    m.type = 2;
    m.place = 1;
    landmarks[1].position = Vec3{1000, 0, 1000};
    // Copies the valid mission, so that the place alone decides why the second one gets no marker.
    corporations[0].missions[4].fields = m;
    corporations[0].missions[4].fields.place = 99;   // out of range: no marker
    DrawMinimap(-1);
    EXPECT_EQ(Circles().size(), 3u + 1u + 1u);
    ClearHudRecorder(&recorder);
    gameMode = 5;
    landmarkCount = 8;
    DrawMinimap(-1);
    // The missions are still in use here, yet they add nothing in mode 5: the three bases and the
    // eight landmarks make up all the circles.
    EXPECT_EQ(Circles().size(), 3u + 8u);
    landmarkCount = 0;
}

// The circles draw on the bound texture, so in every mode the map's texture
// must be swapped for the white one between the background and the first
// marker, or the markers come out tinted by the map.
TEST_F(MinimapTest, MarkersOfEveryModeDrawOnTheWhiteTexture)
{
    localPlayer = AddPlayer(0, "me", 0);
    for (int mode : {3, 4, 5}) {
        ClearHudRecorder(&recorder);
        gameMode = mode;
        landmarkCount = 2;
        DrawMinimap(-1);
        // Positions in the call list, with -1 for not found. A white bind counts only after the
        // map's rectangle, since drawing the map puts its own texture in place again.
        int mapRect = -1, white = -1, firstCircle = -1;
        for (int c = 0; c < recorder.callCount; c++) {
            const HudCall& call = recorder.calls[c];
            if (call.kind == HUD_CALL_RECT && call.value == HUD_TEXTURE_MAP)
                mapRect = c;
            else if (call.kind == HUD_CALL_BIND_WHITE && mapRect != -1 && white == -1)
                white = c;
            else if (call.kind == HUD_CALL_BATCH && call.value == HUD_LINES && firstCircle == -1)
                firstCircle = c;
        }
        ASSERT_NE(mapRect, -1) << mode;
        ASSERT_NE(firstCircle, -1) << mode;
        // Needed beside the order check below, which a missing bind would pass, -1 being less than
        // any index.
        EXPECT_NE(white, -1) << "mode " << mode;
        EXPECT_LT(white, firstCircle) << "mode " << mode;
    }
    landmarkCount = 0;
}

// A label stands midway between the street's two intersections, whose coordinates count 4 world
// units each. North Road gets x = (1248 - 896) x 0.125 = 44 and y = (1442 - 896) x 0.125 + 16 =
// 84.25, the 16 being the shift for an odd column.
TEST_F(MinimapTest, StreetLabelsFollowTheAxisRulesAndNoneOnTheRoundMap)
{
    streetCount = 3;
    for (int s = 0; s < 3; s++)
        std::snprintf(streets[s].name, sizeof streets[s].name, "Street %d", s);
    intersections[0] = Intersection{};
    intersections[1] = Intersection{};
    // A cleared intersection holds zeros, and 0 is the index of a real street; -1 marks a side
    // without one.
    for (int k = 0; k < 4; k++) {
        intersections[0].streets[k] = -1;
        intersections[1].streets[k] = -1;
    }
    intersections[0].x = 312;   // (312 - 256) / 56 = 1: odd, moved down
    intersections[0].z = 321;
    intersections[1].x = 312;
    intersections[1].z = 400;
    streets[0] = Street{};
    std::snprintf(streets[0].name, sizeof streets[0].name, "North Road");
    streets[0].axis = 1;
    streets[0].intersectionA = 0;
    streets[0].intersectionB = 1;
    streets[1] = streets[0];
    std::snprintf(streets[1].name, sizeof streets[1].name, "Side Road");
    streets[1].axis = 0;
    streets[2] = streets[1];
    std::snprintf(streets[2].name, sizeof streets[2].name, "Far Road");
    // The ends are swapped so that Far Road begins at intersection 1, whose side 2 is taken. The
    // other two streets also touch that intersection, but with their second end, and keep their
    // labels.
    streets[2].intersectionA = 1;
    streets[2].intersectionB = 0;
    intersections[1].streets[2] = 5;   // Far Road's first end has a street on side 2
    DrawMinimap(-1);
    const HudCall* north = FindText("North Road");
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(north->size, 6);
    EXPECT_NEAR(north->x, ((312 + 312) * 2 - 896) * 0.125f, 1e-4);
    EXPECT_NEAR(north->y, ((321 + 400) * 2 - 896) * 0.125f + 16, 1e-4);
    EXPECT_NE(FindText("Side Road"), nullptr);
    EXPECT_EQ(FindText("Far Road"), nullptr);
    ClearHudRecorder(&recorder);
    // Moves the first end from 321 to 330, which shortens the span to the other end from 79 to 70,
    // and the label goes.
    intersections[0].z = 330;
    DrawMinimap(-1);
    EXPECT_EQ(FindText("North Road"), nullptr);
    ClearHudRecorder(&recorder);
    isRoundMap = 1;
    DrawMinimap(-1);
    EXPECT_TRUE(Texts().empty());
}

// M opens the map whether or not a menu is open, while C counts only without one; the last case
// has both keys set under a menu and still shows the map. A viewport call is the sign that the map
// was drawn.
TEST_F(MinimapTest, ThePromptLayerOpensTheMapByMOrByCWithoutAMenu)
{
    localPlayer = AddPlayer(0, "me");
    AddHuman(0, 0);
    roundState = 2;
    const struct
    {
        int m, c, menu;
        bool map;
    } cases[] = {{0, 0, 0, false}, {1, 0, 0, true}, {0, 1, 0, true}, {0, 1, 1, false}, {1, 1, 1, true}};
    for (const auto& k : cases) {
        ClearHudRecorder(&recorder);
        hudView.mapToggleM = k.m;
        hudView.bigMapShown = k.c;
        playerMenuOpen = k.menu;
        DrawHudPrompts(0);
        EXPECT_EQ(!Calls(HUD_CALL_VIEWPORT).empty(), k.map) << k.m << k.c << k.menu;
    }
    playerMenuOpen = 0;
}

// The local player has a living body, item type 4 is a gun, and type 5, with a capacity, serves as
// a magazine. Hand 0 is the right one and hand 1 the left.
class HelpTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        playerMenuOpen = 0;
        localPlayer = AddPlayer(0, "me");
        AddHuman(0, 0);
        itemTypes[4].isGun = 1;
        itemTypes[5].capacity = 30;
    }
};

// A hand's code packs the item type in the low byte and its state in the next: 5 | (12 << 8) is a
// magazine with 12 in it, and a plain 5 is an empty one. What is in the magazine decides between
// loading and dropping it.
TEST_F(HelpTest, GunAndMagazineHintsFollowTheMagazineState)
{
    Hold(0, 0, 10, 4);
    Hold(0, 1, 11, 5);
    players[0].handsSummary[1].count = 1;
    players[0].handsSummary[1].codes[0] = 5 | (12 << 8);
    DrawHelpLines();
    EXPECT_EQ(TextStrings(), (std::vector<std::string>{"Press F1 to toggle help", "Press R to load magazine"}));
    EXPECT_EQ(FindText("Press R to load magazine")->y, 136);
    ClearHudRecorder(&recorder);
    players[0].handsSummary[1].codes[0] = 5;
    DrawHelpLines();
    EXPECT_NE(FindText("Press Q to drop empty magazine"), nullptr);
}

TEST_F(HelpTest, EmptyGunAskForAMagazineAndTheLyingBodyMayStandUp)
{
    Hold(0, 0, 10, 4);
    players[0].handsSummary[0].count = 1;
    players[0].handsSummary[0].codes[0] = 4 | (3 << 8);
    // Turns the body a quarter about x, so its own up axis points along z with no height left,
    // which counts as lying down. The extra hint takes the third line, 20 below the second.
    humans[0].bones[0].rotation = Mat3{{1, 0, 0, 0, 0, 1, 0, -1, 0}};
    DrawHelpLines();
    EXPECT_EQ(TextStrings(), (std::vector<std::string>{"Press F1 to toggle help", "Press 2-5 to put a magazine in your left hand",
                                                       "Hold CTRL to stand up"}));
    EXPECT_EQ(FindText("Hold CTRL to stand up")->y, 156);
}

// Types 15 and 16 are the closed and the open briefcase. For the open one a state other than 0
// means there is something to unload; with state 0 a second hint appears only if the left hand
// holds an item to put in.
TEST_F(HelpTest, BriefcaseGrenadeAndSwapHints)
{
    const struct
    {
        int right, left, state;
        std::vector<std::string> lines;
    } cases[] = {
        {15, -1, 0, {"Left-click to open briefcase"}},
        {16, -1, 1, {"Left-click to close briefcase", "Press R to unload item from briefcase"}},
        {16, -1, 0, {"Left-click to close briefcase"}},
        {16, 20, 0, {"Left-click to close briefcase", "Press R to load item into briefcase"}},
        {13, -1, 0, {"Press R to arm grenade", "Hold Q, move mouse up and release Q to throw"}},
        {-1, 4, 0, {"Press F to swap your weapon to your right hand"}},
    };
    for (const auto& c : cases) {
        ClearHudRecorder(&recorder);
        // Empties both hands, or an item held in the case before would still be there when this
        // one leaves that hand at -1.
        humans[0].slots[0].count = 0;
        humans[0].slots[1].count = 0;
        if (c.right != -1)
            Hold(0, 0, 10, c.right);
        if (c.left != -1)
            Hold(0, 1, 11, c.left);
        players[0].handsSummary[0].count = 1;
        // The mask keeps an empty hand's -1 to the low byte, 255; unmasked, its set bits would
        // swallow the state.
        players[0].handsSummary[0].codes[0] = (c.right & 0xFF) | (c.state << 8);
        DrawHelpLines();
        std::vector<std::string> expected = {"Press F1 to toggle help"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(TextStrings(), expected) << c.right;
    }
}

// An open menu stops the draw before any call is recorded, whereas a missing body drops just the
// hints that depend on it.
TEST_F(HelpTest, NothingWhileAMenuIsOpenAndOnlyTheF1LineWithoutAHuman)
{
    playerMenuOpen = 1;
    DrawHelpLines();
    EXPECT_EQ(recorder.callCount, 0);
    playerMenuOpen = 0;
    players[0].humanIndex = -1;
    DrawHelpLines();
    EXPECT_EQ(TextStrings(), std::vector<std::string>{"Press F1 to toggle help"});
}

// The full-screen pages of a round (the team choice, the round's end, the
// standings under H) cover the view: no hint is written across their names
// and bonuses, not even for a body lying on the ground. Where no page is
// drawn (a running round, H in a mode without standings, the HUD hidden)
// the hints stay.
TEST_F(HelpTest, NoHintsOverTheTeamAndRoundEndPages)
{
    // Leaves the body's up axis a height of 0.2, low enough to count as lying, so the stand-up
    // hint is due in each case and its absence is down to the page.
    humans[0].bones[0].rotation = Mat3{{1, 0, 0, 0, 0.2f, 0.98f, 0, -0.98f, 0.2f}};
    const struct
    {
        const char* name;
        int mode, state, menu, hHeld, hidden;
        bool hints;
    } cases[] = {
        {"round over", HUD_MODE_ROUND, HUD_ROUND_OVER, 0, 0, 0, false},
        {"team choice", HUD_MODE_ROUND, HUD_ROUND_WAITING, PLAYER_MENU_TEAM_CHOICE, 0, 0, false},
        {"eliminator over", HUD_MODE_ELIMINATOR, HUD_ROUND_OVER, 0, 0, 0, false},
        {"versus standings under H", HUD_MODE_VERSUS, HUD_ROUND_RUNNING, 0, 1, 0, false},
        {"round running", HUD_MODE_ROUND, HUD_ROUND_RUNNING, 0, 0, 0, true},
        {"waiting at the base", HUD_MODE_ROUND, HUD_ROUND_WAITING, 0, 0, 0, true},
        {"H in World mode", HUD_MODE_WORLD, HUD_ROUND_RUNNING, 0, 1, 0, true},
        {"round over, HUD hidden", HUD_MODE_ROUND, HUD_ROUND_OVER, 0, 0, 1, true},
    };
    for (const auto& c : cases) {
        ClearHudRecorder(&recorder);
        gameMode = c.mode;
        roundState = c.state;
        // This is the player's own menu field, which selects the team choice page. playerMenuOpen
        // stays 0 throughout, so it cannot be what hides the hints.
        players[0].menu = c.menu;
        keyDown[11] = (uint8_t)c.hHeld;
        hudHidden = c.hidden;
        DrawHelpLines();
        const std::vector<std::string> expected =
            c.hints ? std::vector<std::string>{"Press F1 to toggle help", "Hold CTRL to stand up"}
                    : std::vector<std::string>{};
        EXPECT_EQ(TextStrings(), expected) << c.name;
    }
    hudHidden = 0;
    keyDown[11] = 0;
}

// The list holds players without a body, bots left out. Rows are 20 apart and a skipped player
// leaves no gap: slot 5 follows slot 3 directly, at 84 after 64. A target of -1 or one beyond the
// table names nobody.
TEST_F(HelpTest, SpectatorLineNamesTheFollowedPlayerAndListsTheBodiless)
{
    AddPlayer(3, "ghost");
    AddPlayer(4, "bot ghost");
    players[4].isBot = 1;
    AddPlayer(5, "/s talker");
    players[5].talking = 1;
    playerMuted[3] = 1;
    hudView.spectateTarget = -1;
    DrawSpectatorLine();
    EXPECT_NE(FindText("Spectating"), nullptr);
    EXPECT_NE(FindText("Press Space to switch player"), nullptr);
    EXPECT_EQ(FindText("me"), nullptr);   // has a human
    const HudCall* ghost = FindText("ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->x, 772);
    EXPECT_EQ(ghost->y, 64);
    EXPECT_EQ(FindText("/s talker")->y, 84);
    EXPECT_EQ(FindText("bot ghost"), nullptr);
    const auto icons = Calls(HUD_CALL_ATLAS);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0]->value, 3);   // muted
    EXPECT_EQ(icons[1]->value, 2);   // talking
    EXPECT_EQ(Texts().size(), 5u);
    ClearHudRecorder(&recorder);
    hudView.spectateTarget = 0;
    DrawSpectatorLine();
    const HudCall* followed = FindText("me");
    ASSERT_NE(followed, nullptr);
    EXPECT_EQ(followed->y, 528);
    ClearHudRecorder(&recorder);
    hudView.spectateTarget = 9999;
    DrawSpectatorLine();
    EXPECT_EQ(FindText("me"), nullptr);
}

}  // namespace

// The markers' colours: each World base's rings in its corporation's colour
// and fully opaque (a smoothed line's edges take their alpha from it), the
// Round dead drop in green, and the viewed human as a white pointer at three
// quarters, centred on his place on the map.
TEST_F(MinimapTest, MarkerColoursAndTheViewedHumansPointer)
{
    localPlayer = AddPlayer(0, "me", 1);
    AddPlayer(1, "a", 4);
    gameMode = 4;
    DrawMinimap(-1);
    // Bases 0..5 at radius 16; 1 also 8 (own) and 12 (members), 4 also 12.
    const auto world = Circles();
    ASSERT_EQ(world.size(), 9u);
    // Rings are drawn base by base: index 0 is corporation 0's, and 1 to 3 are the three of
    // corporation 1. The first is compared with itself, so for it only the alpha check says
    // anything.
    const int ringsOfOne[] = {1, 2, 3};
    for (int c : ringsOfOne) {
        SCOPED_TRACE(c);
        const HudVertex& base = recorder.vertices[world[1]->firstVertex];
        const HudVertex& ring = recorder.vertices[world[c]->firstVertex];
        EXPECT_EQ(ring.r, base.r);
        EXPECT_EQ(ring.g, base.g);
        EXPECT_EQ(ring.b, base.b);
        EXPECT_EQ(ring.a, 1.0f);
    }

    ClearHudRecorder(&recorder);
    players[0].corporation = 0;
    gameMode = 3;
    Mission& m = corporations[0].missions[2].fields;
    m.inUse = 1;
    m.type = 2;
    m.place = 1;
    landmarks[1].position = Vec3{1000, 0, 1000};
    DrawMinimap(-1);
    const auto round = Circles();
    ASSERT_EQ(round.size(), 3u + 1u + 1u);
    // The mission's marker follows the bases and their extra ring, so it is the last of the five.
    const HudVertex& drop = recorder.vertices[round[4]->firstVertex];
    EXPECT_EQ(drop.r, 0.0f);
    EXPECT_EQ(drop.g, 1.0f);
    EXPECT_EQ(drop.b, 0.0f);
    EXPECT_EQ(drop.a, 1.0f);

    ClearHudRecorder(&recorder);
    gameMode = 4;
    humans[2].inUse = 1;
    humans[2].position = Vec3{1100, 3, 1300};
    humans[2].yaw = 0.7f;
    DrawMinimap(2);
    const HudCall* pointer = nullptr;
    for (const HudCall* b : Calls(HUD_CALL_BATCH))
        if (b->value == HUD_TRIANGLES)
            pointer = b;
    ASSERT_NE(pointer, nullptr);
    float u, v;
    // Gives u = (1100 - 896) x 0.125 = 25.5 and v = (1300 - 896) x 0.125 = 50.5; the human's
    // height of 3 plays no part. The pointer is a fan of triangles whose first vertex is its
    // centre.
    MapPoint(1100, 1300, 0.125f, &u, &v);
    const HudVertex& centre = recorder.vertices[pointer->firstVertex];
    EXPECT_EQ(centre.x, u);
    EXPECT_EQ(centre.y, v);
    EXPECT_EQ(centre.r, 1.0f);
    EXPECT_EQ(centre.g, 1.0f);
    EXPECT_EQ(centre.b, 1.0f);
    EXPECT_EQ(centre.a, 0.75f);
}
