/*
 * Draws two columns of plain text: key hints for the local player and the screen of a spectator.
 * DrawHelpLines leaves early when no valid player, an open menu or a round-end page rules the
 * hints out, then picks lines from the item types in both hands and from the state packed into the
 * player's item summary. DrawSpectatorLine names the watched player, lists the keys, and lists the
 * human players who have no body.
 */
#include "hud/help_lines.h"

#include <cstdio>

#include "controls/local_input.h"
#include "hud/hud_draw.h"
#include "hud/hud_state.h"
#include "hud/main_hud.h"
#include "hud/round_end_screens.h"
#include "humans/human.h"
#include "items/item.h"
#include "sim/game_tick.h"
#include "sim/player.h"

namespace {

constexpr int TYPE_GRENADE = 13;
constexpr int TYPE_BRIEFCASE = 15;
constexpr int TYPE_OPEN_BRIEFCASE = 16;
// Compared with a cosine: 0.7 is a lean of about 45 degrees.
constexpr float UPRIGHT_LIMIT = 0.7f;

const char* const clickNames[2] = {"Left-click", "Right-click"};

// Stacks hints downward from y 136, 20 units apart. A hint that is not wanted is never passed to
// Line, so it leaves no gap.
struct HelpCursor
{
    float y = 136;

    void Line(const char* text)
    {
        HudText(text, 4, y, 20, HUD_SHADOW, 1, 1, 1, 1);
        y += 20;
    }
};

// A summary code holds the item type in its low byte and the item's state above it: 0x110 is type
// 16 in state 1. A negative code reads as state 0, so callers cannot tell it from a real state 0.
int SummaryState(int player, int slot)
{
    const int32_t code = HudSummaryCode(player, slot, 0);
    return code < 0 ? 0 : code >> 8;
}

}  // namespace

void DrawHelpLines()
{
    const int player = localPlayer;
    if (player < 0 || player >= MAX_PLAYERS || playerMenuOpen)
        return;
    // The hints are for a player looking at his body; over the full-screen
    // page of the team choice or the round's end they would be drawn across
    // its names and bonuses.
    if (hudHidden == 0 && RoundEndPageShown(player))
        return;
    // Drawn before the check for a body, so a player without one still sees this line.
    HudText("Press F1 to toggle help", 4, 96, 20, HUD_SHADOW, 1, 1, 1, 1);
    const int human = HudPlayerHuman(player);
    if (human == -1)
        return;
    HelpCursor cursor;
    // Slot 1 is the left hand and slot 0 the right; -1 means empty, and must be ruled out before
    // indexing items.
    const int left = HudSlotItem(human, 1);
    const int right = HudSlotItem(human, 0);
    if (left != -1 && HudTypeIsGun(items[left].type))
        cursor.Line("Press F to swap your weapon to your right hand");
    if (right != -1) {
        const int t = items[right].type;
        char line[64];
        if (t == TYPE_GRENADE) {
            cursor.Line("Press R to arm grenade");
            cursor.Line("Hold Q, move mouse up and release Q to throw");
        } else if (HudTypeIsGun(t)) {
            const int state = SummaryState(player, 0);
            if (left == -1 && (state == 0 || state == 3))
                cursor.Line("Press 2-5 to put a magazine in your left hand");
            // A magazine's type is its gun's type plus one, so only a magazine that fits this gun
            // gets a hint. Its own state, read from summary slot 1, is 0 when it is empty.
            if (left != -1 && items[left].type == t + 1)
                cursor.Line(SummaryState(player, 1) == 0 ? "Press Q to drop empty magazine" : "Press R to load magazine");
        } else if (t == TYPE_BRIEFCASE) {
            std::snprintf(line, sizeof line, "%s to open briefcase", clickNames[0]);
            cursor.Line(line);
        } else if (t == TYPE_OPEN_BRIEFCASE) {
            std::snprintf(line, sizeof line, "%s to close briefcase", clickNames[0]);
            cursor.Line(line);
            // Something in the left hand can go in, whatever the briefcase's state; only with that
            // hand empty does state 1 offer to take an item out.
            if (left != -1)
                cursor.Line("Press R to load item into briefcase");
            else if (SummaryState(player, 0) == 1)
                cursor.Line("Press R to unload item from briefcase");
        }
    }
    // m[4] is the upward part of the pelvis's own y axis: 1 when upright, 0 when lying flat.
    if (humans[human].bones[BONE_PELVIS].rotation.m[4] < UPRIGHT_LIMIT)
        cursor.Line("Hold CTRL to stand up");
}

void DrawSpectatorLine()
{
    HudText("Spectating", 512, 512, 16, HUD_CENTER_X | HUD_SHADOW, 1, 1, 1, 1);
    const int target = hudView.spectateTarget;
    // The target may have left or lost its player, so both are checked before the name is looked
    // up.
    if (HudHumanInUse(target) && HudPlayerInUse(humans[target].playerIndex))
        HudText(HudPlayerName(humans[target].playerIndex), 512, 528, 20, HUD_CENTER_X | HUD_SHADOW, 1, 1, 1, 1);
    HudText("Press Space to switch player", 512, 548, 16, HUD_CENTER_X | HUD_SHADOW, 1, 1, 1, 1);
    HudText("Press 1 for freecam", 512, 564, 16, HUD_CENTER_X | HUD_SHADOW, 1, 1, 1, 1);
    float y = 64;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const Player& p = players[i];
        // Bots and players with a body are passed over without using up a row.
        if (!p.inUse || p.isBot || p.humanIndex != -1)
            continue;
        HudText(HudPlayerName(i), 772, y, 20, HUD_SHADOW, 1, 1, 1, 1);
        HudAtlasEntry(PlayerVoiceIcon(i), 752, y, 20, 20, 0, 1, 1, 1, 1);
        y += 20;
    }
}
