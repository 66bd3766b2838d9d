// The toolkit's contracts, driven headless: one return rule for every widget
// (1 when pressed or when the value changed, else 0), scopes that every
// frame must close, and one slider formula for both slider kinds.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "draw/gui_fixture.h"

namespace {

// One frame of input and what the widget call must return in it.
struct Step {
    float x, y;
    int left;
    int scancode;  // a key pressed in this frame (0 none)
    int keycode;
    int wheel;
    int expected;
};

// The pointer over the widget, which every case places at (4, 4) with the
// item size 200 x 24.
constexpr float OVER_X = 20.0f;
constexpr float OVER_Y = 10.0f;

Step Idle(int expected = 0)
{
    return Step{OVER_X, OVER_Y, 0, 0, 0, 0, expected};
}

Step Press(float x = OVER_X, int expected = 0)
{
    return Step{x, OVER_Y, 1, 0, 0, 0, expected};
}

Step Release(float x = OVER_X, int expected = 1)
{
    return Step{x, OVER_Y, 0, 0, 0, 0, expected};
}

Step Type(int scancode, int keycode, int expected = 1)
{
    return Step{OVER_X, OVER_Y, 0, scancode, keycode, 0, expected};
}

Step Wheel(int steps, int expected = 1)
{
    return Step{OVER_X, OVER_Y, 0, 0, 0, steps, expected};
}

}  // namespace

class GuiContractTest : public GuiTest {
protected:
    float itemWidth = 200.0f;

    void Run(const Step& s)
    {
        if (s.scancode != 0) {
            Frame(s.x, s.y, s.left, {Down(s.scancode, s.keycode), Up(s.scancode, s.keycode)}, s.wheel);
        } else {
            Frame(s.x, s.y, s.left, {}, s.wheel);
        }
        guiLayout.itemWidth = itemWidth;
        guiLayout.itemHeight = 24.0f;
    }
};

// ---- The return rule ---------------------------------------------------------------

TEST_F(GuiContractTest, EveryWidgetReturnsOneWhenPressedOrChangedAndZeroOtherwise)
{
    int on = 0;
    int flags = 0;
    int choice = 0;
    int number = 7;
    float real = 0.5f;
    char text[32] = "ab";
    int sliderValue = 50;
    float sliderReal = 50.0f;
    float scroll = 0.0f;
    int listSelection = -1;
    int dropSelection = 0;
    const char items[3][8] = {"one", "two", "three"};

    struct Case {
        const char* name;
        std::function<int()> place;
        std::vector<Step> steps;
    };
    // Every case begins with two idle frames (placed, no input: 0) and ends
    // with one (the press or change is reported once).
    const std::vector<Case> cases = {
        {"button", [&] { return vl_DrawMenuButton("button"); }, {Press(), Release()}},
        {"button pressed and released off it", [&] { return vl_DrawMenuButton("button"); },
         {Press(), Release(900.0f, 0)}},
        {"button shortcut", [&] {
             guiLayout.nextShortcut = SC_X;
             return vl_DrawMenuButton("button");
         },
         {Type(SC_X, 'x')}},
        {"selectable", [&] { return vl_DrawMenuButtonSelectable("pick", &choice, 3); }, {Press(), Release()}},
        {"toggle", [&] { return vl_DrawMenuToggle("toggle", &on); }, {Press(), Release()}},
        {"flag checkbox", [&] { return ZDCheckboxFlags("flags", &flags, 4); }, {Press(), Release()}},
        {"custom area", [&] { return ZDCustomWidget("area", 4, 4, 200, 24, 0, nullptr, nullptr); },
         {Press(), Release()}},
        // Text entry: the click that focuses changes nothing; a typed key
        // changes the value; Return ends the edit.
        {"text box", [&] { return ZDTextBox("text", text, 30); },
         {Press(), Release(OVER_X, 0), Idle(), Type(SC_X, 'x'), Idle(), Type(SC_RETURN, 13)}},
        {"integer box", [&] { return vl_DrawMenuTextBox("int", &number, 0, 999); },
         {Press(), Release(OVER_X, 0), Type(SC_9, '9'), Idle(), Type(SC_ESCAPE, 27)}},
        // A float that "%.3f" prints exactly, so taking the focus is no change.
        {"float box", [&] { return ZDFloatBox("real", &real, 0.0f, 10.0f); },
         {Press(), Release(OVER_X, 0), Type(SC_5, '5'), Idle(), Type(SC_RETURN, 13)}},
        // Sliders: 1 in each frame the drag moves the value; holding still
        // or moving within one unit is no change.
        {"integer slider", [&] { return vl_DrawMenuSlider("islider", &sliderValue, 0, 100, 1); },
         {Press(4 + 8 + 46, 1), Press(4 + 8 + 46, 0), Press(4 + 8 + 46.5f, 0), Press(4 + 8 + 92, 1),
          Release(4 + 8 + 92, 0)}},
        {"float slider", [&] { return ZDSliderFloat("fslider", &sliderReal, 0.0f, 100.0f, 0.0f); },
         {Press(4 + 8 + 46, 1), Press(4 + 8 + 46, 0), Press(4 + 8 + 92, 1), Release(4 + 8 + 92, 0)}},
        {"scrollbar", [&] { return ZDScrollbar(77, 4, 4, 200, 200, 20, &scroll, 0.0f, 100.0f); },
         {Wheel(-1), Wheel(0, 0), Wheel(1), Wheel(1, 0)}},
        {"list", [&] { return ZDList("list", 200, 72, 200, 24, 0, &listSelection, items[0], 8, 3); },
         {Press(), Release()}},
        // The drop-down: the click that opens it, the wheel over it.
        {"drop-down", [&] {
             return vl_DrawMenuList("drop", 200, 72, 200, 24, 0, &dropSelection, items[0], 8, 3);
         },
         {Wheel(1), Wheel(0, 0), Press(), Release(), Idle()}},
    };

    for (const Case& c : cases) {
        ZDResetGui();
        guiFont = 0;
        Run(Idle());
        EXPECT_EQ(c.place(), 0) << c.name << ": first placement";
        Run(Idle());
        EXPECT_EQ(c.place(), 0) << c.name << ": no input";
        int frame = 0;
        for (const Step& s : c.steps) {
            Run(s);
            EXPECT_EQ(c.place(), s.expected) << c.name << ": step " << frame;
            frame++;
        }
        Run(Idle());
        EXPECT_EQ(c.place(), 0) << c.name << ": reported once";
    }
    // The values moved with the presses.
    EXPECT_EQ(on, 1);
    EXPECT_EQ(flags, 4);
    EXPECT_EQ(choice, 3);
    EXPECT_STREQ(text, "abx");
    EXPECT_EQ(number, 79) << "a click puts the caret after the 7";
    EXPECT_EQ(real, 0.55f) << "a click puts the caret after \"0.\"";
    EXPECT_EQ(sliderValue, 50);
    EXPECT_EQ(scroll, 0.0f);
    EXPECT_EQ(listSelection, 0);
    EXPECT_EQ(dropSelection, 1);
}

TEST_F(GuiContractTest, SlidersAndNumberBoxesThatDoNotChangeReportNothing)
{
    // Pressed and held at the value's own place, a slider does not report:
    // only a change counts.
    int value = 25;
    float real = 25.0f;
    int intResult = -1;
    int floatResult = -1;
    auto place = [&] {
        intResult = vl_DrawMenuSlider("i", &value, 0, 100, 1);
        floatResult = ZDSliderFloat("f", &real, 0.0f, 100.0f, 0.0f);
    };
    // The integer slider at y 4, the float one at y 32.
    for (float y : {10.0f, 40.0f}) {
        Run(Idle());
        place();
        for (int frame = 0; frame < 2; frame++) {
            Run(Step{4 + 8 + 46, y, 1, 0, 0, 0, 0});
            place();
            EXPECT_EQ(intResult, 0) << "y " << y << " frame " << frame;
            EXPECT_EQ(floatResult, 0) << "y " << y << " frame " << frame;
        }
    }
    EXPECT_EQ(value, 25);
    EXPECT_EQ(real, 25.0f);

    // Typing a digit that the clamp takes back is no change either.
    int clamped = 16;
    auto box = [&] { return vl_DrawMenuTextBox("Voice Min", &clamped, 16, 16384); };
    Run(Idle());
    guiLayout.nextFocus = 1;
    EXPECT_EQ(box(), 0);
    Run(Type(SC_5, '5', 0));
    EXPECT_EQ(box(), 0);
    EXPECT_EQ(clamped, 16);
}

// ---- Scopes --------------------------------------------------------------------------

TEST_F(GuiContractTest, TreePopClosesTheNodesIndentationAndIdentity)
{
    // outer
    //   inner
    //     leaf
    //   after inner   (inside outer again)
    // after outer     (outside: same identity as before the nodes)
    auto place = [&](uint32_t* leafSeed, uint32_t* afterInnerSeed) {
        uint32_t before = GuiIdSeed();
        if (ZDTreeNode("outer")) {
            if (ZDTreeNode("inner")) {
                *leafSeed = GuiIdSeed();
                vl_DrawMenuButton("leaf");
                ZDTreePop();
            }
            *afterInnerSeed = GuiIdSeed();
            vl_DrawMenuButton("after inner");
            ZDTreePop();
        }
        EXPECT_EQ(GuiIdSeed(), before);
        vl_DrawMenuButton("after outer");
    };
    uint32_t leafSeed = 0;
    uint32_t afterInnerSeed = 0;
    Frame(0, 0, 0);
    place(&leafSeed, &afterInnerSeed);
    const uint32_t outsideId = guiWidgets[Placed("after outer")].id;
    const int outer = Placed("outer");
    // Open the outer node (4, 4), then the inner one, laid out at (20, 32).
    Frame(10, 10, 1);
    place(&leafSeed, &afterInnerSeed);
    Frame(10, 10, 0);
    place(&leafSeed, &afterInnerSeed);
    Frame(30, 40, 1);
    place(&leafSeed, &afterInnerSeed);
    Frame(30, 40, 0);
    place(&leafSeed, &afterInnerSeed);
    const int inner = Placed("inner");
    ASSERT_GE(inner, 0);
    EXPECT_EQ(guiWidgets[inner].x, 20.0f);
    EXPECT_EQ(guiWidgets[Placed("leaf")].x, 36.0f);
    EXPECT_EQ(guiWidgets[Placed("after inner")].x, 20.0f);
    EXPECT_EQ(guiWidgets[Placed("after outer")].x, 4.0f);
    EXPECT_EQ(leafSeed, (uint32_t)guiCurrentWindow * 256u + (uint32_t)inner * 65536u);
    EXPECT_EQ(afterInnerSeed, (uint32_t)guiCurrentWindow * 256u + (uint32_t)outer * 65536u);
    EXPECT_EQ(guiWidgets[Placed("after outer")].id, outsideId);
    EXPECT_EQ(guiTreeDepth, 0);
    EXPECT_EQ(guiTreeNode, -1);
    // The frame was balanced: the next input step goes on.
    Frame(0, 0, 0);
}

TEST_F(GuiContractTest, BalancedFrameWithEveryScopeKindPasses)
{
    for (int frame = 0; frame < 3; frame++) {
        Frame(0, 0, 0);
        ZDPushItemSize(100, 20);
        if (ZDBeginWindow("w", 100, 100, 200, 200, 0, 0) >= 0) {
            vl_DrawMenuButton("in w");
            ZDEndWindow();
        }
        ZDPopItemSize();
        EXPECT_EQ(ZDTreeNode("closed node"), 0);
        for (int k = 0; k < GUI_SCOPE_KINDS; k++) {
            EXPECT_EQ(guiScopeBalance[k], 0) << "kind " << k;
        }
    }
}

TEST_F(GuiContractTest, ItemSizePushedPastTheStackStillBalances)
{
    // Seventeen pushes and seventeen pops: the stack saves sixteen, the last
    // pop finds it empty, and the frame is still balanced.
    Frame(0, 0, 0);
    for (int i = 0; i < GUI_STACK_DEPTH + 1; i++) {
        ZDPushItemSize(10.0f + (float)i, 10.0f);
    }
    for (int i = 0; i < GUI_STACK_DEPTH + 1; i++) {
        ZDPopItemSize();
    }
    EXPECT_EQ(guiScopeBalance[GUI_SCOPE_ITEM_SIZE], 0);
    Frame(0, 0, 0);
}

using GuiContractDeathTest = GuiContractTest;

TEST_F(GuiContractDeathTest, UnbalancedFrameStopsAtTheNextInputStep)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void()> frame;
    };
    const Case cases[] = {
        {"window left open", [] { ZDBeginWindow("w", 100, 100, 200, 200, 0, 0); }},
        {"window closed twice", [] {
             if (ZDBeginWindow("w", 100, 100, 200, 200, 0, 0) >= 0) {
                 ZDEndWindow();
             }
             ZDEndWindow();
         }},
        {"item size left pushed", [] { ZDPushItemSize(10, 10); }},
        {"item size popped without a push", [] { ZDPopItemSize(); }},
        {"tree pop without a node", [] { ZDTreePop(); }},
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                Frame(0, 0, 0);
                c.frame();
                Frame(0, 0, 0);
            },
            "Invariant failed: guiScopeBalance")
            << c.name;
    }

    // An open tree node whose scope the frame does not close.
    EXPECT_DEATH(
        {
            Frame(0, 0, 0);
            ZDTreeNode("node");
            Frame(10, 10, 1);
            ZDTreeNode("node");
            Frame(10, 10, 0);
            if (ZDTreeNode("node")) {
                vl_DrawMenuButton("child");
            }
            Frame(0, 0, 0);
        },
        "Invariant failed: guiScopeBalance\\[GUI_SCOPE_TREE\\]");
}

// ---- One slider formula ----------------------------------------------------------------

class GuiSliderFormulaTest : public GuiContractTest {
protected:
    int integer = -1;
    float real = -1.0f;

    // The integer slider at (4, 4), the float one at (4, 32), both 0..100 on
    // tracks 216 wide: the thumb's centre travels 200 units, from x 12 to
    // x 212, so half a unit is an odd number of pixels.
    void SetUp() override
    {
        GuiContractTest::SetUp();
        itemWidth = 216.0f;
    }

    void Place()
    {
        vl_DrawMenuSlider("i", &integer, 0, 100, 1);
        ZDSliderFloat("f", &real, 0.0f, 100.0f, 0.0f);
    }

    // Presses each slider in turn and drags it to x (the pointer may leave
    // the slider while the button is held).
    void DragBothTo(float x)
    {
        for (float y : {10.0f, 40.0f}) {
            Run(Step{OVER_X, y, 0, 0, 0, 0, 0});
            Place();
            Run(Step{OVER_X, y, 1, 0, 0, 0, 0});
            Place();
            Run(Step{x, y + 300.0f, 1, 0, 0, 0, 0});
            Place();
        }
    }
};

TEST_F(GuiSliderFormulaTest, BothKindsReadThePointerAlongTheThumbsTravel)
{
    struct Case {
        float x;
        int integer;
        float real;
    };
    const Case cases[] = {
        {-100.0f, 0, 0.0f},            // far past the left end
        {4.0f, 0, 0.0f},               // on the track, left of the travel
        {12.0f, 0, 0.0f},              // the left end
        {12.0f + 50.0f, 25, 25.0f},    // a quarter
        {12.0f + 100.0f, 50, 50.0f},   // the middle
        {12.0f + 150.0f, 75, 75.0f},   // three quarters
        {12.0f + 200.0f, 100, 100.0f}, // the right end
        {216.0f, 100, 100.0f},         // on the track, right of the travel
        {900.0f, 100, 100.0f},         // far past the right end
    };
    for (const Case& c : cases) {
        DragBothTo(c.x);
        EXPECT_EQ(integer, c.integer) << "x " << c.x;
        EXPECT_EQ(real, c.real) << "x " << c.x;
    }
}

TEST_F(GuiSliderFormulaTest, IntegerSliderHoldsTheRoundedFloatSliderValueEverywhere)
{
    // Both kinds compute one fraction of the travel and then scale it, so at
    // every pointer position the integer slider holds the float slider's
    // value rounded. Scaling first on one kind (range x offset / travel)
    // rounds some halves the other way (offset 53 of 200 gives exactly 26.5
    // that way, but 0.265 x 100 = 26.499998 this way).
    int mismatches = 0;
    for (float x = 0.0f; x <= 232.0f && mismatches < 5; x += 0.25f) {
        DragBothTo(x);
        if (integer != (int)(real + 0.5f)) {
            ADD_FAILURE() << "x " << x << ": integer " << integer << ", float " << real;
            mismatches++;
        }
    }
}
