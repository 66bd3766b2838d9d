// The state the front end shares with the rest of the program: which
// full-screen menu screen shows while no game runs, and whether a game runs.
// The app's menus and main loop drive them; the session start and leave, the
// controls and the in-game menus switch them, so they live here with the GUI
// toolkit, below every folder that does.
#pragma once

#include "foundation/scancodes.h"

enum MenuScreen {
    MENU_MAIN = 0,
    MENU_SERVER_LIST = 1,
    MENU_CONNECT = 2,
    MENU_OPTIONS = 3,
    MENU_HOST = 4,
    MENU_CHARACTER = 5,
    MENU_CREDITS = 6,
};

extern int menuScreen;   // a MenuScreen value
extern int inGame;       // 1 while a game runs

// Both back to the start-up state (main menu, no game).
void ResetFrontEndState();
