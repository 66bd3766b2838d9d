// Stand-ins for the server browser and the join screens until they land:
// both screens only say that joining is not available yet and offer "Back"
// (Escape). Each body is deleted when the real function of the same name is
// written (a second definition would not link); this file goes with the last
// of them.
#include "app/menu_screens.h"
#include "draw/gui.h"
#include "draw/text.h"

namespace {

void DrawNotAvailableScreen(int backScreen)
{
    guiLayout.x = 4;
    guiLayout.y = 4;
    guiLayout.itemWidth = 160;
    guiLayout.itemHeight = 20;
    guiLayout.nextShortcut = SCANCODE_ESCAPE;
    if (vl_DrawMenuButton("Back"))
        menuScreen = backScreen;
}

}  // namespace

void ResetServerList() {}

void DrawServerBrowser()
{
    DrawNotAvailableScreen(MENU_MAIN);
}

void DrawServerListHeader()
{
    vl_ZDDrawText("Joining a server is not available yet", 512, 240, 16, TEXT_CENTER_X, 1, 1, 1, 1);
}

void DrawConnectMenu()
{
    DrawNotAvailableScreen(MENU_MAIN);
}

void DrawConnectStatus()
{
    vl_ZDDrawText("Joining a server is not available yet", 512, 240, 16, TEXT_CENTER_X, 1, 1, 1, 1);
}
