// Empty per-step item work, called by the physics step until the item code
// provides the real functions (delete each one here when it lands).
#include "items/item.h"

void SyncItemBodies() {}

void StepItemPhysics() {}

void UpdateItemLogic() {}
