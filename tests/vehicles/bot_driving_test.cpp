// A bot at the wheel: the traffic driver's outputs become the bot's lever,
// steering and throttle inputs, with the brake while the round waits and the
// reversing out of a jam.
#include <gtest/gtest.h>

#include <cmath>

#include "app/reset_everything.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/bot_driving.h"
#include "vehicles/vehicle.h"

namespace {

class BotDrivingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEverything();
        roundState = 2;
        players[1].inUse = 1;
        vehicles[3].inUse = 1;
        vehicles[3].aiDriver = -1;
        vehicles[3].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
    void TearDown() override { ResetEverything(); }
};

} // namespace

TEST_F(BotDrivingTest, WhileTheRoundWaitsTheBotOnlyBrakes)
{
    roundState = 1;
    players[1].inputs[PLAYER_INPUT_STEERING] = 0.5f;
    DriveBotVehicle(1, 3);
    EXPECT_EQ(players[1].inputs[PLAYER_INPUT_THROTTLE], -1.0f);
    EXPECT_EQ(players[1].inputs[PLAYER_INPUT_STEERING], 0.5f);
}

TEST_F(BotDrivingTest, AVehicleWithoutADriverIsLeftAlone)
{
    players[1].inputs[PLAYER_INPUT_THROTTLE] = 0.25f;
    players[1].controlFlags = PLAYER_CONTROL_USE;
    DriveBotVehicle(1, 3);
    EXPECT_EQ(players[1].inputs[PLAYER_INPUT_THROTTLE], 0.25f);
    EXPECT_EQ(players[1].controlFlags, PLAYER_CONTROL_USE);
}

TEST_F(BotDrivingTest, TheDriversOutputsBecomeTheBotsInputsAndAJamIsBackedOutOf)
{
    // A car turned 0.7 rad about the vertical, moving 0.124 along its
    // forward axis (minus its third row) and a little sideways and up.
    const float s = std::sin(0.7f), c = std::cos(0.7f);
    vehicles[3].rotation = Mat3{{c, 0, s, 0, 1, 0, -s, 0, c}};
    vehicles[3].velocity = Vec3{0.05f, 0.01f, -0.12f};
    vehicles[3].aiDriver = 5;
    // No streets: the driver step only runs its stuck counter, so the
    // outputs set here are the ones the bot drives by.
    struct Case
    {
        int32_t stuckBefore;
        float targetSpeed;
        int32_t stuckAfter;
        float throttle;
        float row;    // lever row: -1 drive, 1 reverse
        float steer;
    };
    const Case cases[] = {
        // min(8 x (0.2 - 0.12399), 1) / (1 + |-0.3|)
        {0, 0.2f, 1, 0.46774187f, -1, -0.3f},
        {0, 0.04f, 0, -1, -1, -0.3f},          // a wanted speed below 0.05 brakes
        {178, 0.2f, 179, 0.46774187f, -1, -0.3f},
        {179, 0.2f, 180, 1, 1, 0},             // stuck: reverse straight
        {278, 0.2f, 279, 1, 1, 0},
        {279, 0.2f, 280, -1, 1, 0},            // then brake
        {319, 0.2f, 0, 0.46774187f, -1, -0.3f}, // and drive again
    };
    for (const Case& k : cases) {
        AIDriver* d = &aiDrivers[5];
        *d = AIDriver{};
        d->rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        d->steer = -0.3f;
        d->targetSpeed = k.targetSpeed;
        d->stuckTicks = k.stuckBefore;
        players[1].controlFlags = PLAYER_CONTROL_USE;
        DriveBotVehicle(1, 3);
        const float* in = players[1].inputs;
        EXPECT_EQ(d->botDriven, 1);
        EXPECT_EQ(d->stuckTicks, k.stuckAfter) << k.stuckBefore;
        EXPECT_NEAR(in[PLAYER_INPUT_THROTTLE], k.throttle, 1e-5f) << k.stuckBefore << " " << k.targetSpeed;
        EXPECT_EQ(in[PLAYER_INPUT_LEVER_COLUMN], 2.0f) << k.stuckBefore;
        EXPECT_EQ(in[PLAYER_INPUT_LEVER_ROW], k.row) << k.stuckBefore;
        EXPECT_EQ(in[PLAYER_INPUT_STEERING], k.steer) << k.stuckBefore;
        EXPECT_EQ(players[1].controlFlags, 0) << k.stuckBefore;
    }
}
