/*
 * Builds rotation matrices for the human tests.
 */
#include "humans_fixture.h"

#include <cmath>

Mat3 HeadingMat3(float t)
{
    return Mat3{{std::cos(t), 0, std::sin(t), 0, 1, 0, -std::sin(t), 0, std::cos(t)}};
}

Mat3 AxisAngleMat3(Vec3 axis, float t)
{
    // Starting from the identity leaves just the turn.
    Mat3 m = IdentityMat3();
    ZDRotateAndNormalizeMat3(&m, &axis, t);
    return m;
}
