// Segment traces against vehicles, their models and their wheels.
#include "collision/vehicle_traces.h"

#include <cmath>

#include "foundation/geometry.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/vehicle.h"
#include "records/vehicle_model.h"
#include "sim/physics_helpers.h"
#include "sim/physics_node.h"
#include "sim/rigid_body.h"
#include "world/track_store.h"

// [SECTION] Shared steps

// 1 when both ends lie strictly beyond the same face of the vehicle's box.
static int OutsideBox(const Vehicle& v, const Vec3* p0, const Vec3* p1)
{
    const float* b = v.bounds;  // min x, y, z, then max x, y, z
    return (p0->x < b[0] && p1->x < b[0]) || (p0->y < b[1] && p1->y < b[1]) || (p0->z < b[2] && p1->z < b[2]) ||
           (p0->x > b[3] && p1->x > b[3]) || (p0->y > b[4] && p1->y > b[4]) || (p0->z > b[5] && p1->z > b[5]);
}

static const VehicleModel* ModelOf(const Vehicle& v)
{
    return v.type >= 0 && v.type < VEHICLE_TYPE_COUNT ? &vehicleModels[v.type] : nullptr;
}

// Places count model points by the vehicle's pose into out (room for
// VEHICLE_MODEL_MAX_VERTICES: every point a model can hold, so no model
// overruns it).
static int32_t PlacePoints(Vec3* out, const Vehicle& v, const Vec3* points, int32_t count)
{
    if (count < 0)
        count = 0;
    if (count > VEHICLE_MODEL_MAX_VERTICES)
        count = VEHICLE_MODEL_MAX_VERTICES;
    for (int32_t i = 0; i < count; i++)
        out[i] = VecAdd(v.position, VecFromFrame(v.rotation, points[i]));
    return count;
}

static int CornersValid(const int32_t* corners, int n, int32_t count)
{
    for (int k = 0; k < n; k++)
        if (corners[k] < 0 || corners[k] >= count)
            return 0;
    return 1;
}

// The physics node that carries body node `bodyNode` of the vehicle.
static int32_t NodeOf(const Vehicle& v, int32_t bodyNode)
{
    VL_ASSERT_INDEX(bodyNode, VEHICLE_MAX_NODES);
    const int32_t node = v.physicsNodes[bodyNode];
    VL_ASSERT_INDEX(node, MAX_PHYSICS_NODES);
    return node;
}

// The two-sided triangle test of node faces and panels: a crossing from
// either side counts; a degenerate triangle (zero normal) never hits.
static int TwoSidedTriangle(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1, const Vec3& a,
                            const Vec3& b, const Vec3& c)
{
    Vec3 n;
    ZDComputeTriangleNormal(&n, &a, &b, &c);
    const float d0 = VecDot(VecSub(a, *p0), n);
    const float d1 = VecDot(VecSub(a, *p1), n);
    if ((d0 > 0.0f && d1 > 0.0f) || (d0 < 0.0f && d1 < 0.0f))
        return 0;
    const Vec3 d = VecSub(*p1, *p0);
    const float den = VecDot(d, n);
    if (den == 0.0f)
        return 0;
    const float t = d0 / den;
    if (!(t >= 0.0f && t <= 1.0f))
        return 0;  // outside the segment only by rounding: no crossing
    const Vec3 q = VecAdd(*p0, VecScale(d, t));
    if (VecDot(VecCross(VecSub(q, a), VecSub(b, a)), n) < 0.0f)
        return 0;
    if (VecDot(VecCross(VecSub(q, b), VecSub(c, b)), n) < 0.0f)
        return 0;
    if (!(VecDot(VecCross(VecSub(q, c), VecSub(a, c)), n) >= 0.0f))
        return 0;
    *point = q;
    *normal = n;
    *fraction = t;
    return 1;
}

// A one-sided triangle with its computed normal.
static int FrontTriangle(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1, const Vec3& a,
                         const Vec3& b, const Vec3& c)
{
    ZDComputeTriangleNormal(normal, &a, &b, &c);
    return SegmentHitsTriangle(point, normal, fraction, p0, p1, &a, &b, &c);
}

// Writes a kept hit: point, normal, fraction, the face and its kind.
static void KeepHit(const Vec3& point, const Vec3& normal, float t, int32_t face)
{
    traceHit.point = point;
    traceHit.normal = normal;
    traceHit.fraction = t;
    traceHit.vehicleFace = face;
}

// Every node of a rigid model hit is the vehicle's first node; the surface
// does not move relative to it.
static void KeepRigidNodes(const Vehicle& v, const Vec3& point, const Vec3& a, const Vec3& b, const Vec3& c)
{
    const int32_t first = v.physicsNodes[0];
    traceHit.nodes[0] = traceHit.nodes[1] = traceHit.nodes[2] = first;
    ComputeBarycentric(traceHit.nodeWeights, &point, &a, &b, &c);
    traceHit.velocity = Vec3{0, 0, 0};
}

// Nodes of a deforming surface: the weights at the hit and the weighted
// velocity of the three nodes.
static void KeepMovingNodes(const int32_t nodes[3], const Vec3& point, const Vec3& a, const Vec3& b, const Vec3& c)
{
    ComputeBarycentric(traceHit.nodeWeights, &point, &a, &b, &c);
    Vec3 velocity{0, 0, 0};
    for (int j = 0; j < 3; j++) {
        traceHit.nodes[j] = nodes[j];
        velocity = VecAdd(velocity, VecScale(physicsNodes[nodes[j]].velocity, traceHit.nodeWeights[j]));
    }
    traceHit.velocity = velocity;
}

// Where a wheel is now: its rigid body moves on with the simulation, so the
// body's position, not the spot the wheel was created at.
static Vec3 WheelCentre(const VehicleWheel& w)
{
    if (w.bodyIndex >= 0 && w.bodyIndex < MAX_RIGID_BODIES && rigidBodies[w.bodyIndex].inUse)
        return rigidBodies[w.bodyIndex].position;
    return w.position;
}

static void TraceWheels(const Vehicle& v, const Vec3* p0, const Vec3* p1)
{
    const int32_t count = v.wheelCount < VEHICLE_MAX_WHEELS ? v.wheelCount : VEHICLE_MAX_WHEELS;
    for (int32_t w = 0; w < count; w++) {
        const Vec3 centre = WheelCentre(v.wheels[w]);
        Vec3 point, normal;
        float t;
        if (IntersectSegmentSphere(&point, &normal, &t, p0, p1, &centre, v.wheels[w].radius) &&
            t < traceHit.fraction) {
            KeepHit(point, normal, t, -1);
            traceHit.nodes[0] = w;
        }
    }
}

// [SECTION] Vehicles

int IntersectSegmentSphere(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1,
                           const Vec3* centre, float radius)
{
    const Vec3 d = VecSub(*p1, *p0);
    const float length = VecLength(d);
    // A segment of no length enters nothing.
    if (!(length > 0.0f))
        return 0;
    const Vec3 u = VecScale(d, 1.0f / length);
    const Vec3 toCentre = VecSub(*centre, *p0);
    const float h = VecDot(toCentre, u);
    *fraction = h;
    if (h < 0.0f)
        return 0;
    const float c2 = VecDot(toCentre, toCentre);
    const float r2 = radius * radius;
    if (c2 - h * h > r2 || c2 < r2)
        return 0;  // the line passes outside, or the segment starts inside
    const float t = (h - std::sqrt(r2 - (c2 - h * h))) / length;
    *fraction = t;
    if (!(t >= 0.0f && t <= 1.0f))
        return 0;  // beyond the end, or before the start by rounding
    *point = VecAdd(*p0, VecScale(d, t));
    const Vec3 out = VecSub(*point, *centre);
    ZDNormalizeVec3(normal, &out);
    return 1;
}

int TraceVehicle(int vehicle, const Vec3* p0, const Vec3* p1, int withWheels)
{
    VL_ASSERT_INDEX(vehicle, MAX_VEHICLES);
    const Vehicle& v = vehicles[vehicle];
    // A vehicle without physics nodes (every rigid-body vehicle) has no node
    // faces to trace: its type's collision model (for a type built in code,
    // the one made from its body) stands for it.
    if (v.type >= 0 && v.type < VEHICLE_TYPE_COUNT && (vehicleTypes[v.type].hasModelFile || v.physicsNodeCount <= 0))
        return TraceVehicleModel(vehicle, p0, p1, withWheels);
    if (OutsideBox(v, p0, p1))
        return 0;
    traceHit.fraction = TRACE_NO_HIT;
    const int32_t faces = v.partCount < VEHICLE_MAX_PARTS ? v.partCount : VEHICLE_MAX_PARTS;
    for (int32_t i = 0; i < faces; i++) {
        const VehiclePart& face = v.parts[i];
        if (face.hitPoints <= 0)
            continue;  // worn through: no longer solid
        const int corners = face.cornerCount == 4 ? 4 : 3;
        Vec3 c[4];
        int32_t node[4];
        for (int k = 0; k < corners; k++) {
            node[k] = NodeOf(v, face.corners[k]);
            c[k] = physicsNodes[node[k]].position;
            if (face.cornerLinks[k] != -1) {
                const Vec3& b = physicsNodes[NodeOf(v, face.cornerLinks[k])].position;
                c[k] = VecAdd(c[k], VecScale(VecSub(b, c[k]), face.cornerFractions[k]));
            }
        }
        const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int s = 0; s < corners - 2; s++) {
            const int* k = tri[s];
            Vec3 point, normal;
            float t;
            if (!TwoSidedTriangle(&point, &normal, &t, p0, p1, c[k[0]], c[k[1]], c[k[2]]) || !(t < traceHit.fraction))
                continue;
            KeepHit(point, normal, t, i);
            // Each corner reports the node it rides on, which its weight
            // belongs to; a node face is neither a model face nor a panel,
            // and says so rather than leaving an earlier trace's kind.
            traceHit.vehicleFaceKind = 0;
            const int32_t nodes[3] = {node[k[0]], node[k[1]], node[k[2]]};
            KeepMovingNodes(nodes, point, c[k[0]], c[k[1]], c[k[2]]);
        }
    }
    if (withWheels)
        TraceWheels(v, p0, p1);
    return traceHit.fraction < TRACE_NO_HIT ? 1 : 0;
}

int TraceVehicleModel(int vehicle, const Vec3* p0, const Vec3* p1, int withWheels)
{
    VL_ASSERT_INDEX(vehicle, MAX_VEHICLES);
    const Vehicle& v = vehicles[vehicle];
    if (OutsideBox(v, p0, p1))
        return 0;
    traceHit.fraction = TRACE_NO_HIT;
    const VehicleModel* m = ModelOf(v);
    if (m) {
        Vec3 placed[VEHICLE_MODEL_MAX_VERTICES];
        const int32_t count = PlacePoints(placed, v, m->collisionVertices, m->collisionVertexCount);
        const int32_t faces = m->collisionFaceCount < VEHICLE_MODEL_MAX_FACES ? m->collisionFaceCount : VEHICLE_MODEL_MAX_FACES;
        for (int32_t j = 0; j < faces; j++) {
            const VehicleMeshFace& f = m->collisionFaces[j];
            const int corners = f.cornerCount == 4 ? 4 : 3;
            if (!CornersValid(f.corners, corners, count))
                continue;  // a face naming a vertex the model does not have
            const Vec3& c0 = placed[f.corners[0]];
            const Vec3* second[2][2] = {{&placed[f.corners[1]], &placed[f.corners[2]]},
                                        {&placed[f.corners[2]], corners == 4 ? &placed[f.corners[3]] : nullptr}};
            for (int s = 0; s < corners - 2; s++) {
                Vec3 point, normal;
                float t;
                if (!FrontTriangle(&point, &normal, &t, p0, p1, c0, *second[s][0], *second[s][1]) ||
                    !(t < traceHit.fraction))
                    continue;
                KeepHit(point, normal, t, j);
                traceHit.vehicleFaceKind = 0;
                KeepRigidNodes(v, point, c0, *second[s][0], *second[s][1]);
            }
        }
        const int32_t panels = m->panelCount < VEHICLE_MODEL_MAX_PANELS ? m->panelCount : VEHICLE_MODEL_MAX_PANELS;
        for (int32_t k = 0; k < panels; k++) {
            if (k < VEHICLE_MAX_PARTS && v.partBroken[k])
                continue;
            Vec3 q[4];
            PlacePoints(q, v, m->panels[k].corners, 4);
            const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (int s = 0; s < 2; s++) {
                const int* c = tri[s];
                Vec3 point, normal;
                float t;
                if (!TwoSidedTriangle(&point, &normal, &t, p0, p1, q[c[0]], q[c[1]], q[c[2]]) ||
                    !(t < traceHit.fraction))
                    continue;
                KeepHit(point, normal, t, k);
                traceHit.vehicleFaceKind = 1;
                KeepRigidNodes(v, point, q[c[0]], q[c[1]], q[c[2]]);
            }
        }
    }
    if (withWheels)
        TraceWheels(v, p0, p1);
    return traceHit.fraction < TRACE_NO_HIT ? 1 : 0;
}

// [SECTION] Model polygon family

// How the corners of polygon-like faces are found and what a kept hit adds.
enum PolygonCorners
{
    CORNERS_PLACED,  // indices into a placed point array
    CORNERS_NODES,   // indices are body nodes
};

// Walks triangles (c0, c1, c2) and, for a quad, (c0, c2, c3), one-sided,
// strictly nearer wins; `what` decides the extra fields.
static void TracePolygonTriangles(const Vehicle& v, const Vec3* p0, const Vec3* p1, const Vec3* c, const int32_t* nodes,
                                  int quad, int32_t index, int what)
{
    const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int s = 0; s < (quad ? 2 : 1); s++) {
        const int* k = tri[s];
        Vec3 point, normal;
        float t;
        if (!FrontTriangle(&point, &normal, &t, p0, p1, c[k[0]], c[k[1]], c[k[2]]) || !(t < traceHit.fraction))
            continue;
        KeepHit(point, normal, t, index);
        if (what == CORNERS_NODES) {
            const int32_t n3[3] = {nodes[k[0]], nodes[k[1]], nodes[k[2]]};
            KeepMovingNodes(n3, point, c[k[0]], c[k[1]], c[k[2]]);
        } else if (nodes) {
            KeepRigidNodes(v, point, c[k[0]], c[k[1]], c[k[2]]);
        }
    }
}

int TraceVehicleParts(int vehicle, const Vec3* p0, const Vec3* p1)
{
    VL_ASSERT_INDEX(vehicle, MAX_VEHICLES);
    const Vehicle& v = vehicles[vehicle];
    if (OutsideBox(v, p0, p1))
        return 0;
    traceHit.fraction = TRACE_NO_HIT;
    const VehicleModel* m = ModelOf(v);
    if (!m)
        return 0;
    Vec3 placed[VEHICLE_MODEL_MAX_VERTICES];
    const int32_t count = PlacePoints(placed, v, m->centredVertices, m->centredVertexCount);
    const int32_t polygons = m->polygonCount < VEHICLE_MODEL_MAX_POLYGONS ? m->polygonCount : VEHICLE_MODEL_MAX_POLYGONS;
    for (int32_t j = 0; j < polygons; j++) {
        const VehicleModelPolygon& p = m->polygons[j];
        const int quad = p.cornerCount == 4;
        if (!CornersValid(p.corners, quad ? 4 : 3, count))
            continue;
        Vec3 c[4];
        for (int k = 0; k < (quad ? 4 : 3); k++)
            c[k] = placed[p.corners[k]];
        TracePolygonTriangles(v, p0, p1, c, nullptr, quad, j, CORNERS_PLACED);
    }
    return traceHit.fraction < TRACE_NO_HIT ? 1 : 0;
}

int TraceVehicleNodePolygons(int vehicle, const Vec3* p0, const Vec3* p1)
{
    VL_ASSERT_INDEX(vehicle, MAX_VEHICLES);
    const Vehicle& v = vehicles[vehicle];
    if (OutsideBox(v, p0, p1))
        return 0;
    traceHit.fraction = TRACE_NO_HIT;
    const VehicleModel* m = ModelOf(v);
    if (!m)
        return 0;
    const int32_t polygons = m->polygonCount < VEHICLE_MODEL_MAX_POLYGONS ? m->polygonCount : VEHICLE_MODEL_MAX_POLYGONS;
    for (int32_t j = 0; j < polygons; j++) {
        const VehicleModelPolygon& p = m->polygons[j];
        const int quad = p.cornerCount == 4;
        if (!CornersValid(p.corners, quad ? 4 : 3, VEHICLE_MAX_NODES))
            continue;
        Vec3 c[4];
        int32_t nodes[4];
        for (int k = 0; k < (quad ? 4 : 3); k++) {
            nodes[k] = NodeOf(v, p.corners[k]);
            c[k] = physicsNodes[nodes[k]].position;
        }
        TracePolygonTriangles(v, p0, p1, c, nodes, quad, j, CORNERS_NODES);
    }
    return traceHit.fraction < TRACE_NO_HIT ? 1 : 0;
}

int TraceVehicleTypeMesh(int vehicle, const Vec3* p0, const Vec3* p1)
{
    VL_ASSERT_INDEX(vehicle, MAX_VEHICLES);
    const Vehicle& v = vehicles[vehicle];
    if (OutsideBox(v, p0, p1))
        return 0;
    traceHit.fraction = TRACE_NO_HIT;
    if (v.type < 0 || v.type >= VEHICLE_TYPE_COUNT)
        return 0;
    const VehicleType& type = vehicleTypes[v.type];
    Vec3 placed[VEHICLE_MODEL_MAX_VERTICES];
    const int32_t count = PlacePoints(placed, v, type.meshPoints, type.meshPointCount);
    const int32_t faces = type.meshFaceCount < VEHICLE_MESH_MAX_FACES ? type.meshFaceCount : VEHICLE_MESH_MAX_FACES;
    static const int32_t rigid[4] = {0, 0, 0, 0};
    for (int32_t j = 0; j < faces; j++) {
        const VehicleMeshFace& f = type.meshFaces[j];
        // The face's own corner count decides a quad: the vehicle's node
        // faces are fewer than the mesh's and cannot be indexed by it.
        const int quad = f.cornerCount == 4;
        if (!CornersValid(f.corners, quad ? 4 : 3, count))
            continue;
        Vec3 c[4];
        for (int k = 0; k < (quad ? 4 : 3); k++)
            c[k] = placed[f.corners[k]];
        TracePolygonTriangles(v, p0, p1, c, rigid, quad, j, CORNERS_PLACED);
    }
    return traceHit.fraction < TRACE_NO_HIT ? 1 : 0;
}

int TraceTrackPieceGroup(const Vec3* p0, const Vec3* p1, int piece, int group)
{
    traceHit.fraction = TRACE_NO_HIT;
    VL_ASSERT_INDEX(piece, MAX_TRACK_PIECES);
    VL_ASSERT_INDEX(group, TRACK_PIECE_GROUPS);
    if (!trackPieces)
        return 0;
    const TrackPiece& tp = trackPieces[piece];
    const int32_t end = tp.groupEnd[group] < TRACK_PIECE_MAX_TRIANGLES ? tp.groupEnd[group] : TRACK_PIECE_MAX_TRIANGLES;
    for (int32_t i = tp.groupStart[group] < 0 ? 0 : tp.groupStart[group]; i < end; i++) {
        const int32_t* idx = tp.triangles[i];
        VL_ASSERT(CornersValid(idx, 3, tp.vertexCount));
        Vec3 point, normal;
        float t;
        if (FrontTriangle(&point, &normal, &t, p0, p1, tp.positions[idx[0]], tp.positions[idx[1]],
                          tp.positions[idx[2]]) &&
            t < traceHit.fraction) {
            traceHit.point = point;
            traceHit.normal = normal;
            traceHit.fraction = t;
        }
    }
    return traceHit.fraction < TRACE_NO_HIT ? 1 : 0;
}

int IntersectSegmentTriangleSided(Vec3* point, const Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1,
                                  const Vec3* c0, const Vec3* c1, const Vec3* c2, int twoSided)
{
    const int crossed = twoSided ? ZDIntersectSegmentPlane(point, normal, fraction, p0, p1, c0)
                                 : ZDIntersectSegmentPlaneFrontFacing(point, normal, fraction, p0, p1, c0);
    if (!crossed)
        return 0;
    // As the one-sided and two-sided triangle tests: a crossing that only
    // rounding puts outside the segment is none, and a NaN edge product
    // passes the first two edge tests and fails the third.
    if (!(*fraction >= 0.0f && *fraction <= 1.0f))
        return 0;
    const Vec3& q = *point;
    const Vec3& n = *normal;
    if (VecDot(VecCross(VecSub(q, *c0), VecSub(*c1, *c0)), n) < 0.0f)
        return 0;
    if (VecDot(VecCross(VecSub(q, *c1), VecSub(*c2, *c1)), n) < 0.0f)
        return 0;
    if (!(VecDot(VecCross(VecSub(q, *c2), VecSub(*c0, *c2)), n) >= 0.0f))
        return 0;
    return 1;
}

// [SECTION] Into the caller's record

int SegmentHitsVehicleModel(SegmentHit* hit, int vehicle, const Vec3* p0, const Vec3* p1, int withWheels)
{
    VL_ASSERT_INDEX(vehicle, MAX_VEHICLES);
    const Vehicle& v = vehicles[vehicle];
    if (OutsideBox(v, p0, p1))
        return 0;
    hit->fraction = TRACE_NO_HIT;
    int stored = 0;
    const VehicleModel* m = ModelOf(v);
    if (m) {
        Vec3 placed[VEHICLE_MODEL_MAX_VERTICES];
        const int32_t count = PlacePoints(placed, v, m->collisionVertices, m->collisionVertexCount);
        const int32_t faces = m->collisionFaceCount < VEHICLE_MODEL_MAX_FACES ? m->collisionFaceCount : VEHICLE_MODEL_MAX_FACES;
        for (int32_t j = 0; j < faces; j++) {
            const VehicleMeshFace& f = m->collisionFaces[j];
            const int quad = f.cornerCount == 4;
            if (!CornersValid(f.corners, quad ? 4 : 3, count))
                continue;
            const Vec3& c0 = placed[f.corners[0]];
            for (int s = 0; s < (quad ? 2 : 1); s++) {
                const Vec3& b = placed[f.corners[1 + s]];
                const Vec3& c = placed[f.corners[2 + s]];
                Vec3 point, normal;
                float t;
                if (FrontTriangle(&point, &normal, &t, p0, p1, c0, b, c) && t < hit->fraction) {
                    hit->point = point;
                    hit->normal = normal;
                    hit->fraction = t;
                    hit->face = j;
                    stored = 1;
                }
            }
        }
    }
    if (withWheels) {
        const int32_t count = v.wheelCount < VEHICLE_MAX_WHEELS ? v.wheelCount : VEHICLE_MAX_WHEELS;
        for (int32_t w = 0; w < count; w++) {
            const Vec3 centre = WheelCentre(v.wheels[w]);
            Vec3 point, normal;
            float t;
            if (IntersectSegmentSphere(&point, &normal, &t, p0, p1, &centre, v.wheels[w].radius) && t < hit->fraction) {
                hit->point = point;
                hit->normal = normal;
                hit->fraction = t;
                hit->face = -1;
                stored = 1;
            }
        }
    }
    return stored;
}
