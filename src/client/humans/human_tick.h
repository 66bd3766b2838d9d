// The steps of the per-tick human driver that other steps and tests call
// on their own.
#pragma once

#include <cstdint>

// The debug pose: held bodies stop turning and take fixed poses. Off unless
// a developer switches it on; never set from an unknown key.
extern int32_t humanDebugPose;

// Turns a human on foot toward its owner's aim at a limited rate (seated:
// copies the view angles).
void UpdateHeading(int human);

// The pitch of both feet from where they lie ahead of the pelvis.
void UpdateFootPitch(int human);

// Lists the vehicles in use, for FindNearVehicles. The humans' step lists
// them as it begins: no human's step makes a vehicle, so each human's search
// walks the list instead of the whole vehicle table.
void ListVehiclesInUse();

// The nearby vehicles: those of the last ListVehiclesInUse still in use
// whose boxes overlap the human's, at most 8, the lowest indices first.
void FindNearVehicles(int human);

// A dead body sheds the first item of each of slots 0-6.
void DropDeadBodyItems(int human);

// A dead or unconscious body: every bone joint loses its drive; only the
// joint limits hold the limbs.
void MakeJointsLimp(int human);

// Counts the removal timer; lets a dead body's player go with the penalties
// of the mode; deletes the body when the timer runs out. 1 when the human
// was deleted.
int UpdateRemovalTimer(int human);

// The bones' rotations relative to their parents and their Euler angles,
// kept for replication.
void UpdateRelativeBoneAngles(int human);

// The tick's form of UpdateRelativeBoneAngles: the relative rotations at
// once, the Euler angles (which no step of the game reads) owed until
// SettleRelativeBoneAngles, which gives them the very bits
// UpdateRelativeBoneAngles would have given then.
void NoteRelativeBoneRotations(int human);

// Works out every owed Euler angle: call it before reading relativeAngles
// or the humans table whole.
void SettleRelativeBoneAngles();

// Drops the owed angles of a human whose record is cleared (-1: of every
// human), so that none is written into the cleared record later.
void ForgetRelativeBoneAngles(int human);

// Spawns, at rest, the item-set items of map 0 in the inclusive cell box
// (min x, y, z then max x, y, z) whose entries have not appeared yet.
void WakeItemSetItems(const int32_t cells[6]);
