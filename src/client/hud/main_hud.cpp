/*
 * Draws the main HUD for the local player: clocks, status lines, role and result banners, the
 * backdrop and text of the information panel, the round-end pages and the chat. DrawMainHud runs
 * its steps back to front, so backdrops go down before the text on them, and the mode-specific
 * helpers test the game mode themselves, which lets one order serve every mode. Mission briefings
 * come from a template table that BuildBriefingRows filters and fills. Some helpers write a
 * closing NUL into shared name and message buffers before reading them, so drawing does modify
 * those tables.
 */
#include "hud/main_hud.h"
#include "foundation/scancodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/input_state.h"
#include "hud/dev_views.h"
#include "hud/hud_draw.h"
#include "hud/hud_state.h"
#include "hud/round_end_screens.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/message_feed.h"
#include "render/eliminator_roles.h"
#include "rules/corporation.h"
#include "rules/escort_mode.h"
#include "rules/game_rules.h"
#include "rules/mute_list.h"
#include "rules/offices_setup.h"
#include "rules/race_mode.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "world/building_placement.h"
#include "world/street_graph.h"

// [SECTION] Briefing rows
//
// Each mission kind's briefing is a list of row templates. A template names
// what fills its one or two placeholders; `when` keeps rows that depend on
// whether the mission has a location.

namespace {

// Selects the arguments FillBriefingRow passes for a row. The row's text is used as a printf
// format, so its placeholders must match the fill in number, order and type; a mismatch is
// undefined behaviour.
enum BriefingFill
{
    FILL_NONE,
    FILL_TYPE_NAME,         // the disk type's name
    FILL_CORP_A,
    FILL_CORP_B,
    FILL_VALUE,             // the mission's value
    FILL_TYPE_AND_VALUE,    // the disk type's name and the value
    FILL_CASH,              // the cash handed over
    FILL_STOCK,             // the estimated stock increase
    FILL_LANDMARK,          // the dead drop's landmark
    FILL_STREETS,           // the two streets beside the building, blank when unknown
};

enum BriefingWhen
{
    WHEN_ALWAYS,
    WHEN_NO_LOCATION,
    WHEN_LOCATION,
};

struct BriefingRow
{
    int8_t fill;
    int8_t when;
    // Null marks the end of a kind's list, while an empty string is a real blank line.
    const char* text;
};

// The longest lists use 9 of the 12 rows. Unused rows are zero-initialised, and their null text is
// what ends the list.
constexpr int BRIEFING_MAX_ROWS = 12;

const char* const VALUE_ROW = "Value:               $%d Bonus";
// The name comes first and the value second, the order in which FILL_TYPE_AND_VALUE passes them.
const char* const TYPE_VALUE_ROW = "%s value:               $%d Bonus";
const char* const TYPES_VALUE_ROW = "%ss value:               $%d Bonus";
const char* const DEAL_ROW = "Negotiate the best terms and execute the deal.";
const char* const CASH_ROW = "You have been provided with $%d.";

// Indexed by Mission.type, so the kinds must stay in this order. In kind 0 the rows for a known
// and an unknown location pair up, and either way seven lines result; in kind 2 a known location
// gives seven lines and an unknown one five.
const BriefingRow briefingRows[BRIEFING_MAX_KIND + 1][BRIEFING_MAX_ROWS] = {
    // 0: acquisition from a building
    {{FILL_NONE, WHEN_ALWAYS, "Acquisition:"},
     {FILL_NONE, WHEN_ALWAYS, "We have received reports that Zozevaza has disks containing"},
     {FILL_NONE, WHEN_ALWAYS, "data that would be of great benefit to one of our subsidiaries."},
     {FILL_NONE, WHEN_NO_LOCATION, "We do not know where the disk is located."},
     {FILL_TYPE_NAME, WHEN_LOCATION, "The %s is in a building near the"},
     {FILL_NONE, WHEN_NO_LOCATION, ""},
     {FILL_STREETS, WHEN_LOCATION, "%s and %s intersection"},
     {FILL_VALUE, WHEN_ALWAYS, VALUE_ROW},
     {FILL_STOCK, WHEN_ALWAYS, "Estimated stock increase:         %d%%"}},
    // 1: acquisition from a town car
    {{FILL_NONE, WHEN_ALWAYS, "Acquisition:"},
     {FILL_NONE, WHEN_ALWAYS, "We have received reports that Zozevaza has disks containing"},
     {FILL_NONE, WHEN_ALWAYS, "data that would be of great benefit to one of our subsidiaries."},
     {FILL_TYPE_NAME, WHEN_ALWAYS, "The %s is in a town car driving around the city."},
     {FILL_VALUE, WHEN_ALWAYS, VALUE_ROW}},
    // 2: transaction, our disk
    {{FILL_NONE, WHEN_ALWAYS, "Transaction:"},
     {FILL_NONE, WHEN_NO_LOCATION, "We have acquired a disk that has information that can be"},
     {FILL_NONE, WHEN_NO_LOCATION, "traded to another corporation for a good price."},
     {FILL_NONE, WHEN_LOCATION, "One of our agents has acquired a disk that has information"},
     {FILL_NONE, WHEN_LOCATION, "another corporation wants. It waits in a briefcase."},
     {FILL_LANDMARK, WHEN_LOCATION, "Dead drop location: %s"},
     {FILL_NONE, WHEN_LOCATION, ""},
     {FILL_NONE, WHEN_ALWAYS, DEAL_ROW},
     {FILL_TYPE_AND_VALUE, WHEN_ALWAYS, TYPE_VALUE_ROW}},
    // 3: transaction, their disk, with cash
    {{FILL_NONE, WHEN_ALWAYS, "Transaction:"},
     {FILL_CORP_A, WHEN_ALWAYS, "We have received reports that %s has acquired a disk"},
     {FILL_NONE, WHEN_ALWAYS, "with information that we would like to have."},
     {FILL_NONE, WHEN_ALWAYS, "Negotiate a price for the disk and execute the deal."},
     {FILL_CASH, WHEN_ALWAYS, CASH_ROW},
     {FILL_TYPE_AND_VALUE, WHEN_ALWAYS, TYPE_VALUE_ROW}},
    // 4: transaction, their disk, by force
    {{FILL_NONE, WHEN_ALWAYS, "Transaction:"},
     {FILL_CORP_A, WHEN_ALWAYS, "We have received reports that %s has acquired a disk"},
     {FILL_NONE, WHEN_ALWAYS, "with information that we would like to have."},
     {FILL_NONE, WHEN_ALWAYS, "Acquire the disk by any means necessary."},
     {FILL_TYPE_AND_VALUE, WHEN_ALWAYS, TYPE_VALUE_ROW}},
    // 5: three-way deal, trading our disk
    {{FILL_NONE, WHEN_ALWAYS, "Three-way Deal:"},
     {FILL_CORP_A, WHEN_ALWAYS, "We have received reports that %s has acquired a disk"},
     {FILL_NONE, WHEN_ALWAYS, "that we want for ourselves."},
     {FILL_NONE, WHEN_ALWAYS, "We hold a disk that a third corporation wants in trade."},
     {FILL_NONE, WHEN_ALWAYS, "Arrange the trades and execute the deal."},
     {FILL_TYPE_AND_VALUE, WHEN_ALWAYS, TYPE_VALUE_ROW}},
    // 6: three-way deal, by force
    {{FILL_NONE, WHEN_ALWAYS, "Three-way Deal:"},
     {FILL_CORP_A, WHEN_ALWAYS, "We have received reports that %s has acquired a disk"},
     {FILL_NONE, WHEN_ALWAYS, "that we want for ourselves."},
     {FILL_NONE, WHEN_ALWAYS, "Acquire the disk by any means necessary."},
     {FILL_TYPE_AND_VALUE, WHEN_ALWAYS, TYPE_VALUE_ROW}},
    // 7: double disk, our half
    {{FILL_NONE, WHEN_ALWAYS, "Double Disk:"},
     {FILL_NONE, WHEN_ALWAYS, "We have acquired a disk that contains some of the data"},
     {FILL_CORP_A, WHEN_ALWAYS, "that %s is seeking."},
     {FILL_NONE, WHEN_ALWAYS, ""},
     {FILL_NONE, WHEN_ALWAYS, DEAL_ROW},
     {FILL_TYPE_AND_VALUE, WHEN_ALWAYS, TYPES_VALUE_ROW}},
    // 8: double disk, both halves, with cash
    {{FILL_NONE, WHEN_ALWAYS, "Double Disk:"},
     {FILL_CORP_A, WHEN_ALWAYS, "We have received reports that %s and"},
     {FILL_CORP_B, WHEN_ALWAYS, "%s have each acquired a disk containing"},
     {FILL_NONE, WHEN_ALWAYS, "data on a new technology. We need both of the"},
     {FILL_NONE, WHEN_ALWAYS, "disks: one alone is worthless."},
     {FILL_NONE, WHEN_ALWAYS, ""},
     {FILL_NONE, WHEN_ALWAYS, DEAL_ROW},
     {FILL_CASH, WHEN_ALWAYS, CASH_ROW},
     {FILL_TYPE_AND_VALUE, WHEN_ALWAYS, TYPES_VALUE_ROW}},
    // 9: double disk, both halves, by force
    {{FILL_NONE, WHEN_ALWAYS, "Double Disk:"},
     {FILL_CORP_A, WHEN_ALWAYS, "We have received reports that %s and"},
     {FILL_CORP_B, WHEN_ALWAYS, "%s have each acquired a disk containing"},
     {FILL_NONE, WHEN_ALWAYS, "data on a new technology. We need both of the"},
     {FILL_NONE, WHEN_ALWAYS, "disks: one alone is worthless."},
     {FILL_NONE, WHEN_ALWAYS, ""},
     {FILL_NONE, WHEN_ALWAYS, "Acquire the disks by any means necessary."},
     {FILL_TYPE_AND_VALUE, WHEN_ALWAYS, TYPES_VALUE_ROW}},
};

constexpr int32_t LUNCH_START = 2592000;   // 12:00 in worldClock units
// 60 minutes of 3600 units each; twelve such hours make LUNCH_START.
constexpr int32_t WORLD_HOUR = 216000;
constexpr int32_t WORLD_MINUTE = 3600;
constexpr float PANEL_TEXT_SIZE = 16;

const char* CorporationName(int corporation)
{
    // A null entry counts as unnamed too, because handing null to %s is undefined.
    if (corporation < 0 || corporation >= CORPORATION_NAME_COUNT || !corporationNames[corporation])
        return "";
    return corporationNames[corporation];
}

const char* ItemTypeName(int type)
{
    if (type < 0 || type >= MAX_ITEM_TYPES)
        return "";
    // Forces an end onto the name, so that %s stops inside the array even when every byte of it
    // was filled.
    itemTypes[type].name[sizeof itemTypes[type].name - 1] = 0;
    return itemTypes[type].name;
}

// Returns null for an unknown street, where the other name helpers return an empty string, so that
// FillBriefingRow can drop the whole line instead of printing half an intersection.
const char* StreetName(int street)
{
    // MAX_STREETS protects the array and streetCount excludes entries beyond those in use.
    if (street < 0 || street >= MAX_STREETS || street >= streetCount)
        return nullptr;
    streets[street].name[STREET_NAME_SIZE - 1] = 0;
    return streets[street].name;
}

const char* LandmarkName(int landmark)
{
    if (landmark < 0 || landmark >= LANDMARK_COUNT)
        return "";
    landmarks[landmark].name[LANDMARK_NAME_SIZE - 1] = 0;
    return landmarks[landmark].name;
}

// out must hold HUD_LINE_BUFFER_SIZE characters; longer text is cut there. The caller has already
// decided that the row applies to this mission.
void FillBriefingRow(char* out, const BriefingRow& row, const Mission& m)
{
    const size_t size = HUD_LINE_BUFFER_SIZE;
    switch (row.fill) {
    case FILL_TYPE_NAME:
        std::snprintf(out, size, row.text, ItemTypeName(m.targetItemType));
        break;
    case FILL_CORP_A:
        std::snprintf(out, size, row.text, CorporationName(m.partnerCorp));
        break;
    case FILL_CORP_B:
        std::snprintf(out, size, row.text, CorporationName(m.secondPartnerCorp));
        break;
    case FILL_VALUE:
        std::snprintf(out, size, row.text, m.value);
        break;
    case FILL_TYPE_AND_VALUE:
        std::snprintf(out, size, row.text, ItemTypeName(m.targetItemType), m.value);
        break;
    case FILL_CASH:
        std::snprintf(out, size, row.text, m.funds);
        break;
    case FILL_STOCK:
        // Truncates to a whole percent: a value of 10000 gives 10001 * 0.0025 = 25.0025 and prints
        // 25, while 200 gives 0.
        std::snprintf(out, size, row.text, (int)((float)(m.value + 1) * 0.0025f));
        break;
    case FILL_LANDMARK:
        std::snprintf(out, size, row.text, LandmarkName(m.place));
        break;
    case FILL_STREETS: {
        // Emptied first, so an unknown building or street leaves a blank row that still takes its
        // line in the briefing.
        out[0] = 0;
        // Here place is an index into placedBuildings, whereas FILL_LANDMARK reads the same field
        // as a landmark index; the row template decides which meaning applies.
        int place = m.place;
        if (place < 0 || place >= placedBuildingCount || !placedBuildings)
            break;
        const char* a = StreetName(placedBuildings[place].streetA);
        const char* b = StreetName(placedBuildings[place].streetB);
        if (a && b)
            std::snprintf(out, size, row.text, a, b);
        break;
    }
    default:
        // Rows without a fill pass through %s, so a percent sign in their text would print as it
        // stands.
        std::snprintf(out, size, "%s", row.text);
        break;
    }
}

void Text(const char* text, float x, float y, float size, int flags, float r, float g, float b, float a)
{
    HudText(text, x, y, size, flags, r, g, b, a);
}

// The text is anchored by its right edge at x = 1020, so a longer prefix grows to the left and the
// digits stay in place.
void DrawClock(const char* prefix, int32_t ticks, int tenths)
{
    int32_t d[4];
    TickClockDigits(ticks, d);
    if (tenths)
        HudTextf(1020, 4, 24, HUD_RIGHT, 1, 1, 1, 1, "%s%d:%d%d.%d", prefix, d[0], d[1], d[2], d[3]);
    else
        HudTextf(1020, 4, 24, HUD_RIGHT, 1, 1, 1, 1, "%s%d:%d%d", prefix, d[0], d[1], d[2]);
}

int LocalRole(int player)
{
    return players[player].corporation;
}

int SaviorPlayer()
{
    // A replicated index above the table names player 0.
    return eliminatorSavior >= 0 && eliminatorSavior < MAX_PLAYERS ? eliminatorSavior : 0;
}

void DrawRoleBanner(int player)
{
    // Limits the banner to the first 600 ticks of a running round, ten seconds at 60 ticks a
    // second.
    if (gameMode != HUD_MODE_ELIMINATOR || roundState != HUD_ROUND_RUNNING || roundElapsed > 599)
        return;
    // Stays opaque up to tick 420 and then fades over the last 180: tick 510 gives 90 / 180 = 0.5.
    const float alpha = std::min((float)(600 - roundElapsed) / 180.0f, 1.0f);
    const int flags = HUD_CENTER_X | HUD_SHADOW;
    switch (LocalRole(player)) {
    case HUD_ROLE_ELIMINATOR:
        Text("You are the Eliminator", 512, 272, 32, flags, 0.75f, 0, 0, alpha);
        break;
    case HUD_ROLE_PROTECTOR:
        Text("You are the Protector", 512, 272, 32, flags, 0.75f, 0.75f, 1, alpha);
        HudTextf(512, 304, 32, flags, 0.75f, 0.75f, 1, alpha, "The Savior is %s", HudPlayerName(SaviorPlayer()));
        break;
    case HUD_ROLE_CIVILIAN:
        Text("You are a Civilian", 512, 272, 32, flags, 0.75f, 0.75f, 0.75f, alpha);
        break;
    default:
        break;
    }
}

// Walks the feed oldest first over the 255 slots after the write index.
template <typename Visit>
void WalkFeed(Visit visit)
{
    // Masking brings any index into the ring and works only while FEED_MESSAGE_COUNT is a power of
    // two.
    const int start = feedIndex & (FEED_MESSAGE_COUNT - 1);
    // The slot at the write index is the stop mark and is not visited: a start of 255 walks slots
    // 0 to 254.
    for (int k = (start + 1) & (FEED_MESSAGE_COUNT - 1); k != start; k = (k + 1) & (FEED_MESSAGE_COUNT - 1))
        visit(feedMessages[k]);
}

void DrawCentreMessages()
{
    if (gameMode != HUD_MODE_ELIMINATOR || roundState != HUD_ROUND_RUNNING)
        return;
    float y = 80;
    WalkFeed([&](FeedMessage& m) {
        // DrawChatFeed takes kinds 0, 4 and 6, so no message appears in both places.
        if (m.kind != 3 || m.life <= 0 || m.textLength <= 0)
            return;
        char line[HUD_LINE_BUFFER_SIZE];
        m.text[FEED_MESSAGE_TEXT_SIZE - 1] = 0;
        std::snprintf(line, sizeof line, "%s", m.text);
        // Alpha follows the remaining life: 200 gives 1 and 100 gives 0.5, so a message fades over
        // its last 200 units.
        Text(line, 512, y, 24, HUD_CENTER_X | HUD_SHADOW, 0.75f, 0.75f, 1, (float)m.life * 0.005f);
        // Reached only for a message that was drawn, so skipped ones leave no gap.
        y += 24;
    });
}

void DrawBriefings(int corporation)
{
    const float black[4] = {0, 0, 0, 1};
    HudTextf(520, 96, PANEL_TEXT_SIZE, 0, 0, 0, 0, 1, "%s", CorporationName(corporation));
    Text("Missions:", 520, 128, PANEL_TEXT_SIZE, 0, 0, 0, 0, 1);
    float y = 160;
    int listed = 0;
    // One buffer serves all missions in turn; each mission's rows are drawn before the next one
    // overwrites them.
    char rows[BRIEFING_MAX_ROWS][HUD_LINE_BUFFER_SIZE];
    for (int k = 0; k < CORPORATION_MISSION_SLOTS; k++) {
        // Missions may occupy any of the slots, so a free one is passed over instead of ending the
        // list.
        if (!corporations[corporation].missions[k].fields.inUse)
            continue;
        listed++;
        int n = BuildBriefingRows(corporation, k, rows, BRIEFING_MAX_ROWS);
        for (int i = 0; i < n; i++) {
            Text(rows[i], 520, y, PANEL_TEXT_SIZE, 0, black[0], black[1], black[2], black[3]);
            y += 16;
        }
    }
    if (listed == 0) {
        // Counts from noon, so one range test covers the lunch hour: a worldClock of 2700000 gives
        // 108000, half past twelve, and shows the lunch line. From 13:00 on the other text
        // appears.
        int32_t t = worldClock - LUNCH_START;
        const char* line = t >= 0 && t < WORLD_HOUR ? "Lunch break" : "No current missions";
        Text(line, 520, y, PANEL_TEXT_SIZE, 0, 0, 0, 0, 1);
    }
}

void DrawInformationPanel(int player)
{
    const int mode = gameMode;
    if (mode != HUD_MODE_ROUND && mode != HUD_MODE_WORLD && mode != HUD_MODE_ELIMINATOR)
        return;
    // The Eliminator condition matches the one DrawMainHud uses for the grey backdrop, so this
    // black text is not drawn without it.
    if (!hudView.bigMapShown || (mode == HUD_MODE_ELIMINATOR && roundState != HUD_ROUND_RUNNING))
        return;
    const Player& p = players[player];
    if (p.corporation == -1)
        return;
    // In this mode the corporation field holds a role, so it must not reach DrawBriefings as a
    // corporation index.
    if (mode == HUD_MODE_ELIMINATOR) {
        switch (p.corporation) {
        case HUD_ROLE_CIVILIAN:
            Text("You are a Civilian", 520, 80, PANEL_TEXT_SIZE, 0, 0, 0, 0, 1);
            break;
        case HUD_ROLE_ELIMINATOR:
            Text("You are the Eliminator", 520, 80, PANEL_TEXT_SIZE, 0, 0, 0, 0, 1);
            break;
        case HUD_ROLE_PROTECTOR:
            Text("You are the Protector", 520, 80, PANEL_TEXT_SIZE, 0, 0, 0, 0, 1);
            HudTextf(520, 112, PANEL_TEXT_SIZE, 0, 0, 0, 0, 1, "The Savior is %s", HudPlayerName(SaviorPlayer()));
            break;
        default:
            break;
        }
    } else if (mode == HUD_MODE_WORLD) {
        DrawPlayerCard(player, p.corporation);
    } else if (p.corporation >= 0 && p.corporation <= 2) {
        // DrawBriefings indexes corporations without a check of its own and relies on the range
        // test above.
        DrawBriefings(p.corporation);
    }
}

void DrawWorldStatus(int player)
{
    if (gameMode != HUD_MODE_WORLD)
        return;
    const Player& p = players[player];
    const int32_t minutes = (worldClock / WORLD_MINUTE) % 60;
    // Minutes are printed as two separate digits to keep the leading zero: a worldClock of 2610000
    // is minute 725, which shows as 12:05.
    HudTextf(1020, 4, 24, HUD_RIGHT, 1, 1, 1, 1, "%d:%d%d", WorldClockHour(worldClock), minutes / 10, minutes % 10);
    char money[HUD_MONEY_TEXT_SIZE];
    FormatMoney(money, sizeof money, "$", p.money);
    Text(money, 4, 4, 24, 0, 1, 1, 1, 1);
    if (p.crimePoints > 0)
        HudTextf(768, 4, 24, 0, 1, 0, 0, 1, "Wanted Level:%d", p.crimePoints);
    // The division rounds down, so the last 59 ticks of the wait read 0.
    if (p.menu == 1 && p.respawnDelay > 0)
        HudTextf(512, 336, 24, HUD_CENTER_X, 1, 1, 1, 1, "Respawn in %d", p.respawnDelay / 60);
}

void DrawModeClocks()
{
    if (gameMode == HUD_MODE_RACE) {
        if (roundState == HUD_ROUND_WAITING)
            DrawClock("Start: ", roundTimer, 0);
        else if (roundState == HUD_ROUND_RUNNING) {
            // The race clock is the only one drawn with tenths; until it rises above zero the text
            // stands in for it.
            if (raceClock <= 0)
                Text("Get Ready", 1020, 4, 24, HUD_RIGHT, 1, 1, 1, 1);
            else
                DrawClock("", raceClock, 1);
        }
    }
    if (gameMode == HUD_MODE_ROUND || gameMode == HUD_MODE_ELIMINATOR || gameMode == HUD_MODE_VERSUS) {
        HudSelectFont(HUD_FONT_OSD);
        if (roundState == 0 || roundState == HUD_ROUND_WAITING)
            DrawClock("Start: ", roundTimer, 0);
        else if (roundState == HUD_ROUND_RUNNING)
            DrawClock("", roundTimer, 0);
        else if (roundState == HUD_ROUND_OVER)
            DrawClock("Restart: ", roundTimer, 0);
        // Puts the font back for the steps that follow, since the selection outlasts this
        // function.
        HudSelectFont(HUD_FONT_VCR);
    }
}

void DrawRoundEndPage(int player)
{
    if (!RoundEndPageShown(player))
        return;
    // Round-end pages differ by mode; modes other than these two share the general screen.
    if (gameMode == HUD_MODE_ELIMINATOR)
        DrawEliminatorIntro();
    else if (gameMode == HUD_MODE_VERSUS)
        DrawVersusEndScreen();
    else
        DrawRoundEndScreen();
}

void DrawChatFeed(int player)
{
    // This font stays selected on return. The chat is the last step of DrawMainHud, so no later
    // step there inherits it.
    HudSelectFont(HUD_FONT_ROCKWELL);
    const int human = players[player].humanIndex;
    // True when the round is over or the local player has no living human; chat from other players
    // is shown only then. The in-use test must come before the health read, because it also proves
    // the index is in range.
    const bool everyone = roundState == HUD_ROUND_OVER || !HudHumanInUse(human) || humans[human].health < 1;
    float y = 400;
    WalkFeed([&](FeedMessage& m) {
        if ((m.kind != 0 && m.kind != 4 && m.kind != 6) || m.life <= 0 || m.textLength <= 0)
            return;
        m.text[FEED_MESSAGE_TEXT_SIZE - 1] = 0;
        const float alpha = (float)m.life * 0.005f;
        char line[HUD_LINE_BUFFER_SIZE];
        float r = 1, g = 1, b = 1;
        if (m.kind == 6) {
            // Kind 6 is drawn in red and only for the player its subject names. It skips the
            // sender rules below, so neither the everyone flag nor the mute list affects it.
            if (m.subject != player)
                return;
            std::snprintf(line, sizeof line, "%s", m.text);
            g = 0;
            b = 0;
        } else {
            // A subject of -1 means the line has no sender; such lines reach living players during
            // a round as well.
            if (!everyone && m.subject != -1)
                return;
            // Only kind 0 gets a name prefix and the mute test. Kind 4 falls through to the plain
            // text even when it has a subject.
            if (m.kind == 0 && m.subject != -1) {
                // A sender outside the player table is nobody's line to show.
                if (m.subject < 0 || m.subject >= MAX_PLAYERS || playerMuted[m.subject])
                    return;
                std::snprintf(line, sizeof line, "%s: %s", HudPlayerName(m.subject), m.text);
            } else {
                std::snprintf(line, sizeof line, "%s", m.text);
            }
        }
        Text(line, 4, y, 20, HUD_SHADOW, r, g, b, alpha);
        // The early returns above skip this step, so filtered lines take no space.
        y += 20;
    });
}

}  // namespace

// Splits ticks, 60 to the second, into minutes, tens of seconds, seconds and tenths: 5430 ticks
// give 1, 3, 0 and 5, shown as 1:30.5. The minutes are not wrapped, so digits[0] can exceed 9.
void TickClockDigits(int32_t ticks, int32_t digits[4])
{
    digits[0] = ticks / 3600;
    digits[1] = (ticks / 600) % 6;
    digits[2] = (ticks / 60) % 10;
    digits[3] = (ticks / 6) % 10;
}

int32_t WorldClockHour(int32_t clock)
{
    // Twelve-hour form: hours 0 and 12 both leave 0 here and read as 12, while hour 13 reads as 1.
    int32_t hour = (clock / WORLD_HOUR) % 12;
    return hour == 0 ? 12 : hour;
}

// Writes at most maxRows finished lines and returns how many; rows must have room for that many.
// An index or mission kind out of range gives 0 and leaves rows untouched.
int BuildBriefingRows(int corporation, int mission, char rows[][HUD_LINE_BUFFER_SIZE], int maxRows)
{
    if (corporation < 0 || corporation >= CORPORATION_COUNT || mission < 0 || mission >= CORPORATION_MISSION_SLOTS)
        return 0;
    const Mission& m = corporations[corporation].missions[mission].fields;
    // A kind outside the table has nothing to brief.
    if (m.type < 0 || m.type > BRIEFING_MAX_KIND)
        return 0;
    const bool located = m.place != -1;
    int n = 0;
    for (const BriefingRow& row : briefingRows[m.type]) {
        // Either the null text that ends a shorter list or a full output buffer stops the loop.
        if (!row.text || n >= maxRows)
            break;
        // Dropped rows do not advance n, so the output has no holes where a template did not
        // apply.
        if ((row.when == WHEN_LOCATION && !located) || (row.when == WHEN_NO_LOCATION && located))
            continue;
        FillBriefingRow(rows[n++], row, m);
    }
    return n;
}

bool RoundEndPageShown(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return false;
    // Three separate reasons show the page: the team choice menu while a round is waiting, a
    // finished round in any mode, or H held down in Round and Versus mode, which works in the
    // middle of a round too.
    return (roundState == HUD_ROUND_WAITING && players[player].menu == PLAYER_MENU_TEAM_CHOICE) ||
           roundState == HUD_ROUND_OVER ||
           ((gameMode == HUD_MODE_ROUND || gameMode == HUD_MODE_VERSUS) && keyDown[SCANCODE_H]);
}

int DrawMainHud()
{
    const int player = localPlayer;
    // Stands guard for the helpers below, several of which index players without a test of their
    // own.
    if (player < 0 || player >= MAX_PLAYERS)
        return 0;
    const Player& p = players[player];

    // With a delay of 3 the line reads 3 at tick 0, 2 from tick 60 and 1 up to tick 179, and is
    // gone at tick 180.
    if (gameMode == HUD_MODE_VERSUS && roundState == HUD_ROUND_RUNNING && roundElapsed < hudView.versusMoveDelay * 60)
        HudTextf(512, 16, 24, HUD_CENTER_X | HUD_SHADOW, 1, 1, 1, 1, "Start in %d",
                 hudView.versusMoveDelay - roundElapsed / 60);

    if (gameMode == HUD_MODE_ESCORT && roundState == HUD_ROUND_RUNNING && escortResult != 0) {
        // The darkness depends on the time left: clear at a roundTimer of 300, half at 150 and
        // opaque at 0. It is drawn before the result text so that the text stays readable.
        HudRect(0, 0, 1024, 576, 0, 0.0625f, 0.0625f, 0.0625f, 1.0f - (float)roundTimer / 300.0f);
        if (escortResult == 1)
            Text("Success", 512, 320, 40, HUD_CENTER_X, 1, 1, 1, 1);
        else if (escortResult == 2)
            Text("Failed", 512, 320, 40, HUD_CENTER_X, 1, 1, 1, 1);
    }

    // Opaque and full-screen, so it hides whatever was drawn before it, the countdown and the
    // Escort result included. The pages and the chat must therefore come after it.
    if (p.menu == PLAYER_MENU_TEAM_CHOICE || roundState == HUD_ROUND_OVER)
        HudRect(0, 0, 1024, 576, 0, 0.0625f, 0.0625f, 0.0625f, 1);

    // Backdrop for the right half of the screen; DrawInformationPanel writes on it from x = 520
    // and so has to run later.
    if (hudView.bigMapShown && !(gameMode == HUD_MODE_ELIMINATOR && roundState != HUD_ROUND_RUNNING))
        HudRect(512, 32, 512, 512, 0, 0.75f, 0.75f, 0.75f, 1);

    DrawRoleBanner(player);
    DrawCentreMessages();
    DrawInformationPanel(player);
    DrawWorldStatus(player);
    DrawModeClocks();
    DrawRoundEndPage(player);
    // Drawn after the round-end page so that chat stays visible on top of it.
    DrawChatFeed(player);
    return 0;
}
