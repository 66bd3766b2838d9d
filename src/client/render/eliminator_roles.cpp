/*
 * Holds the shared role state, empty at start.
 */
#include "render/eliminator_roles.h"

int32_t eliminatorSavior = -1;
int32_t eliminatorPartner = -1;
// Zeroed as a global, so it starts as none.
Vec3 eliminatorMarker;
