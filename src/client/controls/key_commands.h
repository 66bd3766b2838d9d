// The commands the local controls queue on the player's command ring: hand
// actions, slot keys and the fire bit; typing into a held computer; dialling
// a held phone; handling a held cash stack.
#pragma once

#include <cstdint>

// Hand actions of the kind-3 command.
constexpr int32_t HAND_ACTION_RELOAD = 1;     // R released
constexpr int32_t HAND_ACTION_AIM_DONE = 2;   // the aim key released
constexpr int32_t HAND_ACTION_SLOT_1 = 3;     // keys 1..5 released: 3..7
constexpr int32_t HAND_ACTION_USE = 8;        // E pressed
// Item-key codes of the arrows and the cash stack.
constexpr int32_t ITEM_KEY_UP = 16;
constexpr int32_t ITEM_KEY_DOWN = 17;
constexpr int32_t ITEM_KEY_LEFT = 18;
constexpr int32_t ITEM_KEY_RIGHT = 19;
constexpr int32_t ITEM_KEY_CTRL = 0x100;      // added to a letter typed with Ctrl
constexpr int32_t CASH_KEY_MORE = 0;
constexpr int32_t CASH_KEY_LESS = 1;
constexpr int32_t CASH_KEY_INSERT = 2;        // plus the stack's insertions

// A key code 33..95 as typed with Shift on a US keyboard (63 where the key
// has no shifted form in the table); other codes come back unchanged.
int32_t ShiftedKeyCode(int32_t code);
// The hand selector of the hand commands: from "manualhands=", 3 (2 with
// Left Shift) when 0, else 1 with Left Shift and 0 without.
int32_t HandSelector();
// The first item of the human's hand slot 0, -1 when empty or no human.
int HeldItemInHand(int human, int slot);

// Appends a kind-2 command {item, code}; false when the ring is full.
bool QueueItemKeyCommand(int player, int item, int32_t code);
// R, E, the slot keys, the aim-key release and the fire bit of this frame.
void MapActionKeysToCommands(int player, int human);
// This frame's typed keys become kind-2 commands to the held computer and
// are marked handled, so they never reach keyDown.
void TypeComputerKeys(int player, int item);
// Released number keys (keypad, then number row) dial the held phone.
void MapNumberKeysToCommands(int player, int item);
// The wheel and R handle the held cash stack; uses up mouseWheel.
void MapCashWheelToCommands(int player, int item);
