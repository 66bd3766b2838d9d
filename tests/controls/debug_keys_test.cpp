// The developer keys: a few of their bindings, their conditions, and the
// switch that keeps them out of a normal run.
#include <cstdlib>
#include <string>

#include "controls/camera_views.h"
#include "controls/debug_keys.h"
#include "controls/watch_camera.h"
#include "controls/world_editor.h"
#include "controls_fixture.h"
#include "foundation/input_state.h"
#include "render/entity_draw_list.h"
#include "render/world_frame.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/physics_node.h"
#include "vehicles/vehicle.h"
#include "world/brick_mesher.h"

namespace {

// These values index keyDown and keyWasDown, the per-key state arrays that the tests below write
// directly.
constexpr int KEY_SPACE = 44;
constexpr int KEY_F = 9;
constexpr int KEY_J = 13;
constexpr int KEY_I = 12;
constexpr int KEY_P = 19;
constexpr int KEY_O = 18;
constexpr int KEY_B = 5;
constexpr int KEY_6 = 35;
constexpr int KEY_7 = 36;
constexpr int KEY_8 = 37;
constexpr int KEY_9 = 38;
constexpr int KEY_F2 = 59;
constexpr int KEY_F3 = 60;
constexpr int KEY_F6 = 63;
constexpr int KEY_F7 = 64;
constexpr int KEY_F10 = 67;
constexpr int KEY_INSERT = 73;
constexpr int KEY_END = 77;

// Press and Hold here hide the fixture's helpers of the same names: instead of queueing key events
// or putting an item in the hand, they set the polled key state. The tests then call RunDebugKeys
// themselves instead of Step. Nothing in a test ages that state between runs, so a key set by
// Press shows a fresh edge on every run until the test changes it.
class DebugKeysTest : public ControlsTest
{
protected:
    // This frame: the key went down (a press edge) and is held.
    void Press(int key)
    {
        keyDown[key] = 1;
        keyWasDown[key] = 0;
    }
    // Held since an earlier frame: no edge.
    void Hold(int key)
    {
        keyDown[key] = 1;
        keyWasDown[key] = 1;
    }
};

// The hooks are plain functions without a context argument, so their counts live at namespace
// scope. The test that uses them zeroes them first.
int clearCalls;
int pageCalls;
void CountClear() { clearCalls++; }
void CountPage() { pageCalls++; }

TEST_F(DebugKeysTest, TheNumberKeysTakeOverAPlayersViewTheHighestWinning)
{
    // A 0 in keys marks an unused place, which the loop below skips.
    struct Case
    {
        const char* name;
        int keys[4];
        int wantPlayer;
    } cases[] = {
        {"6 leaves the player", {KEY_6, 0, 0, 0}, -1},
        {"7", {KEY_7, 0, 0, 0}, 0},
        {"8 over 7 and 6", {KEY_6, KEY_7, KEY_8, 0}, 1},
        {"9 over all", {KEY_6, KEY_7, KEY_8, KEY_9}, 2},
        {"none", {0, 0, 0, 0}, TEST_PLAYER},
    };
    for (const Case& c : cases) {
        // The previous case may have changed the player, the timer and the held keys, so all three
        // are set again before each case.
        localPlayer = TEST_PLAYER;
        deathCameraTimer = 50;
        for (int k : {KEY_6, KEY_7, KEY_8, KEY_9})
            keyDown[k] = 0;
        for (int k : c.keys)
            if (k)
                Hold(k);
        RunDebugKeys();
        EXPECT_EQ(localPlayer, c.wantPlayer) << c.name;
        // Only key 6 clears the timer. The check looks at the first place alone, so a case that
        // holds 6 must list it first.
        EXPECT_EQ(deathCameraTimer, c.keys[0] == KEY_6 ? 0 : 50) << c.name;
    }
}

TEST_F(DebugKeysTest, JHurtsBothUpperArmsOfPlayerZerosHumanOncePerPress)
{
    // Player 0 shares the fixture's human here, so H() shows what the key did to it.
    players[0].inUse = 1;
    players[0].humanIndex = TEST_HUMAN;
    // Every group starts at 100, so damage that spreads beyond the arms would show in the head or
    // leg checks.
    for (int g = 0; g < HUMAN_PART_GROUP_COUNT; g++)
        H().partHealth[g] = 100;
    Hold(KEY_J);
    RunDebugKeys();
    EXPECT_EQ(H().partHealth[PART_LEFT_ARM], 100) << "held without a press";
    Press(KEY_J);
    RunDebugKeys();
    EXPECT_LT(H().partHealth[PART_LEFT_ARM], 100);
    EXPECT_LT(H().partHealth[PART_RIGHT_ARM], 100);
    EXPECT_EQ(H().partHealth[PART_HEAD], 100);
    EXPECT_EQ(H().partHealth[PART_LEFT_LEG], 100);
}

TEST_F(DebugKeysTest, InsertMovesTheFreeCameraToPlayerZerosHead)
{
    // Insert acts for as long as it is held: the second run moves the camera without a new press.
    Hold(KEY_INSERT);
    RunDebugKeys();
    EXPECT_FLOAT_EQ(cameraViews[0].x, 0.0f) << "player 0 has no human";
    players[0].inUse = 1;
    players[0].humanIndex = TEST_HUMAN;
    H().bones[BONE_HEAD].position = Vec3{11, 22, 33};
    RunDebugKeys();
    EXPECT_FLOAT_EQ(cameraViews[0].x, 11.0f);
    EXPECT_FLOAT_EQ(cameraViews[0].y, 22.0f);
    EXPECT_FLOAT_EQ(cameraViews[0].z, 33.0f);
}

TEST_F(DebugKeysTest, SpacePicksTheNearestDriverOnlyWithoutALocalPlayer)
{
    const Vec3 camera{100, 0, 100};
    // The hook keeps the address of this local, so it is valid only inside this test body.
    debugKeyHooks.cameraPosition = &camera;
    aiDriverCount = 3;
    // From the camera at (100, 0, 100) the drivers stand 50, about 14.1 and 80 units away, so
    // index 1 must win although it is neither first nor last.
    aiDrivers[0].position = Vec3{150, 0, 100};
    aiDrivers[1].position = Vec3{90, 0, 110};
    aiDrivers[2].position = Vec3{100, 0, 180};
    Hold(KEY_SPACE);
    RunDebugKeys();
    EXPECT_EQ(debugSelectedDriver, -1) << "the local player jumps with Space";
    localPlayer = -1;
    RunDebugKeys();
    EXPECT_EQ(debugSelectedDriver, 1);
    // Beyond the search distance no driver is taken.
    aiDriverCount = 1;
    aiDrivers[0].position = Vec3{100 + 70000.0f, 0, 100};
    // Cleared so that the 1 chosen above cannot pass for a result of this run.
    debugSelectedDriver = -1;
    RunDebugKeys();
    EXPECT_EQ(debugSelectedDriver, -1);
}

TEST_F(DebugKeysTest, ThePauseKeysActOnlyForAHost)
{
    Press(KEY_P);
    Press(KEY_I);
    Press(KEY_O);
    // The three press edges stay set through all the runs, so only isHost differs between this run
    // and the next.
    isHost = 0;
    RunDebugKeys();
    EXPECT_EQ(simulationPaused, 0);
    EXPECT_EQ(slowMotion, 0);
    EXPECT_EQ(singleStepRequest, 0);
    isHost = 1;
    RunDebugKeys();
    EXPECT_EQ(simulationPaused, 1);
    EXPECT_EQ(slowMotion, 1);
    EXPECT_EQ(singleStepRequest, 1);
    // The unchanged edges count as a second press, which turns both toggles back to 0.
    RunDebugKeys();
    EXPECT_EQ(simulationPaused, 0) << "each press toggles";
    EXPECT_EQ(slowMotion, 0);
}

TEST_F(DebugKeysTest, TogglesFlipOnAPressEdgeOnly)
{
    Hold(KEY_B);
    Hold(KEY_F6);
    Hold(KEY_F7);
    RunDebugKeys();
    EXPECT_EQ(debugObjectPass, 0);
    EXPECT_EQ(wireframeMode, 0);
    EXPECT_EQ(showOwnHead, 0);
    Press(KEY_B);
    Press(KEY_F6);
    Press(KEY_F7);
    RunDebugKeys();
    EXPECT_EQ(debugObjectPass, 1);
    EXPECT_EQ(wireframeMode, 1);
    EXPECT_EQ(showOwnHead, 1);
}

TEST_F(DebugKeysTest, TheStatisticsKeysGoThroughTheAppsHooksAndF3WaitsForTheEditor)
{
    clearCalls = 0;
    pageCalls = 0;
    // F3 is merely held while F10 has an edge, yet each hook is called once in the run after they
    // are set.
    Hold(KEY_F3);
    Press(KEY_F10);
    RunDebugKeys();   // no hooks: nothing to call
    debugKeyHooks.clearStatistics = CountClear;
    debugKeyHooks.nextStatisticsPage = CountPage;
    RunDebugKeys();
    EXPECT_EQ(clearCalls, 1);
    EXPECT_EQ(pageCalls, 1);
    editorEnabled = 1;
    Press(KEY_F2);
    RunDebugKeys();
    EXPECT_EQ(clearCalls, 1) << "the editor keeps F3";
    EXPECT_EQ(debugHumansFlag, 0) << "the editor keeps F2";
    // F10 still has its edge and pages on with the editor open, unlike F2 and F3.
    EXPECT_EQ(pageCalls, 2);
    editorEnabled = 0;
    // The F2 edge set above is still there, so closing the editor is enough for it to act.
    RunDebugKeys();
    EXPECT_EQ(debugHumansFlag, 1);
}

TEST_F(DebugKeysTest, HeldFStopsTheBrickMeshingUntilItIsLetGo)
{
    EXPECT_EQ(brickMeshingFlag, 1) << "meshing is on from the start";
    Press(KEY_F);
    RunDebugKeys();
    EXPECT_EQ(brickMeshingFlag, 0);
    Hold(KEY_F);
    editorEnabled = 1;   // F acts in the editor too
    RunDebugKeys();
    EXPECT_EQ(brickMeshingFlag, 0);
    // Only the held state is cleared. The flag follows it, so meshing resumes on the next run.
    keyDown[KEY_F] = 0;
    RunDebugKeys();
    EXPECT_EQ(brickMeshingFlag, 1);
}

TEST_F(DebugKeysTest, TheStepKeepsNodeGravityOffOutsideTheEditor)
{
    // The editor run comes first because the flag must still be 0 to show that the run left it
    // alone; the run outside the editor sets it to 1.
    editorEnabled = 1;
    RunDebugKeys();
    EXPECT_EQ(nodeGravityOff, 0) << "the editor's frames leave it";
    editorEnabled = 0;
    RunDebugKeys();
    EXPECT_EQ(nodeGravityOff, 1);
}

TEST_F(DebugKeysTest, EndHeldSetsTheLocalPlayersDebugPoseBit)
{
    // A bit that is already set shows that the pose bit is added to the flags and does not replace
    // them.
    P().controlFlags = PLAYER_CONTROL_CROUCH;
    RunDebugKeys();
    EXPECT_EQ(P().controlFlags, PLAYER_CONTROL_CROUCH);
    Hold(KEY_END);
    RunDebugKeys();
    EXPECT_EQ(P().controlFlags, PLAYER_CONTROL_CROUCH | PLAYER_CONTROL_DEBUG_POSE);
    // Without a local player there is no one to pose.
    localPlayer = -1;
    players[0].controlFlags = 0;
    RunDebugKeys();
    EXPECT_EQ(players[0].controlFlags, 0);
}

TEST_F(DebugKeysTest, TheSwitchIsOnOnlyForOne)
{
    const char* saved = std::getenv("VELMORA_DEBUG_KEYS");
    // Copied because the pointer from getenv may no longer be valid once the variable is changed.
    const std::string before = saved ? saved : "";
    // Tells an unset variable from an empty one, so that the end of the test can restore either
    // exactly.
    const bool had = saved != nullptr;
    unsetenv("VELMORA_DEBUG_KEYS");
    EXPECT_EQ(DebugKeysRequested(), 0);
    setenv("VELMORA_DEBUG_KEYS", "0", 1);
    EXPECT_EQ(DebugKeysRequested(), 0);
    setenv("VELMORA_DEBUG_KEYS", "1", 1);
    EXPECT_EQ(DebugKeysRequested(), 1);
    // The checks above are EXPECTs, which do not end the test on failure, so this restore still
    // runs and later tests see the original environment.
    if (had)
        setenv("VELMORA_DEBUG_KEYS", before.c_str(), 1);
    else
        unsetenv("VELMORA_DEBUG_KEYS");
}

} // namespace
