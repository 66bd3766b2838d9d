#pragma once

// Drives the GUI headless: the pointer is injected into guiPointer and the
// input step runs with GUI_KEEP_POINTER, keys are appended to the key-event
// ring the way the shell's event poll does.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "draw/font.h"
#include "draw/gui.h"
#include "foundation/input_state.h"

// Scancodes and key codes used by the tests.
constexpr int SC_A = 4;
constexpr int SC_X = 27;
constexpr int SC_1 = 30;
constexpr int SC_2 = 31;
constexpr int SC_5 = 34;
constexpr int SC_9 = 38;
constexpr int SC_0 = 39;
constexpr int SC_RETURN = 40;
constexpr int SC_ESCAPE = 41;
constexpr int SC_BACKSPACE = 42;
constexpr int SC_TAB = 43;
constexpr int SC_MINUS = 45;
constexpr int SC_EQUALS = 46;
constexpr int SC_LEFT_BRACKET = 47;
constexpr int SC_SEMICOLON = 51;
constexpr int SC_APOSTROPHE = 52;
constexpr int SC_COMMA = 54;
constexpr int SC_PERIOD = 55;
constexpr int SC_SLASH = 56;
constexpr int SC_INSERT = 73;
constexpr int SC_HOME = 74;
constexpr int SC_DELETE = 76;
constexpr int SC_END = 77;
constexpr int SC_RIGHT = 79;
constexpr int SC_LEFT = 80;
constexpr int SC_LEFT_SHIFT = 225;
constexpr int MOD_LSHIFT = 0x0001;

// Every character of the test font advances by half the text size.
constexpr float TEST_ADVANCE = 0.5f;

struct Key {
    int released;
    int scancode;
    int keycode;
    int modifiers;
};

inline Key Down(int scancode, int keycode = 0, int modifiers = 0)
{
    return Key{0, scancode, keycode, modifiers};
}

inline Key Up(int scancode, int keycode = 0, int modifiers = 0)
{
    return Key{1, scancode, keycode, modifiers};
}

// The scancode of a letter or digit key on a US layout.
inline int ScancodeOf(char c)
{
    if (c >= 'a' && c <= 'z') {
        return SC_A + (c - 'a');
    }
    if (c >= '1' && c <= '9') {
        return SC_1 + (c - '1');
    }
    if (c == '0') {
        return SC_0;
    }
    return 44;  // space
}

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearInputState();
        ZDResetFonts();
        ZDResetGui();
        FontRecord& f = fontRecords[0];
        f.loaded = 1;
        for (float& a : f.advance) {
            a = TEST_ADVANCE;
        }
        guiFont = 0;
    }

    void TearDown() override
    {
        ZDResetGui();
        ZDResetFonts();
        ClearInputState();
    }

    // One frame's input: the shell's poll (cursor to the write index, the
    // wheel), the keys, then the GUI's input step with the pointer given.
    void Frame(float x, float y, int left, std::initializer_list<Key> keys = {}, int wheel = 0,
               int right = 0)
    {
        keyEventFrameStart = keyEventWrite;
        mouseWheel = wheel;
        for (const Key& k : keys) {
            AppendKeyEvent(k.released, k.scancode, k.keycode, k.modifiers);
        }
        guiPointer.x = x;
        guiPointer.y = y;
        guiPointer.left = left;
        guiPointer.right = right;
        guiPointer.mask = (left ? 1 : 0) | (right ? 4 : 0);
        ZDUpdateGui(GUI_KEEP_POINTER | GUI_SHORTCUTS);
        // What the draw pass does at its end.
        guiLabelCount = 0;
    }

    // Presses and releases one key per character of text (letters, digits,
    // space), as typed without Shift.
    static void TypeKeys(const char* text)
    {
        for (const char* p = text; *p; p++) {
            AppendKeyEvent(0, ScancodeOf(*p), (unsigned char)*p, 0);
            AppendKeyEvent(1, ScancodeOf(*p), (unsigned char)*p, 0);
        }
    }

    // A frame with no pointer change that types text.
    void TypeFrame(float x, float y, const char* text)
    {
        keyEventFrameStart = keyEventWrite;
        mouseWheel = 0;
        TypeKeys(text);
        guiPointer.x = x;
        guiPointer.y = y;
        guiPointer.left = 0;
        ZDUpdateGui(GUI_KEEP_POINTER | GUI_SHORTCUTS);
        guiLabelCount = 0;
    }

    // The record placed this frame with this shown label, -1 if none.
    static int Placed(const char* label)
    {
        for (int i = 0; i < GUI_WIDGETS; i++) {
            if (guiWidgets[i].state == GUI_PLACED && std::strcmp(guiWidgets[i].label, label) == 0) {
                return i;
            }
        }
        return -1;
    }

    static int UsedRecords()
    {
        int n = 0;
        for (const Widget& w : guiWidgets) {
            n += w.state != GUI_FREE;
        }
        return n;
    }
};
