/*
 * Draws a player's two hands and five pockets, plus the icon of an item on its way between them.
 * Slots 0 and 1 are the hands and 2 to 6 the pockets, and SlotAnchor gives the resting and the
 * moving icons the same positions. Contents come from the player's HUD summary, whose codes hold
 * the item type in the low byte and a state above it, while the human record supplies the action
 * in progress.
 */
#include "foundation/input_state.h"
#include "foundation/scancodes.h"
#include "hud/hud_assets.h"
#include "hud/hud_draw.h"
#include "hud/hud_panels.h"
#include "hud/hud_state.h"
#include "humans/hand_actions.h"
#include "humans/human.h"
#include "items/item.h"
#include "sim/player.h"

namespace {

constexpr int TYPE_GRENADE = 13;
constexpr int TYPE_OPEN_BRIEFCASE = 16;
constexpr int TYPE_CELL_PHONE = 25;
constexpr int TYPE_PAY_PHONE = 33;
constexpr int POCKET_COUNT = 5;

// Slot 0 is the right-hand one of the two upper places. Pockets stand 140 apart, from x = 212 for
// slot 2 to x = 772 for slot 6.
void SlotAnchor(int slot, float* x, float* y)
{
    if (slot == 0) {
        *x = 608;
        *y = 492;
    } else if (slot == 1) {
        *x = 416;
        *y = 492;
    } else {
        *x = 212 + 140 * (float)(slot - 2);
        *y = 544;
    }
}

void DrawIcon(int type, float x, float y, float scale, float r, float g, float b)
{
    const int entry = HudItemIcon(type);
    float w, h;
    if (!HudAtlasEntrySize(entry, &w, &h))
        return;
    HudAtlasEntry(entry, x, y, 0.5f * w * scale, 0.5f * h * scale, HUD_CENTER_X | HUD_BOTTOM, r, g, b, 1);
}

void DrawMovingIcon(int player, const Human& h)
{
    int source, target;
    // An actionHand other than 1 counts as hand 0, which keeps source and target within the two
    // hands.
    if (h.actionKind == HAND_ACTION_COMBINE) {
        source = h.actionHand == 1 ? 1 : 0;
        target = 1 - source;
    } else if (h.actionKind == HAND_ACTION_WORN_SLOT) {
        if (h.actionParam < 0 || h.actionParam >= POCKET_COUNT)
            return;
        const int pocket = h.actionParam + 2;
        const int hand = h.actionHand == 1 ? 1 : 0;
        // The hand's contents decide the direction: a filled hand sends its item to the pocket, an
        // empty one receives the pocket's.
        if (HudSummaryCount(player, hand) > 0) {
            source = hand;
            target = pocket;
        } else {
            source = pocket;
            target = hand;
        }
    } else {
        return;
    }
    if (HudSummaryCount(player, source) <= 0)
        return;
    float sx, sy, tx, ty;
    SlotAnchor(source, &sx, &sy);
    SlotAnchor(target, &tx, &ty);
    // At 25 percent from slot 0 to slot 2 the icon is at x = 0.75 * 608 + 0.25 * 212 = 509 and y =
    // 505.
    const float t = 0.01f * (float)h.actionPercent;
    DrawIcon(HudSummaryCode(player, source, 0) & 0xFF, (1 - t) * sx + t * tx, (1 - t) * sy + t * ty, 1, 1, 1, 1);
}

}  // namespace

void DrawHandsPanel(int player, int human)
{
    HudSelectFont(HUD_FONT_OSD);
    if (player < 0 || player >= MAX_PLAYERS || !HudHumanInUse(human)) {
        // The font was changed before the checks, so this early exit has to set it back as well.
        HudSelectFont(HUD_FONT_ROCKWELL);
        return;
    }
    const Human& h = humans[human];
    const int phone = HudSlotItem(human, 0);
    // The phone >= 0 test must come first, as it guards the index into items. While dialling, held
    // number keys do not highlight pockets below.
    const bool dialling = phone >= 0 && (items[phone].type == TYPE_CELL_PHONE || items[phone].type == TYPE_PAY_PHONE) &&
                          items[phone].phoneState == 1;

    DrawMovingIcon(player, h);

    for (int slot = 0; slot < 2; slot++) {
        float x, y;
        SlotAnchor(slot, &x, &y);
        HudRect(x + 8, y, 64, 32, HUD_CENTER_X | HUD_BOTTOM, 0, 0, 0, 0.25f);
        for (int e = 0; e < HudSummaryCount(player, slot); e++) {
            const int32_t code = HudSummaryCode(player, slot, e);
            // A code of 269 splits into type 13 and state 1. A grenade with state 0 loses green
            // and blue and is drawn red.
            const int type = code & 0xFF;
            const int32_t state = code >> 8;
            const bool unarmed = type == TYPE_GRENADE && state == 0;
            DrawIcon(type, x + 8, y, 1, 1, unarmed ? 0.0f : 1.0f, unarmed ? 0.0f : 1.0f);
            // For types with a capacity the state is printed as a number; for others 1 means a
            // magazine, larger values an empty one, and 0 prints nothing.
            if (HudTypeHasCapacity(type))
                HudTextf(x + 16, y, 8, HUD_BOTTOM, 1, 1, 1, 1, "%d", state);
            else if (state > 0 && type != TYPE_OPEN_BRIEFCASE)
                HudText(state == 1 ? "+magazine" : "+empty magazine", x + 8, y, 8, HUD_BOTTOM, 1, 1, 1, 1);
        }
    }

    for (int n = 1; n <= POCKET_COUNT; n++) {
        // The number shown and its key run from 1 to 5, the slots from 2 to 6.
        const int slot = n + 1;
        float x, y;
        SlotAnchor(slot, &x, &y);
        HudRect(x + 8, y, 64, 32, HUD_CENTER_X | HUD_BOTTOM, 0, 0, 0, 0.25f);
        HudRect(x + 8, y + 32, 64, 32, HUD_CENTER_X | HUD_BOTTOM, 0, 0, 0, 0.25f);
        // The chosen pocket's number stands out at twice the size.
        const float size = players[player].selectedPocket == slot ? 24 : 12;
        HudTextf(x, y - 32, size, HUD_BOTTOM, 1, 1, 1, 1, "%d", n);
        const bool held = keyDown[SCANCODE_1 + n - 1] && !dialling;
        for (int j = 0; j < HudSummaryCount(player, slot); j++) {
            const int type = HudSummaryCode(player, slot, j) & 0xFF;
            // Only the pocket's first entry turns green and grows by an eighth; further entries
            // stack 32 units apart.
            if (j == 0 && held)
                DrawIcon(type, x + 8, y + 32 * (float)j, 1.125f, 0, 1, 0);
            else
                DrawIcon(type, x + 8, y + 32 * (float)j, 1, 1, 1, 1);
        }
    }
    HudSelectFont(HUD_FONT_ROCKWELL);
}
