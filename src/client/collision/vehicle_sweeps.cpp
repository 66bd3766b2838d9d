// Moving spheres against vehicles: the model polygons of a car, the
// collision faces and breakable panels of the train.
#include "collision/sphere_sweeps.h"
#include "collision/trace.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/vehicle.h"
#include "records/vehicle_model.h"
#include "records/vehicle_type_names.h"

// 1 when both ends of the move lie beyond the same face of the vehicle's
// box by more than the radius.
static int MoveOutsideBox(const Vehicle& v, const Vec3& s, const Vec3& e, float r)
{
    const float* b = v.bounds;  // min x, y, z, then max x, y, z
    return (s.x + r < b[0] && e.x + r < b[0]) || (s.y + r < b[1] && e.y + r < b[1]) ||
           (s.z + r < b[2] && e.z + r < b[2]) || (s.x - r > b[3] && e.x - r > b[3]) ||
           (s.y - r > b[4] && e.y - r > b[4]) || (s.z - r > b[5] && e.z - r > b[5]);
}

static void SweepIntoTraceHit(const Vec3& s, const Vec3& e, float r, const Vec3& a, const Vec3& b, const Vec3& c)
{
    Vec3 point, normal;
    float distance;
    if (SweepSphereTriangle(&point, &normal, &distance, &s, &e, r, &a, &b, &c) && distance < traceHit.distance) {
        traceHit.point = point;
        traceHit.normal = normal;
        traceHit.distance = distance;
    }
}

// Places count model points by the vehicle's pose. The array holds a whole
// model's points (its capacity), not a smaller working set, so that no model
// the loader accepts can overrun it.
static int32_t PlaceModelPoints(Vec3* out, const Vehicle& v, const Vec3* points, int32_t count)
{
    const int32_t n = count < 0 ? 0 : (count < VEHICLE_MODEL_MAX_VERTICES ? count : VEHICLE_MODEL_MAX_VERTICES);
    for (int32_t i = 0; i < n; ++i)
        out[i] = VecAdd(v.position, VecFromFrame(v.rotation, points[i]));
    return n;
}

int SweepSphereTrain(int vehicle, const Vec3* start, const Vec3* end, float radius)
{
    VL_ASSERT_INDEX(vehicle, MAX_VEHICLES);
    const Vehicle& v = vehicles[vehicle];
    if (MoveOutsideBox(v, *start, *end, radius))
        return 0;
    traceHit.distance = SWEEP_NO_CONTACT;
    if (v.type < 0 || v.type >= VEHICLE_TYPE_COUNT)
        return 0;
    const VehicleModel& m = vehicleModels[v.type];
    static Vec3 placed[VEHICLE_MODEL_MAX_VERTICES];  // 12 KB; queries are not re-entrant
    const int32_t points = PlaceModelPoints(placed, v, m.collisionVertices, m.collisionVertexCount);
    const int32_t faces = m.collisionFaceCount < VEHICLE_MODEL_MAX_FACES ? m.collisionFaceCount : VEHICLE_MODEL_MAX_FACES;
    for (int32_t f = 0; f < faces; ++f) {
        const VehicleMeshFace& face = m.collisionFaces[f];
        const int corners = face.cornerCount == 4 ? 4 : 3;
        int valid = 1;
        for (int k = 0; k < corners; ++k)
            valid &= face.corners[k] >= 0 && face.corners[k] < points;
        if (!valid)
            continue;
        const int32_t* c = face.corners;
        SweepIntoTraceHit(*start, *end, radius, placed[c[0]], placed[c[1]], placed[c[2]]);
        if (corners == 4)
            SweepIntoTraceHit(*start, *end, radius, placed[c[0]], placed[c[2]], placed[c[3]]);
    }
    const int32_t panels = m.panelCount < VEHICLE_MODEL_MAX_PANELS ? m.panelCount : VEHICLE_MODEL_MAX_PANELS;
    for (int32_t k = 0; k < panels; ++k) {
        if (k < VEHICLE_MAX_PARTS && v.partBroken[k])
            continue;  // a broken panel lets the sphere through
        Vec3 q[4];
        PlaceModelPoints(q, v, m.panels[k].corners, 4);
        SweepIntoTraceHit(*start, *end, radius, q[0], q[1], q[2]);
        SweepIntoTraceHit(*start, *end, radius, q[0], q[2], q[3]);
        SweepIntoTraceHit(*start, *end, radius, q[0], q[2], q[1]);
        SweepIntoTraceHit(*start, *end, radius, q[0], q[3], q[2]);
    }
    return traceHit.distance < SWEEP_NO_CONTACT ? 1 : 0;
}

int SweepSphereVehicle(int vehicle, const Vec3* start, const Vec3* end, float radius)
{
    VL_ASSERT_INDEX(vehicle, MAX_VEHICLES);
    const Vehicle& v = vehicles[vehicle];
    if (v.type == VEHICLE_TRAIN)
        return SweepSphereTrain(vehicle, start, end, radius);
    if (MoveOutsideBox(v, *start, *end, radius))
        return 0;
    traceHit.distance = SWEEP_NO_CONTACT;
    if (v.type < 0 || v.type >= VEHICLE_TYPE_COUNT)
        return 0;
    const VehicleModel& m = vehicleModels[v.type];
    static Vec3 placed[VEHICLE_MODEL_MAX_VERTICES];  // 12 KB; queries are not re-entrant
    const int32_t points = PlaceModelPoints(placed, v, m.centredVertices, m.centredVertexCount);
    const int32_t polygons = m.polygonCount < VEHICLE_MODEL_MAX_POLYGONS ? m.polygonCount : VEHICLE_MODEL_MAX_POLYGONS;
    for (int32_t i = 0; i < polygons; ++i) {
        const VehicleModelPolygon& poly = m.polygons[i];
        // A polygon of 3 or 5 corners gives only its first triangle.
        const int corners = poly.cornerCount == 4 ? 4 : 3;
        int valid = 1;
        for (int k = 0; k < corners; ++k)
            valid &= poly.corners[k] >= 0 && poly.corners[k] < points;
        if (!valid)
            continue;
        const int32_t* c = poly.corners;
        SweepIntoTraceHit(*start, *end, radius, placed[c[0]], placed[c[1]], placed[c[2]]);
        if (corners == 4)
            SweepIntoTraceHit(*start, *end, radius, placed[c[0]], placed[c[2]], placed[c[3]]);
    }
    return traceHit.distance < SWEEP_NO_CONTACT ? 1 : 0;
}
