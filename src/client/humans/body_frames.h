// Frames the body's control steps aim the bones at: the upright frame of a
// heading, and the turn that carries one frame onto another.
#pragma once

#include <cmath>

#include "foundation/clamp.h"
#include "foundation/math.h"
#include "foundation/vec3_ops.h"

// The identity turned by yaw about the vertical axis. A human's step asks
// for the frames of the same few headings many times over (his yaw, his
// feet's planted headings), so the last few are kept by the yaw's bits:
// the frame given back is the very one the turn makes.
Mat3 HeadingFrame(float yaw);

// A foot's wanted frame: the heading's frame turned by -pitch about its own
// x row, and that frame's quaternion. The contact of a foot and the leg
// drive both ask for it each tick with the same heading and pitch, so the
// last few are kept by the two values' bits: what is given back is the
// very frame and quaternion the turns make.
void FootFrame(float heading, float pitch, Mat3* frame, Quat* quat);

// Forgets the kept heading and foot frames (the humans' reset).
void ResetHeadingFrames();

// The rotation vector that turns frame current onto frame target (the
// shorter way); zero when they agree.
inline Vec3 OrientationError(const Mat3& target, const Mat3& current)
{
    Quat q;
    Quat p;
    ZDMakeQuatFromMat3(&q, &target);
    ZDMakeQuatFromMat3(&p, &current);
    if (p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w < 0.0f)
        p = Quat{-p.x, -p.y, -p.z, -p.w};
    const Vec3 axis{p.w * q.x - p.x * q.w - p.y * q.z + p.z * q.y, p.w * q.y - p.y * q.w - p.z * q.x + p.x * q.z,
                    p.w * q.z - p.z * q.w - p.x * q.y + p.y * q.x};
    const float w = p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
    const float len = VecLength(axis);
    if (len == 0.0f)
        return Vec3{0, 0, 0};
    return VecScale(axis, 2.0f * std::acos(Clamp(w, -1.0f, 1.0f)) / len);
}
