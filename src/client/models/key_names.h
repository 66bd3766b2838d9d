// The names of the keys that the options menu shows, by the game's key code
// (SDL scancodes up to 226; the numeric keypad at 256 and above).
#pragma once

constexpr int KEY_NAME_COUNT = 323;  // key codes 0..322
constexpr int KEY_NAME_SIZE = 16;    // characters per name, NUL included
constexpr int KEY_CODE_KEYPAD = 256; // keypad key n (0 Ins, 1 End, ...) is 256 + n

// The key-name table: entry 0 "None"; a key without a name stays empty and
// cannot be chosen as the push-to-talk key.
extern char keyNames[KEY_NAME_COUNT][KEY_NAME_SIZE];

// Writes the fixed names (letters, digits, Enter, Space, Comma, Period, the
// arrows, Home, Ctrl, Shift, Alt and the keypad keys); every other entry is
// left empty.
void FillKeyNames();

// Empties every name (start-up state).
void ResetKeyNames();
