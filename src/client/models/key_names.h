// The key-name table that the options screen shows for the push-to-talk key.
#pragma once

constexpr int KEY_NAME_COUNT = 323;     // SDL scancodes 0..322
constexpr int KEY_NAME_SIZE = 16;

// The key-name table by SDL scancode: entry 0 "None"; keys without a name
// stay empty and cannot be chosen as the push-to-talk key.
extern char keyNames[KEY_NAME_COUNT][KEY_NAME_SIZE];

// Fills keyNames from SDL's scancode names (cut to 15 characters).
void FillKeyNames();

// Empties the table (start-up state).
void ResetKeyNames();
