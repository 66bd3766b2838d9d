/*
 * Holds the state the HUD layers share and the bounds-checked readers they use on the player,
 * human, item and item type tables. Each reader tests its index before touching a table and
 * answers a bad one with a neutral value: an empty string, false, 0 or -1. TakeHudInputSwitches
 * refreshes three fields of hudView, while ResetHud restores the shared state and passes the reset
 * on to the prompt lines and the dev views.
 */
#include "hud/hud_state.h"

#include <cstdio>
#include <cstring>

#include "controls/local_input.h"
#include "foundation/format.h"
#include "hud/dev_views.h"
#include "hud/hud_prompts.h"
#include "hud/target_marker.h"
#include "humans/human.h"
#include "items/item.h"
#include "sim/player.h"

HudView hudView;

const float teamColours[HUD_TEAM_COLOURS][3] = {
    {0.75f, 0.5625f, 0.1875f},
    {0.1875f, 0.375f, 0.5625f},
    {0.25f, 0.25f, 0.25f},
};

ScoreEntry scoreList[SCORE_LIST_SIZE];
int32_t scoreListCount;
int32_t scoreboardMouseWasDown;
int32_t playerNetWorth[256];

void FormatPhoneNumber(char* out, int size, int32_t number)
{
    const uint32_t n = (uint32_t)number;
    // Unsigned arithmetic keeps a minus sign out of the text. 5551234 prints as 555-1234; a larger
    // number widens the first part beyond three digits.
    std::snprintf(out, (size_t)size, "%03u-%04u", n / 10000u, n % 10000u);
}

void FormatMoney(char* out, int size, const char* prefix, int32_t amount)
{
    char digits[FORMAT_THOUSANDS_SIZE];
    ZDFormatThousands(digits, amount);
    std::snprintf(out, (size_t)size, "%s%s", prefix, digits);
}

const char* HudPlayerName(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return "";
    // Byte 31 of a name is always NUL; a replicated name is cut there anyway.
    players[player].name[PLAYER_NAME_SIZE - 1] = 0;
    // Points into the player table itself, so the text changes when the record does.
    return players[player].name;
}

bool HudPlayerInUse(int player)
{
    return player >= 0 && player < MAX_PLAYERS && players[player].inUse != 0;
}

int HudPlayerHuman(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return -1;
    int human = players[player].humanIndex;
    return HudHumanInUse(human) ? human : -1;
}

bool HudHumanInUse(int human)
{
    return human >= 0 && human < MAX_HUMANS && humans[human].inUse != 0;
}

bool HudItemInUse(int item)
{
    return item >= 0 && item < MAX_ITEMS && items[item].inUse != 0;
}

int HudSlotItem(int human, int slot)
{
    if (human < 0 || human >= MAX_HUMANS || slot < 0 || slot >= HUMAN_SLOT_COUNT)
        return -1;
    const HumanSlot& s = humans[human].slots[slot];
    if (s.count <= 0)
        return -1;
    // Only the range of the item index is checked below, not whether the item is in use;
    // HudItemInUse answers that.
    int item = s.items[0];
    return item >= 0 && item < MAX_ITEMS ? item : -1;
}

bool HudTypeIsGun(int type)
{
    return type >= 0 && type < MAX_ITEM_TYPES && itemTypes[type].isGun != 0;
}

bool HudTypeHasCapacity(int type)
{
    return type >= 0 && type < MAX_ITEM_TYPES && itemTypes[type].capacity > 0;
}

int HudSummaryCount(int player, int slot)
{
    if (player < 0 || player >= MAX_PLAYERS || slot < 0 || slot >= PLAYER_HANDS_SUMMARY_SLOTS)
        return 0;
    int count = players[player].handsSummary[slot].count;
    if (count < 0)
        return 0;
    // HudSummaryCode takes its bound from here, so the cut to 8 also keeps it from reading past
    // entry 7.
    return count > 8 ? 8 : count;
}

int32_t HudSummaryCode(int player, int slot, int entry)
{
    if (entry < 0 || entry >= HudSummaryCount(player, slot))
        return -1;
    return players[player].handsSummary[slot].codes[entry];
}

void TakeHudInputSwitches()
{
    hudView.bigMapShown = bigMapShown;
    hudView.mapToggleM = mapToggleM;
    hudView.aimMode = aimMode;
}

void ResetHud()
{
    std::memset(&hudView, 0, sizeof hudView);
    // Zero is not neutral for these three fields, so they are set after the memset: a target of 0,
    // for instance, would name human 0.
    hudView.cameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    hudView.cameraFocalScale = 1;
    hudView.spectateTarget = -1;
    std::memset(scoreList, 0, sizeof scoreList);
    scoreListCount = 0;
    scoreboardMouseWasDown = 0;
    std::memset(playerNetWorth, 0, sizeof playerNetWorth);
    std::memset(humanLabelCount, 0, sizeof humanLabelCount);
    std::memset(itemLabelCount, 0, sizeof itemLabelCount);
    ResetPromptLines();
    ResetDevViews();
}
