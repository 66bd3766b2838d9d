/*
 * Defines the one shared name buffer.
 */
#include "world/solo_building.h"

// Zeroed at startup, so empty until set.
char soloBuildingName[SOLO_BUILDING_NAME_SIZE];
