// The game tick with a scripted clock and recording neighbour calls: the
// step clock, the toggle keys, pause and single step, the three paths with
// their call order, replay seeks, F5, and the values of the common tail.
#include <cmath>
#include <string>
#include <vector>

#include "foundation/settings_values.h"
#include "foundation/scancodes.h"
#include "game/game_tick.h"
#include "net/dedicated_server.h"
#include "hud/hud_prompts.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/message_feed.h"
#include "items/particles.h"
#include "sim/player.h"
#include "game/solo_rebuild.h"
#include "sim/solo_rebuild.h"
#include "sim/simb_fixture.h"

namespace {

std::vector<std::string> calls;
std::vector<int32_t> effectTicks;

void Record(const char* name)
{
    calls.push_back(name);
}

// A recorded replay: frame 0 is the header (no tick), every later frame
// advances gameTick by one; each frame takes 10 bytes.
void FakeReplayStep()
{
    Record("replay");
    if (replayPosition >= replaySize)
        return;
    if (replayPosition > 0)
        gameTick += 1;
    replayPosition += 10;
    replaySnapshotCount = 1;
}

void FakeReset()
{
    Record("reset");
    gameTick = 0;
}

class GameTickTest : public SimCoreTest
{
protected:
    void SetUp() override
    {
        SimCoreTest::SetUp();
        calls.clear();
        effectTicks.clear();
        gameTickStages.moveFreeCamera = [](int view) { Record(view == 0 ? "camera0" : "camera2"); };
        gameTickStages.stepReplayPlayback = FakeReplayStep;
        gameTickStages.resetGame = FakeReset;
        gameTickStages.controlBotPlayer = [](int p) { calls.push_back("bot" + std::to_string(p)); };
        gameTickStages.updateServerHeartbeat = [] { Record("heartbeat"); };
        gameTickStages.receiveClientMessages = [] { Record("receiveClients"); };
        gameTickStages.updatePlayers = [] { Record("players"); };
        gameTickStages.stepPhysics = [] { Record("physics"); };
        gameTickStages.updateGameRules = [] { Record("rules"); };
        gameTickStages.sendSnapshots = [] { Record("snapshots"); };
        gameTickStages.sendClientInput = [] { Record("sendInput"); };
        gameTickStages.receiveServerMessages = [] { Record("receiveServer"); };
        gameTickStages.updateBullets = [] { Record("bullets"); };
        gameTickStages.playEventEffects = [] {
            Record("effects");
            effectTicks.push_back(gameTick);
        };
        gameTickStages.applyDataStreams = [] { Record("streams"); };
        gameTickStages.placeSeatedHumans = [] { Record("seated"); };
        gameTickStages.placeCarriedItems = [] { Record("carried"); };
        gameTickStages.updateParticles = [] { Record("particles"); };
        gameTickStages.updateDebris = [] { Record("debris"); };
        gameTickStages.expireBullets = [] { Record("expireBullets"); };
        gameTickStages.storeTickState = [] {
            Record("store");
            lastStoredTick = gameTick;
        };
        gameTickStages.rebuildSoloBuilding = [] { Record("soloRebuild"); };
        lastStepTime = vl_GetTicks();
        localPlayer = 0;   // the free camera is not moved
    }

    void TearDown() override
    {
        ResetGameTickStages();
        ResetSoloRebuildSteps();
        SimCoreTest::TearDown();
    }

    // Advances the clock by one step and makes a call.
    int DueCall(uint32_t ms = STEP_LENGTH_MS)
    {
        vl_AdvanceScriptedClock(ms);
        return RunGameTick(1);
    }

    static void Press(int scancode)
    {
        keyDown[scancode] = 1;
        keyWasDown[scancode] = 0;
    }

    // What the controls do at the start of a frame.
    static void NextFrame()
    {
        for (int k = 0; k < KEY_STATE_COUNT; k++)
            keyWasDown[k] = keyDown[k];
    }

    static int Count(const char* name)
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == name;
        return n;
    }

    // A local player with a human standing at the origin, head at y = 2
    // looking along -z (the third row of the head points backwards).
    static Human* MakeLocalHuman()
    {
        players[0].inUse = 1;
        players[0].humanIndex = 0;
        Human* h = &humans[0];
        h->inUse = 1;
        h->vehicleIndex = -1;
        h->health = 100;
        h->blood = 100;
        h->bones[BONE_HEAD].position = Vec3{0, 2, 0};
        h->bones[BONE_HEAD].rotation = IdentityMat3();
        return h;
    }
};

struct ClockCase
{
    const char* name;
    int slowMotion;
    int replay;
    int holdF;
    int holdG;
    uint32_t lastStep;
    uint32_t now;
    int result;
    uint32_t lastStepAfter;
};

TEST_F(GameTickTest, StepClockTable)
{
    const ClockCase cases[] = {
        {"not due after 15 ms", 0, 0, 0, 0, 1000, 1015, 0, 1000},
        {"due at 16 ms", 0, 0, 0, 0, 1000, 1016, 1, 1016},
        {"late frame keeps the backlog", 0, 0, 0, 0, 1000, 1100, 1, 1016},
        {"249 ms behind keeps the backlog", 0, 0, 0, 0, 1000, 1249, 1, 1016},
        {"250 ms behind resynchronises", 0, 0, 0, 0, 1000, 1250, 1, 1250},
        {"slow motion not due at 99 ms", 1, 0, 0, 0, 1000, 1099, 0, 1000},
        {"slow motion due at 100 ms", 1, 0, 0, 0, 1000, 1100, 1, 1100},
        {"replay ignores slow motion", 1, 1, 0, 0, 1000, 1016, 1, 1016},
        {"replay with F: 3 ms", 0, 1, 1, 0, 1000, 1003, 1, 1003},
        {"replay with F: not due at 2 ms", 0, 1, 1, 0, 1000, 1002, 0, 1000},
        {"replay without keys: not due at once", 0, 1, 0, 0, 1000, 1000, 0, 1000},
        {"replay with G held: every call due", 0, 1, 0, 1, 1000, 1000, 1, 1000},
        {"G wins over F", 0, 1, 1, 1, 1000, 1000, 1, 1000},
        {"unsigned wrap of the clock", 0, 0, 0, 0, 0xFFFFFFF8u, 8, 1, 8},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        slowMotion = c.slowMotion;
        replayPlaying = c.replay;
        keyDown[SCANCODE_F] = (uint8_t)c.holdF;
        keyDown[SCANCODE_G] = (uint8_t)c.holdG;
        lastStepTime = c.lastStep;
        vl_SetScriptedClock(c.now);
        EXPECT_EQ(RunGameTick(1), c.result);
        EXPECT_EQ(lastStepTime, c.lastStepAfter);
    }
}

TEST_F(GameTickTest, LateFramesCatchUpOrResynchronise)
{
    isHost = 1;
    // Two calls 10 ms apart after a step: the second is not due.
    EXPECT_EQ(DueCall(), 1);
    EXPECT_EQ(DueCall(10), 0);

    // 100 ms late: six steps over six calls, then nothing.
    lastStepTime = vl_GetTicks();
    vl_AdvanceScriptedClock(100);
    const int32_t before = gameTick;
    int due = 0;
    for (int i = 0; i < 10; i++)
        due += RunGameTick(1);
    EXPECT_EQ(due, 6);
    EXPECT_EQ(gameTick, before + 6);

    // 300 ms late: one step, and the clock jumps to now.
    lastStepTime = vl_GetTicks();
    vl_AdvanceScriptedClock(300);
    due = 0;
    for (int i = 0; i < 10; i++)
        due += RunGameTick(1);
    EXPECT_EQ(due, 1);
    EXPECT_EQ(lastStepTime, vl_GetTicks());
}

TEST_F(GameTickTest, ToggleKeysFlipOncePerPressInOrder)
{
    Press(SCANCODE_F11);
    for (int i = 0; i < 4; i++)
        RunGameTick(1);   // not due: the toggles are still looked at
    EXPECT_EQ(showPing, 1);
    NextFrame();
    RunGameTick(1);
    EXPECT_EQ(showPing, 1);   // held, no new edge
    keyDown[SCANCODE_F11] = 0;
    NextFrame();
    Press(SCANCODE_F11);
    RunGameTick(1);
    EXPECT_EQ(showPing, 0);

    const int helpBefore = help;
    Press(SCANCODE_F1);
    Press(SCANCODE_F3);
    Press(SCANCODE_F4);
    RunGameTick(0);
    EXPECT_EQ(help, helpBefore ? 0 : 1);   // F1 flips the saved help setting
    EXPECT_EQ(gamepadControl, 1);
    EXPECT_EQ(hudHidden, 1);
    EXPECT_EQ(keyWasDown[SCANCODE_F4], 1);
}

TEST_F(GameTickTest, PausedCallsCountDownAndRecordButDoNotStep)
{
    isHost = 1;
    simulationPaused = 1;
    feedMessages[3].life = 5;
    hudNotices[7].ticksLeft = 2;
    worldClock = 1296000;   // six game hours
    gameTickStages.updatePlayers = [] {
        Record("players");
    };
    EXPECT_EQ(DueCall(), 1);
    EXPECT_EQ(gameTick, 0);
    EXPECT_EQ(Count("physics"), 0);
    EXPECT_EQ(feedMessages[3].life, 4);
    EXPECT_EQ(hudNotices[7].ticksLeft, 1);
    EXPECT_FLOAT_EQ(sunAngle, 4.712389f);
    EXPECT_EQ(sunTilt, 0.5f);
    EXPECT_EQ(stepTimeIndex, 1);

    // One single step runs, then the tick pauses again.
    singleStepRequest = 1;
    EXPECT_EQ(DueCall(), 1);
    EXPECT_EQ(gameTick, 1);
    EXPECT_EQ(simulationPaused, 1);
    EXPECT_EQ(singleStepRequest, 0);
    EXPECT_EQ(DueCall(), 1);
    EXPECT_EQ(gameTick, 1);

    // The editor stops the simulation too, and moves its camera.
    simulationPaused = 0;
    editorActive = 1;
    calls.clear();
    EXPECT_EQ(DueCall(), 1);
    EXPECT_EQ(gameTick, 1);
    EXPECT_EQ(Count("camera2"), 1);
}

TEST_F(GameTickTest, HostPathOrder)
{
    isHost = 1;
    roundState = ROUND_STATE_RUNNING;
    players[3].inUse = players[3].isBot = 1;
    players[4].inUse = 1;
    players[5].inUse = players[5].isBot = 1;
    players[6].isBot = 1;   // not in use
    ASSERT_EQ(DueCall(), 1);
    const std::vector<std::string> expected = {
        "bot3",      "bot5",    "heartbeat", "receiveClients", "players", "physics",       "rules",
        "snapshots", "bullets", "effects",   "streams",        "particles", "debris", "expireBullets", "store"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(gameTick, 1);
    EXPECT_EQ(worldClock, 3);
    EXPECT_EQ(clientStepCount, 1);
    EXPECT_EQ(lastStoredTick, 1);

    // A finished round: no bots, no physics, no bullets or particles.
    roundState = ROUND_STATE_OVER;
    gameMode = GAME_MODE_WORLD;
    calls.clear();
    ASSERT_EQ(DueCall(), 1);
    const std::vector<std::string> over = {"heartbeat", "receiveClients", "players", "rules",
                                           "snapshots", "effects",        "streams", "store"};
    EXPECT_EQ(calls, over);
    EXPECT_EQ(worldClock, 3);   // World mode's rules advance the clock
}

// The dedicated server steps through the same host stages in the same order
// as the program's host, with the bullets and effects of the same tail; it
// counts the tick after the snapshots (they carry the tick they were made
// in) and leaves out what only a player's screen needs.
TEST_F(GameTickTest, TheDedicatedStepRunsTheHostStagesOfTheSameTick)
{
    static std::vector<int32_t> snapshotTicks;
    snapshotTicks.clear();
    gameTickStages.sendSnapshots = [] {
        Record("snapshots");
        snapshotTicks.push_back(gameTick);
    };
    isHost = 1;
    localPlayer = -1;
    roundState = ROUND_STATE_RUNNING;
    gameMode = GAME_MODE_ROUND;
    players[2].inUse = players[2].isBot = 1;
    players[7].inUse = players[7].isBot = 1;
    gameTick = 40;
    ASSERT_EQ(DueCall(), 1);
    const std::vector<std::string> hostCalls = calls;
    EXPECT_EQ(gameTick, 41);
    EXPECT_EQ(worldClock, 3);

    calls.clear();
    dedicatedLoop.steps = 6;
    RunDedicatedStep();
    const std::vector<std::string> expected = {"bot2",      "bot7",    "heartbeat", "receiveClients", "players", "physics",
                                               "rules",     "snapshots", "bullets", "effects",        "expireBullets"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(gameTick, 42);
    EXPECT_EQ(snapshotTicks, (std::vector<int32_t>{41, 41}));
    EXPECT_EQ(worldClock, 3) << "the dedicated server keeps the world clock still";
    EXPECT_EQ(clientStepCount, 1);
    EXPECT_EQ(dedicatedLoop.steps, 7);

    // Every stage of the dedicated step is a stage of the host's tick, in
    // the same order.
    size_t at = 0;
    for (const std::string& c : calls) {
        while (at < hostCalls.size() && hostCalls[at] != c)
            at++;
        ASSERT_LT(at, hostCalls.size()) << c << " is not in the host's order";
        at++;
    }

    // A finished round: no bots, physics or bullets on either.
    roundState = ROUND_STATE_OVER;
    calls.clear();
    RunDedicatedStep();
    const std::vector<std::string> over = {"heartbeat", "receiveClients", "players", "rules", "snapshots", "effects"};
    EXPECT_EQ(calls, over);
    EXPECT_EQ(gameTick, 43);
}

TEST_F(GameTickTest, OnlinePathResetsOncePerNewGame)
{
    roundState = ROUND_STATE_RUNNING;
    gameSerial = 4;
    serverGameSerial = 5;
    gameTickStages.resetGame = [] {
        Record("reset");
        gameSerial = serverGameSerial;
    };
    ASSERT_EQ(DueCall(), 1);
    const std::vector<std::string> expected = {"sendInput", "receiveServer", "reset",     "bullets",
                                               "effects",   "streams",       "seated",    "carried",
                                               "particles", "debris",        "expireBullets"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(roundElapsed, 1);
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(Count("reset"), 1);
    EXPECT_EQ(roundElapsed, 2);
}

TEST_F(GameTickTest, ReplaySeekBackFifteenSecondsPlaysToTheTargetInOneCall)
{
    replayPlaying = 1;
    roundState = ROUND_STATE_RUNNING;
    replaySize = 10 * 3000;
    replayPosition = 10 * 2001;
    gameTick = 2000;
    Press(SCANCODE_T);
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(replaySeekTick, 1100);
    const std::vector<std::string> restart = {"replay", "reset"};
    EXPECT_EQ(calls, restart);
    EXPECT_EQ(replayPosition, 10);   // the header frame was read again
    EXPECT_EQ(keyWasDown[SCANCODE_T], 1);

    // The next due call plays to 1099 without effects, plays the effects
    // once, feeds one more frame, and the common tail plays them again.
    NextFrame();
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(gameTick, 1100);
    const std::vector<int32_t> ticks = {1099, 1100};
    EXPECT_EQ(effectTicks, ticks);

    // Afterwards one frame per step.
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(gameTick, 1101);
    EXPECT_EQ(replaySeekTick, 1100);
}

TEST_F(GameTickTest, ReplaySeekBeforeTheStartRestartsAtNormalSpeed)
{
    replayPlaying = 1;
    roundState = ROUND_STATE_RUNNING;
    replaySize = 10 * 3000;
    replayPosition = 10 * 201;
    gameTick = 200;
    replaySeekTick = 50;
    Press(SCANCODE_R);
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(replaySeekTick, 0);
    NextFrame();
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(gameTick, 1);

    // F5 restarts too, is not marked handled, and clears the seek.
    replaySeekTick = 70;
    calls.clear();
    Press(SCANCODE_F5);
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(replaySeekTick, 0);
    EXPECT_EQ(keyWasDown[SCANCODE_F5], 0);
    EXPECT_EQ(Count("reset"), 1);

    // Y wins over R when both are pressed (the later key replaces).
    gameTick = 5000;
    Press(SCANCODE_R);
    Press(SCANCODE_Y);
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(replaySeekTick, 5000 - 1800);
}

TEST_F(GameTickTest, ReplayFeedingStopsAtTheEndOfDataAndAtAFinishedRound)
{
    replayPlaying = 1;
    roundState = ROUND_STATE_RUNNING;
    replaySize = 100;
    replayPosition = 100;
    replaySeekTick = 1000;   // a seek that cannot reach its tick
    gameTick = 5;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(gameTick, 5);

    // A feeder that reads nothing cannot make the leading-frame loop spin.
    gameTickStages.stepReplayPlayback = [] { Record("replay"); };
    replayPosition = 0;
    replaySnapshotCount = 0;
    ASSERT_EQ(DueCall(), 1);

    roundState = ROUND_STATE_OVER;
    calls.clear();
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(Count("replay"), 0);
}

TEST_F(GameTickTest, LeadingReplayFramesWithEmptySnapshotsAreFedInOneCall)
{
    // Frames of 10 bytes; the first three tick frames hold no entity.
    gameTickStages.stepReplayPlayback = [] {
        Record("replay");
        if (replayPosition >= replaySize)
            return;
        gameTick += 1;
        replayPosition += 10;
        replaySnapshotCount = gameTick <= 3 ? 0 : 5;
    };
    replayPlaying = 1;
    roundState = ROUND_STATE_RUNNING;
    replaySize = 100;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(gameTick, 4);
    EXPECT_EQ(replayPosition, 40);
    EXPECT_EQ(roundElapsed, 1);
    // From then on one frame per step, with the replay's common tail.
    calls.clear();
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(gameTick, 5);
    EXPECT_EQ(Count("replay"), 1);
    EXPECT_EQ(Count("seated"), 1);
    EXPECT_EQ(Count("carried"), 1);
}

TEST_F(GameTickTest, ReplayLengthIsTheTicksPlayedUntilPlaybackStopsThenItStartsOver)
{
    // The whole data: a header and 1236 tick frames, the last one 123.6 s in.
    replayPlaying = 1;
    roundState = ROUND_STATE_RUNNING;
    replaySize = 10 * 1237;
    replayPosition = 10;   // the session read the header
    MeasureReplayLength();
    EXPECT_EQ(replayLengthTicks, 1236);
    EXPECT_EQ(replayLengthCounted, 1);
    EXPECT_EQ(replayPosition, 10);   // back at the first tick frame
    EXPECT_EQ(gameTick, 0);
    EXPECT_EQ(replaySeekTick, 0);
    EXPECT_EQ(Count("effects"), 0);   // nothing of the read-through was played
    EXPECT_EQ(Count("reset"), 1);

    // A frame that ends the round stops playback there, whatever follows it.
    gameTickStages.stepReplayPlayback = [] {
        FakeReplayStep();
        if (gameTick == 457)
            roundState = ROUND_STATE_OVER;
    };
    roundState = ROUND_STATE_RUNNING;
    MeasureReplayLength();
    EXPECT_EQ(replayLengthTicks, 457);

    // A feeder that reads nothing ends the read-through at once.
    gameTickStages.stepReplayPlayback = [] { Record("replay"); };
    roundState = ROUND_STATE_RUNNING;
    MeasureReplayLength();
    EXPECT_EQ(replayLengthTicks, 0);
    EXPECT_EQ(replayLengthCounted, 1);
}

TEST_F(GameTickTest, ALongReplayIsReadForAsLongAsTheBudgetAndItsLengthEstimated)
{
    // Each frame takes 7 ms to read: the budget ends the read-through after
    // 429 of the 20000 tick frames; frames of 10 bytes, the header too.
    gameTickStages.stepReplayPlayback = [] {
        FakeReplayStep();
        vl_AdvanceScriptedClock(7);
    };
    replayPlaying = 1;
    roundState = ROUND_STATE_RUNNING;
    replaySize = 10 * 20001;
    replayPosition = 10;
    MeasureReplayLength();
    EXPECT_EQ(replayLengthCounted, 0);
    // 429 ticks in 4300 bytes: 20001 x 10 bytes take 19954 ticks.
    EXPECT_EQ(replayLengthTicks, (int32_t)((int64_t)429 * 10 * 20001 / 4300));
    EXPECT_EQ(replayPosition, 10);   // back at the start all the same
    EXPECT_EQ(gameTick, 0);
    EXPECT_EQ(replaySeekTick, 0);
}

TEST_F(GameTickTest, F5OnTheHostResetsOrRebuildsTheSoloBuilding)
{
    isHost = 1;
    gameMode = GAME_MODE_SOLO;
    Press(SCANCODE_F5);
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(Count("soloRebuild"), 1);
    EXPECT_EQ(Count("reset"), 0);
    EXPECT_EQ(gameTick, 1);   // the step still runs
    EXPECT_EQ(keyWasDown[SCANCODE_F5], 1);

    calls.clear();
    NextFrame();
    keyDown[SCANCODE_F5] = 0;
    NextFrame();
    Press(SCANCODE_F5);
    keyDown[SCANCODE_LSHIFT] = 1;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(Count("soloRebuild"), 0);
    EXPECT_EQ(Count("reset"), 1);

    calls.clear();
    keyDown[SCANCODE_LSHIFT] = 0;
    gameMode = GAME_MODE_ROUND;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(Count("reset"), 1);

    // A joined client has no F5 case; without handleInput nothing acts.
    calls.clear();
    isHost = 0;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(Count("reset"), 0);
    isHost = 1;
    vl_AdvanceScriptedClock(STEP_LENGTH_MS);
    ASSERT_EQ(RunGameTick(0), 1);
    EXPECT_EQ(Count("reset"), 0);
}

TEST_F(GameTickTest, OneF5PressRebuildsTheSoloBuildingOnceInAFrameOfSeveralSteps)
{
    isHost = 1;
    gameMode = GAME_MODE_SOLO;
    Press(SCANCODE_F5);
    // Three steps fall due before the controls look at the keys again.
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(Count("soloRebuild"), 1);
    EXPECT_EQ(Count("reset"), 0);
    EXPECT_EQ(gameTick, 3);
    // Held into the next frame it does nothing more; a new press rebuilds.
    NextFrame();
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(Count("soloRebuild"), 1);
    keyDown[SCANCODE_F5] = 0;
    NextFrame();
    Press(SCANCODE_F5);
    ASSERT_EQ(DueCall(), 1);
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(Count("soloRebuild"), 2);
}

TEST_F(GameTickTest, WaterPhaseWrapsPastPi)
{
    isHost = 1;
    waterPhase = 3.13f;
    ASSERT_EQ(DueCall(), 1);
    const float added = (float)(3.13f + 0.02617993877991494);
    EXPECT_EQ(waterPhase, (float)((double)added - 6.283185307179586));
    EXPECT_LT(waterPhase, -3.1f);
    waterPhase = 0.0f;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(waterPhase, (float)0.02617993877991494);
}

TEST_F(GameTickTest, SunAngleTurnsOncePerGameDay)
{
    // One turn per 24 game hours (216,000 units an hour), 26 in World mode,
    // starting from pi at midnight; worked out again on every due call.
    struct Case
    {
        int32_t mode;
        int32_t clock;
        float angle;
    } cases[] = {
        {GAME_MODE_ROUND, 0, 3.1415927f},
        {GAME_MODE_ROUND, 1296000, 4.712389f},     // 6 h: a quarter turn
        {GAME_MODE_ROUND, 5184000, 9.424778f},     // 24 h: a whole turn
        {GAME_MODE_WORLD, 1404000, 4.712389f},     // 6.5 h of a 26-hour day
        {GAME_MODE_WORLD, 1296000, 4.5915585f},
    };
    simulationPaused = 1;   // the angle is set even without a step
    for (const Case& c : cases) {
        gameMode = c.mode;
        worldClock = c.clock;
        sunTilt = 0.0f;
        ASSERT_EQ(DueCall(), 1);
        EXPECT_FLOAT_EQ(sunAngle, c.angle) << c.mode << " " << c.clock;
        EXPECT_EQ(sunTilt, 0.5f);
        EXPECT_EQ(worldClock, c.clock);
    }
}

TEST_F(GameTickTest, StepTimesAverageOverThe32Entries)
{
    isHost = 1;
    gameTickStages.stepPhysics = [] { vl_AdvanceScriptedClock(5); };
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(stepTimes[0], 5);
    EXPECT_FLOAT_EQ(averageStepTime, 5.0f * 0.03125f);
    stepTimeIndex = 31;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(stepTimeIndex, 0);
}

TEST_F(GameTickTest, ParticleLivesAndRemoval)
{
    isHost = 1;
    const int32_t lives[] = {1, 5, 0xFFFF, 3};
    for (int i = 0; i < 4; i++) {
        particles[i].life = lives[i];
        particles[i].kind = 10 + i;
    }
    particleCount = 4;
    ASSERT_EQ(DueCall(), 1);
    ASSERT_EQ(particleCount, 3);
    // The last particle took the removed one's place and was counted down once.
    EXPECT_EQ(particles[0].kind, 13);
    EXPECT_EQ(particles[0].life, 2);
    EXPECT_EQ(particles[1].life, 4);
    EXPECT_EQ(particles[2].life, 0xFFFF);
}

TEST_F(GameTickTest, DamageFlashHurtOverlayAndMicFade)
{
    isHost = 1;
    Human* h = MakeLocalHuman();
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(lastLocalHealth, 100);
    h->health = 80;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(damageFlash, 0.9375f);
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(damageFlash, 0.875f);
    for (int i = 0; i < 14; i++)
        DueCall();
    EXPECT_EQ(damageFlash, 0.0f);

    struct OverlayCase
    {
        int pain;
        int blood;
        float alpha;
    } cases[] = {{0, 100, 0.0f}, {10, 100, 0.15625f}, {90, 100, 0.75f}, {0, 40, 0.875f}, {60, 70, 0.2f}, {0, 74, 0.04f}};
    for (const OverlayCase& c : cases) {
        h->pain = c.pain;
        h->blood = c.blood;
        ASSERT_EQ(DueCall(), 1);
        EXPECT_NEAR(hurtOverlayAlpha, c.alpha, 1e-6f) << c.pain << " " << c.blood;
    }

    micTextAlpha = 0.02f;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(micTextAlpha, 0.02f - 0.016666668f);
    ASSERT_EQ(DueCall(), 1);
    EXPECT_LT(micTextAlpha, 0.0f);   // it may end slightly below 0 for one step
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(micTextAlpha, 0.0f);

    // Without a local human the health memory and the overlay are 0.
    players[0].humanIndex = -1;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(lastLocalHealth, 0);
    EXPECT_EQ(hurtOverlayAlpha, 0.0f);
}

TEST_F(GameTickTest, PickupItemIsTheNearestFreeItemOnTheViewLine)
{
    isHost = 1;
    Human* h = MakeLocalHuman();
    auto place = [](int i, int type, Vec3 at) {
        items[i].inUse = 1;
        NoteItemInUse(i);
        items[i].type = type;
        items[i].holderHuman = -1;
        items[i].parentItem = -1;
        items[i].position = at;
    };
    place(1, ITEM_AK47, Vec3{0.3f, 2.0f, -1.0f});
    place(2, ITEM_AK47, Vec3{0.1f, 2.0f, -1.2f});
    place(3, ITEM_AK47, Vec3{0.0f, 2.0f, 1.0f});   // behind the head
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(pickupItem, 2);

    // An item inside a held container is not offered.
    items[2].parentItem = 9;
    items[9].holderHuman = 0;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(pickupItem, 1);
    items[2].parentItem = -1;

    // A magazine in the active hand: the gun is offered only if the magazine fits.
    place(10, ITEM_AK47_MAGAZINE, Vec3{0, 0, 0});
    items[10].holderHuman = 0;
    h->slots[0].count = 1;
    h->slots[0].items[0] = 10;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(pickupItem, -1);
    itemTypes[ITEM_AK47_MAGAZINE].fitsInto[ITEM_AK47] = 1;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(pickupItem, 2);

    // Both hands full, or seated in a vehicle: nothing.
    h->slots[1].count = 1;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(pickupItem, -1);
    h->slots[1].count = 0;
    h->vehicleIndex = 4;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(pickupItem, -1);

    // While the round is over the last value stays.
    h->vehicleIndex = -1;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(pickupItem, 2);
    roundState = ROUND_STATE_OVER;
    h->vehicleIndex = 4;
    ASSERT_EQ(DueCall(), 1);
    EXPECT_EQ(pickupItem, 2);
}

// Of several free items within reach of the view line the nearest is offered,
// whether it comes before or after the others in the table.
TEST_F(GameTickTest, ThePickupIsTheNearestInReachWhateverTheTableOrder)
{
    isHost = 1;
    MakeLocalHuman();
    struct Case {
        float offsets[3];   // each item's distance off the line, items 1..3
        int nearest;
    };
    const Case cases[] = {
        {{0.15f, 0.35f, 0.45f}, 1},
        {{0.35f, 0.15f, 0.45f}, 2},
        {{0.45f, 0.35f, 0.15f}, 3},
    };
    for (const Case& c : cases) {
        for (int i = 1; i <= 3; i++) {
            items[i].inUse = 1;
            NoteItemInUse(i);
            items[i].type = ITEM_AK47;
            items[i].holderHuman = -1;
            items[i].parentItem = -1;
            items[i].position = Vec3{c.offsets[i - 1], 2.0f, -0.4f - 0.3f * (float)i};
        }
        ASSERT_EQ(DueCall(), 1);
        EXPECT_EQ(pickupItem, c.nearest) << c.offsets[0] << " " << c.offsets[1] << " " << c.offsets[2];
    }
}

TEST_F(GameTickTest, SoloRebuildReadsTheFilesAgainAndPlacesTheBuildingWithoutAReset)
{
    static std::vector<std::string> order;
    static int32_t filesOpen;
    order.clear();
    filesOpen = 1;
    soloRebuildSteps.openLevelFiles = [] {
        order.push_back("open");
        return filesOpen;
    };
    soloRebuildSteps.closeLevelFiles = [] { order.push_back("close"); };
    soloRebuildSteps.loadBuildBlocks = [] { order.push_back("blocks"); };
    soloRebuildSteps.setupBlockTypes = [] {
        order.push_back("types");
        return (int32_t)0;
    };
    soloRebuildSteps.loadMaterialTextures = [] { order.push_back("textures"); };
    soloRebuildSteps.placeSoloBuilding = [] { order.push_back("place"); };
    soloRebuildSteps.getSoloBuildingAnchor = [](int32_t a[3]) {
        a[0] = 4;
        a[1] = 1;
        a[2] = 10;
    };
    soloRebuildSteps.getWorkingBuildingSize = [](int32_t s[3]) {
        s[0] = 24;
        s[1] = 20;
        s[2] = 3;
    };
    RebuildSoloBuilding();
    // The building is placed after the blocks, block types and textures
    // are read again, and before the files close.
    const std::vector<std::string> expected = {"open", "blocks", "types", "textures", "place", "close"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(Count("reset"), 0);

    // A map whose files cannot be opened rebuilds nothing.
    order.clear();
    filesOpen = 0;
    RebuildSoloBuilding();
    EXPECT_EQ(order, std::vector<std::string>{"open"});
}

} // namespace

namespace {

class GameTickRealCallsTest : public SimCoreTest
{
};

TEST_F(GameTickRealCallsTest, HostStepsWithTheRealNeighbourCalls)
{
    // Every neighbour call goes to its real function (or stand-in): the
    // physics step runs on empty tables and the tick keeps its pace.
    isHost = 1;
    localPlayer = -1;
    lastStepTime = vl_GetTicks();
    int due = 0;
    for (int i = 0; i < 20; i++) {
        vl_AdvanceScriptedClock(8);
        due += RunGameTick(1);
    }
    EXPECT_EQ(due, 10);
    EXPECT_EQ(gameTick, 10);
    EXPECT_EQ(worldClock, 30);
    EXPECT_EQ(clientStepCount, 10);
}

} // namespace
