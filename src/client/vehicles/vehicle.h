// The vehicle table and the AI driver table. The physics core (sim) reads
// and writes these records directly (node and joint lists, bodies, parts);
// the vehicle behaviour lives with the vehicle code.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_VEHICLES = 512;
constexpr int VEHICLE_MAX_NODES = 64;
constexpr int VEHICLE_MAX_JOINTS = 127;
constexpr int VEHICLE_MAX_PARTS = 128;
constexpr int VEHICLE_MAX_WHEELS = 32;
constexpr int VEHICLE_MAX_DRIVEN_WHEELS = 19;
constexpr int VEHICLE_MAX_SEATS = 8;
constexpr int VEHICLE_MAX_LINKED = 8;
constexpr int32_t VEHICLE_LIFETIME_PERMANENT = 0xFFFF;

constexpr int MAX_AI_DRIVERS = 1024;
constexpr int MAX_ROUTE_ENTRIES = 64;

// A quadrilateral piece of the body shell.
struct VehiclePart
{
    int32_t cornerCount;
    int32_t corners[4];        // body node of each corner
    int32_t cornerLinks[4];    // second node per corner, -1 none
    float cornerFractions[4];
    float toughness;
    int32_t breakable;
    int32_t hitPoints;
};

struct VehicleWheel
{
    int32_t bodyIndex;         // the wheel's RigidBody (kind 2)
    float contactMargin;
    int32_t kind;
    int32_t tag;
    int32_t hitPoints;
    int32_t nodeA;
    int32_t nodeB;
    float weightA;
    float weightB;
    Vec3 restPosition;
    float mass;
    float radius;
    float inverseSpinInertia;
    float solverA[4];          // working values of the wheel stage
    Vec3 position;
    float solverB[7];
    float heightOffset;
    float tuneA;
    float tuneB;
    float tuneC;
    float skid;
    Vec3 previousPosition;
    float previousSkid;
    float solverC[5];
    // Working values of the physics step and the drive line, kept by the
    // wheel mounts, the drive line and the vehicle step.
    float load;                // cleared on every solver iteration
    float spin;                // spin about the axle, radians per tick
    float angle;               // rolling angle (rotor angles for a helicopter)
    float steer;               // steering angle about the body's up axis
    float travel;              // suspension travel along the up axis, -1..1
    Vec3 lastVelocity;         // velocity at the start of the solver iteration
    Vec3 velocity;             // the wheel body's velocity, copied every step
};

struct VehicleSample
{
    int32_t tick;
    Vec3 position;
};

struct Vehicle
{
    int32_t inUse;
    int32_t type;
    int32_t vehicleClass;      // 0 towed or rail, 1 car, 2 helicopter
    int32_t health;
    int32_t driverPlayer;
    int32_t spawnKind;
    int32_t lifetime;          // VEHICLE_LIFETIME_PERMANENT = never expires
    int32_t keyLocked;
    int32_t ownerPlayer;
    int32_t bodyIndex;
    Vec3 position;
    Vec3 previousPosition;
    Mat3 rotation;             // rows = body axes; forward is the negated third row
    Mat3 previousRotation;
    Vec3 velocity;
    Vec3 previousVelocity;
    Vec3 angularMomentum;      // of a node-built body, in body axes
    float bounds[6];           // min x, y, z, then max x, y, z
    int32_t physicsNodeCount;
    int32_t physicsNodes[VEHICLE_MAX_NODES];
    int32_t jointCount;
    int32_t joints[VEHICLE_MAX_JOINTS];
    int32_t partCount;
    VehiclePart parts[VEHICLE_MAX_PARTS];
    int32_t partBroken[VEHICLE_MAX_PARTS];
    float shiftPlane;
    float steer;
    float shiftLever;
    float throttle;
    int32_t controlFlags;
    int32_t linkedVehicles[VEHICLE_MAX_LINKED];
    int32_t aiDriver;
    float driveAccumulator;
    float engineSpeed;
    float throttleAmount;
    float enginePower;
    float wheelStage[3];
    float engineTuning[3];
    int32_t gear;
    int32_t previousGear;
    float gearRatio;
    float inverseGearRatio;
    float clutch;
    float brake;
    int32_t drivenWheelCount;
    int32_t drivenWheels[VEHICLE_MAX_DRIVEN_WHEELS];
    int32_t engineRevs;
    int32_t automaticShift;
    int32_t shiftDelay;
    float steerAngle;
    int32_t wheelCount;
    VehicleWheel wheels[VEHICLE_MAX_WHEELS];
    int32_t rotorBody;
    int32_t rotorLink;
    int32_t trainStop;
    int32_t frontBogieBody;
    int32_t frontBogieLink;
    int32_t rearBogieBody;
    int32_t rearBogieLink;
    // Working state of the train step (its track piece, stop wait and
    // speeds); the train code names the words.
    float trainState[8];
    float wheelSpanX;
    float wheelSpanZ;
    int32_t seatCount;
    Vec3 seats[VEHICLE_MAX_SEATS];
    float crashValue;
    VehicleSample latestSample;
    VehicleSample previousSample;
    int32_t engineLoopSlot;
    // Working state of the physics step: the drive line between clutch and
    // driven wheels, the coupled body of the pickup type, and the train.
    float driveSpeed;
    float driveMass;
    float driveReaction;
    int32_t linkCount;         // 1 while linkBody is coupled by linkJoint
    int32_t linkBody;
    int32_t linkJoint;
    int32_t trackPiece;        // the last track piece a train wheel touched
    int32_t stopWait;          // ticks a train has stood near its stop
};

struct RouteEntry
{
    int32_t street;
    int32_t side;
    int32_t turn;              // -1, 0 or +1
};

struct AIDriver
{
    int32_t vehicleType;
    int32_t humanIndex;
    int32_t vehicleIndex;
    Vec3 position;
    Vec3 velocity;
    float heading;
    Mat3 rotation;
    float steer;
    float targetSpeed;
    float frontOffset;
    float rearOffset;
    float probeDistance;
    Vec3 boxMin;
    Vec3 boxMax;
    int32_t state;
    int32_t botDriven;
    int32_t routePosition;
    int32_t routeLength;
    RouteEntry route[MAX_ROUTE_ENTRIES];
    int32_t street;
    int32_t crossing;
    int32_t lane;
    int32_t targetLane;
    int32_t nextLane;
    float laneBlend;
    int32_t stuckTicks;
    int32_t streetUnder;
    float frontAlong;
    float backAlong;
    float entryDistance[2];
    uint32_t laneMask;
    int32_t colour;
    int32_t sampleTick;
    Vec3 samplePosition;
    int32_t previousSampleTick;
    Vec3 previousSamplePosition;
};

extern Vehicle vehicles[MAX_VEHICLES];
extern AIDriver aiDrivers[MAX_AI_DRIVERS];
extern int32_t aiDriverCount;

// Clears the vehicle and AI driver tables to the start-up state.
void ResetVehicleTables();

// Claims and sets up a vehicle; -1 when the table is full.
int vl_CreateVehicle(int type, const Vec3* position, const Vec3* velocity, const Mat3* rotation, int spawnKind);

// Per-step vehicle work called by the physics step and the joint solver.
void UpdateVehicleBounds();
void StepVehicles();
void ExpireVehicles();
void AdvanceVehiclePartStates();
void PrepareVehiclePartContacts();
