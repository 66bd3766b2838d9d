#include "rules/escort_mode.h"
#include "rules/game_rules.h"
#include "rules/race_mode.h"
#include "mode_fixture.h"
#include "world/generate_world.h"

namespace {

TEST_F(ModeTest, RaceCheckpointRule)
{
    const Vec3 q{100.0f, 10.0f, 100.0f};
    struct Case { Vec3 p; int k; int n; int passed; } cases[] = {
        // First and last: anywhere beyond x, at any height and z.
        {{100.5f, 90.0f, -500.0f}, 0, 3, 1},
        {{100.0f, 10.0f, 100.0f}, 0, 3, 0},
        {{99.0f, 10.0f, 100.0f}, 2, 3, 0},
        {{101.0f, 10.0f, 100.0f}, 2, 3, 1},
        // Between: within 16 units in x and z and below 2 in height.
        {{115.9f, 11.9f, 100.0f}, 1, 3, 1},
        {{116.0f, 10.0f, 100.0f}, 1, 3, 0},
        {{100.0f, 12.0f, 100.0f}, 1, 3, 0},
        {{100.0f, 8.1f, 100.0f}, 1, 3, 1},
        {{140.0f, 10.0f, 100.0f}, 1, 3, 0},   // beyond x does not count between
        // The distance is across x and z together: 3 and 20 is 20.2 away.
        {{103.0f, 10.0f, 120.0f}, 1, 3, 0},
        {{110.0f, 10.0f, 88.0f}, 1, 3, 1},    // 10 and -12: 15.6
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaceCheckpointPassed(c.p, q, c.k, c.n), c.passed) << c.p.x << " " << c.p.y << " k " << c.k;
    const Vec3 g = RaceGridPosition(Vec3{10.0f, 2.0f, 30.0f}, 3);
    EXPECT_FLOAT_EQ(g.x, 26.0f);
    EXPECT_FLOAT_EQ(g.y, 2.0f);
    EXPECT_FLOAT_EQ(g.z, 34.0f);
}

// Checkpoints in any order: each player with a body takes every checkpoint
// within 4 units once, and a checkpoint still missing for anyone holds the
// clock back a tick. Player 0 counts like every other.
TEST_F(ModeTest, RaceCheckpointsInAnyOrderCountEachOnceForEveryPlayer)
{
    const RaceCheckpoints saved = raceCheckpoints;
    raceCheckpoints.count = 3;
    raceCheckpoints.points[0] = Vec3{10.0f, 1.0f, -20.0f};
    raceCheckpoints.points[1] = Vec3{-30.0f, 2.0f, 45.0f};
    raceCheckpoints.points[2] = Vec3{70.0f, 0.5f, 5.0f};
    AddBodiedPlayer(0, 0, Vec3{-31.5f, 3.0f, 46.0f});   // 2.06 from checkpoint 1
    AddBodiedPlayer(5, 1, Vec3{72.0f, 0.5f, 8.5f});     // 4.03 from checkpoint 2
    roundTimer = 500;
    CheckRaceCheckpointsAnyOrder();
    EXPECT_EQ(players[0].checkpointsPassed, 1);
    EXPECT_EQ(players[0].checkpointMask, 2);
    EXPECT_EQ(players[5].checkpointsPassed, 0);
    EXPECT_EQ(roundTimer, 501);
    CheckRaceCheckpointsAnyOrder();
    EXPECT_EQ(players[0].checkpointsPassed, 1);
    EXPECT_EQ(roundTimer, 502);
    raceCheckpoints = saved;
}

TEST_F(ModeTest, RaceWaitsBelow1800WithoutPlayersAndCutsTo60WhenReady)
{
    gameMode = GAME_MODE_RACE;
    roundState = ROUND_STATE_WAITING;
    roundTimer = TEAM_MODE_WAIT_TICKS;
    for (int k = 0; k < 50; k++)
        UpdateRaceMode();
    EXPECT_EQ(roundTimer, TEAM_MODE_WAIT_TICKS - 1);
    AddPlayer(0, CORPORATION_NONE);
    UpdateRaceMode();
    EXPECT_EQ(roundTimer, TEAM_MODE_WAIT_TICKS - 2);
    players[0].ready = 1;
    UpdateRaceMode();
    EXPECT_EQ(roundTimer, RACE_READY_CUT);
}

TEST_F(ModeTest, RacersPassCheckpointsInOrderAndTheClockCounts)
{
    raceCheckpoints.count = 3;
    raceCheckpoints.points[0] = Vec3{0.0f, 0.0f, 0.0f};
    raceCheckpoints.points[1] = Vec3{-10.0f, 0.0f, 0.0f};
    raceCheckpoints.points[2] = Vec3{100.0f, 0.0f, 0.0f};
    gameMode = GAME_MODE_RACE;
    roundState = ROUND_STATE_RUNNING;
    roundTimer = RACE_RUNNING_TICKS;
    raceClock = 0;
    AddBodiedPlayer(0, CORPORATION_NONE, Vec3{-10.0f, 0.0f, 0.0f});
    // The countdown: the clock stands for 600 ticks and starts on the 601st.
    for (int k = 0; k < 600; k++)
        UpdateRaceMode();
    EXPECT_EQ(raceClock, 0);
    UpdateRaceMode();
    EXPECT_EQ(raceClock, 1);
    // At checkpoint 1 before checkpoint 0: not scored.
    UpdateRaceMode();
    EXPECT_EQ(players[0].checkpointsPassed, 0);
    EXPECT_EQ(players[0].raceTime, 1);
    humans[0].bones[BONE_PELVIS].position = Vec3{1.0f, 0.0f, 0.0f};
    UpdateRaceMode();
    EXPECT_EQ(players[0].checkpointsPassed, 1);
    humans[0].bones[BONE_PELVIS].position = Vec3{-10.0f, 0.5f, 3.0f};
    UpdateRaceMode();
    EXPECT_EQ(players[0].checkpointsPassed, 2);
    const int32_t before = roundTimer;
    humans[0].bones[BONE_PELVIS].position = Vec3{101.0f, 0.0f, 0.0f};
    UpdateRaceMode();
    EXPECT_EQ(players[0].checkpointsPassed, 3);
    EXPECT_EQ(players[0].raceTime, 4);
    EXPECT_LT(before, RACE_RUNNING_TICKS);
    EXPECT_EQ(roundTimer, RACE_FIRST_FINISH_CUT - 1);
    // Everybody has finished: the next tick cuts to 120.
    UpdateRaceMode();
    EXPECT_EQ(roundTimer, RACE_ALL_FINISHED_CUT - 1);
    EXPECT_EQ(players[0].raceTime, 4);   // a finished racer keeps his time
    for (int k = 0; k < RACE_ALL_FINISHED_CUT - 1; k++)
        UpdateRaceMode();
    EXPECT_EQ(roundState, ROUND_STATE_OVER);
    EXPECT_EQ(roundTimer, RACE_OVER_TICKS);
}

class EscortTest : public ModeTest
{
protected:
    void SetUp() override
    {
        ModeTest::SetUp();
        gameMode = GAME_MODE_ESCORT;
        AddBodiedPlayer(0, 0, Vec3{0.0f, 0.0f, 0.0f});
        AddBodiedPlayer(1, CORPORATION_BOTS, Vec3{5.0f, 0.0f, 0.0f});
        players[1].isBot = 1;
        escortCrew[0] = 0;
        escortHostiles[0] = 1;
        roundState = ROUND_STATE_RUNNING;
        roundTimer = 5000;
    }
};

TEST_F(EscortTest, SuccessIsTestedBeforeFailure)
{
    struct Case { int hostileHealth; int crewHealth; int32_t result; int32_t timer; } cases[] = {
        {100, 100, ESCORT_UNDECIDED, 4999},
        {0, 100, ESCORT_SUCCESS, ESCORT_RESULT_TICKS},
        {100, 0, ESCORT_FAILURE, ESCORT_RESULT_TICKS},
        {0, 0, ESCORT_SUCCESS, ESCORT_RESULT_TICKS},   // the same tick: success
    };
    for (const Case& c : cases) {
        roundTimer = 5000;
        escortResult = ESCORT_UNDECIDED;
        humans[1].health = c.hostileHealth;
        humans[0].health = c.crewHealth;
        UpdateEscortMode();
        EXPECT_EQ(escortResult, c.result) << c.hostileHealth << " " << c.crewHealth;
        EXPECT_EQ(roundTimer, c.timer) << c.hostileHealth << " " << c.crewHealth;
    }
    // Once decided it sticks: a later death changes nothing.
    humans[0].health = 0;
    UpdateEscortMode();
    EXPECT_EQ(escortResult, ESCORT_SUCCESS);
    EXPECT_EQ(roundTimer, ESCORT_RESULT_TICKS - 1);
}

TEST_F(EscortTest, ACrewMemberWhoLeftFailsAndNoHostilesSucceed)
{
    players[0].humanIndex = -1;
    UpdateEscortMode();
    EXPECT_EQ(escortResult, ESCORT_FAILURE);
    escortResult = ESCORT_UNDECIDED;
    roundTimer = 5000;
    players[0].humanIndex = 0;
    escortHostiles[0] = -1;
    UpdateEscortMode();
    EXPECT_EQ(escortResult, ESCORT_SUCCESS);
}

TEST_F(EscortTest, TheWaitHoldsAt1200UntilATeamPlayerIsReady)
{
    roundState = ROUND_STATE_WAITING;
    roundTimer = 1201;
    escortHostiles[0] = -1;
    players[0].ready = 0;
    for (int k = 0; k < 5; k++)
        UpdateEscortMode();
    EXPECT_EQ(roundTimer, ESCORT_HOLD_TICKS);
    players[0].ready = 1;
    UpdateEscortMode();
    EXPECT_EQ(roundTimer, ESCORT_READY_CUT);
    for (int k = 0; k < ESCORT_READY_CUT; k++)
        UpdateEscortMode();
    // The escort started and ran its first tick on the same tick; the
    // stand-in escort made no hostiles, so it succeeded at once.
    EXPECT_EQ(roundState, ROUND_STATE_RUNNING);
    EXPECT_EQ(players[1].corporation, 0);
    EXPECT_EQ(roundTimer, ESCORT_RESULT_TICKS);
}

}  // namespace
