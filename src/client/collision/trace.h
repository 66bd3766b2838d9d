// The shared pieces of the collision queries: the one result record that the
// world, vehicle and human queries write, the hit record a caller owns, and
// the polygon list that the sphere queries gather and then test. The
// segment primitives come with it (query_primitives.h).
#pragma once

#include <cstdint>

#include "sim/query_primitives.h"
#include "foundation/math.h"
#include "records/trace.h"
