// A bot at the wheel: the traffic driver's outputs become the bot's lever,
// steering and throttle inputs, with the brake while the round waits and the
// reversing out of a jam.
#include <gtest/gtest.h>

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
