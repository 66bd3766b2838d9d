/*
 * Defines two globals whose zero start values match the reset.
 */
#include "draw/front_end.h"

int menuScreen;
int inGame;

void ResetFrontEndState()
{
    menuScreen = MENU_MAIN;
    inGame = 0;
}
