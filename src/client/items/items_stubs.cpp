// Stand-ins for the item code still to come: the per-step item work and the
// effects do nothing yet. Each body is deleted when the real function of the
// same name is written (a second definition would not link); this file goes
// with the last of them.
#include "items/bullets.h"
#include "items/debris.h"
#include "items/item.h"
#include "items/particles.h"

void UpdateItemLogic() {}

void UpdateBullets() {}
void ExpireBullets() {}
void UpdateParticles() {}
void UpdateDebris() {}
