// libFuzzer target: segments with arbitrary ends (NaN, infinities, huge and
// tiny values, zero length) and radii through the small world of
// tests/collision/ray_world.h: the world ray trace, the vehicle traces and
// the human trace must stay inside their tables and report a fraction in
// [0, 1], exactly 1 when they miss; the block-map walk of the segment and
// of its vertical drop from p0 gives the general walk's hit bit for bit.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../tests/collision/ray_world.h"
#include "collision/block_map_trace.h"
#include "collision/human_traces.h"
#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "collision/vehicle_traces.h"

namespace {

float ReadFloat(const uint8_t* data, size_t size, size_t* at)
{
    float f = 0;
    if (*at + 4 <= size)
        std::memcpy(&f, data + *at, 4);
    *at += 4;
    return f;
}

// The walk (with its column path) and the general walk agree bit for bit.
void CheckSameWalk(const Vec3& p0, const Vec3& p1)
{
    Vec3 point[2], normal[2];
    float fraction[2];
    BlockMapHit detail[2];
    std::memset(point, 0, sizeof point);
    std::memset(normal, 0, sizeof normal);
    std::memset(fraction, 0, sizeof fraction);
    std::memset(detail, 0, sizeof detail);
    const int a = TraceBlockMap(&point[0], &normal[0], &fraction[0], &detail[0], 0, &p0, &p1);
    const int b = TraceBlockMapByGeneralWalk(&point[1], &normal[1], &fraction[1], &detail[1], 0, &p0, &p1);
    if (a != b || std::memcmp(&point[0], &point[1], sizeof(Vec3)) != 0 ||
        std::memcmp(&normal[0], &normal[1], sizeof(Vec3)) != 0 ||
        std::memcmp(&fraction[0], &fraction[1], sizeof(float)) != 0 ||
        std::memcmp(&detail[0], &detail[1], sizeof(BlockMapHit)) != 0)
        __builtin_trap();
}

void CheckFraction(int hit, float fraction)
{
    if (hit ? !(fraction >= 0.0f && fraction <= 1.0f) : fraction != 1.0f)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int built = 0;
    if (!built) {
        ray_world::BuildWorld();
        built = 1;
    }
    size_t at = 0;
    Vec3 p0{ReadFloat(data, size, &at), ReadFloat(data, size, &at), ReadFloat(data, size, &at)};
    Vec3 p1{ReadFloat(data, size, &at), ReadFloat(data, size, &at), ReadFloat(data, size, &at)};
    const float radius = ReadFloat(data, size, &at);
    CheckSameWalk(p0, p1);
    CheckSameWalk(p0, Vec3{p0.x, p1.y, p0.z});
    const int hit = TraceRay(&p0, &p1, 1);
    CheckFraction(hit, traceHit.fraction);
    if (hit && traceHit.blockMap != -1 && traceHit.blockMap != 0)
        __builtin_trap();
    for (int v = 0; v < 2; v++) {
        // A rejected segment leaves the result alone: start from "none".
        traceHit.fraction = 1.0f;
        int got = TraceVehicle(v, &p0, &p1, 1);
        CheckFraction(got, traceHit.fraction);
        traceHit.fraction = 1.0f;
        got = TraceVehicleParts(v, &p0, &p1);
        CheckFraction(got, traceHit.fraction);
        traceHit.fraction = 1.0f;
        got = TraceVehicleNodePolygons(v, &p0, &p1);
        CheckFraction(got, traceHit.fraction);
        SegmentHit s{};
        s.fraction = 1.0f;
        got = SegmentHitsVehicleModel(&s, v, &p0, &p1, 1);
        CheckFraction(got, s.fraction);
    }
    const int human = TraceHuman(0, &p0, &p1, radius);
    CheckFraction(human, traceHit.fraction);
    return 0;
}
