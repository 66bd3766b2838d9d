// The host's vehicle physics: the per-tick vehicle stage of the physics step
// (crashes, drag, the class controllers, wheel and hull contacts, vehicle
// pairs), the car gearbox, the helicopter's flight model, the train on its
// track, and the wheel mounts and drive line that the joint solver runs on
// each of its iterations.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/vehicle_type_names.h"

// [SECTION] Sounds
// Sound slots of the vehicle sounds; the asset loader fills them (-1 none).
struct VehicleSoundSlots
{
    int32_t crash;       // "carcrash02.wav"
    int32_t gearShift;   // "gearshift01.wav"
};
extern VehicleSoundSlots vehicleSounds;

// [SECTION] Vehicle step
constexpr float CRASH_DAMAGE_CHANGE = 0.11666667f;   // velocity change per tick that damages
constexpr float CRASH_QUIET_CHANGE = 0.033333335f;   // at or below it the crash sound is flushed
constexpr float CRASH_SOUND_STEP = 2.0f;             // accumulator level of one crash sound
constexpr float VEHICLE_FALL_OUT_HEIGHT = -32.0f;
constexpr float HULL_PROBE_DEPTH_CAP = 0.125f;
constexpr float HULL_PROBE_SHORT_RAY = 0.25f;

// The contacts of wheel w of vehicle v against the world and the track.
int CollideVehicleWheel(int vehicle, int wheel);
// Drag on a vehicle body for one tick (part of the crash pass); exposed for
// tests.
void ApplyVehicleDrag(int body);

// [SECTION] Car gearbox
constexpr float GEAR_DOWN_SPEED = 4.363323f;      // 2500 rpm in radians per tick
constexpr float GEAR_UP_SPEED = 10.471975f;       // 6000 rpm
constexpr float GEAR_UP_SPEED_MINIVAN = 7.8539815f;  // 4500 rpm
constexpr int32_t GEAR_SHIFT_DELAY = 30;
constexpr int32_t ENGINE_SOUND_MAX = 8191;
constexpr int32_t CONTROL_CLUTCH = 2;
constexpr int32_t CONTROL_HAND_BRAKE = 4;
constexpr float HAND_BRAKE = 2.0f;

// Ratio of a gear -1..4; 0 outside.
float GearRatio(int gear);
// Throttle, clutch, gear, brake, steering angles and engine sound of a car
// from its control inputs.
void UpdateCarGearbox(int vehicle);

// [SECTION] Helicopter
constexpr int32_t ROTOR_SPEED_STEP = 10;
constexpr int32_t ROTOR_SPEED_MAX = 2000;

// Rotor speed and angles, the rotor link and, while piloted, drag, yaw and
// the blade lift.
void UpdateHelicopter(int vehicle);
// Weights of point x over the corners of quad p (each the mean of its
// distance ratios to the three lines through two other corners); 0.25 each
// at the centre of a rectangle. Kept for a rotor model; nothing calls it yet.
void ComputeQuadWeights(float weights[4], const Vec3& x, const Vec3 p[4]);
// One step of the six-point rotor model of Vehicle.rotorPoints: gravity, the
// blade drive and lift from the pilot's inputs, the ties of the hub to body
// node 20 and the mast foot to node 21, and the fixed distances between the
// points. Kept beside the flight model; the physics step does not call it.
// A vehicle not in use or with fewer than 22 body nodes is left alone.
void StepRotorModel(int vehicle);

// [SECTION] Train
constexpr float TRAIN_CRUISE_SPEED = 0.46666667f;
constexpr float TRAIN_STOP_SLOPE = 0.0018229167f;  // target speed per unit from the stop
constexpr float TRAIN_STOP_RANGE_SQUARED = 65536.0f;
constexpr float TRAIN_STOP_NEAR = 16.0f;
constexpr float TRAIN_STANDING_SPEED = 0.016666668f;
constexpr int32_t TRAIN_STOP_WAIT = 900;
constexpr float TRAIN_MARK_SPEED = 0.033333335f;
constexpr int TRAIN_MARK_PART = 3;

// Bogie links and the bogies' wheel contacts on the track; returns 0.
int UpdateTrain(int vehicle);
// The drive toward the target speed, the standing mark and the stops.
void StepTrainDrive(int vehicle);
// The target speed of a train (cruise or the stop's ramp), without changing
// the vehicle.
float TrainTargetSpeed(int vehicle);

// [SECTION] Wheels and drive line
constexpr float WHEEL_CONTACT_MARGIN = 0.125f;
constexpr float DRIVE_MASS = 8.0f;
constexpr float DRIVE_REACTION = 64.0f;
constexpr float DRIVE_SNAP = 1.52587890625e-05f;  // 2^-16

// Torque factor of an engine of the given type at normalised speed n.
float EngineTorqueFactor(int type, float n);
// Mount joints of every wheel: one solver iteration.
void SolveWheelMounts();
// Spin, brakes, engine, clutch and driven wheels: one solver iteration.
void StepWheelDrive();
