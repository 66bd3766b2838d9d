// The shared records of the collision queries (records/trace.h) with the
// segment primitives they are built from (sim/query_primitives.h).
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/trace.h"
#include "sim/query_primitives.h"
