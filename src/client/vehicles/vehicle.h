// The functions of the vehicle and AI driver tables (records/vehicle.h):
// creation, the trains, and the per-step vehicle work that the physics step
// and the joint solver call.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/vehicle.h"

// Clears the vehicle and AI driver tables to the start-up state.
void ResetVehicleTables();

// Claims the first free record and sets it up from its type: rigid bodies
// for the body and each wheel, the helicopter's rotor or the train's two
// bogies with their joints, the creation event on the host. velocity may be
// null (everything at rest). -1, with nothing changed, when the table is
// full, the type has no definition, or a body or joint cannot be made.
int vl_CreateVehicle(int type, const Vec3* position, const Vec3* velocity, const Mat3* rotation, int spawnKind);

// Called with each new vehicle's index: the replication puts the vehicle
// first in every client's next snapshot (the program's start-up installs
// it; IgnoreVehicleCreation, the default, does nothing).
using VehicleCreationHook = void (*)(int vehicle);
extern VehicleCreationHook vehicleCreationHook;
void IgnoreVehicleCreation(int vehicle);

// One train (spawn kind 1) at every test-track checkpoint, 2 units above it
// and turned to its heading; its trainStop is the checkpoint's number.
// Returns 0.
int SpawnTrains();

// Per-step vehicle work called by the physics step and the joint solver.
void UpdateVehicleBounds();
void StepVehicles();
void ExpireVehicles();
void AdvanceVehiclePartStates();
void PrepareVehiclePartContacts();
