// The vehicle table and the AI driver table, which the physics core, the
// collision, the humans, the items and the renderer read in place.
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

constexpr int VEHICLE_ROTOR_POINTS = 6;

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
    float contactMargin;       // contact tests use radius + contactMargin
    int32_t kind;              // from the type wheel; the wheel stage keeps its burst state here
    int32_t tag;               // from the type wheel; bit 0 marks a burst tyre
    int32_t hitPoints;
    int32_t nodeA;
    int32_t nodeB;
    float weightA;
    float weightB;
    Vec3 restPosition;         // mount point from the body's mass centre, body axes
    float mass;
    float radius;
    float inverseSpinInertia;  // the wheel stage's grip value
    // Working values of the wheel stage.
    float load;
    float spin;
    float angle;
    float steer;
    Vec3 position;             // world position
    Vec3 lastVelocity;
    Vec3 velocity;
    float travel;
    float heightOffset;        // extension below the mount (negative = lower)
    float tuneA;               // side gain of the mount
    float tuneB;               // velocity gain of the mount
    float tuneC;               // suspension spring gain
    float skid;
    Vec3 previousPosition;     // position at the previous tire-mark pass
    float previousSkid;
    float work[5];             // further working values of the wheel stage
};

// A point of the six-point rotor model: position, velocity and the copy of
// the velocity that the model's forces read while they change the velocity.
struct RotorPoint
{
    Vec3 position;
    Vec3 velocity;
    Vec3 velocityCopy;
};

struct VehicleSample
{
    int32_t tick;
    Vec3 position;
};

// One vehicle. The four control inputs (shiftPlane, steer, shiftLever,
// throttle) are the driver's analog axes in order, controlFlags his control
// bits and driverPlayer the player who drove it last.
struct Vehicle
{
    int32_t inUse;
    int32_t type;
    int32_t vehicleClass;      // 0 towed or rail, 1 car, 2 helicopter; 3 takes no part in vehicle pairs
    int32_t health;
    int32_t driverPlayer;      // player whose human last took the driver's seat, -1 none
    int32_t spawnKind;         // creator's variant (paint colour 0..5, or 1)
    int32_t lifetime;          // VEHICLE_LIFETIME_PERMANENT = never expires
    int32_t keyLocked;
    int32_t ownerPlayer;
    int32_t bodyIndex;         // RigidBody (kind 1)
    Vec3 position;
    Vec3 previousPosition;
    Mat3 rotation;             // rows = body axes; forward is the negated third row
    Mat3 previousRotation;
    Vec3 velocity;
    Vec3 previousVelocity;
    Vec3 angularMomentum;      // of a node-built body, in body axes
    Vec3 angularVelocity;      // copy of the body's
    float bounds[6];           // min x, y, z, then max x, y, z
    int32_t cellMin[3];        // the bounds in 4-unit cells (truncated toward 0)
    int32_t cellMax[3];
    int32_t physicsNodeCount;
    int32_t physicsNodes[VEHICLE_MAX_NODES];
    int32_t jointCount;
    int32_t joints[VEHICLE_MAX_JOINTS];
    int32_t partCount;
    VehiclePart parts[VEHICLE_MAX_PARTS];
    int32_t partBroken[VEHICLE_MAX_PARTS];
    float shiftPlane;          // drive axis 0: below 0.5 gears 1-2, below 1.5 gears 3-4, else automatic
    float steer;               // drive axis 1
    float shiftLever;          // drive axis 2: < -0.5 first gear of the plane, > 0.5 second
    float throttle;            // drive axis 3: accelerator above 0, brake below
    int32_t controlFlags;      // 2 clutch pedal, 4 parking brake
    int32_t linkedVehicles[VEHICLE_MAX_LINKED];  // coupled vehicles (tow partners), -1 none
    int32_t aiDriver;
    float driveAccumulator;
    float engineSpeed;
    float throttleAmount;
    float enginePower;
    // Drive line of the wheel stage.
    float driveSpeed;
    float driveMass;
    float driveReaction;
    float engineInertia;       // 12 at creation
    float clutchEngineFactor;  // 200 at creation
    float torqueDivisor;       // 0.005 at creation
    int32_t gear;
    int32_t previousGear;
    float gearRatio;
    float inverseGearRatio;
    float clutch;
    float brake;
    int32_t drivenWheelCount;
    int32_t drivenWheels[VEHICLE_MAX_DRIVEN_WHEELS];
    int32_t engineRevs;        // engine sound value: rpm 0..8191, rotor speed, train speed
    int32_t automaticShift;
    int32_t shiftDelay;
    float steerAngle;
    int32_t wheelCount;
    VehicleWheel wheels[VEHICLE_MAX_WHEELS];
    int32_t rotorBody;         // helicopter: the rotor's RigidBody
    int32_t rotorLink;         // helicopter: Joint tying the rotor's rotation to the body
    int32_t rotorJoint;        // helicopter: Joint holding the rotor on its mast
    int32_t trainStop;         // train: the checkpoint it was placed at
    int32_t frontBogieBody;
    int32_t frontBogieLink;    // rotation link of the front bogie
    int32_t frontBogieJoint;   // point joint of the front bogie
    int32_t rearBogieBody;
    int32_t rearBogieLink;
    int32_t rearBogieJoint;
    int32_t trackPiece;        // train: the track piece under it
    int32_t stopWait;          // train: steps stood at the current stop
    // Further working state of the train step; the train code names the words.
    float trainState[8];
    int32_t secondBody;        // a second body word (a coupled train stores 74)
    int32_t linkCount;         // a body coupled to the vehicle and its link joint
    int32_t linkBody;
    int32_t linkJoint;
    float wheelSpanX;          // track of the steering geometry
    float wheelSpanZ;          // wheel base of the steering geometry
    int32_t seatCount;
    Vec3 seats[VEHICLE_MAX_SEATS];
    float crashValue;
    VehicleSample latestSample;    // client: newest position from a snapshot (tick -1 none)
    VehicleSample previousSample;  // client: the one before it
    int32_t engineVoice;       // mixer voice the vehicle owns (a helicopter's rotor), -1 none
    // The six-point rotor model (two blade tips, the cross bar's ends, the
    // hub and the mast foot), tied to body nodes 20 and 21.
    RotorPoint rotorPoints[VEHICLE_ROTOR_POINTS];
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
    // Traffic step words: how near the nearest player's human is (0 nobody,
    // 1 at the edge, 2 near) and the Intersection whose box holds the car.
    int32_t nearbyLevel;
    int32_t currentIntersection;
    // 1 for a car of the light-controlled flow (set at spawn); the rules
    // clear it for a car put in the middle lane of a wide street.
    int32_t trafficFlag;
};

extern Vehicle vehicles[MAX_VEHICLES];
// No vehicle at or above this index is in use: whatever puts a record in use
// notes it (NoteVehicleInUse), frees leave the bound where it is (it stays
// a bound) and the table's reset clears it. A walk over the vehicles in use
// may stop there rather than read a word from each of the 512 large
// records, a page apart.
extern int32_t vehicleInUseBound;
inline void NoteVehicleInUse(int v)
{
    if (v >= vehicleInUseBound)
        vehicleInUseBound = v + 1;
}
extern AIDriver aiDrivers[MAX_AI_DRIVERS];
extern int32_t aiDriverCount;
// The AIDriver of the escorted car of the Escort game, -1 when there is none.
extern int32_t escortDriver;
