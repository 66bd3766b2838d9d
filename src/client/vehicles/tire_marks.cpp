// Skid marks behind sliding wheels.
#include "vehicles/tire_marks.h"

#include <cmath>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "foundation/clear_table.h"
#include "foundation/vec3_ops.h"
#include "vehicles/vehicle.h"

// Lays skid marks as ground quads in a ring of records. AddTireMarks passes each sliding wheel of
// the vehicles in use to AddMark, which sets four corners through PlaceCorner and advances the
// write index. Storing the wheel's position and skid afterwards makes the next mark start where
// this one ended.
TireMark tireMarks[MAX_TIRE_MARKS];
int32_t tireMarkWrite;
int32_t tireMarkRead;

namespace {

constexpr float HALF_WIDTH = 0.0625f;
constexpr float INTENSITY_SCALE = 8.0f;
constexpr float GROUND_LIFT = 0.03125f;

void PlaceCorner(TireMarkCorner* c, const Vec3& p, float skid)
{
    *c = TireMarkCorner{p.x, p.y, p.z, INTENSITY_SCALE * skid};
    const Vec3 below = {p.x, p.y - 1.0f, p.z};
    // On a miss the corner keeps the wheel's own height.
    if (TraceRay(&p, &below, 0))
        c->y = traceHit.point.y + GROUND_LIFT;
}

void AddMark(const VehicleWheel& w)
{
    Vec3 d = VecSub(w.position, w.previousPosition);
    const float length = VecLength(d);
    // A wheel skidding on the spot has no direction; the zero vector avoids dividing by zero and
    // collapses the quad to a point.
    d = length > 0.0f ? VecScale(d, 1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
    // Travel along (1, 0, 0) gives side (0, 0, 0.0625), so the mark is 0.125 wide.
    const Vec3 side = VecScale(Vec3{-d.z, d.y, d.x}, HALF_WIDTH);
    TireMark* mark = &tireMarks[tireMarkWrite];
    PlaceCorner(&mark->corners[0], VecSub(w.position, side), w.skid);
    PlaceCorner(&mark->corners[1], VecAdd(w.position, side), w.skid);
    PlaceCorner(&mark->corners[2], VecAdd(w.previousPosition, side), w.previousSkid);
    PlaceCorner(&mark->corners[3], VecSub(w.previousPosition, side), w.previousSkid);
    tireMarkWrite = (tireMarkWrite + 1) % MAX_TIRE_MARKS;
    // Equal indices mean an empty ring, so the oldest mark is given up and at most 16383 stay
    // valid.
    if (tireMarkWrite == tireMarkRead)
        tireMarkRead = (tireMarkRead + 1) % MAX_TIRE_MARKS;
}

}  // namespace

void AddTireMarks()
{
    for (int v = 0; v < MAX_VEHICLES; v++) {
        Vehicle* r = &vehicles[v];
        if (!r->inUse)
            continue;
        const int count = r->wheelCount < VEHICLE_MAX_WHEELS ? r->wheelCount : VEHICLE_MAX_WHEELS;
        for (int k = 0; k < count; k++) {
            VehicleWheel* w = &r->wheels[k];
            if (w->skid > TIRE_MARK_MIN_SKID)
                AddMark(*w);
            w->previousPosition = w->position;
            w->previousSkid = w->skid;
        }
    }
}

void ResetTireMarks()
{
    ZDClearTable(tireMarks, sizeof(tireMarks));
    tireMarkWrite = 0;
    tireMarkRead = 0;
}
