// The character creation screen: gender and five looks sliders, shown on
// the rotating character preview that the main loop's overlay pass draws.

#include "app/menu_screens.h"

#include "app/settings.h"
#include "draw/gui.h"

namespace {
constexpr int HEAD_MAX = 4;
constexpr int EYE_COLOR_MAX = 7;
constexpr int HAIR_STYLE_MAX = 8;
constexpr int HAIR_COLOR_MAX = 11;
constexpr int SKIN_COLOR_MAX = 5;
}  // namespace

void DrawCharacterMenu()
{
    ZDPushItemSize(guiLayout.itemWidth, guiLayout.itemHeight);
    guiLayout.itemWidth = 192;
    guiLayout.itemHeight = 24;
    guiLayout.x = 4;
    guiLayout.y = 4;
    guiLayout.nextShortcut = SCANCODE_ESCAPE;
    if (vl_DrawMenuButton("Back"))
        menuScreen = MENU_MAIN;

    guiLayout.x = 32;
    guiLayout.y += 64;
    vl_DrawMenuButtonSelectable("Female", &playerGender, 0);
    vl_DrawMenuButtonSelectable("Male", &playerGender, 1);
    vl_DrawMenuSlider("Head", &playerHead, 0, HEAD_MAX, 1);
    vl_DrawMenuSlider("Eyes", &playerEyeColor, 0, EYE_COLOR_MAX, 1);
    vl_DrawMenuSlider("Hair", &playerHairStyle, 0, HAIR_STYLE_MAX, 1);
    vl_DrawMenuSlider("Hair Color", &playerHairColor, 0, HAIR_COLOR_MAX, 1);
    vl_DrawMenuSlider("Skin", &playerSkinColor, 0, SKIN_COLOR_MAX, 1);
    ZDPopItemSize();
}
