// The text editor behind the text, float and integer boxes.

#include <cstring>
#include <string>

#include "draw/gui_fixture.h"

class GuiEditorTest : public GuiTest {
protected:
    // Gives the field the focus with nextFocus (the whole text selected).
    template <typename Place>
    void Focus(Place place)
    {
        Frame(900, 500, 0);
        guiLayout.nextFocus = 1;
        place();
    }

    // One frame of keys for a focused field.
    template <typename Place>
    int Keys(Place place, std::initializer_list<Key> keys)
    {
        Frame(900, 500, 0, keys);
        return place();
    }
};

TEST_F(GuiEditorTest, ShiftTableOfTheUsLayout)
{
    char text[128] = "";
    auto place = [&]() { return ZDTextBox("t", text, 100); };
    Focus(place);
    struct Case {
        int keycode;
        int shift;
        char expected;
    } cases[] = {
        {'a', 1, 'A'}, {'z', 1, 'Z'}, {'a', 0, 'a'}, {'2', 1, '@'}, {'[', 1, '['}, {'=', 1, '+'},
        {';', 1, ':'}, {'9', 1, '('}, {'8', 1, '*'}, {'7', 1, '&'}, {'6', 1, '^'}, {'5', 1, '%'},
        {'4', 1, '$'}, {'3', 1, '#'}, {'1', 1, '!'}, {'0', 1, ')'}, {'/', 1, '?'}, {'.', 1, '>'},
        {'-', 1, '_'}, {',', 1, '<'}, {'\'', 1, '"'}, {'`', 1, '`'}, {'2', 0, '2'}, {' ', 1, ' '},
    };
    std::string expected;
    keyEventFrameStart = keyEventWrite;
    for (const Case& c : cases) {
        AppendKeyEvent(0, SC_LEFT_SHIFT, 0x400000E1, MOD_LSHIFT);
        AppendKeyEvent(0, SC_A, c.keycode, c.shift ? MOD_LSHIFT : 0);
        AppendKeyEvent(1, SC_A, c.keycode, c.shift ? MOD_LSHIFT : 0);
        expected += c.expected;
    }
    // Keys outside 32..122 type nothing: a function key, Right Shift, "{".
    AppendKeyEvent(0, 58, 0x4000003A, 0);
    AppendKeyEvent(0, 229, 0x400000E5, 0);
    AppendKeyEvent(0, 47, '{', 0);
    int frameStart = keyEventFrameStart;
    guiPointer.left = 0;
    ZDUpdateGui(GUI_KEEP_POINTER | GUI_SHORTCUTS);
    keyEventFrameStart = frameStart;
    place();
    EXPECT_EQ(std::string(text), expected);
}

TEST_F(GuiEditorTest, NextFocusSelectsAllSoTheFirstKeyReplacesIt)
{
    char text[32] = "old";
    auto place = [&]() { return ZDTextBox("t", text, 30); };
    Focus(place);
    EXPECT_EQ(guiEdit.selectionStart, 0);
    EXPECT_EQ(guiEdit.caret, 3);
    Keys(place, {Down(SC_X, 'x')});
    EXPECT_STREQ(text, "x");
}

// At a frame or two a second the keys typed right after the focus arrives
// share its frame: the field takes them there, after selecting its text, so
// the first one replaces it; a repeat of a held Return or Escape (the Return
// that opened the chat line, still down) ends nothing, while a held letter's
// repeats type, as a keyboard does.
TEST_F(GuiEditorTest, TheFrameThatGivesTheFocusTakesItsKeysAndRepeatsOfReturnEndNothing)
{
    char text[32] = "old";
    auto place = [&]() { return ZDTextBox("t", text, 30); };
    Frame(900, 500, 0);
    AppendKeyEvent(0, SC_RETURN, '\r', 0, 1);
    AppendKeyEvent(0, SC_ESCAPE, 27, 0, 1);
    for (Key k : {Down(SC_2, '2'), Up(SC_2, '2'), Down(SC_A, 'a')})
        AppendKeyEvent(k.released, k.scancode, k.keycode, k.modifiers);
    AppendKeyEvent(0, SC_A, 'a', 0, 1);
    AppendKeyEvent(0, SC_RETURN, '\r', 0, 1);
    guiLayout.nextFocus = 1;
    EXPECT_EQ(place(), 1);
    EXPECT_EQ(guiEdit.ended, 0);
    EXPECT_STREQ(text, "2aa");
    EXPECT_EQ(keyEventFrameStart, keyEventWrite) << "every key of the frame taken";
    EXPECT_EQ(Keys(place, {Down(SC_RETURN)}), 1);
    EXPECT_EQ(guiEdit.ended, GUI_EDIT_ENDED_RETURN);
    EXPECT_STREQ(text, "2aa");
}

TEST_F(GuiEditorTest, ClickPutsTheCaretUnderThePointerWithoutSelection)
{
    char text[32] = "abcdef";
    auto place = [&]() { return ZDTextBox("t", text, 30); };
    Frame(0, 0, 0);
    place();
    // Characters are 6.5 wide at size 13: x offset 14 lies in the third one.
    Frame(4 + 14, 10, 1);
    place();
    EXPECT_EQ(guiEdit.caret, 2);
    EXPECT_EQ(guiEdit.selectionStart, 2);
    // Dragging selects.
    Frame(4 + 30, 10, 1);
    place();
    EXPECT_EQ(guiEdit.selectionStart, 2);
    EXPECT_EQ(guiEdit.caret, 4);
    Frame(4 + 30, 10, 0, {Down(SC_BACKSPACE)});
    place();
    EXPECT_STREQ(text, "abef");
}

TEST_F(GuiEditorTest, OverwriteReplacesInsideAndExtendsAtTheEnd)
{
    char text[32] = "abc";
    auto place = [&]() { return ZDTextBox("t", text, 30); };
    Focus(place);
    Keys(place, {Down(SC_HOME), Down(SC_RIGHT), Down(SC_INSERT), Down(SC_X, 'x')});
    EXPECT_STREQ(text, "axc");
    // Another field, the editor still in overwrite mode.
    char other[32] = "abc";
    auto placeOther = [&]() { return ZDTextBox("other", other, 30); };
    Focus(placeOther);
    Keys(placeOther, {Down(SC_END), Down(SC_X, 'x')});
    EXPECT_EQ(guiEdit.overwrite, 1);
    EXPECT_STREQ(other, "abcx");
}

TEST_F(GuiEditorTest, ShiftHomeSelectsAndBackspaceDeletesOnlyTheSelection)
{
    char text[32] = "hello world";
    auto place = [&]() { return ZDTextBox("t", text, 30); };
    Focus(place);
    Keys(place, {Down(SC_LEFT), Down(SC_LEFT), Down(SC_LEFT), Down(SC_LEFT), Down(SC_LEFT),
                 Down(SC_HOME, 0, MOD_LSHIFT)});
    EXPECT_EQ(guiEdit.caret, 0);
    EXPECT_EQ(guiEdit.selectionStart, 6);
    Keys(place, {Down(SC_BACKSPACE)});
    EXPECT_STREQ(text, "world");
    Keys(place, {Down(SC_DELETE)});
    EXPECT_STREQ(text, "orld");
    Keys(place, {Down(SC_END), Down(SC_BACKSPACE), Down(SC_TAB), Down(SC_TAB, 0, MOD_LSHIFT)});
    EXPECT_STREQ(text, "orl");
}

TEST_F(GuiEditorTest, ReturnAndEscapeEndTheEditKeepingTheText)
{
    char text[32] = "";
    auto place = [&]() { return ZDTextBox("t", text, 30); };
    Focus(place);
    EXPECT_EQ(Keys(place, {Down(SC_A, 'a'), Down(SC_RETURN), Down(SC_A, 'a')}), 1);
    EXPECT_EQ(guiEdit.ended, GUI_EDIT_ENDED_RETURN);
    EXPECT_STREQ(text, "a");
    EXPECT_EQ(guiLayout.activeWidget, -1);
    // The key after Return was not taken by the field.
    EXPECT_NE(keyEventFrameStart, keyEventWrite);
    Focus(place);
    EXPECT_EQ(Keys(place, {Down(SC_X, 'x'), Down(SC_ESCAPE)}), 1);
    EXPECT_EQ(guiEdit.ended, GUI_EDIT_ENDED_ESCAPE);
    EXPECT_STREQ(text, "x") << "nothing is rolled back";
    // Escape on an unchanged text still reports the end of the edit.
    Focus(place);
    EXPECT_EQ(Keys(place, {Down(SC_ESCAPE)}), 1);
    EXPECT_EQ(guiEdit.ended, GUI_EDIT_ENDED_ESCAPE);
}

TEST_F(GuiEditorTest, MaxLengthSixtyTakesSixtyCharacters)
{
    struct {
        char text[61];
        char canary[8];
    } field;
    std::memset(&field, 0, sizeof(field));
    std::memcpy(field.canary, "CANARY!", 8);
    auto place = [&]() { return ZDTextBox("chat", field.text, 60); };
    Focus(place);
    Frame(900, 500, 0);
    TypeKeys(std::string(61, 'q').c_str());
    place();
    EXPECT_EQ(std::strlen(field.text), 60u);
    EXPECT_STREQ(field.canary, "CANARY!");
}

TEST_F(GuiEditorTest, CaretStopsAt8192)
{
    static char text[10001];
    std::memset(text, 0, sizeof(text));
    auto place = [&]() { return ZDTextBox("long", text, 10000); };
    Focus(place);
    for (int frame = 0; frame < 18; frame++) {
        Frame(900, 500, 0);
        TypeKeys(std::string(500, 'k').c_str());
        place();
    }
    EXPECT_EQ(std::strlen(text), 8192u);
}

// The limit belongs to the field being edited: a longer field placed after
// the active one does not lend it its limit.
TEST_F(GuiEditorTest, FieldAfterALongerOneKeepsItsOwnLimit)
{
    struct {
        char text[9];
        char canary[8];
    } shortField;
    char longField[64] = "";
    std::memset(&shortField, 0, sizeof(shortField));
    std::memcpy(shortField.canary, "CANARY!", 8);
    auto place = [&]() {
        int r = ZDTextBox("short", shortField.text, 8);
        ZDTextBox("long", longField, 60);
        return r;
    };
    Focus(place);
    Frame(900, 500, 0);
    TypeKeys("abcdefghijklmnopqrst");
    place();
    EXPECT_STREQ(shortField.text, "abcdefgh");
    EXPECT_STREQ(shortField.canary, "CANARY!");
    EXPECT_EQ(guiEdit.maxLength, 8);
    // The draw pass measures with the field's own limit too.
    int i = Placed("short");
    EXPECT_FLOAT_EQ(ZDTextPrefixWidth(i, 20), 8 * 6.5f);
    EXPECT_EQ(ZDTextHitTest(i, 1000.0f), 8);
}

// Two fields with one label trade records after their first frame; the
// editing state of the long one then lands on the short one, which must
// still not receive more than its own limit.
TEST_F(GuiEditorTest, RecordHandedToAShorterFieldIsCutToItsLimit)
{
    char longField[64] = "abcdefghijklmnopqrstuvwxyz0123";
    struct {
        char text[9];
        char canary[8];
    } shortField;
    std::memset(&shortField, 0, sizeof(shortField));
    std::memcpy(shortField.canary, "CANARY!", 8);
    auto place = [&]() {
        ZDTextBox("name", longField, 60);
        ZDTextBox("name", shortField.text, 8);
        return 0;
    };
    Focus(place);
    Frame(900, 500, 0);
    place();
    EXPECT_LE(std::strlen(shortField.text), 8u);
    EXPECT_STREQ(shortField.canary, "CANARY!");
}

TEST_F(GuiEditorTest, MaskedFieldMeasuresStars)
{
    char text[32] = "ab";
    guiLayout.nextMasked = 1;
    Frame(0, 0, 0);
    guiLayout.nextMasked = 1;
    ZDTextBox("pw", text, 30);
    int i = Placed("pw");
    EXPECT_EQ(guiWidgets[i].masked, 1);
    fontRecords[0].advance['*'] = 1.0f;
    std::strcpy(guiEdit.buffer, "ab");
    EXPECT_FLOAT_EQ(ZDTextPrefixWidth(i, 2), 26.0f);
    EXPECT_EQ(ZDTextHitTest(i, 7.0f), 1) << "hit tests use the characters' own widths";
}

// ---- Number boxes -------------------------------------------------------------------

TEST_F(GuiEditorTest, IntegerBoxClampsWhileTyping)
{
    int voiceMin = 16;
    auto place = [&]() { return vl_DrawMenuTextBox("Voice Min", &voiceMin, 16, 16384); };
    Focus(place);
    EXPECT_STREQ(guiEdit.buffer, "16");
    Keys(place, {Down(SC_BACKSPACE)});
    EXPECT_STREQ(guiEdit.buffer, "");
    EXPECT_EQ(voiceMin, 16) << "no number leaves the value";
    Keys(place, {Down(SC_5, '5')});
    EXPECT_STREQ(guiEdit.buffer, "5");
    EXPECT_EQ(voiceMin, 16) << "clamped while the text shows 5";
    Keys(place, {Down(SC_BACKSPACE)});
    Frame(900, 500, 0);
    TypeKeys("99999");
    place();
    EXPECT_STREQ(guiEdit.buffer, "99999");
    EXPECT_EQ(voiceMin, 16384);
    Keys(place, {Down(SC_HOME), Down(SC_MINUS, '-')});
    EXPECT_EQ(voiceMin, 16);
}

TEST_F(GuiEditorTest, IntegerBoxTakesTwentyFourCharacters)
{
    int port = 27584;
    auto place = [&]() { return vl_DrawMenuTextBox("Port", &port, 0, 65535); };
    Focus(place);
    Frame(900, 500, 0);
    TypeKeys(std::string(40, '9').c_str());
    place();
    EXPECT_EQ(std::strlen(guiEdit.buffer), 24u);
    EXPECT_EQ(port, 65535) << "an overlong number is clamped, not wrapped";
}

TEST_F(GuiEditorTest, FloatBoxShowsThreeDecimalsAndClamps)
{
    float v = 1.5f;
    auto place = [&]() { return ZDFloatBox("f", &v, 0.0f, 10.0f); };
    Focus(place);
    EXPECT_STREQ(guiEdit.buffer, "1.500");
    Frame(900, 500, 0);
    TypeKeys("7");
    AppendKeyEvent(0, SC_PERIOD, '.', 0);
    TypeKeys("25");
    place();
    EXPECT_FLOAT_EQ(v, 7.25f);
    Keys(place, {Down(SC_HOME), Down(SC_1, '1')});
    EXPECT_FLOAT_EQ(v, 10.0f);
}
