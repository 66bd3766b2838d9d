// The local input step frame by frame: key edges, the key-event intake, the
// computer taking typed keys, the client keys and the control modes.
#include <cstring>
#include <vector>

#include "controls/escape_menu.h"
#include "foundation/scancodes.h"
#include "controls/key_commands.h"
#include "controls/local_input.h"
#include "controls/world_editor.h"
#include "controls_fixture.h"
#include "draw/front_end.h"
#include "draw/gui.h"
#include "foundation/debug_console.h"
#include "foundation/settings_values.h"
#include "items/item.h"
#include "rules/player_commands.h"
#include "support/temp_dir.h"
#include "vehicles/vehicle_type_defs.h"

namespace {

constexpr int COMPUTER = 40;

// Commands in the ring from `from` up to the write index.
int Queued(const Player& p, int from = 0)
{
    return ((p.commandWrite - from) % PLAYER_COMMAND_RING_SIZE + PLAYER_COMMAND_RING_SIZE) %
           PLAYER_COMMAND_RING_SIZE;
}

} // namespace

TEST_F(ControlsTest, KeyEdgesAcrossFrames)
{
    Press(SCANCODE_W);
    Step();
    EXPECT_EQ(keyDown[SCANCODE_W], 1);
    EXPECT_TRUE(KeyPressed(SCANCODE_W));
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 1.0f);
    Step();
    EXPECT_FALSE(KeyPressed(SCANCODE_W));   // held, no new edge
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 1.0f);
    Release(SCANCODE_W);
    Step();
    EXPECT_TRUE(KeyReleased(SCANCODE_W));
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 0.0f);

    // Pressed and released within one frame (a tap at a low frame rate):
    // held for this frame, released in the next, so R's release acts once.
    Press(SCANCODE_R);
    Release(SCANCODE_R);
    Step();
    EXPECT_EQ(keyDown[SCANCODE_R], 1);
    EXPECT_TRUE(KeyPressed(SCANCODE_R));
    EXPECT_EQ(P().commandWrite, 0);
    Step();
    EXPECT_TRUE(KeyReleased(SCANCODE_R));
    EXPECT_EQ(P().commandWrite, 1);
    Step();
    EXPECT_EQ(keyDown[SCANCODE_R], 0);
    EXPECT_EQ(P().commandWrite, 1);
}

// W held while the keyboard repeats, then let go: the frame that takes the
// release (after repeats in the same frame) walks no more, and nothing of the
// held time is replayed in the frames after, also not with the Escape menu
// opened in that frame.
TEST_F(ControlsTest, ReleasingWStopsTheWalkInTheFrameThatTakesTheRelease)
{
    struct Case {
        const char* name;
        bool escapeToo;   // Escape pressed in the frame of the release
    } cases[] = {{"release after repeats", false}, {"release with Escape", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        SetUp();
        Press(SCANCODE_W);
        Step();
        for (int f = 0; f < 4; f++) {
            for (int r = 0; r < 12; r++)
                AppendKeyEvent(0, SCANCODE_W, 'w', 0, 1);
            Step();
            ASSERT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 1.0f) << "held, frame " << f;
        }
        AppendKeyEvent(0, SCANCODE_W, 'w', 0, 1);
        AppendKeyEvent(0, SCANCODE_W, 'w', 0, 1);
        Release(SCANCODE_W);
        if (c.escapeToo) {
            Press(SCANCODE_ESCAPE);
            Release(SCANCODE_ESCAPE);
        }
        Step();
        EXPECT_EQ(keyDown[SCANCODE_W], 0);
        EXPECT_EQ(keyDeferred[SCANCODE_W], 0) << "no change of W waits for later frames";
        EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 0.0f) << "the frame that takes the release";
        for (int f = 0; f < 3; f++) {
            Step();
            EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 0.0f) << "frame " << f << " after the release";
        }
    }
}

// Each key changes at most once a frame; the state its later events leave
// it in shows in the next frame. Frames of events for E (whose press queues
// one hand action): the key's state after each frame and the actions queued.
TEST_F(ControlsTest, EveryPressShowsForAFrameAndActsOnce)
{
    struct Case {
        const char* name;
        bool heldBefore;
        std::vector<std::vector<int>> frames;  // per frame: 1 press, 0 release, 2 repeat press
        std::vector<int> down;                 // keyDown[E] after each frame
        int actions;
    } cases[] = {
        {"tap within a frame", false, {{1, 0}, {}, {}}, {1, 0, 0}, 1},
        {"press, then release a frame later", false, {{1}, {0}, {}}, {1, 0, 0}, 1},
        {"held, released and pressed again", true, {{0, 1}, {}, {0}}, {0, 1, 0}, 1},
        {"two taps within a frame", false, {{1, 0, 1, 0}, {}, {}, {}, {}}, {1, 0, 1, 0, 0}, 2},
        {"taps in two frames in a row", false, {{1, 0}, {1, 0}, {}, {}}, {1, 0, 1, 0}, 2},
        {"held with repeats", false, {{1}, {2, 2}, {2}, {0}}, {1, 1, 1, 0}, 1},
        {"a repeat alone is no press", false, {{2}, {2}, {}}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        ResetEverything();
        SetUp();
        if (c.heldBefore) {
            Press(SCANCODE_E);
            Step();
        }
        const int before = P().commandWrite;
        for (size_t f = 0; f < c.frames.size(); f++) {
            for (int e : c.frames[f])
                AppendKeyEvent(e == 0 ? 1 : 0, SCANCODE_E, 'e', 0, e == 2 ? 1 : 0);
            Step();
            EXPECT_EQ(keyDown[SCANCODE_E], c.down[f]) << c.name << ", frame " << f;
        }
        EXPECT_EQ(Queued(P(), before), c.actions) << c.name;
    }
}

TEST_F(ControlsTest, OnlyScancodesOneTo255ChangeTheKeyTable)
{
    Press(0);
    Press(256);
    Press(300);
    Press(255);
    Step();
    EXPECT_EQ(keyDown[0], 0);
    EXPECT_EQ(keyDown[256], 0);
    EXPECT_EQ(keyDown[300], 0);
    EXPECT_EQ(keyDown[255], 1);
    EXPECT_EQ(frameKeyCount, 4);
}

// A slow frame with many events (a held key's repeats) takes all of them:
// the 33rd and later presses change the key table, and a release after
// them lets the key go.
TEST_F(ControlsTest, AFrameTakesEveryKeyEventSinceTheLast)
{
    // Scancodes 4..44 but Return, whose press opens the chat line and hands
    // it the keys after it.
    for (int k = 0; k < 40; k++)
        Press(4 + k < SCANCODE_RETURN ? 4 + k : 5 + k);
    UpdateLocalControls(TEST_PLAYER);
    EXPECT_EQ(frameKeyCount, 40);
    EXPECT_EQ(keyEventFrameStart, keyEventWrite);
    EXPECT_EQ(keyDown[4 + 31], 1);
    EXPECT_EQ(keyDown[4 + 32], 1);
    EXPECT_EQ(keyDown[44], 1);

    ResetEverything();
    SetUp();
    Press(SCANCODE_W);
    Step();
    ASSERT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 1.0f);
    for (int r = 0; r < 100; r++)
        AppendKeyEvent(0, SCANCODE_W, 'w', 0, 1);
    Release(SCANCODE_W);
    Step();
    EXPECT_EQ(frameKeyCount, 101);
    EXPECT_EQ(keyDown[SCANCODE_W], 0) << "let go after a hundred repeats";
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 0.0f);
}

// The options screen over the game takes no presses, but a key let go
// while it is up is up when play resumes: W held into the screen and
// released there does not walk the player on by himself afterwards.
TEST_F(ControlsTest, TheOptionsScreenTakesNoPressesButLetsGoOfReleasedKeys)
{
    Press(SCANCODE_W);
    Press(SCANCODE_LCTRL);
    Step();
    ASSERT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 1.0f);
    menuScreen = MENU_OPTIONS;
    Release(SCANCODE_W);
    Press(SCANCODE_D);
    Step();
    EXPECT_EQ(keyDown[SCANCODE_W], 0) << "let go in the options screen";
    EXPECT_EQ(keyDown[SCANCODE_D], 0) << "pressed in the options screen";
    EXPECT_EQ(keyDown[SCANCODE_LCTRL], 1) << "still held";
    menuScreen = MENU_MAIN;
    Step();
    EXPECT_EQ(keyDown[SCANCODE_W], 0);
    EXPECT_FALSE(KeyPressed(SCANCODE_W));
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 0.0f);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_STRAFE], 0.0f);
    EXPECT_TRUE(P().controlFlags & PLAYER_CONTROL_CROUCH);
    // Pressed again, W walks as before.
    Press(SCANCODE_W);
    Step();
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 1.0f);
}

TEST_F(ControlsTest, AHeldComputerTakesTypedKeys)
{
    Hold(COMPUTER, ITEM_COMPUTER);
    Press(SCANCODE_W, 'w');
    Press(SCANCODE_A, 'a', KEY_MOD_CTRL & 0x40);
    Press(SCANCODE_1, '1', 1);
    Press(SCANCODE_RETURN, '\r');
    Press(SCANCODE_LCTRL, 0);
    Press(SCANCODE_UP, 0);
    Press(SCANCODE_GRAVE, '`');
    Step();
    // Nothing typed moves the player or reaches the key table...
    EXPECT_EQ(keyDown[SCANCODE_W], 0);
    EXPECT_EQ(keyDown[SCANCODE_A], 0);
    EXPECT_EQ(keyDown[SCANCODE_RETURN], 0);
    EXPECT_EQ(keyDown[SCANCODE_LCTRL], 0);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 0.0f);
    EXPECT_EQ(chatOpen, 0);
    // ...but the grave accent is not typed and passes through.
    EXPECT_EQ(keyDown[SCANCODE_GRAVE], 1);
    const int32_t expected[] = {'W', 0x141, '!', '\n', ITEM_KEY_UP};
    ASSERT_EQ(P().commandWrite, 5);
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(P().commands[k].kind, COMMAND_ITEM_KEY);
        EXPECT_EQ(P().commands[k].a, COMPUTER);
        EXPECT_EQ(P().commands[k].b, expected[k]) << k;
    }

    // Escape still opens the menu.
    Press(SCANCODE_ESCAPE, 27);
    Step();
    EXPECT_EQ(escapeState, 1);
}

TEST_F(ControlsTest, WithTheRightButtonHeldKeysActNormallyNextToAComputer)
{
    Hold(COMPUTER, ITEM_COMPUTER);
    Press(SCANCODE_W, 'w');
    Step(0, 0, MOUSE_RIGHT);
    EXPECT_EQ(P().commandWrite, 0);
    EXPECT_EQ(keyDown[SCANCODE_W], 1);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 1.0f);
}

TEST_F(ControlsTest, ReturnOpensTheChatAndTChangesTheRangeOnlyWhileItIsClosed)
{
    speechRange = 1;
    Press(SCANCODE_T);
    Release(SCANCODE_T);
    Step();   // pressed and released in one frame: acts once
    EXPECT_EQ(speechRange, 2);
    Step();   // the release shows now
    EXPECT_EQ(speechRange, 2);
    speechRange = 1;
    const int ranges[] = {2, 0, 1};
    for (int expected : ranges) {
        Press(SCANCODE_T);
        Step();
        Release(SCANCODE_T);
        Step();
        EXPECT_EQ(speechRange, expected);
    }
    std::strcpy(chatText, "old");
    Press(SCANCODE_RETURN);
    Step();
    EXPECT_EQ(chatOpen, 1);
    EXPECT_EQ(chatText[0], 0);
    Press(SCANCODE_T);
    Step();
    EXPECT_EQ(speechRange, 1);
}

// At a few frames a second the Return that opens the chat line and the
// first letters of the line fall in one frame: the game takes the keys up to
// that Return, and leaves the rest in the ring for the line (the main loop
// runs it at once), so "t" and "c" type letters instead of changing the
// speech range or the map. A Return that opens nothing (a computer in hand
// types it, a repeat of a held one, the line already open) stops nothing.
TEST_F(ControlsTest, TheKeysAfterTheReturnThatOpensTheChatLineAreLeftForIt)
{
    struct Case {
        const char* name;
        bool computer;
        bool repeat;
        bool alreadyOpen;
        int opened;
        int left;   // events left in the ring after the step
    } cases[] = {
        {"in play", false, false, false, 1, 4},
        {"a computer in hand", true, false, false, 0, 0},
        {"a repeat of a held Return", false, true, false, 0, 0},
        {"the line already open", false, false, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        SetUp();
        if (c.computer)
            Hold(COMPUTER, ITEM_COMPUTER);
        chatOpen = c.alreadyOpen ? 1 : 0;
        speechRange = 1;
        Press(SCANCODE_W, 'w');
        AppendKeyEvent(0, SCANCODE_RETURN, '\r', 0, c.repeat ? 1 : 0);
        Release(SCANCODE_RETURN, '\r');
        Press(SCANCODE_T, 't');
        Release(SCANCODE_T, 't');
        Release(SCANCODE_W, 'w');
        UpdateLocalControls(TEST_PLAYER);
        EXPECT_EQ(chatOpen, c.opened);
        EXPECT_EQ((keyEventWrite - keyEventFrameStart + KEY_EVENT_RING) % KEY_EVENT_RING, c.left);
        EXPECT_EQ(speechRange, c.left == 0 && !c.alreadyOpen && !c.computer ? 2 : 1) << "T acts only in play";
        if (c.left > 0) {
            EXPECT_EQ(keyDown[SCANCODE_W], 1) << "W before the Return is the game's";
            EXPECT_EQ(keyDown[SCANCODE_RETURN], 1);
        }
        BeginFrame();
    }
}

// Opening the chat line is logged once per opening; a Return while it is
// open belongs to the line and opens nothing.
TEST_F(ControlsTest, OpeningTheChatLineIsLoggedOnce)
{
    TempDir dir;
    const std::string log = dir.file("controls.log");
    vl_debug_log_name = log.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    Press(SCANCODE_RETURN);
    Step();
    Step();   // still held: no second opening
    Release(SCANCODE_RETURN);
    Step();
    Press(SCANCODE_RETURN);
    Step();
    vl_debug_console_stop(0);
    vl_debug_reset();
    vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;
    vl_debug_to_stderr = 1;
    EXPECT_EQ(chatOpen, 1);
    const std::string logged = ReadWholeFile(log);
    size_t lines = 0;
    for (size_t at = logged.find("] Chat line opened\r\n"); at != std::string::npos;
         at = logged.find("] Chat line opened\r\n", at + 1))
        lines++;
    EXPECT_EQ(lines, 1u) << logged;
}

TEST_F(ControlsTest, TabOpensOnlyAMenuThatExistsAndCAndMToggleTheMaps)
{
    Press(SCANCODE_TAB);
    Step();
    EXPECT_EQ(playerMenuOpen, 0);   // Player.menu is 0
    Release(SCANCODE_TAB);
    Press(SCANCODE_C);
    Press(SCANCODE_M);
    Step();
    EXPECT_EQ(bigMapShown, 1);
    EXPECT_EQ(mapToggleM, 1);
    Release(SCANCODE_C);
    Step();
    Press(SCANCODE_C);
    Step();
    EXPECT_EQ(bigMapShown, 0);
    EXPECT_EQ(mapToggleM, 1);
}

TEST_F(ControlsTest, AMenuChoiceTravelsOnceWithItsText)
{
    P().menu = 9;
    P().menuChoice = 4;
    std::strcpy(P().menuText, "5551234");
    P().phoneMenuCount = 3;
    Step();
    ASSERT_EQ(P().commandWrite, 1);
    const PlayerCommand& c = P().commands[0];
    EXPECT_EQ(c.kind, COMMAND_MENU_CHOICE);
    EXPECT_EQ(c.a, 9);
    EXPECT_EQ(c.b, 4);
    EXPECT_STREQ(c.text, "5551234");
    EXPECT_EQ(P().menuChoice, -1);
    EXPECT_EQ(P().menuText[0], 0);
    EXPECT_EQ(P().phoneMenuCount, 0);
    Step();
    EXPECT_EQ(P().commandWrite, 1);
}

TEST_F(ControlsTest, AFullRingRefusesAndKeepsUnreadCommands)
{
    P().commandRead = 10;
    P().commandWrite = 8;   // 62 unread: one more fits
    EXPECT_TRUE(QueueItemKeyCommand(TEST_PLAYER, 1, 'A'));
    EXPECT_EQ(P().commandWrite, 9);
    P().commands[9].kind = COMMAND_TEXT;   // the oldest unread is at 10
    P().commands[10].kind = COMMAND_TEXT;
    P().commands[10].a = 77;
    EXPECT_FALSE(QueueItemKeyCommand(TEST_PLAYER, 1, 'B'));
    QueueActionCommand(TEST_PLAYER, 1, 2, 3);
    EXPECT_EQ(P().commandWrite, 9);
    EXPECT_EQ(P().commands[10].a, 77);
    EXPECT_EQ(Queued(P(), P().commandRead), 63);
}

TEST_F(ControlsTest, TheControlModeFollowsTheSeat)
{
    struct Case
    {
        int vehicleClass, seat, mode;
    };
    const Case cases[] = {
        {VEHICLE_CLASS_CAR, 0, 2},
        {VEHICLE_CLASS_CAR, 1, 2},
        {VEHICLE_CLASS_HELICOPTER, 0, 3},
        {VEHICLE_CLASS_HELICOPTER, 1, 2},   // a passenger takes the car handler
        {VEHICLE_CLASS_TOWED, 0, 3},
    };
    for (const Case& c : cases) {
        Seat(c.vehicleClass, c.seat);
        Step();
        EXPECT_EQ(P().controlMode, c.mode) << c.vehicleClass << " " << c.seat;
        EXPECT_EQ(P().prevControlMode, c.mode);
    }
    H().vehicleIndex = -1;
    Step();
    EXPECT_EQ(P().controlMode, 1);
    H().health = 0;
    P().inputs[PLAYER_INPUT_FORWARD] = 1.0f;
    P().controlFlags = PLAYER_CONTROL_SPACE;
    P().zoom = 0.5f;
    Step();
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 0.0f);
    EXPECT_EQ(P().controlFlags, 0);
    EXPECT_EQ(P().zoom, 0.0f);
}

TEST_F(ControlsTest, TheFirstFrameAfterAMenuHasNoMotion)
{
    Step(10, 4, 0, -1);   // without a player no menu step resets the flag
    EXPECT_EQ(mouseState.dx, 10.0f);
    EXPECT_EQ(scriptedMouse.reads, 1);
    playerMenuOpen = 1;
    Step(50, 50, 0, -1);
    EXPECT_EQ(scriptedMouse.reads, 1);   // a menu owns the mouse: not read
    playerMenuOpen = 0;
    Step(50, 50, 0, -1);   // playerMenuOpenPrev was set: the second read replaces the first
    EXPECT_EQ(scriptedMouse.reads, 3);
    EXPECT_EQ(mouseState.dx, 0.0f);
    Step(7, 0, 0, -1);
    EXPECT_EQ(scriptedMouse.reads, 4);
    EXPECT_EQ(mouseState.dx, 7.0f);
    EXPECT_EQ(mouseState.centreX, 512.0f);
    EXPECT_EQ(mouseState.centreY, 320.0f);
}

TEST_F(ControlsTest, ShiftTable)
{
    struct Case
    {
        int32_t code, shifted;
    };
    const Case cases[] = {
        {39, 34}, {44, 60}, {45, 95}, {46, 62}, {47, 63}, {48, 41}, {49, 33}, {50, 64}, {51, 35},
        {52, 36}, {53, 37}, {54, 94}, {55, 38}, {56, 42}, {57, 40}, {59, 58}, {61, 43}, {91, 123},
        {92, 124}, {93, 125},
        // Codes of the range without a shifted form become '?'.
        {33, 63}, {58, 63}, {65, 63}, {95, 63},
        // Outside the range nothing changes.
        {32, 32}, {96, 96},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShiftedKeyCode(c.code), c.shifted) << c.code;
}

TEST_F(ControlsTest, TypedCodesWithModifiers)
{
    struct Case
    {
        int keycode, modifiers;
        int32_t sent;   // -1 nothing sent
    };
    const Case cases[] = {
        {'a', 0, 'A'}, {'a', 0x40, 0x141}, {'z', 0x80, 0x15A}, {'a', 1, 'A'},
        {'1', 1, '!'}, {'1', 0, '1'}, {'/', 2, '?'}, {';', 1, ':'}, {' ', 0, ' '}, {'\b', 0, '\b'},
        {'`', 0, -1}, {'{', 0, -1}, {'~', 0, -1},
    };
    Hold(COMPUTER, ITEM_COMPUTER);
    for (const Case& c : cases) {
        const int before = P().commandWrite;
        Press(100, c.keycode, c.modifiers);
        Step();
        Release(100, c.keycode, c.modifiers);
        Step();
        if (c.sent == -1) {
            EXPECT_EQ(P().commandWrite, before) << c.keycode;
        } else {
            ASSERT_EQ(P().commandWrite, before + 1) << c.keycode;
            EXPECT_EQ(P().commands[before].b, c.sent) << c.keycode << " " << c.modifiers;
        }
    }
}

TEST_F(ControlsTest, HandSelectorTable)
{
    struct Case
    {
        int manual, shift;
        int32_t h;
    };
    const Case cases[] = {{0, 0, 3}, {0, 1, 2}, {1, 0, 0}, {1, 1, 1}, {2, 1, 1}};
    for (const Case& c : cases) {
        manualHands = c.manual;
        keyDown[SCANCODE_LSHIFT] = (uint8_t)c.shift;
        EXPECT_EQ(HandSelector(), c.h) << c.manual << " " << c.shift;
    }
    manualHands = 0;
    keyDown[SCANCODE_LSHIFT] = 0;
}

TEST_F(ControlsTest, TheEditorTakesTheFrameInPlaceOfThePlayersControls)
{
    editorEnabled = 1;
    editor.mode = 0;
    Press(SCANCODE_W);
    Press(SCANCODE_C);
    Press(EDITOR_KEY_NEXT_MODE);
    Step();
    // The editor saw the key once: one mode further, not two.
    EXPECT_EQ(editor.mode, 1);
    Step();
    EXPECT_EQ(editor.mode, 1);
    // The local player walks nowhere and his switches stay as they were.
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 0.0f);
    EXPECT_EQ(bigMapShown, 0);

    // Off again: the same held key walks the player.
    editorEnabled = 0;
    Step();
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 1.0f);
    EXPECT_EQ(editor.mode, 1);
}
