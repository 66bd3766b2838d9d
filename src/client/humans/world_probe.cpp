/*
 * Finds the nearest hit of a segment on the world or on the vehicles listed for a human, and
 * reports it through the shared traceHit. The world is traced first, then each listed vehicle,
 * with the best hit held in locals because every trace may overwrite traceHit.
 */
#include "humans/world_probe.h"

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "collision/vehicle_traces.h"
#include "foundation/invariant.h"
#include "humans/human.h"
#include "records/vehicle.h"

namespace {

constexpr int MAX_NEAR_VEHICLES = 8;

} // namespace

int ProbeWorldForHuman(int human, const Vec3* from, const Vec3* to)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    const Human& h = humans[human];
    const int count = h.nearVehicleCount < MAX_NEAR_VEHICLES ? h.nearVehicleCount : MAX_NEAR_VEHICLES;
    if (count <= 0) {
        // No vehicle near: the world's hit is the answer, already in
        // traceHit as the trace left it.
        if (!TraceRay(from, to, 0) || traceHit.fraction >= 1.0f)
            return 0;
        traceHit.vehicle = -1;
        return 1;
    }
    float best = 1.0f;
    int vehicle = -1;
    Vec3 point{};
    Vec3 normal{};
    Vec3 velocity{};
    if (TraceRay(from, to, 0)) {
        best = traceHit.fraction;
        point = traceHit.point;
        normal = traceHit.normal;
        velocity = traceHit.velocity;
    }
    for (int k = 0; k < count; k++) {
        const int v = h.nearVehicles[k];
        VL_ASSERT_INDEX(v, MAX_VEHICLES);
        // The strict comparison settles ties: with the world at 0.6 and two vehicles at 0.4, the
        // first vehicle stays.
        if (TraceVehicle(v, from, to, 0) && best > traceHit.fraction) {
            best = traceHit.fraction;
            point = traceHit.point;
            normal = traceHit.normal;
            velocity = traceHit.velocity;
            vehicle = v;
        }
    }
    if (best >= 1.0f)
        return 0;
    // Only these five fields are restored; the others may still belong to a later, farther trace.
    traceHit.point = point;
    traceHit.normal = normal;
    traceHit.velocity = velocity;
    traceHit.fraction = best;
    traceHit.vehicle = vehicle;
    return 1;
}
