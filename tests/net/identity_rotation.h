// The identity rotation, shared by the net tests that place bones and bodies
// unturned (one definition, so the tests' units can be compiled together).
#pragma once

#include "foundation/math.h"

inline constexpr Mat3 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
