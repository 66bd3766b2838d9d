/*
 * Checks the speech labels and the target box, both drawn by DrawEliminatorTargetBox, along with
 * the functions for label size and for holding marks on screen. The label tests put a speaker at a
 * known distance from a fixed camera, write lines into the feed, draw, and read the recorded texts
 * and boxes. Labels and the target box are both recorded as rectangles, so a count of boxes means
 * something only while a test sets up one of the two.
 */
#include "hud_fixture.h"

#include <cmath>

#include "draw/font.h"
#include "hud/target_marker.h"
#include "net/render_interpolation.h"

namespace {

class LabelTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The camera at the origin looking along -z, right +x, up +y.
        hudView.cameraPosition = Vec3{0, 0, 0};
        hudView.cameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        hudView.cameraFocalScale = 1;
        // Every character is half the text size wide, so a label's width can be counted: 5
        // characters at size 32 make 80.
        for (int c = 0; c < 256; c++)
            fontRecords[2].advance[c] = 0.5f;
        feedIndex = 100;
    }
    void TearDown() override
    {
        // The widths and render states are globals that outlive the test, so they are zeroed here
        // for whichever test runs next.
        std::memset(fontRecords[2].advance, 0, sizeof fontRecords[2].advance);
        std::memset(&renderState.items, 0, sizeof renderState.items);
        std::memset(humanRenderStates, 0, sizeof humanRenderStates);
        HudTest::TearDown();
    }

    // A speaking human whose label point lies the distance straight ahead.
    int Speaker(int human, float distance)
    {
        AddHuman(human, -1);
        // The label point is half a unit above the eye. Lowering the eye by that much puts the
        // label on the view axis, which is the screen centre, 512 by 288.
        humanRenderStates[human].eyePosition = Vec3{0, -0.5f, -distance};
        return human;
    }

    std::vector<const HudCall*> LabelBoxes() { return Calls(HUD_CALL_RECT); }
};

// The size is a range divided by the distance, capped at 32. The range is 64 for kind 0, 256 for
// kind 1 and 512 for kind 2, and a last argument of 2, an item, takes an eighth: 256 / 32 / 8 = 1.
// Size 4 is thus reached at 16, 64 and 128 units.
TEST(SpeechLabelSizes, RangeKindAndTheCap)
{
    EXPECT_FLOAT_EQ(SpeechLabelSize(10, 0, 1), 6.4f);
    EXPECT_FLOAT_EQ(SpeechLabelSize(16, 0, 1), 4.0f);
    EXPECT_FLOAT_EQ(SpeechLabelSize(16, 2, 1), 32.0f);
    EXPECT_FLOAT_EQ(SpeechLabelSize(128, 2, 1), 4.0f);
    EXPECT_FLOAT_EQ(SpeechLabelSize(64, 1, 1), 4.0f);
    EXPECT_FLOAT_EQ(SpeechLabelSize(32, 1, 2), 1.0f);
    EXPECT_FLOAT_EQ(SpeechLabelSize(32, 1, 1), 8.0f);
    EXPECT_FLOAT_EQ(SpeechLabelSize(0, 1, 1), 32.0f);   // at the camera: the cap
}

TEST_F(LabelTest, AWhisperAtTenUnitsFadesAndAtSixteenIsNotDrawn)
{
    Speaker(3, 10);
    Feed(99, 1, 200, 3, "psst", 0);
    DrawEliminatorTargetBox();
    const HudCall* text = FindText("psst");
    ASSERT_NE(text, nullptr);
    EXPECT_NEAR(text->size, 6.4f, 1e-5);
    EXPECT_NEAR(text->a, 0.6f, 1e-5);   // life 200 -> 1, times 0.25 x (6.4 - 4)
    EXPECT_NEAR(text->x, 512, 1e-3);
    EXPECT_NEAR(text->y, 288, 1e-3);
    EXPECT_EQ(text->font, 2);
    ClearHudRecorder(&recorder);
    // 64 / 16 is size 4, where the fade 0.25 x (4 - 4) comes to 0, so the line is left out
    // altogether.
    humanRenderStates[3].eyePosition = Vec3{0, -0.5f, -16};
    DrawEliminatorTargetBox();
    EXPECT_EQ(FindText("psst"), nullptr);
}

TEST_F(LabelTest, LinesOfOneSpeakerStackUpwardNewestLowestAndTheBoxHasTheTextWidth)
{
    Speaker(3, 8);   // said: size 32
    Feed(97, 1, 300, 3, "first");
    Feed(98, 1, 300, 3, "second");
    Feed(99, 1, 300, 3, "third");
    Feed(100, 1, 300, 3, "at the write index");
    DrawEliminatorTargetBox();
    const HudCall* a = FindText("at the write index");
    const HudCall* c = FindText("third");
    const HudCall* b = FindText("second");
    const HudCall* f = FindText("first");
    ASSERT_TRUE(a && b && c && f);
    EXPECT_NEAR(a->y, 288, 1e-3);
    EXPECT_NEAR(c->y, 288 - 32, 1e-3);
    EXPECT_NEAR(b->y, 288 - 64, 1e-3);
    EXPECT_NEAR(f->y, 288 - 96, 1e-3);
    // Boxes are recorded from the newest line to the oldest, so index 1 belongs to "third", the
    // line above the lowest.
    const auto boxes = LabelBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    // "third": 5 characters x 0.5 x 32 = 80, plus a quarter of the size.
    EXPECT_NEAR(boxes[1]->w, 80 + 8, 1e-3);
    EXPECT_NEAR(boxes[1]->h, 28, 1e-3);
    EXPECT_EQ(boxes[1]->r, 1);
    EXPECT_EQ(humanLabelCount[3], 4);
}

TEST_F(LabelTest, ItemSpeechIsAnEighthAndSpeakersBehindGetAGreyBox)
{
    items[7].inUse = 1;
    renderState.items[7].position = Vec3{0, -0.5f, -4};
    Feed(99, 2, 300, 7, "radio");
    DrawEliminatorTargetBox();
    const HudCall* radio = FindText("radio");
    ASSERT_NE(radio, nullptr);
    EXPECT_NEAR(radio->size, 8, 1e-4);   // 256 / 4 / 8
    EXPECT_EQ(itemLabelCount[7], 1);

    ClearHudRecorder(&recorder);
    // The camera looks along -z, so a positive z is behind it. The offset to the right is still
    // used, which keeps the box on the speaker's side of the screen.
    renderState.items[7].position = Vec3{1, -0.5f, 2};   // behind, to the right
    DrawEliminatorTargetBox();
    const auto boxes = LabelBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->r, 0.75f);
    // Depth -2 halves the radius: 512 x 1 / 2 to the right of the centre.
    EXPECT_NEAR(boxes[0]->x, 768, 1e-2);
    EXPECT_NEAR(boxes[0]->y, 288, 1e-2);
    // Within one unit of the camera plane the radius is left as it is.
    ClearHudRecorder(&recorder);
    renderState.items[7].position = Vec3{0.25f, -0.5f, 0.5f};
    DrawEliminatorTargetBox();
    ASSERT_EQ(Calls(HUD_CALL_RECT).size(), 1u);
    EXPECT_NEAR(Calls(HUD_CALL_RECT)[0]->x, 512 + 128, 1e-2);
    // The box turns grey from an eighth of a unit behind the camera plane.
    const struct
    {
        // All three depths lie within one unit of the camera plane. 0.1 behind is short of an
        // eighth and stays white, 0.2 is past it and turns grey, and -0.3 is in front.
        float z, grey;
    } depths[] = {{0.1f, 1.0f}, {0.2f, 0.75f}, {-0.3f, 1.0f}};
    for (const auto& d : depths) {
        ClearHudRecorder(&recorder);
        renderState.items[7].position = Vec3{0.25f, -0.5f, d.z};
        DrawEliminatorTargetBox();
        ASSERT_EQ(Calls(HUD_CALL_RECT).size(), 1u);
        EXPECT_EQ(Calls(HUD_CALL_RECT)[0]->r, d.grey) << d.z;
        EXPECT_EQ(Calls(HUD_CALL_RECT)[0]->b, d.grey) << d.z;
    }
}

// The text must come out byte for byte, with %n not taken as a format. The other three lines name
// speakers outside the tables and have to be dropped before the number is used as an index.
TEST_F(LabelTest, HostileSpeechAndOutOfRangeSpeakersDrawNothingHarmful)
{
    Speaker(3, 8);
    Feed(90, 1, 300, 3, "/s/s/s %n \xff\xfe");
    Feed(91, 1, 300, 999, "no such human");
    Feed(92, 2, 300, -5, "no such item");
    Feed(93, 2, 300, 5000, "no such item either");
    DrawEliminatorTargetBox();
    EXPECT_NE(FindText("/s/s/s %n \xff\xfe"), nullptr);
    EXPECT_EQ(Texts().size(), 1u);
}

// Where char is signed, 0xFF read as a plain char is -1 and would index before the width table.
// With unsigned bytes the width is (2 + 1) x 32 + 8 = 104.
TEST_F(LabelTest, BytesAboveOneHundredTwentySevenMeasureWithTheirOwnWidths)
{
    fontRecords[2].advance[0xFF] = 2;
    fontRecords[2].advance[0x80] = 1;
    Speaker(3, 8);   // size 32
    Feed(99, 1, 300, 3, "\xff\x80");
    DrawEliminatorTargetBox();
    const auto boxes = LabelBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0]->w, (2 + 1) * 32 + 8, 1e-3);
}

// The fourth argument is the distance kept from the side edges: 40 gives x 984 on the right and 40
// on the left. Vertically the mark is held between 24 and 552, even where that argument is only
// 10.
TEST_F(LabelTest, MarkersHoldOnScreenAtTheEdgesAndClampVertically)
{
    float sx, sy;
    PlaceMark(0, 1, 5000, 10, &sx, &sy);    // straight above
    EXPECT_NEAR(sx, 512, 1e-3);
    EXPECT_EQ(sy, 24);
    PlaceMark(0, -1, 5000, 10, &sx, &sy);
    EXPECT_EQ(sy, 552);
    PlaceMark(1, 0, 5000, 40, &sx, &sy);    // far right at the view's height
    EXPECT_NEAR(sx, 1024 - 40, 1e-3);
    EXPECT_NEAR(sy, 288, 1e-3);
    PlaceMark(-1, 0, 5000, 40, &sx, &sy);
    EXPECT_NEAR(sx, 40, 1e-3);
}

TEST_F(LabelTest, TheTargetBoxOnlyForEliminatorAndProtectorWithAKnownTarget)
{
    localPlayer = AddPlayer(0, "me", 1);
    gameMode = 5;
    eliminatorMarker = Vec3{0.001f, 0, -32};   // x 0 would mean no target
    DrawEliminatorTargetBox();
    auto boxes = Calls(HUD_CALL_RECT);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->value, HUD_TEXTURE_BOX);
    EXPECT_NEAR(boxes[0]->h, 4 + 192 / (0.0625f * 32), 1e-3);   // 100
    // The Eliminator's box is red, the Protector's green.
    EXPECT_EQ(boxes[0]->r, 1);
    EXPECT_EQ(boxes[0]->g, 0);
    EXPECT_EQ(boxes[0]->b, 0);
    EXPECT_EQ(boxes[0]->flags, HUD_CENTER_X | HUD_CENTER_Y | HUD_FLIP);
    ClearHudRecorder(&recorder);
    players[0].corporation = 2;
    DrawEliminatorTargetBox();
    ASSERT_EQ(Calls(HUD_CALL_RECT).size(), 1u);
    EXPECT_EQ(Calls(HUD_CALL_RECT)[0]->r, 0);
    EXPECT_EQ(Calls(HUD_CALL_RECT)[0]->g, 1);
    EXPECT_EQ(Calls(HUD_CALL_RECT)[0]->b, 0);
    players[0].corporation = 1;
    // One case that draws, then three that fail on a single point each: the role, the game mode,
    // and a target x of 0.
    const struct
    {
        int role;
        int mode;
        float x;
        size_t boxes;
    } cases[] = {{2, 5, 3, 1}, {0, 5, 3, 0}, {1, 3, 3, 0}, {1, 5, 0, 0}};
    for (const auto& c : cases) {
        ClearHudRecorder(&recorder);
        players[0].corporation = c.role;
        gameMode = c.mode;
        eliminatorMarker.x = c.x;
        DrawEliminatorTargetBox();
        EXPECT_EQ(Calls(HUD_CALL_RECT).size(), c.boxes) << c.role << " " << c.mode;
    }
    // Right at the camera the size is held at 192, far away at 8.
    ClearHudRecorder(&recorder);
    players[0].corporation = 2;
    eliminatorMarker = Vec3{0.0001f, 0, 0};
    // The distance becomes 0, where 192 / (0.0625 x distance) has no finite value, so the height
    // must come from the upper limit. The marker's x stays just off 0 to count as a known target,
    // and the loop's last case left gameMode at 5.
    hudView.cameraPosition = eliminatorMarker;
    DrawEliminatorTargetBox();
    ASSERT_EQ(Calls(HUD_CALL_RECT).size(), 1u);
    EXPECT_EQ(Calls(HUD_CALL_RECT)[0]->h, 192);
    EXPECT_EQ(Calls(HUD_CALL_RECT)[0]->g, 1);
}

}  // namespace
