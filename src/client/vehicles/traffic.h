// City traffic: the lights at every Intersection and the traffic cars, which
// are AI drivers moved by a cheap kinematic model while no player is near and
// by a full physical Vehicle while one is.
#pragma once

#include <cstdint>

#include "vehicles/vehicle.h"

// Light timing: a phase lasts LIGHT_PERIOD ticks, its last
// LIGHT_AMBER_TICKS of them amber.
constexpr int32_t LIGHT_PERIOD = 800;
constexpr int32_t LIGHT_AMBER_TICKS = 128;

// Nearness of a player's human to a traffic car: within the radius a car
// gets a Vehicle (level 2), beyond radius + margin it loses it (level 0).
constexpr float TRAFFIC_NEAR_RADIUS = 96.0f;
constexpr float TRAFFIC_NEAR_RADIUS_BOT = 16.0f;
constexpr float TRAFFIC_NEAR_MARGIN = 4.0f;

// AIDriver.state values.
constexpr int32_t DRIVER_IDLE = 0;
constexpr int32_t DRIVER_DRIVING = 1;
constexpr int32_t DRIVER_TAKEN_OVER = 2;

// The car's extent ahead of and behind its reference point (the rear axle)
// and the distance to its front axle.
constexpr float TRAFFIC_FRONT_OFFSET = 3.5f;
constexpr float TRAFFIC_REAR_OFFSET = -0.5f;
constexpr float TRAFFIC_WHEELBASE = 3.0f;
// The reference point sits this far behind a Vehicle's origin along its length.
constexpr float TRAFFIC_VEHICLE_OFFSET = 1.5f;

// The round map's two loop streets, which never carry physical traffic.
constexpr int32_t ROUND_LOOP_STREET_A = 67;
constexpr int32_t ROUND_LOOP_STREET_B = 68;

// Raised by one each time a car is spawned into that AI driver index, so the
// snapshot writer can tell a new car from the one before.
extern int32_t trafficSlots[MAX_AI_DRIVERS];

// The traffic tick (host, once per tick of a running round): lights, car
// boxes, driving decisions, nearness, vehicles appearing and disappearing,
// motion. Returns 0.
int UpdateTraffic();

// Cycles the lights of every Intersection by one tick (the first stage of
// UpdateTraffic).
void UpdateTrafficLights();

// Adds a traffic car on a lane of a street (side 0 along the street's
// direction, lane 0 the lane next to the middle, place 0..1 along the lane)
// driving a random route. The new AI driver index, or -1 when the driver
// table is full, the street is out of range or has no lanes, or the type is
// not a vehicle type.
int SpawnTrafficCar(int vehicleType, int colour, int street, int side, int lane, float place);
// Creates the vehicle of a traffic driver where the traffic step makes it
// appear (behind the driver's place, by the type's origin shift); the
// vehicle's index, -1 when none was made. The caller links it.
int CreateDriverVehicle(int driver);

// Clears the traffic tables, the street graph's search state and the bot
// memory to the start-up state.
void ResetTrafficTables();
