// The front-end screens driven through the GUI with injected pointer and
// keys: main-menu routes and the practice start, the host start values and
// clamps, character looks, the options screen's push-to-talk capture, and
// the dispatch of unknown screens.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "app/rule_files.h"
#include "app/settings.h"
#include "draw/front_end.h"
#include "draw/gui_fixture.h"
#include "foundation/debug_console.h"
#include "foundation/settings_values.h"
#include "models/key_names.h"
#include "foundation/platform.h"
#include "net/listen_server.h"
#include "net/session.h"
#include "net/net_reset.h"
#include "net/server_browser.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/mode_services.h"
#include "rules/mute_list.h"
#include "rules/rules_reset.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "world/world_memory.h"
#include "support/temp_dir.h"

namespace {

constexpr int SC_C = 6;
constexpr int SC_D = 7;
constexpr int SC_O = 18;
constexpr int SC_S = 22;
constexpr int SC_V = 25;

class MenuTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ResetAll();
        FillKeyNames();
    }
    void TearDown() override
    {
        ResetAll();
        GuiTest::TearDown();
    }
    static void ResetAll()
    {
        ResetMenuState();
        ResetMainLoopState();
        ResetNetState();
        ResetRulesState();
        ClearSettingsValues();
        ClearRuleConfigs();
        isHost = 0;
        gameMode = 0;
    }

    // One front-end frame with this input.
    void Step(float x, float y, int left, std::initializer_list<Key> keys = {}, int mask = -1)
    {
        Frame(x, y, left, keys);
        if (mask >= 0)
            guiPointer.mask = mask;
        DispatchFrontEnd();
    }

    // Where the widget with this shown label was placed last frame (centre).
    static bool CentreOf(const char* label, float* x, float* y)
    {
        int i = Placed(label);
        if (i < 0)
            return false;
        *x = guiWidgets[i].screenX + guiWidgets[i].screenW / 2;
        *y = guiWidgets[i].screenY + guiWidgets[i].screenH / 2;
        return true;
    }

    // Press and release the pointer over a widget shown on the current screen.
    void Click(const char* label)
    {
        Step(0, 0, 0);
        float x, y;
        ASSERT_TRUE(CentreOf(label, &x, &y)) << label;
        Step(x, y, 0);
        Step(x, y, 1);
        Step(x, y, 0);
    }

    void Press(int scancode)
    {
        Step(0, 0, 0);
        Step(0, 0, 0, {Down(scancode), Up(scancode)});
    }

    // Focuses an integer box by clicking it, types text and Return.
    void TypeInto(const char* label, const char* text)
    {
        Click(label);
        Frame(0, 0, 0);
        TypeKeys(text);
        DispatchFrontEnd();
        Step(0, 0, 0, {Down(SC_RETURN), Up(SC_RETURN)});
    }
};


// A host who leaves his game (Exit Game) reads on the main menu whether the
// recording an admin asked to keep was written, or why not.
TEST_F(MenuTest, AHostLeavingHisGameReadsWhetherTheKeptReplayWasWritten)
{
    TempDir dir;
    uint8_t recording[64] = {};
    uint8_t* const keptBuffer = replayBuffer;
    const int32_t keptCapacity = replayCapacity;
    const std::string keptProfile = profileDir;
    replayBuffer = recording;
    replayCapacity = (int32_t)sizeof recording;
    const struct {
        std::string folder;
        std::string notice;
    } cases[] = {
        {dir.path(), "Replay saved: replay001.vlp"},
        {dir.file("missing"), "Replay not saved: replay001.vlp ("},
    };
    for (const auto& c : cases) {
        std::snprintf(profileDir, sizeof profileDir, "%s", c.folder.c_str());
        replaySize = 40;
        replayPendingSaves = 1;
        isHost = 1;
        inGame = 1;
        LeaveGame();
        // What the main menu's overlay takes before it draws.
        TakeReplaySaveNote();
        EXPECT_EQ(std::string(replayNotice[0]).rfind(c.notice, 0), 0u) << replayNotice[0];
        EXPECT_EQ(replaySaveNote[0], '\0');
    }
    replayBuffer = keptBuffer;
    replayCapacity = keptCapacity;
    replaySize = 0;
    std::snprintf(profileDir, sizeof profileDir, "%s", keptProfile.c_str());
}

}  // namespace

TEST_F(MenuTest, MainMenuRoutes)
{
    struct Case {
        int scancode;
        const char* label;
        int screen;
    };
    const Case cases[] = {
        {SC_S, "Start Game", MENU_HOST},
        {0, "Join Game", MENU_SERVER_LIST},
        {SC_O, "Options", MENU_OPTIONS},
        {0, "Credits", MENU_CREDITS},
        {SC_C, "Character", MENU_CHARACTER},
    };
    for (const Case& c : cases) {
        menuScreen = MENU_MAIN;
        Step(0, 0, 0);
        if (c.scancode)
            Press(c.scancode);
        else
            Click(c.label);
        EXPECT_EQ(menuScreen, c.screen) << c.label;
        // Escape on that screen comes back.
        Press(SC_ESCAPE);
        EXPECT_EQ(menuScreen, MENU_MAIN) << c.label;
        EXPECT_EQ(escapeState, 0);
    }
    // Escape on the main menu is "Exit".
    Press(SC_ESCAPE);
    EXPECT_EQ(escapeState, ESCAPE_QUIT);
}

TEST_F(MenuTest, MainMenuLayout)
{
    Step(0, 0, 0);
    const char* column[] = {"Practice", "Start Game", "Join Game", "Options", "Credits", "Exit"};
    for (int k = 0; k < 6; k++) {
        int i = Placed(column[k]);
        ASSERT_GE(i, 0) << column[k];
        EXPECT_EQ(guiWidgets[i].screenX, 352);
        EXPECT_EQ(guiWidgets[i].screenY, 336 + 36 * k);
        EXPECT_EQ(guiWidgets[i].screenW, 320);
    }
    int c = Placed("Character");
    EXPECT_EQ(guiWidgets[c].screenX, 16);
    EXPECT_EQ(guiWidgets[c].screenY, 464);
    EXPECT_EQ(guiWidgets[c].screenW, 192);
}

TEST_F(MenuTest, PracticeStartsALocalGame)
{
    std::strcpy(serverName, "A server name that is longer than thirty-one bytes");
    maxPlayers = 9;
    hostTakesPlayers = 1;
    hostListed = 1;
    TempDir dir;
    std::string log = dir.file("menu.log");
    vl_debug_log_name = log.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    Press(SC_D);
    const std::string stage = vl_debug_current_stage;
    vl_debug_console_stop(0);
    vl_debug_reset();
    vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;
    vl_debug_to_stderr = 1;
    EXPECT_EQ(inGame, 1);
    EXPECT_EQ(gameMode, 0);
    EXPECT_EQ(roundLength, 25200);
    EXPECT_EQ(maxPlayers, 1);
    EXPECT_EQ(isHost, 1);
    EXPECT_EQ(hostTakesPlayers, 0);
    EXPECT_EQ(hostListed, 0);
    EXPECT_EQ(std::string(listenServerName), std::string(serverName, 31));
    // The session start then runs the game reset to its end.
    EXPECT_EQ(stage, "Generating game finished: returning to the client loop");
    const std::string text = ReadWholeFile(log);
    EXPECT_NE(text.find("Practice selected: start local game setup"), std::string::npos);
    EXPECT_LT(text.find("Practice selected: start local game setup"), text.find("ResetGame: clear previous game state"));
    EXPECT_EQ(menuScreen, MENU_MAIN);
}

// One "maxnumofplayers=" serves both servers: the listen server keeps to the
// host menu's 1..32 whatever the setting holds for a dedicated server.
TEST(HostPlayerLimit, TheListenServerTakesTheMenusRange)
{
    const int cases[][2] = {{-5, 1}, {0, 1}, {1, 1}, {12, 12}, {32, 32}, {33, 32}, {128, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(HostPlayerLimit(c[0]), c[1]) << c[0];
}

// A player limit of config.txt beyond the host menu's range: the game runs
// with the range's end, says so in the log, and the setting (so the file)
// keeps what was written.
TEST_F(MenuTest, HostStartKeepsAPlayerLimitBeyondTheMenusRange)
{
    struct Case {
        int setting, used;
        const char* line;   // "" none
    } cases[] = {
        {77, 32, "config.txt: maxnumofplayers=77 is more than a game hosted from the menu admits (1..32); 32 is used, "
                 "the file keeps 77"},
        {-3, 1, "config.txt: maxnumofplayers=-3 is less than a game hosted from the menu admits (1..32); 1 is used, "
                "the file keeps -3"},
        {23, 23, ""},
    };
    for (const Case& c : cases) {
        gameType = 3;
        maxNumOfPlayers = c.setting;
        roundTime = 5;
        std::strcpy(serverName, "Host");
        menuScreen = MENU_HOST;
        TempDir dir;
        const std::string log = dir.file("host.log");
        vl_debug_log_name = log.c_str();
        vl_debug_to_stderr = 0;
        vl_debug_console_start();
        Press(SC_S);
        vl_debug_console_stop(0);
        vl_debug_reset();
        vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;
        vl_debug_to_stderr = 1;
        EXPECT_EQ(inGame, 1);
        EXPECT_EQ(maxPlayers, c.used) << c.setting;
        EXPECT_EQ(maxNumOfPlayers, c.setting);
        const std::string text = ReadWholeFile(log);
        if (c.line[0])
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("maxnumofplayers="), std::string::npos) << text;
        inGame = 0;
    }
}

TEST_F(MenuTest, HostStartValues)
{
    gameType = 3;
    maxNumOfPlayers = 12;
    roundTime = 5;
    roundConfig.roundtime = 20;
    std::strcpy(serverName, "Host");
    menuScreen = MENU_HOST;
    gameSerial = -1;
    Press(SC_S);
    EXPECT_EQ(inGame, 1);
    EXPECT_EQ(gameMode, 3);
    EXPECT_EQ(maxPlayers, 12);
    // The menu's warm-up (3600) and serial (0) are taken over by the game
    // reset the session start runs: the Round warm-up and the first game.
    EXPECT_EQ(warmupPreset, 7200);
    EXPECT_EQ(roundEndTime, 1260);
    EXPECT_EQ(gameSerial, 1);
    EXPECT_EQ(isHost, 1);
    EXPECT_EQ(roundLength, 5 * 3600);  // from roundTime whatever the box edited
    EXPECT_EQ(modeSettings.roundMinutes, 20);  // the Round rules run the box's minutes
    EXPECT_EQ(hostTakesPlayers, 1);
    EXPECT_EQ(hostListed, 0);
    EXPECT_STREQ(listenServerName, "Host");
    EXPECT_EQ(menuScreen, MENU_HOST);
}

TEST_F(MenuTest, HostModeButtonsAndRoundLengthTarget)
{
    menuScreen = MENU_HOST;
    gameType = 4;
    Click("Round Mode");
    EXPECT_EQ(gameType, 3);
    Click("Eliminator Mode");
    EXPECT_EQ(gameType, 5);
    int w = Placed("World Mode"), r = Placed("Round Mode"), e = Placed("Eliminator Mode");
    EXPECT_EQ(guiWidgets[r].screenX - guiWidgets[w].screenX, 196);
    EXPECT_EQ(guiWidgets[e].screenX - guiWidgets[r].screenX, 196);
    EXPECT_EQ(guiWidgets[r].screenY, guiWidgets[w].screenY);
    int m = Placed("Max Players");
    EXPECT_EQ(guiWidgets[m].screenX, guiWidgets[w].screenX);
    EXPECT_EQ(guiWidgets[m].screenY, guiWidgets[w].screenY + 28 + 16);

    // The round length box edits the Round file's time in mode 3, else roundTime.
    gameType = 3;
    roundTime = 10;
    roundConfig.roundtime = 10;
    TypeInto("Round Length", "7");
    EXPECT_EQ(roundConfig.roundtime, 30) << "107 typed after the 10, kept within 1..30";
    EXPECT_EQ(roundTime, 10);
}

TEST_F(MenuTest, MaxPlayersIsClamped)
{
    menuScreen = MENU_HOST;
    struct Case {
        const char* typed;
        int value;
    };
    for (Case c : {Case{"99", 32}, Case{"0", 1}}) {
        maxNumOfPlayers = 8;
        Click("Max Players");
        Frame(0, 0, 0, {Down(SC_END), Down(SC_BACKSPACE), Down(SC_BACKSPACE), Down(SC_BACKSPACE)});
        DispatchFrontEnd();
        Frame(0, 0, 0);
        TypeKeys(c.typed);
        DispatchFrontEnd();
        Step(0, 0, 0, {Down(SC_RETURN), Up(SC_RETURN)});
        EXPECT_EQ(maxNumOfPlayers, c.value) << c.typed;
    }
}

TEST_F(MenuTest, CharacterLooksAndPacking)
{
    menuScreen = MENU_CHARACTER;
    playerGender = 0;
    Click("Male");
    EXPECT_EQ(playerGender, 1);
    Click("Female");
    EXPECT_EQ(playerGender, 0);
    // The join request carries the looks the screen set, packed in one word.
    EXPECT_EQ(PackJoinLooks(1, 2, 3, 4, 5, 6), 414821);
    playerGender = 1, playerHead = 4, playerSkinColor = 5, playerHairColor = 11, playerHairStyle = 8,
    playerEyeColor = 7;
    int32_t packed = PackJoinLooks(playerGender, playerHead, playerSkinColor, playerHairColor, playerHairStyle,
                                   playerEyeColor);
    EXPECT_EQ(packed & 1, 1);
    EXPECT_EQ((packed >> 1) & 15, 4);
    EXPECT_EQ((packed >> 5) & 7, 5);
    EXPECT_EQ((packed >> 8) & 15, 11);
    EXPECT_EQ((packed >> 12) & 15, 8);
    EXPECT_EQ(packed >> 16, 7);
    Step(0, 0, 0);
    int back = Placed("Back");
    EXPECT_EQ(guiWidgets[back].screenX, 4);
    int female = Placed("Female");
    EXPECT_EQ(guiWidgets[female].screenX, 32);
    EXPECT_EQ(guiWidgets[female].screenY, 4 + 24 + 4 + 64);
}

TEST_F(MenuTest, UnknownScreenBecomesMainAndDrawsNothing)
{
    for (int bad : {7, 99, -1}) {
        menuScreen = bad;
        Frame(0, 0, 0);
        DispatchFrontEnd();
        EXPECT_EQ(menuScreen, MENU_MAIN);
        EXPECT_EQ(Placed("Practice"), -1);
    }
}

// ---- Options: push-to-talk capture ---------------------------------------------------

class PushToTalkTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        menuScreen = MENU_OPTIONS;
        voiceHoldToTalk = 1;
        voiceKey = SC_V;
        voiceMouseButton = 0;
    }
    void StartCapture()
    {
        Click("V");  // the button shows the key's name
        ASSERT_EQ(pushToTalkCapture, 1);
        char label[64];
        PushToTalkLabel(label, sizeof label);
        EXPECT_STREQ(label, "Press a key or mouse button");
    }
};

TEST_F(PushToTalkTest, KeyReleaseWithANameSetsTheKey)
{
    StartCapture();
    Step(0, 0, 0, {Down(SC_A), Up(SC_A)});
    EXPECT_EQ(pushToTalkCapture, 0);
    EXPECT_EQ(voiceKey, SC_A);
    char label[64];
    PushToTalkLabel(label, sizeof label);
    EXPECT_STREQ(label, "A");
    EXPECT_EQ(menuScreen, MENU_OPTIONS);
}

TEST_F(PushToTalkTest, EscapeEndsTheCaptureWithoutChangesAndStays)
{
    StartCapture();
    Step(0, 0, 0, {Down(SC_ESCAPE)});
    EXPECT_EQ(pushToTalkCapture, 0);
    EXPECT_EQ(voiceKey, SC_V);
    EXPECT_EQ(menuScreen, MENU_OPTIONS) << "Escape belongs to the capture, not to Back";
}

TEST_F(PushToTalkTest, UnnamedOrOutOfRangeKeyKeepsTheOldKey)
{
    for (int scancode : {0x1FF, 323, 1}) {  // no name, beyond the table, an unnamed code
        StartCapture();
        Step(0, 0, 0, {Up(scancode)});
        EXPECT_EQ(pushToTalkCapture, 0) << scancode;
        EXPECT_EQ(voiceKey, SC_V) << scancode;
    }
}

TEST_F(PushToTalkTest, FourthMouseButtonSetsTheMouseMask)
{
    StartCapture();
    Step(0, 0, 0, {}, 1 << 3);
    EXPECT_EQ(pushToTalkCapture, 0);
    EXPECT_EQ(voiceKey, 0);
    EXPECT_EQ(voiceMouseButton, 8);
    char label[64];
    PushToTalkLabel(label, sizeof label);
    EXPECT_STREQ(label, "Mouse 4");

    // Left, middle or right only end the capture.
    voiceKey = SC_V;
    voiceMouseButton = 0;
    StartCapture();
    Step(0, 0, 0, {}, 2);
    EXPECT_EQ(pushToTalkCapture, 0);
    EXPECT_EQ(voiceKey, SC_V);
    EXPECT_EQ(voiceMouseButton, 0);
}

TEST_F(MenuTest, VoiceMinHiddenWithPushToTalk)
{
    menuScreen = MENU_OPTIONS;
    voiceHoldToTalk = 0;
    Step(0, 0, 0);
    int vm = Placed("Voice Min");
    ASSERT_GE(vm, 0);
    float portY = guiWidgets[Placed("Port")].screenY;
    voiceHoldToTalk = 1;
    Step(0, 0, 0);
    EXPECT_EQ(Placed("Voice Min"), -1);
    EXPECT_EQ(guiWidgets[Placed("Port")].screenY, portY - 36);
}

// Both columns step by 36 (widget height 32 plus the gap), spacers included,
// so the last button ends at 564 inside the 576-unit screen.
TEST_F(MenuTest, OptionsColumnsStepBy36WithSpacers)
{
    menuScreen = MENU_OPTIONS;
    voiceHoldToTalk = 0;
    Step(0, 0, 0);
    struct Row {
        const char* label;
        float x, y;
    } rows[] = {
        {"Back", 4, 4},
        {"Borderless", 4, 64},
        {"Fullscreen", 4, 100},
        {"V-Sync", 4, 136},
        {"Frame Smoothing", 4, 172},
        {"Sprite Models", 4, 208},
        {"Invert Mouse", 4, 316},
        {"Use advanced inventory", 4, 352},
        {"Sound Volume", 512, 64},
        {"Use Push to Talk", 512, 244},
        {"Voice Min", 512, 280},
        {"Port", 512, 424},
        {"Bandwidth", 512, 460},
        {"Copy System Info", 512, 532},
    };
    for (const Row& r : rows) {
        int i = Placed(r.label);
        ASSERT_GE(i, 0) << r.label;
        EXPECT_EQ(guiWidgets[i].screenX, r.x) << r.label;
        EXPECT_EQ(guiWidgets[i].screenY, r.y) << r.label;
    }
}

TEST_F(MenuTest, OptionsTogglesWriteTheirSettings)
{
    menuScreen = MENU_OPTIONS;
    frameSmoothing = 0;
    invertMouse = 1;
    Click("Frame Smoothing");
    EXPECT_EQ(frameSmoothing, 1);
    Click("Invert Mouse");
    EXPECT_EQ(invertMouse, 0);
    EXPECT_EQ(menuScreen, MENU_OPTIONS);
}

// The number boxes of the options screen (with "Voice Min" shown and hidden,
// which moves them) and of the host set-up, as a player at a frame or two a
// second uses them: the click on the box, Home, Shift+End (the old number
// selected) and the new number all fall in one frame, the Return in the
// next. The box takes every key of the frame that gives it the focus.
TEST_F(MenuTest, NumberBoxesTakeTheKeysOfTheFrameOfTheirClick)
{
    struct Case {
        int screen;
        int pushToTalk;
        const char* label;
        int* value;
        const char* typed;
        int wanted;
    } cases[] = {
        {MENU_OPTIONS, 0, "Port", &gamePort, "8080", 8080},
        {MENU_OPTIONS, 1, "Port", &gamePort, "27016", 27016},
        {MENU_OPTIONS, 0, "Bandwidth", &serverMaxBytesPerSecond, "250000", 250000},
        {MENU_OPTIONS, 1, "Bandwidth", &serverMaxBytesPerSecond, "37500", 37500},
        {MENU_HOST, 0, "Round Length", &roundTime, "1", 1},
        {MENU_HOST, 0, "Max Players", &maxNumOfPlayers, "12", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + (c.pushToTalk ? ", push to talk" : ""));
        ResetAll();
        menuScreen = c.screen;
        voiceHoldToTalk = c.pushToTalk;
        gameType = GAME_MODE_WORLD;
        gamePort = 27999;
        serverMaxBytesPerSecond = 500000;
        roundTime = 10;
        maxNumOfPlayers = 16;
        Step(0, 0, 0);
        float x, y;
        ASSERT_TRUE(CentreOf(c.label, &x, &y));
        Step(x, y, 0);
        Frame(x, y, 1, {Down(SC_HOME), Up(SC_HOME), Down(SC_END, 0, MOD_LSHIFT), Up(SC_END, 0, MOD_LSHIFT)});
        TypeKeys(c.typed);
        DispatchFrontEnd();
        Step(x, y, 0, {Down(SC_RETURN), Up(SC_RETURN)});
        Step(x, y, 0);
        EXPECT_EQ(*c.value, c.wanted);
        EXPECT_EQ(menuScreen, c.screen);
    }
}
