// The unit-cube tables shared by the collision queries, the cube-cell tests
// and the brick mesher. Faces are numbered as the cube face bits of a cube
// cell word: 0 -y, 1 +z, 2 -x, 3 -z, 4 +x, 5 +y (also the box faces of the
// box builders). With these corner lists (P2 - P0) x (P1 - P0) points out of
// the cube.
#pragma once

#include <cstdint>

#include "foundation/math.h"

extern const Vec3 CUBE_CORNERS[8];
extern const int32_t CUBE_FACE_CORNERS[6][4];
extern const Vec3 CUBE_FACE_NORMALS[6];
