// A Round game on the sample round map played through the local player's
// own controls once the round runs: a member walks away from his base, and
// an admin gets into the car he spawned with "/car".
#include <cmath>

#include "controls/local_input.h"
#include "foundation/scancodes.h"
#include "foundation/vec3_ops.h"
#include "foundation/clock.h"
#include "foundation/input_state.h"
#include "game/game_tick.h"
#include "humans/human.h"
#include "items/item_types.h"
#include "net/chat_filter.h"
#include "reset_fixture.h"
#include "scripted_player.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_setup.h"

namespace round_play {

using namespace scripted_player;

constexpr int ROUND_TEAMS = 3;

class RoundPlayTest : public ResetTest
{
protected:
    void SetUp() override
    {
        ResetTest::SetUp();
        if (HasFatalFailure())
            return;
        vl_SetupItemTypes();
        vl_SetupVehicleTypes();
        mouse = {};
        savedReader = relativeMouseReader;
        mouseScripted = true;
        relativeMouseReader = ReadScriptedMouse;
        gameMode = GAME_MODE_ROUND;
        roundLength = 5000;
        Choose("round");
        vl_ResetGame();
        ASSERT_EQ(worldReady, 1);
        localPlayer = 0;
        inGame = 1;
        vl_UseScriptedClock(100000);
        keyEventFrameStart = keyEventWrite;
        // One ready member for each corporation, player 0 the local one.
        for (int team = 0; team < ROUND_TEAMS; team++) {
            Player& p = players[team];
            p.inUse = 1;
            p.isBot = 0;
            p.humanIndex = -1;
            p.accountIndex = -1;
            p.corporation = team;
            p.ready = 1;
        }
        for (int t = 0; t < 10 && players[ROUND_TEAMS - 1].humanIndex < 0; t++)
            Frame();
        ASSERT_EQ(roundState, ROUND_STATE_WAITING);
        ASSERT_GE(players[0].humanIndex, 0);
        // The rest of the wait cut short: the round runs.
        roundTimer = 2;
        for (int t = 0; t < 10 && roundState != ROUND_STATE_RUNNING; t++)
            Frame();
        ASSERT_EQ(roundState, ROUND_STATE_RUNNING);
        Frames(60);
    }
    void TearDown() override
    {
        if (mouseScripted)
            relativeMouseReader = savedReader;
        ResetTest::TearDown();
    }

    static void Frame()
    {
        UpdateLocalControls(0);
        keyEventFrameStart = keyEventWrite;
        vl_AdvanceScriptedClock(STEP_LENGTH_MS);
        RunGameTick(0);
    }
    static void Frames(int n)
    {
        for (int k = 0; k < n; k++)
            Frame();
    }
    RelativeMouseReader savedReader = nullptr;
    bool mouseScripted = false;
};

} // namespace round_play

using namespace round_play;

// The member walks from where the set-up put him out to the street before
// his office, and along the front of it both ways, and stays on his feet
// on the ground of the city (the land lies 16 units below it).
TEST_F(RoundPlayTest, AMemberWalksFromHisBaseToTheStreetOnHisFeet)
{
    const int h = players[0].humanIndex;
    const Vec3 start = humans[h].position;
    struct Walk {
        const char* what;
        float dx, dz;
    } walks[] = {{"out to the street", 0, 44}, {"along the front", 16, 0}, {"along the front", -16, 0}};
    for (const Walk& w : walks) {
        const Vec3 target{start.x + w.dx, start.y, start.z + w.dz};
        bool walking = false;
        int layAt = -1;
        for (int t = 0; t < 900; t++) {
            SteerTowards(h, target, 0.5f, &walking);
            Frame();
            if (layAt < 0 && humans[h].moveMode == MOVE_LYING)
                layAt = t;
        }
        if (walking)
            AppendKeyEvent(1, SCANCODE_W, 'w', 0);
        Frames(30);
        const Vec3 at = humans[h].position;
        EXPECT_EQ(layAt, -1) << w.what << ": he fell over at (" << at.x << ", " << at.y << ", " << at.z << ")";
        EXPECT_NEAR(at.y, start.y, 1.0f) << w.what;
        EXPECT_LT(std::hypot(at.x - target.x, at.z - target.z), 1.5f) << w.what << ": he got there";
        // Back to the start.
        walking = false;
        for (int t = 0; t < 900; t++) {
            SteerTowards(h, start, 0.5f, &walking);
            Frame();
        }
        if (walking)
            AppendKeyEvent(1, SCANCODE_W, 'w', 0);
        Frames(30);
    }
}

// An admin spawns a Town Car with "/car", walks up to its driver's door,
// looks at the seat and presses E: he sits in it, and holding E for less
// than the half second that gets him out again keeps him there.
TEST_F(RoundPlayTest, AnAdminGetsIntoTheCarHeSpawnedWithE)
{
    const int h = players[0].humanIndex;
    players[0].isAdmin = 1;
    bool before[MAX_VEHICLES];
    for (int i = 0; i < MAX_VEHICLES; i++)
        before[i] = vehicles[i].inUse != 0;
    char line[CHAT_LINE_SIZE] = "/car";
    RunChatCommand(0, line);
    int car = -1;
    for (int i = 0; i < MAX_VEHICLES; i++)
        if (vehicles[i].inUse && !before[i])
            car = i;
    ASSERT_GE(car, 0) << "/car made no vehicle";
    EXPECT_EQ(vehicles[car].type, 0);
    Frames(120);   // it settles
    const Vehicle& v = vehicles[car];
    ASSERT_GE(v.seatCount, 1);
    const Vec3 seat = VecAdd(v.position, VecFromFrame(v.rotation, v.seats[0]));
    bool walking = false;
    for (int t = 0; t < 900; t++) {
        SteerTowards(h, seat, 1.0f, &walking);
        Frame();
    }
    if (walking)
        AppendKeyEvent(1, SCANCODE_W, 'w', 0);
    Frames(10);
    ASSERT_EQ(humans[h].vehicleIndex, -1);
    AppendKeyEvent(0, SCANCODE_E, 'e', 0);
    Frames(20);
    AppendKeyEvent(1, SCANCODE_E, 'e', 0);
    Frames(10);
    EXPECT_EQ(humans[h].vehicleIndex, car);
    EXPECT_EQ(humans[h].seat, 0);
}
