// The world-file and level-generation calls of the solo building rebuild
// (F5 in a solo game). Every one of them now has its real header; this one
// only gathers them for the callers that still include it.
#pragma once

#include "world/build_blocks.h"
#include "world/building_placement.h"
#include "world/building_prep.h"
#include "world/building_rotation.h"
#include "world/solo_building.h"
