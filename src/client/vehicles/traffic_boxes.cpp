/*
 * Measures AI drivers' cars against the streets and keeps per-street car lists.
 * UpdateTrafficCarBoxes empties the lists, builds a world-axis box for each car, finds the street
 * and intersection under its position and hands cars on a street to MeasureOnStreet, which records
 * reach and touched lanes and joins the car to the list. AppendStreetCars copies from those lists,
 * so it sees this tick's cars only after that pass has run.
 */
#include "vehicles/traffic_boxes.h"

#include <cmath>

#include "foundation/vec3_ops.h"
#include "vehicles/vehicle.h"
#include "world/street_graph.h"

int32_t streetCarCount;
int32_t streetCarList[MAX_STREET_CAR_LIST];

namespace {

bool InsideBox(const Vec3& p, const Vec3& lo, const Vec3& hi)
{
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Where street boxes overlap, the highest index wins; -1 means no street.
int FindStreetUnder(const Vec3& p, int count)
{
    int found = -1;
    for (int s = 0; s < count; s++)
        if (InsideBox(p, streets[s].boxMin, streets[s].boxMax))
            found = s;
    return found;
}

// Unlike the street test this ignores height, so a car above or below the box still counts as on
// the intersection.
int FindIntersectionUnder(const Vec3& p)
{
    int found = -1;
    const int count = intersectionCount < MAX_INTERSECTIONS ? intersectionCount : MAX_INTERSECTIONS;
    for (int i = 0; i < count; i++) {
        const Intersection& in = intersections[i];
        if (p.x >= in.boxMin.x && p.x <= in.boxMax.x && p.z >= in.boxMin.z && p.z <= in.boxMax.z)
            found = i;
    }
    return found;
}

// Needs a valid d->streetUnder, which the caller checks. Distances run along the street's
// direction from intersection A, or from the world origin when that index is out of range.
void MeasureOnStreet(AIDriver* d, int index, const Vec3& forward)
{
    Street* st = &streets[d->streetUnder];
    const Vec3& dir = st->direction;
    const int a = st->intersectionA;
    const Vec3 origin = (a >= 0 && a < intersectionCount) ? intersections[a].position : Vec3{0, 0, 0};
    const float alongMin = VecDot(VecSub(d->boxMin, origin), dir);
    const float alongMax = VecDot(VecSub(d->boxMax, origin), dir);
    // On a street pointing toward negative x, boxMin projects farther along than boxMax, so the
    // two are sorted first.
    const float lo = std::fmin(alongMin, alongMax);
    const float hi = std::fmax(alongMin, alongMax);
    if (VecDot(forward, dir) > 0.0f) {
        d->frontAlong = hi;
        d->backAlong = lo;
    } else {
        // Against the street's direction the front is the smaller value: a car covering 10 to 14
        // has its front at 10 and its back at 14.
        d->frontAlong = lo;
        d->backAlong = hi;
    }

    if (st->laneCount > 0) {
        // How far the nearest box corner lies in from each entering end.
        const Vec3& q1 = st->lanes[0].start;
        const Vec3& q2 = st->lanes[0].end;
        const float s0 = VecDot(VecSub(d->boxMin, q1), dir);
        const float s1 = VecDot(VecSub(d->boxMax, q1), dir);
        d->entryDistance[0] = std::fmin(s0, s1);
        const float e0 = VecDot(VecSub(d->boxMin, q2), dir);
        const float e1 = VecDot(VecSub(d->boxMax, q2), dir);
        // Negated so that both distances grow inward: on a lane 100 long, a car covering 10 to 14
        // gets 10 from the start and 86 from the end.
        d->entryDistance[1] = -std::fmax(e0, e1);
    }

    d->laneMask = 0;
    const int lanes = st->laneCount < MAX_STREET_LANES ? st->laneCount : MAX_STREET_LANES;
    // One car can set several bits: with its corners 3 and 5 across the street, lane lines at 4
    // and 6.5 are both touched, one at 0 is not.
    for (int k = 0; k < lanes; k++) {
        const Vec3& start = st->lanes[k].start;
        if (std::fabs(VecDot(VecSub(d->boxMin, start), st->normal)) < TRAFFIC_LANE_TOUCH ||
            std::fabs(VecDot(VecSub(d->boxMax, start), st->normal)) < TRAFFIC_LANE_TOUCH)
            d->laneMask |= 1u << (k & 31);
    }

    // A car that finds the list full is left out of it but keeps its own measurements.
    if (st->driverCount < MAX_STREET_DRIVERS)
        st->drivers[st->driverCount++] = index;
}

} // namespace

void UpdateTrafficCarBoxes()
{
    const int count = streetCount < MAX_STREETS ? streetCount : MAX_STREETS;
    for (int s = 0; s < count; s++)
        streets[s].driverCount = 0;

    const int drivers = aiDriverCount < MAX_AI_DRIVERS ? aiDriverCount : MAX_AI_DRIVERS;
    for (int i = 0; i < drivers; i++) {
        AIDriver* d = &aiDrivers[i];
        const float h = d->heading;
        const Vec3 forward = VecMake(std::cos(h), 0.0f, std::sin(h));
        const Vec3 right = VecMake(std::sin(h), 0.0f, -std::cos(h));
        // At heading 0, position (10, 0, 5) and offsets 3.5 and -0.5, the box spans x 9.5 to 13.5
        // and z 4 to 6.
        const Vec3 front = VecAdd(d->position, VecScale(forward, d->frontOffset));
        const Vec3 rear = VecAdd(d->position, VecScale(forward, d->rearOffset));
        const Vec3 corners[4] = {
            VecAdd(front, VecScale(right, TRAFFIC_CAR_HALF_WIDTH)),
            VecSub(front, VecScale(right, TRAFFIC_CAR_HALF_WIDTH)),
            VecAdd(rear, VecScale(right, TRAFFIC_CAR_HALF_WIDTH)),
            VecSub(rear, VecScale(right, TRAFFIC_CAR_HALF_WIDTH)),
        };
        d->boxMin = corners[0];
        d->boxMax = corners[0];
        for (const Vec3& c : corners) {
            d->boxMin.x = std::fmin(d->boxMin.x, c.x);
            d->boxMin.z = std::fmin(d->boxMin.z, c.z);
            d->boxMax.x = std::fmax(d->boxMax.x, c.x);
            d->boxMax.z = std::fmax(d->boxMax.z, c.z);
        }
        d->boxMin.y = d->position.y;
        d->boxMax.y = d->position.y;

        // Keeping the last street while the car is still inside its box saves the full scan and
        // stops the car from switching streets where boxes overlap.
        const int cached = d->streetUnder;
        if (cached < 0 || cached >= count || !InsideBox(d->position, streets[cached].boxMin, streets[cached].boxMax))
            d->streetUnder = FindStreetUnder(d->position, count);
        d->currentIntersection = FindIntersectionUnder(d->position);
        if (d->streetUnder != -1)
            MeasureOnStreet(d, i, forward);
    }
}

// Adds to what the list already holds without looking for duplicates, so naming a street twice
// lists its cars twice.
void AppendStreetCars(int street)
{
    if (street < 0 || street >= streetCount || street >= MAX_STREETS)
        return;
    const Street& st = streets[street];
    // The count comes with the street record; never read past its list.
    const int n = st.driverCount < 0 ? 0 : st.driverCount < MAX_STREET_DRIVERS ? st.driverCount : MAX_STREET_DRIVERS;
    for (int k = 0; k < n && streetCarCount < MAX_STREET_CAR_LIST; k++)
        streetCarList[streetCarCount++] = st.drivers[k];
}
