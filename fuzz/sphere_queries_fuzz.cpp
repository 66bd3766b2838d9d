// libFuzzer target: the sphere sweep, the static sphere and the wheel-rim
// disc queries against a small block map whose cells, props, fixtures and
// turns come from the input, with query points, axes and radii taken from
// the input's raw bits (so NaN, infinities and huge values come too). No
// query may read out of bounds or loop without end, and every reported
// distance is at most the radius (a path through a face is 0 away even for
// radius 0), and every fraction is 0 or 1.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "collision/block_map_sweeps.h"
#include "collision/disc_contacts.h"
#include "collision/sphere_contacts.h"
#include "collision/sphere_sweeps.h"
#include "collision/trace.h"
#include "world/block_map.h"
#include "world/hull_shape.h"

namespace {

struct Input
{
    const uint8_t* data;
    size_t size;
    size_t at;
};

uint32_t Word(Input* in)
{
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
        w = w << 8 | (in->at < in->size ? in->data[in->at++] : 0u);
    return w;
}

float Float(Input* in)
{
    const uint32_t w = Word(in);
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

// Small coordinates most of the time, raw bits now and then.
float Coordinate(Input* in)
{
    const uint32_t w = Word(in);
    if ((w & 7u) == 0) {
        float f;
        std::memcpy(&f, &w, sizeof f);
        return f;
    }
    return (float)(w >> 8) / 65536.0f * 40.0f - 8.0f;
}

void Check(int found, float distance, float radius)
{
    if (found && !(distance <= radius))
        __builtin_trap();
    if (traceHit.fraction != 1.0f && traceHit.fraction != 0.0f)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int ready = 0;
    if (!ready) {
        const Vec3 origin{0, 0, 0};
        InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
        BuildStartupHullShapes();
        ready = 1;
    }
    Input in{data, size, 0};
    // Wipe the corner the input may fill, then fill it.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 4; ++z) {
                StoreCell(0, x, y, z, 0);
                StorePropCell(0, x, y, z, 0);
                SetFixtureCell(0, x, y, z, 0);
            }
    const int cells = (int)(Word(&in) & 15u);
    for (int i = 0; i < cells; ++i) {
        const uint32_t where = Word(&in), value = Word(&in);
        const int x = (int)(where & 3u), y = (int)(where >> 2 & 3u), z = (int)(where >> 4 & 3u);
        switch (where >> 6 & 3u) {
        case 0:
            StoreCell(0, x, y, z, value);
            break;
        case 1:
            StorePropCell(0, x, y, z, value);
            break;
        default:
            // Shapes the world builds (others are empty), any turn.
            SetFixtureCell(0, x, y, z, (int32_t)((value & 1u ? HULL_SHAPE_DOOR : HULL_SHAPE_TRAFFIC_LIGHT) |
                                                 (value >> 1 & 3u) << 10));
            break;
        }
    }
    while (in.at < in.size) {
        const Vec3 a{Coordinate(&in), Coordinate(&in), Coordinate(&in)};
        const Vec3 b{Coordinate(&in), Coordinate(&in), Coordinate(&in)};
        const float radius = std::fabs(Float(&in));
        const float r = std::isfinite(radius) ? std::fmod(radius, 4.0f) : radius;
        Check(SweepSphere(&a, &b, r), traceHit.distance, r);
        Check(CollideSphereBlockMaps(&a, r), traceHit.distance, r);
        const Vec3 axisRaw = {b.x - a.x, b.y - a.y, b.z - a.z};
        Vec3 axis;
        ZDNormalizeVec3(&axis, &axisRaw);
        Check(CollideSphereWorld(&a, &axis, r), traceHit.distance, r);
    }
    return 0;
}
