/*
 * Turns the plan of a vehicle's AI driver into the lever, steering and throttle inputs of the bot
 * player at its wheel. The driver is stepped first, and its steer, targetSpeed and stuckTicks are
 * then read. Later writes override earlier ones: normal driving, then reversing, then braking.
 */
#include "vehicles/bot_driving.h"

#include <cmath>

#include "foundation/invariant.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/ai_driver.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int32_t ROUND_WAITING = 1;
constexpr float THROTTLE_GAIN = 8.0f;
constexpr float STOP_SPEED = 0.05f;   // a wanted speed below this brakes
constexpr float LEVER_AUTOMATIC = 2.0f;
constexpr float LEVER_DRIVE = -1.0f;
constexpr float LEVER_REVERSE = 1.0f;

} // namespace

void DriveBotVehicle(int player, int vehicle)
{
    VL_ASSERT_INDEX(player, MAX_PLAYERS);
    VL_ASSERT_INDEX(vehicle, MAX_VEHICLES);
    float* in = players[player].inputs;
    if (roundState == ROUND_WAITING) {
        in[PLAYER_INPUT_THROTTLE] = -1.0f;
        return;
    }
    const Vehicle& v = vehicles[vehicle];
    const int driver = v.aiDriver;
    if (driver < 0 || driver >= MAX_AI_DRIVERS)
        return;
    AIDriver* d = &aiDrivers[driver];
    d->botDriven = 1;
    StepAIDriver(driver);
    in[PLAYER_INPUT_LEVER_COLUMN] = LEVER_AUTOMATIC;
    in[PLAYER_INPUT_LEVER_ROW] = LEVER_DRIVE;
    in[PLAYER_INPUT_STEERING] = d->steer;
    // Forward is along minus the third row.
    const float forward = -(v.velocity.x * v.rotation.m[6] + v.velocity.y * v.rotation.m[7] +
                            v.velocity.z * v.rotation.m[8]);
    // Only the top is capped, so too much speed gives a negative throttle. Wanted 0.5 at forward
    // 0.4 gives 0.8, and a steer of 0.6 divides that by 1.6 to 0.5.
    const float t = std::fmin(THROTTLE_GAIN * (d->targetSpeed - forward), 1.0f);
    in[PLAYER_INPUT_THROTTLE] = d->targetSpeed < STOP_SPEED ? -1.0f : t / (1.0f + std::fabs(d->steer));
    players[player].controlFlags = 0;
    if (d->stuckTicks >= BOT_REVERSE_FROM_TICK) {
        in[PLAYER_INPUT_THROTTLE] = 1.0f;
        in[PLAYER_INPUT_LEVER_COLUMN] = LEVER_AUTOMATIC;
        in[PLAYER_INPUT_STEERING] = 0.0f;
        in[PLAYER_INPUT_LEVER_ROW] = LEVER_REVERSE;
    }
    // From 280 stuck ticks the brake replaces the reversing throttle, with the lever still in
    // reverse.
    if (d->stuckTicks >= BOT_BRAKE_FROM_TICK)
        in[PLAYER_INPUT_THROTTLE] = -1.0f;
}
