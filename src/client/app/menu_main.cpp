// The front-end dispatch, the main menu with its title texts, and the
// practice and solo starts.

#include "app/menu_screens.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "app/app_main.h"
#include "app/main_loop.h"
#include "app/rule_files.h"
#include "app/settings.h"
#include "app/settings_check.h"
#include "controls/local_input.h"
#include "draw/front_end.h"
#include "draw/gui.h"
#include "draw/text.h"
#include "foundation/debug_console.h"
#include "foundation/profile_lock.h"
#include "game/game_tick.h"
#include "humans/character_preview.h"
#include "net/listen_server.h"
#include "net/replays.h"
#include "net/session.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/map_choice.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "world/binary_io.h"

namespace {

// The reference point of relative mouse motion (512, 320 on the virtual
// screen: a leftover of a 1024 x 640 screen, kept because the controls
// measure from it).
constexpr float MOUSE_CENTRE_X = 512.0f;
constexpr float MOUSE_CENTRE_Y = 320.0f;

void CopyListenServerName()
{
    std::memset(listenServerName, 0, sizeof listenServerName);
    size_t length = strnlen(serverName, LISTEN_SERVER_NAME_SIZE - 1);
    std::memcpy(listenServerName, serverName, length);
}

}  // namespace

void DispatchFrontEnd()
{
    switch (menuScreen) {
    case MENU_MAIN:
        DrawMainMenu();
        break;
    case MENU_SERVER_LIST:
        DrawServerBrowser();
        break;
    case MENU_CONNECT:
        DrawConnectMenu();
        break;
    case MENU_OPTIONS:
        DrawOptionsMenu();
        break;
    case MENU_HOST:
        DrawHostMenu();
        break;
    case MENU_CHARACTER:
        DrawCharacterMenu();
        break;
    case MENU_CREDITS:
        DrawCreditsBack();
        break;
    default:
        menuScreen = MENU_MAIN;
        break;
    }
}

char replayNotice[2][REPLAY_NOTICE_SIZE];

void TakeReplaySaveNote()
{
    if (inGame != 0 || replaySaveNote[0] == '\0')
        return;
    std::snprintf(replayNotice[0], REPLAY_NOTICE_SIZE, "%s", replaySaveNote);
    replayNotice[1][0] = '\0';
    replaySaveNote[0] = '\0';
}

void DrawFrontEndOverlay()
{
    // A host who left his game reads on the menu whether the recording an
    // admin asked to keep was written.
    if (menuScreen == MENU_MAIN)
        TakeReplaySaveNote();
    if (menuScreen != MENU_MAIN) {
        replayNotice[0][0] = '\0';
        replayNotice[1][0] = '\0';
        leaveNotice[0] = '\0';
    }
    switch (menuScreen) {
    case MENU_MAIN:
        DrawTitleText();
        break;
    case MENU_SERVER_LIST:
        DrawServerListHeader();
        break;
    case MENU_CONNECT:
        DrawConnectStatus();
        break;
    case MENU_CHARACTER:
        DrawCharacterPreview();
        break;
    case MENU_CREDITS:
        DrawCreditsMenu();
        break;
    default:
        break;
    }
}

void DrawTitleText()
{
    vl_ZDDrawText("Velmora", 512, 160, 16, TEXT_CENTER_X, 1, 1, 1, 1);
    vl_ZDDrawText("ALPHA /i/c", 512, 176, 16, TEXT_CENTER_X, 1, 1, 1, 1, PROTOCOL_VERSION,
                  'a' + PROTOCOL_REVISION);
    if (steamAvailable)
        vl_ZDDrawText("Steam", 16, 548, 12, 0, 1, 1, 1, 1);
    // The player must know before he changes his settings that they will not
    // be kept (another copy holds the per-user folder, or there is none).
    if (profileClosedReason[0] != 0)
        vl_ZDDrawText("Nothing is saved this run: /s", 512, 240, 12, TEXT_CENTER_X, 1.0f, 0.8f, 0.3f, 1.0f,
                      profileClosedReason);
    // Between the title and the buttons.
    for (int line = 0; line < 2; line++)
        if (replayNotice[line][0] != '\0')
            vl_ZDDrawText(replayNotice[line], 512, 232 + 20 * line, 16, TEXT_CENTER_X | TEXT_RAW, 1, 1, 1, 1);
    // Why a joined game ended without the player's asking, in the notice's
    // colour, above the buttons.
    if (leaveNotice[0] != '\0')
        vl_ZDDrawText(leaveNotice, 512, 292, 16, TEXT_CENTER_X | TEXT_RAW, 1.0f, 0.8f, 0.3f, 1.0f);
}

void DrawMainMenu()
{
    guiLayout.x = 352;
    guiLayout.y = 336;
    guiLayout.itemWidth = 320;
    guiLayout.itemHeight = 32;

    guiLayout.nextShortcut = SCANCODE_D;
    if (vl_DrawMenuButton("Practice"))
        StartPracticeGame();
    guiLayout.nextShortcut = SCANCODE_S;
    if (vl_DrawMenuButton("Start Game"))
        menuScreen = MENU_HOST;
    guiLayout.nextShortcut = SCANCODE_J;
    if (vl_DrawMenuButton("Join Game")) {
        ResetServerList();
        menuScreen = MENU_SERVER_LIST;
    }
    guiLayout.nextShortcut = SCANCODE_O;
    if (vl_DrawMenuButton("Options"))
        menuScreen = MENU_OPTIONS;
    if (vl_DrawMenuButton("Credits"))
        menuScreen = MENU_CREDITS;
    guiLayout.nextShortcut = SCANCODE_ESCAPE;
    if (vl_DrawMenuButton("Exit"))
        escapeState = ESCAPE_QUIT;

    ZDPushItemSize(guiLayout.itemWidth, guiLayout.itemHeight);
    guiLayout.x = 16;
    guiLayout.y = 464;
    guiLayout.itemWidth = 192;
    guiLayout.itemHeight = 24;
    guiLayout.nextShortcut = SCANCODE_C;
    if (vl_DrawMenuButton("Character"))
        menuScreen = MENU_CHARACTER;
    ZDPopItemSize();
}

void CaptureRelativeMouse()
{
    SDL_SetRelativeMouseMode(SDL_TRUE);
    int dx = 0, dy = 0;
    uint32_t mask = SDL_GetRelativeMouseState(&dx, &dy);
    mouseState.buttons = (int32_t)mask;
    mouseState.left = (int32_t)(mask & 1);
    mouseState.right = (int32_t)((mask >> 2) & 1);
    mouseState.centreX = MOUSE_CENTRE_X;
    mouseState.centreY = MOUSE_CENTRE_Y;
    mouseState.dx = (float)dx;
    mouseState.dy = (float)dy;
}

namespace {

// A game this program hosts for its own player alone: nobody joins it and
// it is announced nowhere.
void StartSinglePlayerSession()
{
    CopyListenServerName();
    maxPlayers = 1;
    isHost = 1;
    hostTakesPlayers = 0;
    hostListed = 0;
    StartGameSession();
}

}  // namespace

void StartPracticeGame()
{
    vl_debug_stage("Practice selected: start local game setup");
    CaptureRelativeMouse();
    gameMode = GAME_MODE_PRACTICE;
    roundLength = PRACTICE_ROUND_TICKS;
    // Practice keeps the map the menu chose; with none chosen it plays the
    // city that ships with the program.
    if (mapName[0] == '\0')
        std::snprintf(mapName, sizeof mapName, "%s", PRACTICE_DEFAULT_MAP);
    StartSinglePlayerSession();
}

int ParseSoloChoice(const char* choice, char map[MAP_NAME_SIZE], char building[SOLO_BUILDING_NAME_SIZE])
{
    static_assert(MAX_SAFE_FILE_NAME < MAP_NAME_SIZE && MAX_SAFE_FILE_NAME < SOLO_BUILDING_NAME_SIZE,
                  "a plain file name fits both");
    map[0] = '\0';
    building[0] = '\0';
    if (choice == nullptr)
        return 0;
    char wantedMap[MAX_SAFE_FILE_NAME + 1];
    std::snprintf(wantedMap, sizeof wantedMap, "%s", PRACTICE_DEFAULT_MAP);
    const char* name = choice;
    if (const char* slash = std::strchr(choice, '/')) {
        const size_t length = (size_t)(slash - choice);
        if (length > MAX_SAFE_FILE_NAME)
            return 0;
        std::memcpy(wantedMap, choice, length);
        wantedMap[length] = '\0';
        name = slash + 1;
    }
    if (!IsSafeFileName(wantedMap) || !IsSafeFileName(name))
        return 0;
    std::snprintf(map, MAP_NAME_SIZE, "%s", wantedMap);
    std::snprintf(building, SOLO_BUILDING_NAME_SIZE, "%s", name);
    return 1;
}

int StartSoloGame(const char* choice)
{
    char map[MAP_NAME_SIZE];
    char building[SOLO_BUILDING_NAME_SIZE];
    if (!ParseSoloChoice(choice, map, building)) {
        vl_debug_log("Solo game not started: \"%.64s\" names no building (-solo=<building> or "
                     "-solo=<map>/<building>, plain file names)",
                     choice ? choice : "");
        return 0;
    }
    vl_debug_stage("Solo selected: start the local game of one building");
    vl_debug_log("Solo game: building %s of map %s (F5 builds it again from its files)", building, map);
    CaptureRelativeMouse();
    gameMode = GAME_MODE_SOLO;
    roundLength = PRACTICE_ROUND_TICKS;
    std::memcpy(mapName, map, sizeof mapName);
    std::memcpy(soloBuildingName, building, sizeof soloBuildingName);
    StartSinglePlayerSession();
    return 1;
}

int StartReplayGame(const char* path)
{
    vl_debug_stage("Replay selected: load the file and start the viewer");
    replayNotice[0][0] = '\0';
    replayNotice[1][0] = '\0';
    if (!LoadReplay(path)) {
        // Said on the menu the viewer returns to, not only in the log: the
        // player asked for this file and sees the menu instead.
        const char* slash = std::strrchr(path, '/');
        std::snprintf(replayNotice[0], REPLAY_NOTICE_SIZE, "Replay %.60s not played:", slash ? slash + 1 : path);
        std::snprintf(replayNotice[1], REPLAY_NOTICE_SIZE, "%s", replayRefusal);
        menuScreen = MENU_MAIN;
        return 0;
    }
    CaptureRelativeMouse();
    isHost = 0;
    hostTakesPlayers = 0;
    hostListed = 0;
    replayPlaying = 1;
    StartGameSession();
    // The viewer shows the time played against the whole recording's.
    MeasureReplayLength();
    return 1;
}

int HostPlayerLimit(int setting)
{
    return setting < HOST_PLAYERS_MIN ? HOST_PLAYERS_MIN : setting > HOST_PLAYERS_MAX ? HOST_PLAYERS_MAX : setting;
}

void StartHostedGame()
{
    CaptureRelativeMouse();
    gameMode = gameType;
    CopyListenServerName();
    // The host screen edits the round length of the rule files.
    CopyRuleSettingsToReset();
    // One setting serves a dedicated server too, which takes more players:
    // the game runs with the menu's range and the setting keeps its value.
    maxPlayers = HostPlayerLimit(maxNumOfPlayers);
    if (maxPlayers != maxNumOfPlayers)
        NoteSettingsLine(CONFIG_FILE_NAME, maxNumOfPlayersLine,
                         "maxnumofplayers=%d is %s than a game hosted from the menu admits (%d..%d); %d is used, "
                         "the file keeps %d",
                         maxNumOfPlayers, maxNumOfPlayers < HOST_PLAYERS_MIN ? "less" : "more", HOST_PLAYERS_MIN,
                         HOST_PLAYERS_MAX, maxPlayers, maxNumOfPlayers);
    warmupPreset = HOST_WARMUP_TICKS;
    roundEndTime = HOST_ROUND_END_TICKS;
    gameSerial = 0;
    isHost = 1;
    roundLength = roundTime * TICKS_PER_MINUTE;
    hostTakesPlayers = 1;
    hostListed = 0;
    // Other copies find and join this game on the configured port; when
    // another program has it, the game runs on for this player alone.
    BindHostSocket();
    StartGameSession();
}

void ResetMenuState()
{
    menuScreen = MENU_MAIN;
    replayNotice[0][0] = '\0';
    replayNotice[1][0] = '\0';
    pushToTalkCapture = 0;
    joinState = 0;
    netTimer = 0;
}
