// Empty per-step human work, called by the physics step until the human
// code provides the real functions (delete each one here when it lands).
#include "humans/human.h"

void UpdateHumanBounds() {}

void UpdateHumans() {}
