// The six corporations as the level generation leaves them: each office
// building placed for a corporation sets its base and safe boxes, its office
// and respawn points, its garage door and its parking slots. The game rules
// read them at every round.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int CORPORATION_COUNT = 6;
constexpr int CORPORATION_GARAGE_DOORS = 2;
constexpr int MAX_PARKING_SLOTS = 64;

// One cell of an office's garage door and the side it closes.
struct GarageDoorCell
{
    int32_t x, y, z;
    int32_t side;  // 0 +x, 1 +z, 2 -x, 3 -z
};

// A place where a corporation car is created.
struct ParkingSlot
{
    int32_t inUse;
    Vec3 position;
    Mat3 orientation;
};

struct Corporation
{
    Vec3 baseBoxMin, baseBoxMax;  // the office's footprint, one floor high
    Vec3 safeBoxMin, safeBoxMax;  // the safe's box
    float baseHeading;            // heading of the office building, radians
    Vec3 officePoint;
    Vec3 respawnPoint;
    GarageDoorCell garageDoors[CORPORATION_GARAGE_DOORS];
    int32_t parkingSlotCount;
    ParkingSlot parkingSlots[MAX_PARKING_SLOTS];
};

extern Corporation corporations[CORPORATION_COUNT];

// At level start, after the level is generated: numbers the labs and gives
// office and lab computers their file systems, as the game mode asks.
void SetupCorporationOffices();

// Every record zeroed (start-up state).
void ResetCorporations();
