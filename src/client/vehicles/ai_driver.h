// The computer driver: follows its planned route lane by lane, changes lanes,
// curves through Intersections, stops for red lights and for cars ahead, and
// outputs a steering angle and a wanted speed. It never moves the car.
#pragma once

#include <cstdint>

constexpr float DRIVER_CRUISE_SPEED = 16.0f / 60.0f;  // units per tick
constexpr float DRIVER_TURN_SPEED = 8.0f / 60.0f;
// A bot at the wheel never goes below these: on a street, and behind
// another car or at a queue.
constexpr float BOT_DRIVER_MIN_SPEED = 8.0f / 60.0f;
constexpr float BOT_DRIVER_MIN_LIMIT = 0.2f;
// A bot crossing an Intersection straight on (except in the escort game).
constexpr float BOT_DRIVER_CROSSING_SPEED = 0.4f;
// ObstacleSpeedLimit's answer when nothing limits.
constexpr float DRIVER_NO_LIMIT = 65536.0f;
// Stuck counter: from this value the car backs out of its jam, from
// DRIVER_STUCK_BRAKE it brakes, and after DRIVER_STUCK_LAST it starts over.
constexpr int32_t DRIVER_STUCK_REVERSE = 180;
constexpr int32_t DRIVER_STUCK_BRAKE = 280;
constexpr int32_t DRIVER_STUCK_LAST = 319;

// Moves the driver's plan on by one tick: steer, target speed, lanes, street
// or crossing, route position and stuck counter; plans a new route when the
// route runs out.
void StepAIDriver(int driver);

// The speed the cars ahead in the driver's lane on the street allow, given
// the driver's along-street coordinate and whether it drives against the
// street's direction; DRIVER_NO_LIMIT when nothing limits.
float ObstacleSpeedLimit(int driver, int street, uint32_t laneMask, float along, int againstDirection);

// Picks a street for a bot's route: one whose two sides both have fewer
// than 4 lanes, drawn up to 1024 times (the last draw after that); 0 when
// there are no streets.
int PickBotRouteStreet();
