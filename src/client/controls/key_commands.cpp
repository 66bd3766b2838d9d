/*
 * Turns one frame's keys, mouse buttons and wheel into commands for the local player. The mappers
 * read the shared input state and queue what they find as hand actions or item keys; firing is the
 * exception, as it sets a bit in the player's controlFlags. TypeComputerKeys and
 * MapCashWheelToCommands also use up the input they take, so that later readers do not act on it
 * again.
 */
#include "controls/key_commands.h"
#include "foundation/scancodes.h"

#include "controls/local_input.h"
#include "foundation/input_state.h"
#include "foundation/settings_values.h"
#include "humans/human.h"
#include "items/item.h"
#include "rules/player_commands.h"
#include "sim/player.h"

namespace {

constexpr int SLOT_KEY_COUNT = 5;
constexpr int DIGIT_COUNT = 10;

// The shifted form of each code 33..95 (US layout).
struct ShiftPair
{
    int32_t code;
    int32_t shifted;
};
constexpr ShiftPair SHIFT_TABLE[] = {
    {39, 34}, {44, 60}, {45, 95}, {46, 62}, {47, 63}, {48, 41}, {49, 33}, {50, 64}, {51, 35}, {52, 36},
    {53, 37}, {54, 94}, {55, 38}, {56, 42}, {57, 40}, {59, 58}, {61, 43}, {91, 123}, {92, 124}, {93, 125},
};
constexpr int32_t SHIFT_UNKNOWN = 63;

// Accepts the -1 that HeldItemInHand gives for an empty hand and answers false.
bool IsDiallingPhone(int item)
{
    if (item < 0 || item >= MAX_ITEMS)
        return false;
    const Item& it = items[item];
    return (it.type == ITEM_CELL_PHONE || it.type == ITEM_PAY_PHONE) && it.phoneState == 1;
}

} // namespace

int32_t ShiftedKeyCode(int32_t code)
{
    if (code < 33 || code > 95)
        return code;
    // Code 49 comes back as 33; code 65 is in range but in no pair, so it comes back as
    // SHIFT_UNKNOWN.
    for (const ShiftPair& p : SHIFT_TABLE)
        if (p.code == code)
            return p.shifted;
    return SHIFT_UNKNOWN;
}

int32_t HandSelector()
{
    const bool shift = KeyHeld(SCANCODE_LSHIFT);
    if (manualHands == 0)
        return shift ? 2 : 3;
    return shift ? 1 : 0;
}

int HeldItemInHand(int human, int slot)
{
    if (human < 0 || human >= MAX_HUMANS || slot < 0 || slot >= HUMAN_SLOT_COUNT)
        return -1;
    // Only the first item of the slot counts, and its index is checked so that callers can use any
    // result other than -1 to index items.
    const HumanSlot& s = humans[human].slots[slot];
    if (s.count <= 0)
        return -1;
    const int item = s.items[0];
    return item >= 0 && item < MAX_ITEMS ? item : -1;
}

bool QueueItemKeyCommand(int player, int item, int32_t code)
{
    PlayerCommand* c = ClaimPlayerCommand(player);
    if (c == nullptr)
        return false;
    c->kind = COMMAND_ITEM_KEY;
    c->a = item;
    c->b = code;
    return true;
}

void MapActionKeysToCommands(int player, int human)
{
    if (human == -1 || player < 0 || player >= MAX_PLAYERS)
        return;
    const int held = HeldItemInHand(human, 0);
    const int32_t h = HandSelector();
    // h ^ 1 is the selector HandSelector would give with Left Shift the other way round: 3 pairs
    // with 2, and 1 with 0.
    if (KeyReleased(SCANCODE_R))
        QueueActionCommand(player, HAND_ACTION_RELOAD, h, h ^ 1);
    if (KeyPressed(SCANCODE_E))
        QueueActionCommand(player, HAND_ACTION_USE, h, h ^ 1);
    // While a held phone dials, the number row dials instead.
    if (!IsDiallingPhone(held)) {
        // Key 1 (k = 0) sends action 3 and key 5 (k = 4) sends action 7, which relies on the
        // scancodes and the actions both being consecutive.
        for (int k = 0; k < SLOT_KEY_COUNT; k++)
            if (KeyReleased(SCANCODE_1 + k))
                QueueActionCommand(player, HAND_ACTION_SLOT_1 + k, h, 0);
    }
    if (aimMode) {
        // A right click while aiming cancels: the release sends nothing.
        if (mouseState.right && !mouseState.prevRight)
            aimMode = 0;
    } else if (aimModePrev) {
        QueueActionCommand(player, HAND_ACTION_AIM_DONE, h, -1);
    }
    // Only a press that begins outside aim mode may latch; a latch keeps
    // firing while the button stays down, aim mode or not.
    if (!menuClickGuard && !aimMode) {
        if (!mouseState.left) {
            fireLatch = 0;
            return;
        }
        // A button already down when the guard or aim mode ends has no fresh press, so it does not
        // start firing.
        if (!mouseState.prevLeft)
            fireLatch = 1;
    }
    // Also reached while aiming or guarded, so letting go there still ends the latch. The fire bit
    // is only set here, not cleared.
    if (!mouseState.left)
        fireLatch = 0;
    else if (fireLatch)
        players[player].controlFlags |= PLAYER_CONTROL_FIRE;
}

void TypeComputerKeys(int player, int item)
{
    // While the right button is held nothing is typed, and the keys stay unhandled for other
    // readers.
    if (mouseState.right)
        return;
    for (int i = 0; i < frameKeyCount; i++) {
        FrameKey* f = &frameKeys[i];
        if (f->released)
            continue;
        const int32_t k = f->keycode;
        int32_t code = -1;
        if (k >= 'a' && k <= 'z') {
            // Letters go out as capitals whatever Shift says. With Ctrl, 'c' becomes 67 + 256 =
            // 323, which keeps it apart from the plain letter.
            code = k - 'a' + 'A';
            if (f->modifiers & KEY_MOD_CTRL)
                code += ITEM_KEY_CTRL;
        } else if (k >= 33 && k <= 95) {
            code = (f->modifiers & KEY_MOD_SHIFT) ? ShiftedKeyCode(k) : k;
        } else if (k == ' ') {
            code = ' ';
        } else if (k == '\r') {
            code = '\n';
        } else if (k == '\b') {
            code = '\b';
        } else if (f->scancode == SCANCODE_UP) {
            code = ITEM_KEY_UP;
        } else if (f->scancode == SCANCODE_DOWN) {
            code = ITEM_KEY_DOWN;
        } else if (f->scancode == SCANCODE_LEFT) {
            code = ITEM_KEY_LEFT;
        } else if (f->scancode == SCANCODE_RIGHT) {
            code = ITEM_KEY_RIGHT;
        } else if (f->scancode == SCANCODE_LCTRL) {
            f->handled = 1;   // swallowed: it only changes the letters
            continue;
        } else {
            // A key with no code is left unhandled, unlike Left Ctrl above.
            continue;
        }
        QueueItemKeyCommand(player, item, code);
        f->handled = 1;
    }
}

void MapNumberKeysToCommands(int player, int item)
{
    // Zero is handled apart from the loop because its scancode follows that of 9 instead of
    // preceding that of 1. The code sent is the digit's value, not its character.
    if (KeyReleased(SCANCODE_KP_0))
        QueueItemKeyCommand(player, item, 0);
    for (int d = 1; d < DIGIT_COUNT; d++)
        if (KeyReleased(SCANCODE_KP_1 + d - 1))
            QueueItemKeyCommand(player, item, d);
    if (KeyReleased(SCANCODE_0))
        QueueItemKeyCommand(player, item, 0);
    for (int d = 1; d < DIGIT_COUNT; d++)
        if (KeyReleased(SCANCODE_1 + d - 1))
            QueueItemKeyCommand(player, item, d);
}

void MapCashWheelToCommands(int player, int item)
{
    // The ring holds fewer commands than this, so more notches than that
    // would only be refused one by one.
    int n = mouseWheel;
    if (n > PLAYER_COMMAND_RING_SIZE)
        n = PLAYER_COMMAND_RING_SIZE;
    if (n < -PLAYER_COMMAND_RING_SIZE)
        n = -PLAYER_COMMAND_RING_SIZE;
    // At most one of the two loops runs: n = 3 queues three CASH_KEY_MORE, and n = -2 queues two
    // CASH_KEY_LESS.
    for (int k = 0; k < n; k++)
        QueueItemKeyCommand(player, item, CASH_KEY_MORE);
    for (int k = 0; k < -n; k++)
        QueueItemKeyCommand(player, item, CASH_KEY_LESS);
    mouseWheel = 0;
    // The code carries the stack's insertion count as read now: with cashInserts at 1 it is 2 + 1
    // = 3. The range test guards that read.
    if (KeyPressed(SCANCODE_R) && item >= 0 && item < MAX_ITEMS)
        QueueItemKeyCommand(player, item, CASH_KEY_INSERT + items[item].cashInserts);
}
