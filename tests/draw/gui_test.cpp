// GUI state, identifiers, layout, input and focus, driven headless.

#include <cstdio>
#include <string>

#include "draw/gui_fixture.h"
#include "foundation/hash_sort.h"

// ---- Layout ------------------------------------------------------------------

TEST_F(GuiTest, ButtonsGoDownTheColumnByHeightPlusGap)
{
    // The cursor starts at (4, 4) and the default item is 192 x 24, so each button moves y down by
    // 24 plus a gap of 4, giving 4, 32 and 60, while x stays at the left margin.
    Frame(0, 0, 0);
    vl_DrawMenuButton("one");
    vl_DrawMenuButton("two");
    vl_DrawMenuButton("three");
    EXPECT_EQ(guiWidgets[Placed("one")].y, 4.0f);
    EXPECT_EQ(guiWidgets[Placed("two")].y, 32.0f);
    EXPECT_EQ(guiWidgets[Placed("three")].y, 60.0f);
    EXPECT_EQ(guiWidgets[Placed("three")].x, 4.0f);
}

TEST_F(GuiTest, RowModeZeroPlacesRightwardsAndSetsRowHeight)
{
    Frame(0, 0, 0);
    guiLayout.rowMode = 0;
    guiLayout.itemWidth = 100;
    vl_DrawMenuButton("a");
    vl_DrawMenuButton("b");
    vl_DrawMenuButton("c");
    // In a row each button moves x by its width plus the gap, 100 + 4, which gives 4, 108 and 212.
    // rowHeight holds the item height plus the same gap, 24 + 4.
    EXPECT_EQ(guiWidgets[Placed("a")].x, 4.0f);
    EXPECT_EQ(guiWidgets[Placed("b")].x, 108.0f);
    EXPECT_EQ(guiWidgets[Placed("c")].x, 212.0f);
    EXPECT_EQ(guiLayout.rowHeight, 28.0f);

    // The next input step starts the column again.
    Frame(0, 0, 0);
    EXPECT_EQ(guiLayout.rowMode, 1);
    EXPECT_EQ(guiLayout.x, 4.0f);
    EXPECT_EQ(guiLayout.y, 4.0f);
}

TEST_F(GuiTest, RowEndCountsNavigationRowsAndTurnsTheFlowDown)
{
    Frame(0, 0, 0);
    guiLayout.navigationActive = 1;
    guiLayout.rowMode = 0;
    vl_DrawMenuButton("tab1");
    vl_DrawMenuButton("tab2");
    // With navigationActive set, each button placed in the row raises navigationColumn. Ending the
    // row adds one to navigationRow and starts the columns at 0 again.
    EXPECT_EQ(guiLayout.navigationColumn, 2);
    ZDEndLayoutRow();
    EXPECT_EQ(guiLayout.navigationRow, 1);
    EXPECT_EQ(guiLayout.navigationColumn, 0);
    EXPECT_EQ(guiLayout.rowMode, 1);
}

TEST_F(GuiTest, ItemSizeStackSavesSixteenAndStillSetsTheSeventeenth)
{
    // The first push saves the default size and sets 1; the 16th saves 15 and sets 16. The 17th
    // finds the stack full, so it sets 17 without saving 16, and the first pop goes back to 15.
    for (int i = 1; i <= 17; i++) {
        ZDPushItemSize((float)i, (float)i);
    }
    EXPECT_EQ(guiLayout.itemWidth, 17.0f);
    ZDPopItemSize();
    EXPECT_EQ(guiLayout.itemWidth, 15.0f);  // saved by the 16th push
    // Fifteen of these pops work back to the default size that the first push saved. The other
    // five meet an empty stack and must leave the size as it is.
    for (int i = 0; i < 20; i++) {
        ZDPopItemSize();
    }
    EXPECT_EQ(guiLayout.itemWidth, 192.0f);
    EXPECT_EQ(guiLayout.itemHeight, 24.0f);
}

TEST_F(GuiTest, LabelsAlignAndAdvance)
{
    Frame(0, 0, 0);
    // "abcd" at size 10 is 4 x 0.5 x 10 = 20 wide.
    ZDLabel("abcd", 100, 50, 10, GUI_ALIGN_CENTRE_X | GUI_ALIGN_CENTRE_Y);
    // Centring moves the label back by half its size, to 100 - 20 / 2 and 50 - 10 / 2; right and
    // bottom alignment move it by the whole size, to 100 - 20 and 50 - 10. The indices start at 0
    // because Frame empties the label queue.
    EXPECT_EQ(guiLabels[0].x, 90.0f);
    EXPECT_EQ(guiLabels[0].y, 45.0f);
    ZDLabel("abcd", 100, 50, 10, GUI_ALIGN_RIGHT | GUI_ALIGN_BOTTOM);
    EXPECT_EQ(guiLabels[1].x, 80.0f);
    EXPECT_EQ(guiLabels[1].y, 40.0f);

    guiLayout.textSize = 10;
    ZDLayoutLabel("x");
    // In a column the label moves y by the text size plus the gap, 4 + 10 + 4. In a row it moves x
    // by the text width plus the gap, 4 + 20 + 4, as checked below.
    EXPECT_EQ(guiLayout.y, 18.0f);
    guiLayout.rowMode = 0;
    ZDLayoutLabel("abcd");
    EXPECT_EQ(guiLayout.x, 28.0f);
    EXPECT_EQ(guiLabelCount, 4);
}

TEST_F(GuiTest, LabelQueueDropsBeyondItsCapacity)
{
    Frame(0, 0, 0);
    for (int i = 0; i < GUI_LABELS + 5; i++) {
        ZDLabel("l", 0, 0, 10, 0);
    }
    EXPECT_EQ(guiLabelCount, GUI_LABELS);
    // A label that finds the queue full must not leave a blank line in the layout either, so the
    // cursor is compared with its place before the call.
    float y = guiLayout.y;
    ZDLayoutLabel("dropped");
    EXPECT_EQ(guiLayout.y, y);  // nothing at all happens
}

TEST_F(GuiTest, CopyLabelCutsAtDoubleHashAndAt255)
{
    char out[GUI_TEXT_CHARS];
    // The result is the length of the part that is shown. A single # is ordinary text, so "a#b"
    // further down keeps all three characters.
    EXPECT_EQ(ZDCopyLabel(out, "Play##main"), 4);
    EXPECT_STREQ(out, "Play");
    EXPECT_EQ(ZDCopyLabel(out, "##"), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ZDCopyLabel(out, "a#b"), 3);
    std::string longLabel(300, 'x');
    EXPECT_EQ(ZDCopyLabel(out, longLabel.c_str()), 255);
    EXPECT_EQ(std::string(out), std::string(255, 'x'));
}

// ---- Identifiers ---------------------------------------------------------------

TEST_F(GuiTest, IdentifierIsTheLabelHashSeededByWindowAndTreeNode)
{
    Frame(0, 0, 0);
    vl_DrawMenuButton("Play##x");
    int i = Placed("Play");
    ASSERT_GE(i, 0);
    // The hash covers the whole string with its suffix, although the record's label, which Placed
    // compares, is only "Play". The cast wraps the negative seed to 0xFFFEFF00, the value for a
    // widget outside any tree node.
    EXPECT_EQ(guiWidgets[i].id, ZDHashLabel("Play##x", (uint32_t)(-256 - 65536)));
}

TEST_F(GuiTest, SuffixAfterDoubleHashMakesAnotherWidget)
{
    Frame(0, 0, 0);
    vl_DrawMenuButton("OK##first");
    vl_DrawMenuButton("OK##second");
    // Both of these show an empty label, yet they hash differently and so get records of their
    // own.
    vl_DrawMenuButton("##");
    vl_DrawMenuButton("");
    EXPECT_EQ(UsedRecords(), 4);
    EXPECT_STREQ(guiWidgets[0].label, "OK");
    EXPECT_STREQ(guiWidgets[1].label, "OK");
    EXPECT_NE(guiWidgets[0].id, guiWidgets[1].id);
    EXPECT_NE(guiWidgets[2].id, guiWidgets[3].id);

    // Clicking one does not click the other.
    Frame(10, 10, 1);
    // A click needs a press in one frame and a release in a later one, with the buttons placed in
    // both. The pointer at (10, 10) lies on the first button, whose rectangle starts at (4, 4).
    vl_DrawMenuButton("OK##first");
    vl_DrawMenuButton("OK##second");
    Frame(10, 10, 0);
    EXPECT_EQ(vl_DrawMenuButton("OK##first"), 1);
    EXPECT_EQ(vl_DrawMenuButton("OK##second"), 0);
}

TEST_F(GuiTest, DuplicateLabelsTakeTwoRecordsAndTradeThem)
{
    Frame(0, 0, 0);
    int first = GuiPlaceWidget("same", GUI_BUTTON, 10, 10);
    int second = GuiPlaceWidget("same", GUI_BUTTON, 10, 10);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // From then on the first call gets the later record of the two.
    Frame(0, 0, 0);
    // Both calls hash to the same identifier, so only the order of the search tells them apart.
    // State kept in a record therefore passes to the other widget of the pair; distinct ##
    // suffixes avoid this.
    EXPECT_EQ(GuiPlaceWidget("same", GUI_BUTTON, 10, 10), 1);
    EXPECT_EQ(GuiPlaceWidget("same", GUI_BUTTON, 10, 10), 0);
}

TEST_F(GuiTest, WidgetNotShownKeepsItsRecordAndValues)
{
    int value = 7;
    Frame(0, 0, 0);
    vl_DrawMenuTextBox("count", &value, 0, 99);
    int i = Placed("count");
    for (int f = 0; f < 10; f++) {
        Frame(0, 0, 0);
        vl_DrawMenuButton("other");
    }
    // Ten frames without the box turn its record from placed to kept but do not free it, so
    // placing the box again finds the same index.
    EXPECT_EQ(guiWidgets[i].state, GUI_KEPT);
    Frame(0, 0, 0);
    vl_DrawMenuTextBox("count", &value, 0, 99);
    EXPECT_EQ(Placed("count"), i);
}

TEST_F(GuiTest, FullTableRefusesCleanly)
{
    char label[32];
    Frame(0, 0, 0);
    vl_DrawMenuButton("Back");
    // The count starts at 1 because "Back" already holds one record; together they use up the
    // table.
    for (int i = 1; i < GUI_WIDGETS; i++) {
        std::snprintf(label, sizeof(label), "filler %d", i);
        ASSERT_GE(GuiPlaceWidget(label, GUI_BUTTON, 1, 1), 0);
    }
    EXPECT_EQ(ZDFindWidget(12345u, 0, 0, 1, 1, 13), -1);

    // A new widget: nothing placed, the cursor stays, the one-shots are gone.
    Frame(0, 0, 0);
    float y = guiLayout.y;
    // One-shot settings have to be used up even by a refused widget, or the next widget placed
    // would inherit the shortcut and the disabled state.
    guiLayout.nextShortcut = SC_ESCAPE;
    guiLayout.nextDisabled = 1;
    int value = 3;
    EXPECT_EQ(vl_DrawMenuButton("Options"), 0);
    EXPECT_EQ(vl_DrawMenuButtonSelectable("choice", &value, 9), 0);
    EXPECT_EQ(vl_DrawMenuToggle("toggle", &value), 0);
    EXPECT_EQ(vl_DrawMenuTextBox("box", &value, 0, 9), 0);
    EXPECT_EQ(vl_DrawMenuList("drop", 100, 100, 100, 20, 0, &value, "a\0b\0", 2, 2), 0);
    EXPECT_EQ(ZDList("list", 100, 100, 100, 20, 0, &value, "a\0b\0", 2, 2), 0);
    // The refused widgets return 0 and leave the caller's value alone, so a screen with a full
    // table misses controls but changes no settings.
    EXPECT_EQ(value, 3);
    EXPECT_EQ(guiLayout.y, y);
    EXPECT_EQ(guiLayout.nextShortcut, 0);
    EXPECT_EQ(guiLayout.nextDisabled, 0);
    EXPECT_EQ(Placed("Options"), -1);

    // A widget that existed before is still found.
    vl_DrawMenuButton("Back");
    EXPECT_GE(Placed("Back"), 0);
}

// A list paging through thousands of entries: rows named by their entry
// exhaust the table after about 64 pages, rows named by their row number
// keep using the same 16 records.
static void ShowServerPage(int page, bool byRow)
{
    char label[32];
    for (int r = 0; r < 16; r++) {
        // Page 2, row 3 is entry 35. By row its label is "row##3" on every page; by entry it is
        // "Server 35", a new identifier for each entry.
        int entry = page * 16 + r;
        if (byRow) {
            std::snprintf(label, sizeof(label), "row##%d", r);
        } else {
            std::snprintf(label, sizeof(label), "Server %d", entry);
        }
        // The entry number travels beside the label, so a row with a fixed identifier can still
        // stand for another entry on each page.
        guiLayout.nextDrawArg1 = entry;
        vl_DrawMenuButton(label);
    }
}

TEST_F(GuiTest, RowsNamedByRowNumberNeverExhaustTheTable)
{
    for (int page = 0; page < 8192 / 16; page++) {
        Frame(0, 0, 0);
        ShowServerPage(page, true);
    }
    EXPECT_EQ(UsedRecords(), 16);
    Frame(0, 0, 0);
    vl_DrawMenuButton("Options");
    EXPECT_GE(Placed("Options"), 0);
}

TEST_F(GuiTest, RowsNamedByEntryFillTheTableThenNewWidgetsAreRefused)
{
    // 8192 different labels ask for records, and those of earlier pages are kept rather than
    // reused, so the table fills up and stays full.
    for (int page = 0; page < 8192 / 16; page++) {
        Frame(0, 0, 0);
        ShowServerPage(page, false);
    }
    EXPECT_EQ(UsedRecords(), GUI_WIDGETS);
    Frame(0, 0, 0);
    EXPECT_EQ(vl_DrawMenuButton("Options"), 0);
    EXPECT_EQ(Placed("Options"), -1);
}

// ---- Clicks and focus ---------------------------------------------------------------

class GuiClickTest : public GuiTest {
protected:
    // Two buttons: A at (4, 4, 192, 24), B at (4, 32, 192, 24).
    void Place(int* clickA, int* clickB)
    {
        *clickA = vl_DrawMenuButton("A");
        *clickB = vl_DrawMenuButton("B");
    }
    int a = 0;
    int b = 0;
};

TEST_F(GuiClickTest, PressMoveOffReleaseGivesNoClick)
{
    Frame(10, 10, 0);
    Place(&a, &b);
    Frame(10, 10, 1);
    Place(&a, &b);
    EXPECT_EQ(guiLayout.activeWidget, Placed("A"));
    Frame(10, 40, 1);  // over B, still held
    Place(&a, &b);
    // A stays active while the button is held, so B does not become hot under the pointer. The
    // release then finds the pointer off A, and B was never pressed, so neither reports a click.
    EXPECT_EQ(guiLayout.hotWidget, -1) << "no other widget lights up while a drag goes on";
    Frame(10, 40, 0);
    Place(&a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST_F(GuiClickTest, PressMoveOffAndBackOnGivesAClick)
{
    Frame(10, 10, 0);
    Place(&a, &b);
    Frame(10, 10, 1);
    Place(&a, &b);
    Frame(10, 40, 1);
    Place(&a, &b);
    Frame(10, 12, 1);
    Place(&a, &b);
    // Coming back over the active widget makes it hot again, and a release there counts as a click
    // even though the pointer left in between.
    EXPECT_EQ(guiLayout.hotWidget, Placed("A"));
    Frame(10, 12, 0);
    Place(&a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    // Reported once.
    Frame(10, 12, 0);
    Place(&a, &b);
    EXPECT_EQ(a, 0);
}

TEST_F(GuiClickTest, PressOnEmptySpaceClearsTheActiveWidget)
{
    Frame(10, 10, 0);
    Place(&a, &b);
    Frame(10, 10, 1);
    Place(&a, &b);
    Frame(10, 10, 0);
    Place(&a, &b);
    // (500, 500) lies outside both buttons, so this press hits no widget.
    Frame(500, 500, 1);
    Place(&a, &b);
    EXPECT_EQ(guiLayout.activeWidget, -1);
}

TEST_F(GuiClickTest, ShortcutFiresOnPressWhereverThePointerIs)
{
    auto place = [&]() {
        // nextShortcut holds for one widget only, so it is set before every placement of the
        // button.
        guiLayout.nextShortcut = SC_ESCAPE;
        return vl_DrawMenuButton("Back");
    };
    Frame(900, 500, 0);
    EXPECT_EQ(place(), 0);
    // The shortcut answers to the key going down. Frame moves the start of the key events forward
    // each time, so the press is seen in this frame alone and the release fires nothing.
    Frame(900, 500, 0, {Down(SC_ESCAPE, 27)});
    EXPECT_EQ(place(), 1);
    Frame(900, 500, 0, {Up(SC_ESCAPE, 27)});
    EXPECT_EQ(place(), 0);
    Frame(900, 500, 0);
    EXPECT_EQ(place(), 0);
}

TEST_F(GuiClickTest, DisabledButtonIgnoresClickAndShortcut)
{
    auto place = [&]() {
        guiLayout.nextShortcut = SC_ESCAPE;
        guiLayout.nextDisabled = 1;
        return vl_DrawMenuButton("Back");
    };
    Frame(10, 10, 0);
    place();
    // The click and the shortcut are tried at once, and the button must refuse both.
    Frame(10, 10, 1, {Down(SC_ESCAPE, 27)});
    EXPECT_EQ(place(), 0);
    Frame(10, 10, 0);
    EXPECT_EQ(place(), 0);
    // Enabled again, the earlier key press does not fire it.
    Frame(10, 10, 0);
    guiLayout.nextShortcut = SC_ESCAPE;
    EXPECT_EQ(vl_DrawMenuButton("Back"), 0);
}

TEST_F(GuiClickTest, TextFieldTakesEscapeAndTheBackShortcutStaysQuiet)
{
    char text[32] = "abc";
    auto place = [&](int* back, int* edit) {
        // Back is placed before the field, so the field cannot take Escape ahead of it. The button
        // has to stay quiet because a field is being edited, not because the key is already gone.
        guiLayout.nextShortcut = SC_ESCAPE;
        *back = vl_DrawMenuButton("Back");
        *edit = ZDTextBox("name", text, 30);
    };
    int back = 0;
    int edit = 0;
    Frame(900, 500, 0);
    place(&back, &edit);
    // Focus the field by a click on it (4, 32).
    Frame(10, 40, 1);
    place(&back, &edit);
    Frame(10, 40, 0);
    place(&back, &edit);
    EXPECT_EQ(guiLayout.activeWidget, Placed("name")) << "a text box keeps the focus after its click";
    Frame(10, 40, 0, {Down(SC_ESCAPE, 27)});
    place(&back, &edit);
    EXPECT_EQ(edit, 1);
    EXPECT_EQ(guiEdit.ended, GUI_EDIT_ENDED_ESCAPE);
    EXPECT_EQ(back, 0);
    // Frame sets the start before it appends the keys, so the two are equal here only if the field
    // moved the start past Escape.
    EXPECT_EQ(keyEventFrameStart, keyEventWrite) << "the keys were taken from the controls";
    // The field no longer edits: after the frame that follows the edit, the
    // next Escape is the button's.
    Frame(10, 40, 0);
    place(&back, &edit);
    Frame(10, 40, 0, {Down(SC_ESCAPE, 27)});
    place(&back, &edit);
    EXPECT_EQ(back, 1);
}

TEST_F(GuiClickTest, PointerStaysWhereTheTestPutItWithKeepPointer)
{
    Frame(123, 45, 0);
    guiPointer.x = 123;
    ZDUpdateGui(GUI_KEEP_POINTER | GUI_SHORTCUTS);
    EXPECT_EQ(guiMouse.x, 123.0f);
    EXPECT_EQ(guiMouse.y, 45.0f);
}

// ---- Toggles, selectables, tree nodes ----------------------------------------------

TEST_F(GuiTest, SelectablesShareOneValue)
{
    int choice = 2;
    auto place = [&](int* r) {
        r[0] = vl_DrawMenuButtonSelectable("one", &choice, 1);
        r[1] = vl_DrawMenuButtonSelectable("two", &choice, 2);
        r[2] = vl_DrawMenuButtonSelectable("three", &choice, 3);
    };
    int r[3];
    Frame(0, 0, 0);
    place(r);
    // The third button covers y from 60 to 84. Its click writes its own value, 3, over the shared
    // 2.
    Frame(10, 62, 1);
    place(r);
    Frame(10, 62, 0);
    place(r);
    EXPECT_EQ(r[2], 1);
    EXPECT_EQ(choice, 3);
}

TEST_F(GuiTest, ToggleAndFlagCheckboxFlip)
{
    int on = 0;
    int flags = 0x10;
    Frame(0, 0, 0);
    vl_DrawMenuToggle("t", &on);
    ZDCheckboxFlags("f", &flags, 0x6);
    Frame(10, 10, 1);
    vl_DrawMenuToggle("t", &on);
    ZDCheckboxFlags("f", &flags, 0x6);
    Frame(10, 10, 0);
    EXPECT_EQ(vl_DrawMenuToggle("t", &on), 1);
    EXPECT_EQ(on, 1);
    ZDCheckboxFlags("f", &flags, 0x6);
    Frame(10, 40, 1);
    vl_DrawMenuToggle("t", &on);
    ZDCheckboxFlags("f", &flags, 0x6);
    Frame(10, 40, 0);
    vl_DrawMenuToggle("t", &on);
    EXPECT_EQ(ZDCheckboxFlags("f", &flags, 0x6), 1);
    // Neither bit of the mask 0x6 was set, so the click sets both and keeps the unrelated 0x10.
    EXPECT_EQ(flags, 0x16);
}

TEST_F(GuiTest, OpenTreeNodeIndentsAndSeparatesItsChildren)
{
    auto place = [&]() {
        // The child is placed whether the node is open or not; only an open node indents it and
        // changes its identifier, and only then is there a level to pop.
        int open = ZDTreeNode("node");
        vl_DrawMenuButton("child");
        if (open) {
            ZDTreePop();
        }
        return open;
    };
    Frame(0, 0, 0);
    EXPECT_EQ(place(), 0);
    int outside = Placed("child");
    uint32_t outsideId = guiWidgets[outside].id;
    Frame(10, 10, 1);
    place();
    Frame(10, 10, 0);
    EXPECT_EQ(place(), 1);
    int inside = Placed("child");
    // The node opens in the frame of the release, so the child already moves from 4 to 20 in this
    // same frame.
    EXPECT_EQ(guiWidgets[inside].x, 20.0f);
    EXPECT_NE(guiWidgets[inside].id, outsideId);
}

TEST_F(GuiTest, CustomWidgetCallsItsUpdateAndKeepsTheCursor)
{
    static int seen = -1;
    // The lambda passes as a plain function and so cannot capture, which is why seen is static. It
    // is set again here because a static is initialised only once, even if the test is repeated.
    seen = -1;
    Frame(0, 0, 0);
    auto update = [](int argument, int phase) { seen = argument * 10 + phase; };
    EXPECT_EQ(ZDCustomWidget("area", 50, 60, 70, 80, 4, update, nullptr), 0);
    // 41 means the update ran with argument 4 and phase 1. The rectangle is given by the caller,
    // so the layout cursor stays at 4.
    EXPECT_EQ(seen, 41);
    EXPECT_EQ(guiLayout.y, 4.0f);
    int i = Placed("area");
    ASSERT_GE(i, 0);
    EXPECT_EQ(guiWidgets[i].drawArg1, 4);
    EXPECT_EQ(guiWidgets[i].x, 50.0f);
    // Not the identifier of a button of the same label.
    EXPECT_NE(guiWidgets[i].id, ZDHashLabel("area", GuiIdSeed()));
}

// ---- Sliders -------------------------------------------------------------------------

TEST_F(GuiTest, SliderQuarterOfTheTrackReadsTwentyFive)
{
    int volume = 80;
    auto place = [&]() { vl_DrawMenuSlider("Sound Volume", &volume, 0, 100, 10); };
    guiLayout.itemWidth = 200;
    Frame(0, 0, 0);
    // The width is set again after each Frame, so the slider is 200 wide whatever the input step
    // leaves in the layout.
    guiLayout.itemWidth = 200;
    place();
    // Inner width 184; a quarter is 46 past the thumb's half (8).
    const float quarter = 4 + 8 + 46;
    Frame(quarter, 10, 1);
    guiLayout.itemWidth = 200;
    place();
    // A press on the track sets the value at once from the pointer, 46 / 184 of 0 to 100, without
    // regard to the old 80.
    EXPECT_EQ(volume, 25);
    // The thumb's centre runs from 12 to 196. Pointers beyond either end are clamped, and 104 lies
    // halfway. That case comes last so that the value rests at 50 for the release below.
    struct Case {
        float x;
        int expected;
    } cases[] = {{-50, 0}, {4 + 8, 0}, {4 + 8 + 184, 100}, {900, 100}, {4 + 8 + 92, 50}};
    for (const Case& c : cases) {
        Frame(c.x, 300, 1);  // the pointer may leave the slider while held
        guiLayout.itemWidth = 200;
        place();
        EXPECT_EQ(volume, c.expected) << "x " << c.x;
    }
    // The pointer is back at the quarter, where a held slider would read 25.
    Frame(quarter, 10, 0);
    guiLayout.itemWidth = 200;
    place();
    EXPECT_EQ(volume, 50) << "moves only while held";
}

TEST_F(GuiTest, FloatSliderFollowsThePointerWithinItsLimits)
{
    float v = 0.0f;
    guiLayout.itemWidth = 116;
    Frame(0, 0, 0);
    guiLayout.itemWidth = 116;
    ZDSliderFloat("f", &v, 1.0f, 3.0f, 0.0f);
    // A width of 116 leaves an inner track of 100, so 50 past the thumb's half is the middle: 1 +
    // 0.5 x (3 - 1) = 2. The starting 0 lies below the lower limit and plays no part.
    Frame(4 + 8 + 50, 10, 1);
    guiLayout.itemWidth = 116;
    ZDSliderFloat("f", &v, 1.0f, 3.0f, 0.0f);
    EXPECT_FLOAT_EQ(v, 2.0f);
    // Far to the right of the track the value stops at the upper limit, 3.
    Frame(1000, 10, 1);
    guiLayout.itemWidth = 116;
    ZDSliderFloat("f", &v, 1.0f, 3.0f, 0.0f);
    EXPECT_FLOAT_EQ(v, 3.0f);
}
