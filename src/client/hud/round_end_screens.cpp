/*
 * Draws the full-screen pages between rounds: the Eliminator story and win pages, and the money
 * standings in columns, with icons that mute a player when clicked. The standings work one column
 * at a time through shared globals: FillColumn leaves the players, their worth and the sort order
 * there, and DrawColumnRows draws whatever was left last, so the two calls must stay paired. Pages
 * with icons store the mouse button at their end, after the rows have been tested, so that a held
 * button counts as one press.
 */
#include "hud/round_end_screens.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "draw/gui.h"
#include "foundation/hash_sort.h"
#include "hud/hud_assets.h"
#include "hud/hud_draw.h"
#include "hud/hud_state.h"
#include "rules/corporation.h"
#include "rules/eliminator_mode.h"
#include "rules/game_rules.h"
#include "rules/mute_list.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

constexpr float COLUMN_STEP = 248;
constexpr float ICON_SIZE = 24;
// Equal to the icon size, so the icons of a column stack without gap or overlap.
constexpr float ROW_STEP = 24;
const char* const weekWinners[3] = {"Rireriz Wins!", "Vezudad Wins!", "VIZ Wins!"};

const char* CorporationName(int corporation)
{
    // The range test must come first, since it guards the table read; a null entry also gives an
    // empty text.
    if (corporation < 0 || corporation >= CORPORATION_NAME_COUNT || !corporationNames[corporation])
        return "";
    return corporationNames[corporation];
}

// A press is the button down now while it was up at the last page draw.
bool ClickedIn(float x, float y)
{
    // The far edges are excluded, so a click belongs to one icon: with rows at 128 and 152, y 152
    // hits the second one alone.
    return guiMouse.left && !scoreboardMouseWasDown && guiMouse.x >= x && guiMouse.x < x + ICON_SIZE &&
           guiMouse.y >= y && guiMouse.y < y + ICON_SIZE;
}

void DrawDayName()
{
    // Outside 0..6 nothing is drawn, which keeps the index within the seven days.
    if (roundNumber >= 0 && roundNumber <= 6)
        HudText(dayNames[roundNumber], 8, 16, 20, HUD_SHADOW, 1, 1, 1, 1);
}

// Fills scoreList with the column's players and orders them by worth.
void FillColumn(int column, int alsoCorporation)
{
    scoreListCount = 0;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const Player& p = players[i];
        if (!p.inUse || p.isBot)
            continue;
        // The second corporation lets one column gather two groups; callers without one pass the
        // column again.
        if (p.corporation != column && p.corporation != alsoCorporation)
            continue;
        int32_t worth = PlayerWorth(i);
        playerNetWorth[i] = worth;
        scoreList[scoreListCount++] = ScoreEntry{i, worth};
    }
    // Subtracting turns the largest worth into the smallest key, so an ascending sort puts the
    // richest first. Worth 100 gives 0x8FFFFF9B, 50 gives 0x8FFFFFCD and a debt of 1 gives
    // 0x90000000, still behind both in unsigned order.
    for (int i = 0; i < scoreListCount; i++)
        sortKeys[i] = 0x8FFFFFFFu - (uint32_t)scoreList[i].worth;
    sortCount = scoreListCount;
    ZDRadixSortKeys();
}

void DrawColumnRows(float x, float y0, const float colour[3])
{
    HudSelectFont(HUD_FONT_ROCKWELL);
    float y = y0;
    // sortOrder holds positions in scoreList, not player numbers, and -1 ends it early.
    for (int k = 0; k < scoreListCount && sortOrder[k] != -1; k++) {
        int entry = sortOrder[k];
        if (entry < 0 || entry >= scoreListCount)
            break;
        int player = scoreList[entry].player;
        if (player < 0 || player >= MAX_PLAYERS)
            player = 0;
        const Player& p = players[player];
        // While the round runs, the rows show neither icons nor mute switches.
        if (roundState != HUD_ROUND_RUNNING) {
            HudAtlasEntry(PlayerVoiceIcon(player), x, y, ICON_SIZE, ICON_SIZE, 0, 1, 1, 1, 1);
            // The local player's own icon is shown but does not react to clicks.
            if (player != localPlayer && ClickedIn(x, y))
                ToggleMutePlayer(player);
        }
        // While the round waits, name and phone number of a player who is not ready are drawn at
        // half brightness; the money keeps the full colour.
        const float f = roundState == HUD_ROUND_WAITING && !p.ready ? 0.5f : 1.0f;
        HudText(HudPlayerName(player), x + 24, y, 17.5f, HUD_SHADOW, colour[0] * f, colour[1] * f, colour[2] * f, 1);
        char phone[HUD_PHONE_TEXT_SIZE];
        FormatPhoneNumber(phone, sizeof phone, p.phoneNumber);
        HudText(phone, x + 24, y + 18, 10, HUD_SHADOW, colour[0] * f, colour[1] * f, colour[2] * f, 1);
        char money[HUD_MONEY_TEXT_SIZE];
        FormatMoney(money, sizeof money, "$", playerNetWorth[player]);
        // Right-aligned 8 units before the next column, which starts 248 further on.
        HudText(money, x + 240, y, 17.5f, HUD_RIGHT | HUD_SHADOW, colour[0], colour[1], colour[2], 1);
        y += ROW_STEP;
    }
    HudSelectFont(HUD_FONT_VCR);
}

void ColumnColour(int column, float out[3])
{
    // Must return before the table read below: the last column has no team colour and is white.
    if (column > 2) {
        out[0] = out[1] = out[2] = 1;
        return;
    }
    const float scale = column == 2 ? 1.5f : 1.0f;
    for (int c = 0; c < 3; c++)
        out[c] = teamColours[column][c] * scale;
}

// The names of one role of every team, joined with ", ".
std::string RosterLine(int32_t EliminatorTeam::*role)
{
    // The member pointer picks the role, so one loop serves the three rosters. The separator goes
    // before each name but the first, and no teams give an empty line.
    std::string line;
    for (int t = 0; t < eliminatorTeamCount && t < ELIMINATOR_MAX_TEAMS; t++) {
        if (t > 0)
            line += ", ";
        line += HudPlayerName(eliminatorTeams[t].*role);
    }
    return line;
}

void DrawWinPage()
{
    const bool plural = eliminatorTeamCount != 1;
    // A positive round value of corporation 0 marks a win for the humans; otherwise the title
    // follows the number of teams.
    const char* title = corporations[0].roundValue > 0 ? "Humans Win!" : plural ? "Eliminators Wins!" : "Eliminator Wins!";
    HudText(title, 256, 64, 32, HUD_SHADOW, 1, 0.25f, 0.25f, 1);
    const float blue[3] = {0.75f, 0.75f, 1};
    struct Roster
    {
        const char* one;
        const char* many;
        int32_t EliminatorTeam::*role;
        float y;
    };
    // Headings are 60 apart, with the names 20 below each heading.
    const Roster rosters[3] = {
        {"The Eliminator", "The Eliminators", &EliminatorTeam::eliminator, 128},
        {"The Savior", "The Saviors", &EliminatorTeam::savior, 188},
        {"The Protector", "The Protectors", &EliminatorTeam::protector, 248},
    };
    for (const Roster& r : rosters) {
        HudText(plural ? r.many : r.one, 4, r.y, 20, HUD_SHADOW, blue[0], blue[1], blue[2], 1);
        HudText(RosterLine(r.role).c_str(), 4, r.y + 20, 20, HUD_SHADOW, blue[0], blue[1], blue[2], 1);
    }
}

void DrawIntroPage()
{
    HudSelectFont(HUD_FONT_ROCKWELL);
    const int f = HUD_SHADOW;
    auto blue = [&](const char* text, float x, float y, float size) { HudText(text, x, y, size, f, 0.75f, 0.75f, 1, 1); };
    blue("THE ELIMINATOR", 256, 16, 32);
    blue("It is the present, the year 1985.", 4, 64, 20);
    blue("A machine built in the year 2019 has come back through time to end", 4, 84, 20);
    blue("the life of the one who would lead the resistance of the future.", 4, 104, 20);
    blue("The future has sent a defender back as well, to stop the machine.", 4, 124, 20);
    blue("The Eliminator", 4, 164, 24);
    blue("You must kill the future resistance leader.", 4, 188, 20);
    blue("A red box will appear in the HUD showing their last known location.", 4, 208, 20);
    blue("The Protector", 4, 248, 24);
    blue("You must stop The Eliminator, the only way to destroy it is with grenades.", 4, 272, 20);
    blue("Civilian/The Savior", 4, 312, 24);
    blue("Your goal is to survive, one of you is the future savior of mankind.", 4, 336, 20);

    HudText("The Players", 776, 98, 17.5f, HUD_SHADOW, 1, 1, 1, 1);
    // Reuses the shared list in player order without sorting; the worth of 0 is just a filler.
    scoreListCount = 0;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        if (players[i].inUse && !players[i].isBot)
            scoreList[scoreListCount++] = ScoreEntry{i, 0};
    }
    float y = 128;
    for (int k = 0; k < scoreListCount; k++) {
        const int player = scoreList[k].player;
        const Player& p = players[player];
        // The local player gets no icon here, and so no way to mute themselves.
        if (player != localPlayer) {
            HudAtlasEntry(PlayerVoiceIcon(player), 752, y, ICON_SIZE, ICON_SIZE, 0, 1, 1, 1, 1);
            if (ClickedIn(752, y))
                ToggleMutePlayer(player);
        }
        const float v = p.ready ? 1.0f : 0.5f;
        HudText(HudPlayerName(player), 776, y, 17.5f, HUD_SHADOW, 0.75f * v, 0.75f * v, v, 1);
        char phone[HUD_PHONE_TEXT_SIZE];
        FormatPhoneNumber(phone, sizeof phone, p.phoneNumber);
        HudText(phone, 776, y + 18, 10, HUD_SHADOW, 0.75f * v, 0.75f * v, v, 1);
        y += ROW_STEP;
    }
    // Saved after the loop: doing it earlier would make ClickedIn see the button as already down
    // and miss each press.
    scoreboardMouseWasDown = guiMouse.left;
}

}  // namespace

// Cash plus shares at a price kept in tenths, with the fraction cut off: 500 in cash and 10 shares
// at 125 tenths give 500 + 12.5 * 10 = 625. Players outside corporations 0..5 have no stock record
// to read, so their cash alone counts. The caller must pass a valid player number.
int PlayerWorth(int player)
{
    const Player& p = players[player];
    if (p.corporation < 0 || p.corporation > 5)
        return p.money;
    const float price = 0.1f * (float)stockRecords[p.corporation].priceTimesTen;
    return (int32_t)((float)p.money + price * (float)p.shares);
}

int PlayerVoiceIcon(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return -1;
    // Muted is tested first, so a muted player who talks still shows as muted.
    if (playerMuted[player])
        return HudVoiceIcon(HUD_VOICE_MUTED);
    if (players[player].talking)
        return HudVoiceIcon(HUD_VOICE_TALKING);
    return HudVoiceIcon(HUD_VOICE_SPEAKER);
}

void FormatSharePrice(char* out, int size, int32_t priceTenths, int32_t roundStartPrice, int roundOver)
{
    const int32_t price = priceTenths / 10;
    // A start price of 0 also takes the plain form, as the percentage below divides by it.
    if (!roundOver || roundStartPrice == 0) {
        std::snprintf(out, (size_t)size, "$%d", price);
        return;
    }
    // Works on whole dollars, the tenths already dropped: 1205 tenths is 120, and against a start
    // of 100 the change is 20, shown as "$120(+20%)".
    double change = (double)price * 100.0 / (double)roundStartPrice - 100.0;
    // Half away from zero.
    change += change > 0 ? 0.5 : change < 0 ? -0.5 : 0;
    const int32_t percent = (int32_t)change;
    // Tested after rounding, so exactly -50 still prints as a percentage, while 18 against 40 is
    // -55 and prints "$18(Split)". No change prints "(0%)" without a plus sign.
    if (percent < -50)
        std::snprintf(out, (size_t)size, "$%d(Split)", price);
    else if (percent > 0)
        std::snprintf(out, (size_t)size, "$%d(+%d%%)", price, percent);
    else
        std::snprintf(out, (size_t)size, "$%d(%d%%)", price, percent);
}

int DrawEliminatorIntro()
{
    if (roundState == HUD_ROUND_OVER)
        DrawWinPage();
    else if (roundState == HUD_ROUND_WAITING)
        DrawIntroPage();
    else
        return 0;
    // The intro page leaves the Rockwell font selected, so the usual one is restored here.
    HudSelectFont(HUD_FONT_VCR);
    return 0;
}

int DrawRoundEndScreen()
{
    if (weeklyRounds == 1) {
        DrawDayName();
        if (roundState == HUD_ROUND_OVER && roundNumber == 5) {
            int winner = 0;
            for (int k = 1; k < 3; k++) {
                // The strict comparison lets the lower-numbered corporation win when prices are
                // equal.
                if (stockRecords[k].priceTimesTen > stockRecords[winner].priceTimesTen)
                    winner = k;
            }
            HudText(weekWinners[winner], 512, 16, 30, HUD_CENTER_X | HUD_SHADOW, teamColours[winner][0],
                    teamColours[winner][1], teamColours[winner][2], 1);
        }
    }
    for (int column = 0; column < 4; column++) {
        const float x = 8 + COLUMN_STEP * (float)column;
        float colour[3];
        ColumnColour(column, colour);
        // Other modes that use this page get the player lists without names, prices or bonuses
        // above them.
        if (gameMode == HUD_MODE_ROUND && column <= 2) {
            HudText(CorporationName(column), x, 80, 20, HUD_SHADOW, colour[0], colour[1], colour[2], 1);
            char price[48];
            FormatSharePrice(price, sizeof price, stockRecords[column].priceTimesTen,
                             stockRecords[column].openingPriceWhole, roundState == HUD_ROUND_OVER);
            HudText(price, x + 240, 104, 17.5f, HUD_RIGHT | HUD_SHADOW, colour[0], colour[1], colour[2], 1);
            if (roundState == HUD_ROUND_OVER)
                HudTextf(x, 104, 17.5f, HUD_SHADOW, colour[0], colour[1], colour[2], 1, "Bonus:$%d",
                         corporations[column].roundValue);
        }
        // The fourth column lists corporation 3 together with the players who have none.
        FillColumn(column, column == 3 ? CORPORATION_NONE : column);
        DrawColumnRows(x, 128, colour);
    }
    scoreboardMouseWasDown = guiMouse.left;
    return 0;
}

int DrawVersusEndScreen()
{
    DrawDayName();
    if (roundState == HUD_ROUND_OVER && roundNumber == 5) {
        // Equal totals must be caught first, since the choice below would name corporation 0 the
        // winner.
        if (versusScores[0] == versusScores[1])
            HudText("Tie", 512, 16, 30, HUD_CENTER_X | HUD_SHADOW, 1, 1, 1, 1);
        else {
            const int winner = versusScores[1] > versusScores[0] ? 1 : 0;
            HudText(weekWinners[winner], 512, 16, 30, HUD_CENTER_X | HUD_SHADOW, teamColours[winner][0],
                    teamColours[winner][1], teamColours[winner][2], 1);
        }
    }
    // Column 2 is left out but its space is kept: column 3 still stands at 8 + 3 * 248 = 752.
    const int columns[3] = {0, 1, 3};
    for (int column : columns) {
        const float x = 8 + COLUMN_STEP * (float)column;
        float colour[3];
        ColumnColour(column, colour);
        if (column <= 1) {
            HudText(CorporationName(column), x, 80, 20, HUD_SHADOW, colour[0], colour[1], colour[2], 1);
            if (roundState == HUD_ROUND_OVER)
                HudTextf(x, 104, 17.5f, HUD_SHADOW, colour[0], colour[1], colour[2], 1, "Bonus:$%d",
                         corporations[column].roundValue);
            HudTextf(x, 124, 17.5f, HUD_SHADOW, colour[0], colour[1], colour[2], 1, "Total:$%d",
                     versusScores[column]);
        }
        // Column 3 lists corporation 3 or 7; bots (7) are never listed.
        FillColumn(column, column == 3 ? CORPORATION_BOTS : column);
        // Rows start 24 lower than on the Round page to leave room for the total at 124.
        DrawColumnRows(x, 152, colour);
    }
    scoreboardMouseWasDown = guiMouse.left;
    return 0;
}
