// The credits screen and the cells of the Escape menu's mute list.

#include "app/menu_screens.h"

#include <cstdio>
#include <cstring>

#include "app/main_loop.h"
#include "draw/batch.h"
#include "draw/front_end.h"
#include "draw/gl.h"
#include "draw/gui.h"
#include "draw/shapes.h"
#include "draw/text.h"
#include "net/master_server.h"
#include "rules/mute_list.h"
#include "sim/player.h"

namespace {

// Draws the credits in two halves that the front end calls separately while the credits screen is
// current: DispatchFrontEnd runs the Back button, and DrawFrontEndOverlay draws the fixed table of
// lines. The mute cell is independent of both and reads the player and mute arrays afresh on each
// call.
struct CreditLine {
    float y;
    int title;  // 1 a section title (grey), 0 a name (white)
    const char* text;
};

// Section titles and who is credited under them.
const CreditLine CREDIT_LINES[] = {
    {64, 1, "Design//Programming"},
    {96, 0, "The Velmora Team"},
    {144, 1, "Art"},
    {176, 0, "The Art Team"},
    {224, 1, "Design//Art"},
    {256, 0, "The Design Team"},
    {272, 0, "Contributors"},
    {320, 1, "Production"},
    {352, 0, "The Production Team"},
    {400, 1, "Community Manager"},
    {432, 0, "The Community Team"},
};

}  // namespace

void DrawCreditsBack()
{
    guiLayout.x = 4;
    guiLayout.y = 4;
    guiLayout.itemWidth = 160;
    guiLayout.itemHeight = 20;
    guiLayout.nextShortcut = SCANCODE_ESCAPE;
    if (vl_DrawMenuButton("Back"))
        menuScreen = MENU_MAIN;
}

void DrawCreditsMenu()
{
    for (const CreditLine& line : CREDIT_LINES) {
        float c = line.title ? 0.75f : 1.0f;
        vl_ZDDrawText(line.text, 16, line.y, 16, 0, c, c, c, 1);
    }
}

void DrawMuteCell(int p, float x, float y, float w, float h, int flags)
{
    // An index outside the player arrays draws nothing; this must come before players and
    // playerMuted are indexed.
    if (p < 0 || p >= MAX_PLAYERS)
        return;
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
    ZDDrawSolidRect(x, y, w, h, 0, 0.75f, 0.75f, 0.75f, 1);
    float inner = (flags & GUI_DRAW_HOT) ? 0.5f : 0.25f;
    // Insetting by 2 on each side leaves the lighter rectangle showing as a border; a hot cell
    // gets a brighter inside.
    ZDDrawSolidRect(x + 2, y + 2, w - 4, h - 4, 0, inner, inner, inner, 1);
    const Player* player = &players[p];
    const bool muted = playerMuted[p] != 0;
    const float mid = x + w / 2;
    char name[PLAYER_NAME_SIZE + 1];
    // The precision bounds the read as well, so a name filling its field without a terminator is
    // not overrun.
    std::snprintf(name, sizeof name, "%.*s", PLAYER_NAME_SIZE - 1, player->name);
    vl_ZDDrawText(name, mid, y + 2, players[p].talking && !muted ? 16.0f : 12.0f, TEXT_CENTER_X | TEXT_RAW, 1, 1,
                  1, 1);
    char phone[32];
    // Splits the number before its last four digits: 5551234 gives 555 and 1234, shown as
    // 555-1234.
    std::snprintf(phone, sizeof phone, "%03d-%04d", player->phoneNumber / 10000, player->phoneNumber % 10000);
    vl_ZDDrawText(phone, mid, y + 18, 12, TEXT_CENTER_X | TEXT_RAW, 1, 1, 1, 1);
    if (muted)
        vl_ZDDrawText("MUTED", mid, y + 30, 16, TEXT_CENTER_X, 1, 1, 1, 1);
}
