// Windows, popups, scrollbars, lists, drop-down lists and the file dialog.

#include <cstdio>
#include <cstring>

#include "draw/gui_fixture.h"
#include "foundation/platform.h"
#include "support/temp_dir.h"

// ---- Windows ------------------------------------------------------------------------

class GuiWindowTest : public GuiTest {
protected:
    // Both start at -1, the value ZDBeginWindow returns for a refusal, because 0 is a valid record
    // index.
    int a = -1;
    int b = -1;
    int buttonA = 0;
    int buttonB = 0;

    // Window A at (100, 100), B at (150, 150), both 200 x 200, each with one
    // button at its content's top left. B is placed second.
    void PlaceBoth()
    {
        // A covers 100 to 300 and B 150 to 350 on both axes, so they share the square from 150 to
        // 300. The tests pick points inside that square, or in the strip that belongs to one
        // window alone.
        a = ZDBeginWindow("A", 100, 100, 200, 200, 0, 0);
        buttonA = vl_DrawMenuButton("in A");
        ZDEndWindow();
        b = ZDBeginWindow("B", 150, 150, 200, 200, 0, 0);
        buttonB = vl_DrawMenuButton("in B");
        ZDEndWindow();
    }
};

// Windows take the records in order and keep them; the count of records in
// use bounds every scan, so a window shown again is found below it.
TEST_F(GuiWindowTest, WindowsTakeRecordsInOrderAndKeepThem)
{
    // A simulated frame is one Frame call, which takes the pointer position and the button state,
    // followed by the windows placed again. Results of a press or a move are read after the
    // windows have been placed, since much of the work happens in the Begin and End calls.
    Frame(0, 0, 0);
    PlaceBoth();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(guiWindowCount, 2);
    Frame(0, 0, 0);
    // C is begun before A and B in this frame and still gets record 2. A record belongs to its
    // window and does not follow the order of calls within a frame.
    const int c = ZDBeginWindow("C", 10, 10, 50, 50, 0, 0);
    ZDEndWindow();
    PlaceBoth();
    EXPECT_EQ(c, 2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(guiWindowCount, 3);
    // Hidden for a frame and shown again: still its own record.
    Frame(0, 0, 0);
    // The frame begun by the call before this one ends with nothing placed, which makes it the
    // hidden frame.
    Frame(0, 0, 0);
    PlaceBoth();
    EXPECT_EQ(b, 1);
    EXPECT_EQ(guiWindowCount, 3);
    ZDResetGui();
    EXPECT_EQ(guiWindowCount, 0);
}

// A z of 0 is the front and larger numbers lie further back. A newly shown window goes to the
// front, and after that the order changes through presses, not through the order of placing:
// PlaceBoth puts B last in every frame, yet A stays in front once it has been pressed.
TEST_F(GuiWindowTest, LastShownIsInFrontAndAPressRaises)
{
    Frame(0, 0, 0);
    PlaceBoth();
    EXPECT_EQ(guiWindows[b].z, 0);
    EXPECT_EQ(guiWindows[a].z, 1);
    EXPECT_EQ(guiLayout.activeWindow, b);

    // Over both: the front one is hovered and the back one's widgets are not hot.
    Frame(160, 180, 0);
    // The point (160, 180) lies inside both windows, so the z order alone decides which one is
    // hovered.
    PlaceBoth();
    EXPECT_EQ(guiLayout.hoverWindow, b);
    // The button of B lies at (154, 176).
    EXPECT_EQ(guiLayout.hotWidget, Placed("in B"));

    // A press on A alone brings it to the front.
    Frame(110, 110, 1);
    // (110, 110) is left of and above B, which starts at 150, so the press can reach only A
    // although B is in front.
    PlaceBoth();
    EXPECT_EQ(guiLayout.activeWindow, a);
    EXPECT_EQ(guiWindows[a].z, 0);
    EXPECT_EQ(guiWindows[b].z, 1);
    // The same point as in the second frame now finds A, which shows that hovering follows the new
    // order.
    Frame(160, 180, 0);
    PlaceBoth();
    EXPECT_EQ(guiLayout.hoverWindow, a);
    EXPECT_EQ(guiLayout.keyWindow, a);
}

TEST_F(GuiWindowTest, RightPressRaisesWithoutTouchingTheActiveWidget)
{
    // The buffer lives outside the lambda because the text box edits the caller's storage and is
    // placed again in each frame.
    char text[16] = "";
    auto place = [&]() {
        a = ZDBeginWindow("A", 100, 100, 200, 200, 0, 0);
        ZDTextBox("field", text, 10);
        ZDEndWindow();
        b = ZDBeginWindow("B", 150, 150, 200, 200, 0, 0);
        ZDEndWindow();
    };
    Frame(0, 0, 0);
    place();
    Frame(110, 130, 1);  // the field in A, which comes to the front
    place();
    Frame(110, 130, 0);
    place();
    int field = Placed("field");
    // The field has to stay active after the button is released, otherwise the last check of this
    // test would compare against a widget that was never active.
    ASSERT_EQ(guiLayout.activeWidget, field);
    // A is in front by now and ends at 100 + 200 = 300. The point reaches B only because a
    // window's far edge does not belong to it.
    Frame(300, 300, 0, {}, 0, 1);  // right press over B only
    place();
    EXPECT_EQ(guiLayout.activeWindow, b);
    EXPECT_EQ(guiWindows[b].z, 0);
    EXPECT_EQ(guiWindows[a].z, 1);
    EXPECT_EQ(guiLayout.activeWidget, field);
}

// A press on a child makes the child active, but it is the top-level parent that moves in the z
// order, taking the child along.
TEST_F(GuiWindowTest, ClickingAChildRaisesItsParent)
{
    auto place = [&]() {
        a = ZDBeginWindow("A", 100, 100, 300, 300, 0, 0);
        // Begun before A is ended, the window becomes a child of A, and its position counts from
        // A's content origin instead of the screen.
        int child = ZDBeginWindow("child", 10, 10, 100, 100, 0, 0);
        ZDEndWindow();
        ZDEndWindow();
        b = ZDBeginWindow("B", 350, 100, 200, 200, 0, 0);
        ZDEndWindow();
        return child;
    };
    Frame(0, 0, 0);
    int child = place();
    EXPECT_EQ(guiWindows[child].parent, a);
    // B was shown last and is in front. The child does not push A further back, so A is directly
    // behind B at 1.
    EXPECT_EQ(guiWindows[a].z, 1);
    // The child's screen position: A's content (102, 122) + (10, 10).
    EXPECT_EQ(guiWindows[child].screenX, 112.0f);
    EXPECT_EQ(guiWindows[child].screenY, 132.0f);
    // The child covers 112 to 212 across and 132 to 232 down, so (120, 160) is inside it and far
    // from B.
    Frame(120, 160, 1);
    place();
    EXPECT_EQ(guiLayout.hoverWindow, child);
    EXPECT_EQ(guiLayout.activeWindow, child);
    EXPECT_EQ(guiWindows[a].z, 0);
    EXPECT_EQ(guiWindows[b].z, 1);
}

// A window that takes the focus remembers who had it. When it is no longer placed, the next Frame
// call gives the focus back to that opener.
TEST_F(GuiWindowTest, PopupHandsTheFocusBackToItsOpener)
{
    Frame(0, 0, 0);
    a = ZDBeginWindow("A", 100, 100, 200, 200, 0, 0);
    ZDEndWindow();
    EXPECT_EQ(guiLayout.activeWindow, a);
    Frame(0, 0, 0);
    a = ZDBeginWindow("A", 100, 100, 200, 200, 0, 0);
    ZDEndWindow();
    int popup = ZDBeginWindow("popup", 400, 100, 100, 100, 0, GUI_WINDOW_NO_TITLE);
    ZDEndWindow();
    EXPECT_EQ(guiLayout.activeWindow, popup);
    EXPECT_EQ(guiWindows[popup].opener, a);
    Frame(0, 0, 0);
    // The popup is the active window here, but having no title bar to highlight it passes the key
    // window on to A.
    EXPECT_EQ(guiLayout.keyWindow, a) << "a title-less popup highlights its opener";
    a = ZDBeginWindow("A", 100, 100, 200, 200, 0, 0);
    ZDEndWindow();
    // A is placed without the popup in this frame, yet the popup is still active. That it has gone
    // is noticed when the next frame begins, not while other windows are being placed.
    EXPECT_EQ(guiLayout.activeWindow, popup);
    Frame(0, 0, 0);
    EXPECT_EQ(guiLayout.activeWindow, a);
}

TEST_F(GuiWindowTest, DragStopsFourUnitsFromTheEdgeAndResizeAt64)
{
    auto place = [&]() {
        a = ZDBeginWindow("A", 100, 100, 200, 200, 0, 0);
        return ZDEndWindow();
    };
    Frame(0, 0, 0);
    place();
    // The press takes hold of the window 50 right of and 10 below its corner, and a drag keeps
    // that distance.
    Frame(150, 110, 1);  // title bar
    place();
    EXPECT_EQ(guiDragWindow, a);
    // Following the pointer would put the corner at (20 - 50, 5 - 10) = (-30, -5), so both
    // coordinates stop at 4.
    Frame(20, 5, 1);
    place();
    EXPECT_EQ(guiWindows[a].x, 4.0f);
    EXPECT_EQ(guiWindows[a].y, 4.0f);
    Frame(20, 5, 0);
    place();
    EXPECT_EQ(guiDragWindow, -1);

    // The grip is the bottom-right 18 x 18 corner, now at (186, 186); the
    // press 4 units inside the corner keeps that distance while resizing.
    Frame(200, 200, 1);
    place();
    EXPECT_EQ(guiDragWindow, a);
    // Mode 1 marks a resize. It has to be told apart from a move, since guiDragWindow holds the
    // same index for both.
    EXPECT_EQ(guiDragMode, 1);
    // The corner follows 4 units beyond the pointer, at (304, 254). Less the window's origin of
    // (4, 4), that makes 300 x 250.
    Frame(300, 250, 1);
    place();
    EXPECT_EQ(guiWindows[a].w, 300.0f);
    EXPECT_EQ(guiWindows[a].h, 250.0f);
    // The pointer at (0, 0) would give a size of 0 + 4 - 4 = 0, so the lower limit of 64 applies
    // on both axes.
    Frame(0, 0, 1);
    place();
    EXPECT_EQ(guiWindows[a].w, 64.0f);
    EXPECT_EQ(guiWindows[a].h, 64.0f);
}

// A window's position outlives a frame in which it is not shown. With GUI_WINDOW_RESET the kept
// position is dropped when the window comes back, but not while it is shown in frame after frame.
TEST_F(GuiWindowTest, ResetFlagStartsAgainFromTheCallersRectangle)
{
    auto place = [&](int flags) {
        a = ZDBeginWindow("A", 100, 100, 200, 200, 0, flags);
        ZDEndWindow();
    };
    for (int flags : {0, GUI_WINDOW_RESET}) {
        // Each pass needs an empty table, otherwise the second would start with the record that
        // the first one moved.
        ZDResetGui();
        Frame(0, 0, 0);
        place(flags);
        guiWindows[a].x = 300;  // moved by the user
        Frame(0, 0, 0);
        place(flags);
        EXPECT_EQ(guiWindows[a].x, 300.0f) << "kept while shown";
        Frame(0, 0, 0);
        // Two Frame calls in a row leave one frame without the window, which is what counts as
        // hiding it.
        Frame(0, 0, 0);
        place(flags);
        EXPECT_EQ(guiWindows[a].x, flags ? 100.0f : 300.0f);
    }
}

// Without flags x and y name the top left corner. The centre flags move the window back by half
// its size, and the right and bottom flags by all of it.
TEST_F(GuiWindowTest, AlignmentFlagsPlaceTheWindow)
{
    Frame(0, 0, 0);
    a = ZDBeginWindow("centred", 512, 288, 200, 100, 0, GUI_WINDOW_CENTRE_X | GUI_WINDOW_CENTRE_Y);
    ZDEndWindow();
    // 512 - 200 / 2 = 412 across and 288 - 100 / 2 = 238 down.
    EXPECT_EQ(guiWindows[a].x, 412.0f);
    EXPECT_EQ(guiWindows[a].y, 238.0f);
    b = ZDBeginWindow("corner", 512, 288, 200, 100, 0, GUI_WINDOW_RIGHT | GUI_WINDOW_BOTTOM | GUI_WINDOW_NO_TITLE);
    ZDEndWindow();
    // 512 - 200 = 312 across and 288 - 100 = 188 down. Without a title bar the content starts only
    // the 2 unit border below the top, at 190.
    EXPECT_EQ(guiWindows[b].x, 312.0f);
    EXPECT_EQ(guiWindows[b].y, 188.0f);
    EXPECT_EQ(guiWindows[b].contentY, 190.0f);
}

TEST_F(GuiWindowTest, WheelScrollsTallContentWithinItsLimits)
{
    // Content 200 - 4 - 20 = 76 high; five buttons reach y 140.
    auto place = [&](int buttons) {
        a = ZDBeginWindow("A", 100, 100, 200, 100, 0, 0);
        char label[16];
        for (int i = 0; i < buttons; i++) {
            std::snprintf(label, sizeof(label), "b%d", i);
            vl_DrawMenuButton(label);
        }
        return ZDEndWindow();
    };
    Frame(0, 0, 0);
    place(5);
    // The buttons reach 140 and 76 of that is visible, which leaves 140 - 76 = 64 to scroll.
    EXPECT_EQ(guiWindows[a].maxScroll, 64.0f);
    int bar = -1;
    // The scrollbar is looked up by its kind, as the window makes it itself and the test gives it
    // no label. There is one window with tall content, so there is one bar to find.
    for (int i = 0; i < GUI_WIDGETS; i++) {
        if (guiWidgets[i].state == GUI_PLACED && guiWidgets[i].kind == GUI_SCROLLBAR) {
            bar = i;
        }
    }
    ASSERT_GE(bar, 0);
    // Widget positions count from the content origin. The content is 200 - 4 = 196 wide and the
    // bar takes the last 16 units of it.
    EXPECT_EQ(guiWidgets[bar].x, 196.0f - 16.0f);
    EXPECT_EQ(guiWidgets[bar].w, 16.0f);

    // A wheel step of -1 scrolls down by 16 units.
    Frame(120, 150, 0, {}, -1);
    place(5);
    EXPECT_EQ(guiWindows[a].scrollY, 16.0f);
    EXPECT_EQ(mouseWheel, 0) << "the window took the wheel";
    // 16 + 10 x 16 = 176 is past the end and stops at 64. The opposite ten steps below stop at 0
    // in the same way.
    Frame(120, 150, 0, {}, -10);
    place(5);
    EXPECT_EQ(guiWindows[a].scrollY, 64.0f);
    Frame(120, 150, 0, {}, 10);
    place(5);
    EXPECT_EQ(guiWindows[a].scrollY, 0.0f);
    // The scroll is left at 32 on purpose, so that the reset to 0 with a single button can be
    // seen.
    Frame(120, 150, 0, {}, -2);
    place(5);
    EXPECT_EQ(guiWindows[a].scrollY, 32.0f);
    // Content that fits resets the scroll.
    Frame(120, 150, 0);
    place(1);
    EXPECT_EQ(guiWindows[a].scrollY, 0.0f);
    EXPECT_EQ(guiWindows[a].maxScroll, 0.0f);
}

// ZDEndWindow reports the close button: it returns 1 in the frame in which a click on X is
// completed, and 0 while the window stays open.
TEST_F(GuiWindowTest, CloseButtonSitsInTheTitleBarCorner)
{
    auto place = [&]() {
        a = ZDBeginWindow("A", 100, 100, 200, 200, 0, 0);
        return ZDEndWindow();
    };
    Frame(0, 0, 0);
    EXPECT_EQ(place(), 0);
    int x = Placed("X");
    ASSERT_GE(x, 0);
    // Content starts at (102, 122) and is 196 wide.
    EXPECT_EQ(guiWidgets[x].screenX, 282.0f);
    EXPECT_EQ(guiWidgets[x].screenY, 106.0f);
    Frame(290, 110, 1);
    place();
    Frame(290, 110, 0);
    EXPECT_EQ(place(), 1);
    // An End without a matching Begin also answers 1, so this value does not by itself prove that
    // the X was clicked.
    EXPECT_EQ(ZDEndWindow(), 1) << "no window open";
}

TEST_F(GuiWindowTest, FullWindowTableRefusesAndWidgetsStayInTheEnclosingWindow)
{
    Frame(0, 0, 0);
    a = ZDBeginWindow("A", 100, 100, 200, 200, 0, 0);
    char title[16];
    // Counting starts at 1 because A already holds a record. A is not ended before the loop, so it
    // encloses all of these windows.
    for (int i = 1; i < GUI_WINDOWS; i++) {
        std::snprintf(title, sizeof(title), "w%d", i);
        ASSERT_GE(ZDBeginWindow(title, 0, 0, 10, 10, 0, 0), 0);
        ZDEndWindow();
    }
    // A refused Begin opens nothing, and A stays the current window. The caller must not call
    // ZDEndWindow for it, because that call would end A instead.
    EXPECT_EQ(ZDBeginWindow("one more", 0, 0, 10, 10, 0, 0), -1);
    EXPECT_EQ(guiCurrentWindow, a);
    vl_DrawMenuButton("inside");
    EXPECT_EQ(guiWidgets[Placed("inside")].window, a);
    // This ends A and returns 0. Had the refused window closed A or left it closed, the answer
    // would be 1, as with no window open.
    EXPECT_EQ(ZDEndWindow(), 0);
}

// ---- Lists ----------------------------------------------------------------------------

class GuiListTest : public GuiTest {
protected:
    // The names lie in one block with 8 bytes for each, and ZDList gets the first name, that
    // stride and the count. "item9" with its end takes 6 bytes, so every name fits.
    char items[10][8];
    int selection = -1;

    void SetUp() override
    {
        GuiTest::SetUp();
        for (int i = 0; i < 10; i++) {
            std::snprintf(items[i], sizeof(items[i]), "item%d", i);
        }
    }

    int Place(float h)
    {
        return ZDList("list", 300, h, 100, 20, 0, &selection, items[0], 8, 10);
    }
};

// 300 / 100 gives three columns, and ten items fill three rows and start a fourth, 4 x 20 = 80
// high. A list of 200 has nothing to scroll, and one of 40 scrolls by 80 - 40 = 40.
TEST_F(GuiListTest, TenItemsInThreeColumnsMakeFourRowsEightyHigh)
{
    Frame(0, 0, 0);
    Place(200);
    int i = Placed("list");
    EXPECT_EQ(guiWidgets[i].columns, 3);
    EXPECT_EQ(guiWidgets[i].maxScroll, 0.0f);
    Frame(0, 0, 0);
    Place(40);
    EXPECT_EQ(guiWidgets[i].maxScroll, 40.0f) << "content 80, list 40";
}

TEST_F(GuiListTest, ReleaseOverACellSelectsIt)
{
    Frame(0, 0, 0);
    Place(200);
    // Column 1, row 1: item 4. The list starts at (4, 4).
    Frame(4 + 150, 4 + 30, 1);
    EXPECT_EQ(Place(200), 0);
    Frame(4 + 150, 4 + 30, 0);
    EXPECT_EQ(Place(200), 1);
    EXPECT_EQ(selection, 4);
    EXPECT_EQ(guiWidgets[Placed("list")].hovered, 4);

    // Below the last item (row 3, column 2 would be item 11): nothing.
    Frame(4 + 250, 4 + 70, 1);
    Place(200);
    Frame(4 + 250, 4 + 70, 0);
    EXPECT_EQ(Place(200), 0);
    EXPECT_EQ(selection, 4);
    EXPECT_EQ(guiWidgets[Placed("list")].hovered, -1);
}

TEST_F(GuiListTest, WheelScrollsWithinZeroAndMaxScrollAndIsConsumed)
{
    Frame(0, 0, 0);
    Place(40);
    int i = Placed("list");
    Frame(50, 20, 0, {}, -1);
    Place(40);
    EXPECT_EQ(guiWidgets[i].scroll, 16.0f);
    EXPECT_EQ(mouseWheel, 0);
    // 16 + 5 x 16 = 96 stops at the largest scroll, 40.
    Frame(50, 20, 0, {}, -5);
    Place(40);
    EXPECT_EQ(guiWidgets[i].scroll, 40.0f);
    // Scrolled to the bottom, the pointer's cell is in row 2 or 3.
    Frame(50, 10, 0);
    Place(40);
    EXPECT_EQ(guiWidgets[i].hovered, 6);
    Frame(50, 20, 0, {}, 5);
    Place(40);
    EXPECT_EQ(guiWidgets[i].scroll, 0.0f);
}

// With a count of 0, a full click where the first cell would be must neither return 1 nor change
// the selection.
TEST_F(GuiListTest, EmptyListNeverReportsAClick)
{
    Frame(0, 0, 0);
    ZDList("list", 300, 100, 100, 20, 0, &selection, items[0], 8, 0);
    Frame(10, 10, 1);
    ZDList("list", 300, 100, 100, 20, 0, &selection, items[0], 8, 0);
    Frame(10, 10, 0);
    EXPECT_EQ(ZDList("list", 300, 100, 100, 20, 0, &selection, items[0], 8, 0), 0);
    EXPECT_EQ(selection, -1);
}

TEST_F(GuiListTest, ScrollbarDragFollowsThePointer)
{
    // List 300 x 40, content 80: the bar is (4 + 284, 4, 16, 40), thumb 20.
    Frame(0, 0, 0);
    Place(40);
    int list = Placed("list");
    // The thumb is 40 x 40 / 80 = 20 high and starts at the top of the bar. The press takes hold
    // of its middle, 10 below its top.
    Frame(4 + 290, 4 + 10, 1);
    Place(40);
    Frame(4 + 290, 4 + 30, 1);
    Place(40);
    // (30 - 10) / (40 - 20) x 40 = 40.
    EXPECT_EQ(guiWidgets[list].scroll, 40.0f);
    // (20 - 10) / (40 - 20) x 40 = 20.
    Frame(4 + 290, 4 + 20, 1);
    Place(40);
    EXPECT_EQ(guiWidgets[list].scroll, 20.0f);
    // The drag goes on while the pointer is far above the bar, and the scroll stops at 0 instead
    // of going negative.
    Frame(4 + 290, -100, 1);
    Place(40);
    EXPECT_EQ(guiWidgets[list].scroll, 0.0f);
}

// ---- Drop-down lists ---------------------------------------------------------------------

class GuiDropDownTest : public GuiTest {
protected:
    const char devices[3][8] = {"dev0", "dev1", "dev2"};
    // The last item is selected at first, so that one wheel step forward already has to wrap.
    int selection = 2;

    // The drop-down at (4, 4), 200 x 24; its list 200 x 72 of cells 200 x 24.
    int Place(int count = 3)
    {
        return vl_DrawMenuList("Audio Output", 200, 72, 200, 24, 0, &selection, devices[0], 8, count);
    }
};

TEST_F(GuiDropDownTest, WheelWrapsAroundTheEnds)
{
    Frame(0, 0, 0);
    Place();
    // 2 + 1 = 3 is past the last index and becomes 0.
    Frame(20, 10, 0, {}, 1);
    Place();
    EXPECT_EQ(selection, 0) << "one step away from the user wraps the last to the first";
    EXPECT_EQ(mouseWheel, 0);
    Frame(20, 10, 0, {}, -1);
    Place();
    EXPECT_EQ(selection, 2);
    // 2 - 4 = -2, and -2 + 3 = 1. In C++ the remainder of a negative number is not positive, so
    // the wrap has to correct for it.
    Frame(20, 10, 0, {}, -4);
    Place();
    EXPECT_EQ(selection, 1);
    Frame(300, 300, 0, {}, 1);
    Place();
    EXPECT_EQ(selection, 1) << "only while hot";
    Frame(20, 10, 0);
    Place(0);
    EXPECT_EQ(selection, 0) << "no items: selection 0";
}

TEST_F(GuiDropDownTest, OpensBelowItsOwnTopChoosesAndCloses)
{
    Frame(0, 0, 0);
    Place();
    Frame(20, 10, 1);
    Place();
    Frame(20, 10, 0);
    EXPECT_EQ(Place(), 1);
    // The popup took the focus when it was shown, which is how the test learns its record index.
    int popup = guiLayout.activeWindow;
    ASSERT_GE(popup, 0);
    EXPECT_EQ(guiWindows[popup].y, 4.0f) << "top at the widget's own top";
    // The 2 unit borders on both sides, the list's 200 and 16 for a scrollbar.
    EXPECT_EQ(guiWindows[popup].w, 4.0f + 200.0f + 16.0f);
    EXPECT_EQ(guiWindows[popup].noTitleBar, 1);
    // The popup's list starts at its content origin (6, 6); item 1 at y 30..54.
    // Open without input, it reports nothing; the click that chooses item 1
    // does, once.
    Frame(50, 40, 0);
    EXPECT_EQ(Place(), 0);
    EXPECT_EQ(guiLayout.activeWindow, popup) << "still open";
    Frame(50, 40, 1);
    EXPECT_EQ(Place(), 0);
    Frame(50, 40, 0);
    EXPECT_EQ(Place(), 1);
    EXPECT_EQ(selection, 1);
    // The choice is reported in the frame of the release. One more frame is needed to see that the
    // popup is no longer placed and that the click is not reported twice.
    Frame(50, 40, 0);
    EXPECT_EQ(Place(), 0);
    EXPECT_NE(guiWindows[popup].state, GUI_PLACED) << "closed by the choice";
}

TEST_F(GuiDropDownTest, PressOutsideClosesWithoutChanging)
{
    Frame(0, 0, 0);
    Place();
    Frame(20, 10, 1);
    Place();
    Frame(20, 10, 0);
    EXPECT_EQ(Place(), 1);
    // This point is far outside both the drop-down and its popup, which ends at 4 + 220 = 224
    // across.
    Frame(600, 400, 1);
    EXPECT_EQ(Place(), 0);
    Frame(600, 400, 0);
    EXPECT_EQ(Place(), 0);
    EXPECT_EQ(selection, 2);
}

// A drop-down that cannot get a window for its list must not end one either. An unmatched End
// would close the outer window, "after" would land outside it, and the final ZDEndWindow would
// return 1.
TEST_F(GuiDropDownTest, PopupRefusedLeavesTheEnclosingWindowOpen)
{
    auto place = [&]() {
        int outer = ZDBeginWindow("outer", 0, 0, 600, 400, 0, 0);
        Place();
        vl_DrawMenuButton("after");
        int closed = ZDEndWindow();
        (void)outer;
        return closed;
    };
    Frame(0, 0, 0);
    place();
    // Fill every free window record.
    char title[16];
    for (int i = 0; i < GUI_WINDOWS; i++) {
        // Only free records are filled, so the outer window keeps its own record, number 0.
        if (guiWindows[i].state == GUI_FREE) {
            std::snprintf(title, sizeof(title), "f%d", i);
            guiWindows[i].state = GUI_KEPT;
            // The multiplier gives each filled record a different id.
            guiWindows[i].id = (uint32_t)i * 7919u + 1u;
        }
    }
    // Scans stop at this count, so the records filled by hand take part only once it covers the
    // whole table.
    guiWindowCount = GUI_WINDOWS;
    // Open the drop-down: it lies at the outer content's (4, 4) = (6, 26).
    Frame(20, 30, 1);
    place();
    Frame(20, 30, 0);
    EXPECT_EQ(place(), 0) << "the enclosing window is not closed";
    EXPECT_GE(Placed("after"), 0);
    EXPECT_EQ(guiWidgets[Placed("after")].window, 0);
}

// ---- File dialog ------------------------------------------------------------------------

TEST_F(GuiTest, FileDialogListsFilesAndReturnsTheChosenName)
{
    TempDir dir;
    // The files are written out of order and one has another extension, so the two names expected
    // below show both the sorting and the filter.
    dir.write("b.txt", "b");
    dir.write("a.txt", "a");
    dir.write("c.dat", "c");
    Frame(0, 0, 0);
    ZDFileDialog(0, 0, dir.path().c_str(), "*.txt");
    ASSERT_EQ(directoryLists[0].count, 2);
    EXPECT_STREQ(directoryLists[0].names[0], "a.txt");
    EXPECT_STREQ(directoryLists[0].names[1], "b.txt");
    // The reference stays on the same record, so the later checks see what each new call of the
    // dialog has put there.
    FileDialog& d = fileDialogs[0];
    int win = d.window;
    ASSERT_GE(win, 0);
    // While the dialog is up, its window is hovered wherever the pointer is.
    Frame(0, 0, 0);
    EXPECT_EQ(guiLayout.hoverWindow, win);
    ZDFileDialog(0, 0, dir.path().c_str(), "*.txt");
    // The list's second cell: content origin + (4, 4) + (10, 30).
    float x = guiWindows[win].contentX + 14;
    float y = guiWindows[win].contentY + 34;
    Frame(x, y, 1);
    ZDFileDialog(0, 0, dir.path().c_str(), "*.txt");
    Frame(x, y, 0);
    ZDFileDialog(0, 0, dir.path().c_str(), "*.txt");
    EXPECT_EQ(d.selected, 1);
    EXPECT_STREQ(d.fileName, "b.txt");
    // "Open" at (324, 4) in the content.
    x = guiWindows[win].contentX + 330;
    y = guiWindows[win].contentY + 10;
    Frame(x, y, 1);
    ZDFileDialog(0, 0, dir.path().c_str(), "*.txt");
    Frame(x, y, 0);
    ZDFileDialog(0, 0, dir.path().c_str(), "*.txt");
    EXPECT_STREQ(d.result, "b.txt");
}

// Each list shows 60 of its 10 x 20 = 200 units and the two together are taller than the window,
// so all three could scroll. One wheel step may move only the innermost one under the pointer.
TEST_F(GuiListTest, ListUnderThePointerTakesTheWheelBeforeItsWindow)
{
    int second = -1;
    auto place = [&]() {
        int win = ZDBeginWindow("W", 100, 100, 200, 100, 0, 0);
        ZDList("first", 180, 60, 180, 20, 0, &selection, items[0], 8, 10);
        ZDList("second", 180, 60, 180, 20, 0, &second, items[0], 8, 10);
        ZDEndWindow();
        return win;
    };
    Frame(0, 0, 0);
    int win = place();
    ASSERT_GT(guiWindows[win].maxScroll, 0.0f);
    // The first list's content starts at (106, 126).
    Frame(150, 140, 0, {}, -1);
    place();
    EXPECT_EQ(guiWidgets[Placed("first")].scroll, 16.0f);
    EXPECT_EQ(guiWidgets[Placed("second")].scroll, 0.0f);
    EXPECT_EQ(guiWindows[win].scrollY, 0.0f);
}
