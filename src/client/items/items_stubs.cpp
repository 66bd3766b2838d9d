// Stand-ins for the item code still to come: the per-step item motion does
// nothing yet. Each body is deleted when the real function of the same name
// is written (a second definition would not link); this file goes with the
// last of them.
#include "items/item.h"

void SyncItemBodies() {}
void StepItemPhysics() {}
