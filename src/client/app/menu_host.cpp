// The host set-up screen: game mode, player limit, round length and server
// name, and "Start", which begins a game with this program as the server.

#include "app/menu_screens.h"

#include "app/rule_files.h"
#include "app/settings.h"
#include "draw/front_end.h"
#include "draw/gui.h"
#include "rules/game_rules.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"

void DrawHostMenu()
{
    // 1. Back.
    guiLayout.itemWidth = 160;
    guiLayout.itemHeight = 20;
    guiLayout.nextShortcut = SCANCODE_ESCAPE;
    if (vl_DrawMenuButton("Back"))
        menuScreen = MENU_MAIN;

    // 2. The three modes in one row.
    guiLayout.itemWidth = 192;
    guiLayout.itemHeight = 24;
    guiLayout.y += 32;
    const float rowX = guiLayout.x;
    const float rowY = guiLayout.y;
    guiLayout.rowOriginX = rowX;
    guiLayout.rowOriginY = rowY;
    guiLayout.rowMode = 0;
    vl_DrawMenuButtonSelectable("World Mode", &gameType, GAME_MODE_WORLD);
    vl_DrawMenuButtonSelectable("Round Mode", &gameType, GAME_MODE_ROUND);
    vl_DrawMenuButtonSelectable("Eliminator Mode", &gameType, GAME_MODE_ELIMINATOR);
    // 3. Back to rows below it.
    ZDEndLayoutRow();
    guiLayout.x = rowX;
    guiLayout.y = rowY + guiLayout.itemHeight + GUI_ITEM_GAP + 16;

    // 4 - 6.
    vl_DrawMenuTextBox("Max Players", &maxNumOfPlayers, HOST_PLAYERS_MIN, HOST_PLAYERS_MAX);
    int* roundMinutes = &roundTime;
    if (gameType == GAME_MODE_ROUND)
        roundMinutes = &roundConfig.roundtime;
    else if (gameType == GAME_MODE_VERSUS)
        roundMinutes = &versusConfig.roundtime;
    vl_DrawMenuTextBox("Round Length", roundMinutes, ROUND_MINUTES_MIN, ROUND_MINUTES_MAX);
    ZDTextBox("Server Name", serverName, HOST_SERVER_NAME_MAX);

    // 7. Start.
    guiLayout.y += 32;
    guiLayout.nextShortcut = SCANCODE_S;
    if (vl_DrawMenuButton("Start"))
        StartHostedGame();
}
