// The functions of the item and item-type tables (records/item.h): their
// resets and the per-step item physics and logic that the physics step
// calls.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/item.h"
#include "sim/convex_hulls.h"

// Clears the item table and its change counters to the start-up state.
void ResetItemTables();
// Clears the item-type table (filled once at start-up by the type set-up).
void ResetItemTypeTable();

// Simulated items take their pose from their bodies (a ray stops them short
// of the world), then their world boxes and grid cells.
void SyncItemBodies();
// Per item: removal of fallen and destroyed items, concealment, carried and
// sleeping bodies held, contacts of the awake ones, and falling asleep.
void StepItemPhysics();
// Contacts of one awake item with the items of its grid cells.
void CollideItemWithItems(int item);
// Contacts of a soccer ball with the bones of every human.
void CollideBallWithBones(int ball);
// The per-type item logic of the physics step.
void UpdateItemLogic();
