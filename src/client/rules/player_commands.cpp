// The command ring on each player record: writers append at commandWrite,
// the host's player rules read from commandRead; both wrap at the ring size.
#include "rules/player_commands.h"

#include <cstdio>
#include <cstring>

#include "foundation/debug_console.h"
#include "humans/hand_actions.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_data_streams.h"
#include "items/item_logic.h"
#include "items/item_types.h"
#include "records/effect_sounds.h"
#include "rules/menu_choices.h"
#include "rules/pending_calls.h"
#include "rules/rules_calls.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"

int32_t speechRange = 1;

PlayerCommand* ClaimPlayerCommand(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return nullptr;
    Player* p = &players[player];
    // A write index broken by outside data starts the ring over rather than
    // writing past it.
    int32_t w = p->commandWrite;
    if (w < 0 || w >= PLAYER_COMMAND_RING_SIZE)
        w = 0;
    // One entry stays free so a full ring is told from an empty one; a full
    // ring refuses the command rather than overwrite one not yet read.
    const int32_t next = (w + 1) % PLAYER_COMMAND_RING_SIZE;
    if (next == p->commandRead) {
        vl_debug_log("Player %d: command ring full, command dropped", player);
        return nullptr;
    }
    PlayerCommand* c = &p->commands[w];
    std::memset(c, 0, sizeof *c);
    p->commandWrite = next;
    return c;
}

void QueueTextCommand(int player, const char* text)
{
    if (text == nullptr)
        return;
    PlayerCommand* c = ClaimPlayerCommand(player);
    if (c == nullptr)
        return;
    const size_t length = strnlen(text, sizeof c->text - 1);
    c->kind = COMMAND_TEXT;
    c->a = (int32_t)(length % 64);
    c->b = speechRange;
    std::memcpy(c->text, text, length);
}

void QueueActionCommand(int player, int32_t a, int32_t b, int32_t c)
{
    PlayerCommand* e = ClaimPlayerCommand(player);
    if (e == nullptr)
        return;
    e->kind = COMMAND_ACTION;
    e->a = a;
    e->b = b;
    e->c = c;
}

int PendingCommandCount(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return 0;
    const Player* p = &players[player];
    return ((p->commandWrite - p->commandRead) % PLAYER_COMMAND_RING_SIZE + PLAYER_COMMAND_RING_SIZE) %
           PLAYER_COMMAND_RING_SIZE;
}

void SpeakCommandText(int player, int entry)
{
    if (player < 0 || player >= MAX_PLAYERS || entry < 0 || entry >= PLAYER_COMMAND_RING_SIZE)
        return;
    const PlayerCommand* c = &players[player].commands[entry];
    // The ring's text is not terminated and its length came over the network:
    // bound it and terminate a copy before it becomes an event.
    char text[64];
    int length = c->a;
    if (length < 0 || length > (int)sizeof text - 1)
        length = (int)sizeof text - 1;
    std::memcpy(text, c->text, (size_t)length);
    text[length] = '\0';
    const int range = c->b;
    const int h = players[player].humanIndex;
    const bool alive = h >= 0 && h < MAX_HUMANS && humans[h].inUse && humans[h].health > 0;
    if (roundState == ROUND_STATE_OVER || !alive) {
        PostTextEvent(TEXT_CHANNEL_NOTICE, text, player, range);
        return;
    }
    PostTextEvent(TEXT_CHANNEL_SPEECH, text, h, range);
    // What he says also comes out of the phone at the other end of his call
    // (first hand only) and out of every other walkie-talkie on the channel
    // of one he holds.
    for (int hand = 0; hand < 2; hand++) {
        const HumanSlot* slot = &humans[h].slots[hand];
        if (slot->count <= 0)
            continue;
        const int held = slot->items[0];
        if (held < 0 || held >= MAX_ITEMS || !items[held].inUse)
            continue;
        if (hand == 0 && items[held].type == ITEM_CELL_PHONE) {
            const int partner = items[held].linkedPhone;
            if (partner >= 0 && partner < MAX_ITEMS && partner != held && items[partner].inUse &&
                items[partner].linkedPhone == held)
                PostTextEvent(TEXT_CHANNEL_PHONE, text, partner, range);
        }
        if (items[held].type == ITEM_WALKIE_TALKIE) {
            const WalkieChannel* channel = &walkieChannels[items[held].channel & (WALKIE_CHANNEL_COUNT - 1)];
            const int count = channel->count < WALKIE_CHANNEL_CAPACITY ? channel->count : WALKIE_CHANNEL_CAPACITY;
            for (int k = 0; k < count; k++)
                if (channel->items[k] != held)
                    PostTextEvent(TEXT_CHANNEL_PHONE, text, channel->items[k], range);
        }
    }
}

namespace {

// Hand actions a command may ask for, and the queue entries they become.
constexpr int32_t HAND_ACTION_FIRST_SLOT_TAKE = 3;   // actions 3..7 take from slots 2..6
constexpr int32_t HAND_ACTION_LAST_SLOT_TAKE = 7;
constexpr int32_t HAND_ACTION_USE_KEY = 8;            // E: the pick-up request
constexpr int32_t HAND_ACTION_RELOAD = 1;
constexpr int32_t HAND_ACTION_THROW = 2;
constexpr float THROW_FACTOR = 8.0f;
constexpr int THROW_INPUT = 7;   // the input angle that carries the throw strength

// Cash stack inputs.
constexpr int32_t CASH_NEXT_BILL = 0;
constexpr int32_t CASH_PREVIOUS_BILL = 1;
constexpr int32_t CASH_TAKE_BILL = 2;   // 2 + the bill's index as the client shows it

constexpr int32_t PHONE_DIALLING_STATE = 1;
// A dial buffer at this value takes no further digit: one more would pass
// what an int32 holds.
constexpr int32_t DIAL_BUFFER_LIMIT = 100000000;

constexpr int ADMIN_LINE_SIZE = 64;

bool HumanValid(int h)
{
    return h >= 0 && h < MAX_HUMANS && humans[h].inUse;
}

bool ItemValid(int i)
{
    return i >= 0 && i < MAX_ITEMS && items[i].inUse;
}

int HandItem(const Human* h, int hand)
{
    const HumanSlot* s = &h->slots[hand];
    return s->count > 0 ? s->items[0] : -1;
}

// Queues a request of the human's hand-action ring through its one writer,
// which refuses a hand the request's kind does not take: a client could
// otherwise name a worn slot as the hand and have an item put there past
// the worn-slot action and its type rule.
void QueueHandRequest(int player, int human, int32_t kind, const PlayerCommand* c, int32_t param)
{
    if (!PushHandAction(human, kind, c->b, param))
        vl_debug_log("Player %d: hand action %d with hand %d refused", player, c->a, c->b);
}

void ApplyHandAction(int player, const PlayerCommand* c)
{
    const int hi = players[player].humanIndex;
    if (!HumanValid(hi))
        return;
    if (c->a >= HAND_ACTION_FIRST_SLOT_TAKE && c->a <= HAND_ACTION_LAST_SLOT_TAKE) {
        QueueHandRequest(player, hi, HAND_ACTION_WORN_SLOT, c, c->a - HAND_ACTION_FIRST_SLOT_TAKE);
    } else if (c->a == HAND_ACTION_USE_KEY) {
        QueueHandRequest(player, hi, HAND_ACTION_PICK_UP, c, 0);
    } else if (c->a == HAND_ACTION_RELOAD) {
        QueueHandRequest(player, hi, HAND_ACTION_COMBINE, c, 0);
    } else if (c->a == HAND_ACTION_THROW) {
        const float strength = THROW_FACTOR * players[player].inputs[THROW_INPUT];
        int32_t bits;
        std::memcpy(&bits, &strength, sizeof bits);
        QueueHandRequest(player, hi, HAND_ACTION_RELEASE, c, bits);
    }
}

void ClampCashSelection(int item)
{
    if (!ItemValid(item))
        return;
    Item* it = &items[item];
    if (it->cashSelected < 0)
        it->cashSelected = 0;
    if (it->cashSelected > it->cashTop)
        it->cashSelected = it->cashTop;
}

// Moves the selected bill of the stack in `hand` into the other hand.
void TakeCashBill(int human, int hand, int stack)
{
    Item* it = &items[stack];
    int selected = it->cashSelected;
    if (selected < 0 || selected >= CASH_MAX_BILLS)
        selected = 0;
    const int code = (int)((it->cashBills >> (CASH_BILL_BITS * selected)) & 7u);
    const int other = 1 - hand;
    const int target = HandItem(&humans[human], other);
    if (target == -1) {
        const Vec3 at = it->position;
        const Vec3 velocity = it->velocity;
        const Mat3 rotation = it->rotation;
        const int made = vl_CreateItem(ITEM_CASH_STACK, &at, &velocity, &rotation);
        if (made == -1)
            return;
        items[made].cashTop = 0;
        items[made].cashBills = (uint32_t)code;
        items[made].cashSelected = 0;
        PutItem(made, -1, human, other);
        RemoveCashBill(stack, selected);
    } else if (ItemValid(target) && items[target].type == ITEM_CASH_STACK) {
        if (InsertCashBill(target, 0, code))
            RemoveCashBill(stack, selected);
    }
}

void DialDigit(int item, int digit)
{
    Item* it = &items[item];
    if (it->phoneState != PHONE_DIALLING_STATE || it->cooldown != 0 || digit < 0 || digit > 9)
        return;
    if (it->shownNumber < 0 || it->shownNumber >= DIAL_BUFFER_LIMIT)
        return;
    const int32_t number = it->shownNumber * 10 + digit;
    it->shownNumber = number;
    if (isHost && effectSounds.keypadTone[digit] >= 0)
        PostItemSoundEvent(effectSounds.keypadTone[digit], item, 1.0f, 1.0f);
    it->dialedNumber = number;
    PostItemStateEvent(item);
}

void ApplyHeldItemInput(int player, const PlayerCommand* c)
{
    const int hi = players[player].humanIndex;
    if (!HumanValid(hi))
        return;
    const Human* h = &humans[hi];
    const int item = c->a;
    if (!ItemValid(item))
        return;
    int hand = -1;
    if (HandItem(h, 0) == item)
        hand = 0;
    if (HandItem(h, 1) == item)
        hand = 1;
    if (hand == -1)
        return;
    if (items[item].type == ITEM_COMPUTER)
        if (rulesCalls.computerKeyInput != nullptr)
            rulesCalls.computerKeyInput(item, c->b);
    if (!ItemValid(item))
        return;
    const int type = items[item].type;
    if (type == ITEM_CASH_STACK) {
        if (c->b == CASH_NEXT_BILL)
            items[item].cashSelected += 1;
        else if (c->b == CASH_PREVIOUS_BILL)
            items[item].cashSelected -= 1;
        else if (c->b >= CASH_TAKE_BILL && c->b - CASH_TAKE_BILL <= items[item].cashTop)
            TakeCashBill(hi, hand, item);
        ClampCashSelection(item);
    } else if (type == ITEM_CELL_PHONE || type == ITEM_PAY_PHONE) {
        DialDigit(item, c->b);
    }
}

void ApplyChat(int player, int entry)
{
    PlayerCommand* c = &players[player].commands[entry];
    // The text came over the network: terminate it inside its field before
    // any reader takes it for a string.
    c->text[sizeof c->text - 1] = '\0';
    if (rulesCalls.runChatCommand == nullptr || rulesCalls.runChatCommand(player, c->text) == 0)
        SpeakCommandText(player, entry);
}

void ApplyAdminCommand(int player, const PlayerCommand* c)
{
    if (!players[player].isAdmin)
        return;
    if (c->kind != COMMAND_BAN && c->kind != COMMAND_SET_RATING)
        return;
    if (c->a < 0 || c->a >= ServerAccountCount() || c->b < 0)
        return;
    char line[ADMIN_LINE_SIZE];
    const char* name = ServerAccountName(c->a);
    if (c->kind == COMMAND_BAN) {
        SetServerAccountBan(c->a, c->b);
        std::snprintf(line, sizeof line, "%s %d banned %d", name, c->a, c->b);
    } else {
        SetServerAccountRating(c->a, c->b);
        for (Player& p : players)
            if (p.inUse && p.accountIndex == c->a)
                p.crimePoints = c->b;
        std::snprintf(line, sizeof line, "%s %d rating %d", name, c->a, c->b);
    }
    if (isHost)
        PostTextEvent(TEXT_CHANNEL_ADMIN, line, -1, 0);
}

} // namespace

void UpdatePlayerRules(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return;
    Player* p = &players[player];
    if (p->commandRead < 0 || p->commandRead >= PLAYER_COMMAND_RING_SIZE)
        p->commandRead = 0;
    if (p->commandWrite < 0 || p->commandWrite >= PLAYER_COMMAND_RING_SIZE)
        p->commandWrite = 0;
    while (p->commandRead != p->commandWrite) {
        const int entry = p->commandRead;
        const PlayerCommand* c = &p->commands[entry];
        switch (c->kind) {
        case COMMAND_ACTION:
            ApplyHandAction(player, c);
            break;
        case COMMAND_ITEM_KEY:
            ApplyHeldItemInput(player, c);
            break;
        case COMMAND_TEXT:
            ApplyChat(player, entry);
            break;
        case COMMAND_MENU_CHOICE:
            ApplyMenuChoice(player, c->a, c->b);
            break;
        default:
            ApplyAdminCommand(player, c);
            break;
        }
        p->commandRead = (entry + 1) % PLAYER_COMMAND_RING_SIZE;
    }
}

void ResetPlayerCommands()
{
    speechRange = 1;
}
