// Bound-point contacts and the bound-point update.
//
// Both generators run three passes: each point's motion during the step
// traced through the obstacle; each edge's swept motion (a tetrahedron)
// against the obstacle's edges; each edge as a capsule against the
// obstacle's faces and edges.
#include "collision/bound_points.h"

#include "collision/capsule_tests.h"
#include "collision/trace.h"
#include "collision/vehicle_traces.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/vehicle.h"
#include "records/vehicle_model.h"
#include "sim/joint.h"
#include "sim/query_primitives.h"
#include "sim/rigid_body.h"

// [SECTION] Contact entries

int FindFreePointContact(const BoundPointSet* set)
{
    for (int i = 0; i < MAX_POINT_CONTACTS; ++i)
        if (set->contacts[i].state == 0)
            return i;
    return -1;
}

// The key of a generator's entries: source 0 and vehicle 0 for the world.
struct ContactKey
{
    int32_t source;
    int32_t vehicle;
};

static PointContact* FindEntry(BoundPointSet* set, int32_t point, ContactKey key)
{
    for (PointContact& c : set->contacts)
        if (c.state > 0 && c.point == point && c.source == key.source && c.vehicle == key.vehicle && c.spare == 0)
            return &c;
    return nullptr;
}

// Renews the point's entry (anchor kept) or starts one at anchor; with the
// list full the contact was still made, only no entry is.
static void Renew(BoundPointSet* set, int32_t point, ContactKey key, const Vec3& anchor)
{
    if (PointContact* c = FindEntry(set, point, key)) {
        c->state = POINT_CONTACT_RENEWED;
        return;
    }
    const int free = FindFreePointContact(set);
    if (free < 0)
        return;
    set->contacts[free] = PointContact{POINT_CONTACT_RENEWED, point, key.source, key.vehicle, 0, anchor};
}

// [SECTION] The obstacle

// What the passes need of an obstacle: faces and edges over placed points,
// how to trace a point's segment, and how to make a contact.
struct Obstacle
{
    // World: the gathered mesh; vehicle: the placed collision model.
    const CollisionPolygonList* mesh;
    const int32_t (*meshEdges)[2];
    int32_t meshEdgeCount;

    int vehicle;  // -1 for the world
    int vehicleBody;
    Vec3 position;
    Mat3 rotation;
    Vec3 previousPosition;
    Mat3 previousRotation;
    const VehicleModel* model;
    const Vec3* placed;  // the model's collision vertices placed now
    int32_t placedCount;
};

static int FaceCount(const Obstacle& o)
{
    return o.vehicle < 0 ? o.mesh->polygonCount : o.model->collisionFaceCount;
}

// The corners of face f, 0 when it names a corner the obstacle lacks.
static int FaceCorners(const Obstacle& o, int32_t f, Vec3 c[4])
{
    if (o.vehicle < 0) {
        const CollisionPolygon& poly = o.mesh->polygons[f];
        if (poly.cornerCount != 3 && poly.cornerCount != 4)
            return 0;
        for (int k = 0; k < poly.cornerCount; ++k) {
            VL_ASSERT_INDEX(poly.corners[k], o.mesh->vertexCount);
            const CollisionVertex& v = o.mesh->vertices[poly.corners[k]];
            c[k] = Vec3{v.x, v.y, v.z};
        }
        return poly.cornerCount;
    }
    const VehicleMeshFace& face = o.model->collisionFaces[f];
    if (face.cornerCount != 3 && face.cornerCount != 4)
        return 0;
    for (int k = 0; k < face.cornerCount; ++k) {
        if (face.corners[k] < 0 || face.corners[k] >= o.placedCount)
            return 0;
        c[k] = o.placed[face.corners[k]];
    }
    return face.cornerCount;
}

// Calls visit(U, W) for every obstacle edge in order: the world's edge list,
// or every side of every collision face of the vehicle (a side shared by two
// faces comes once for each).
template <typename Visit>
static void ForEachObstacleEdge(const Obstacle& o, Visit visit)
{
    if (o.vehicle < 0) {
        for (int32_t e = 0; e < o.meshEdgeCount; ++e) {
            const int32_t i = o.meshEdges[e][0], j = o.meshEdges[e][1];
            VL_ASSERT_INDEX(i, o.mesh->vertexCount);
            VL_ASSERT_INDEX(j, o.mesh->vertexCount);
            const CollisionVertex &u = o.mesh->vertices[i], &w = o.mesh->vertices[j];
            visit(Vec3{u.x, u.y, u.z}, Vec3{w.x, w.y, w.z});
        }
        return;
    }
    for (int32_t f = 0; f < FaceCount(o); ++f) {
        Vec3 c[4];
        const int n = FaceCorners(o, f, c);
        for (int k = 0; k < n; ++k)
            visit(c[k], c[(k + 1) % n]);
    }
}

// One contact on the human body `body` at `offset` from it; on a vehicle
// the obstacle point gives the vehicle's offset.
static void MakeContact(const Obstacle& o, int body, const Vec3& offset, const Vec3& obstaclePoint,
                        const Vec3& normal, float depth)
{
    VL_ASSERT_INDEX(body, MAX_RIGID_BODIES);
    if (o.vehicle < 0) {
        AddWorldContact(body, &offset, &normal, depth, CONTACT_FRICTION, CONTACT_DEPTH_FACTOR, CONTACT_VELOCITY_GAIN);
        return;
    }
    const Vec3 zero{0, 0, 0};
    const Vec3 onVehicle = VecSub(obstaclePoint, o.position);
    AddBodyContact(body, o.vehicleBody, &zero, &onVehicle, &normal, depth, CONTACT_FRICTION, CONTACT_DEPTH_FACTOR,
                   CONTACT_VELOCITY_GAIN);
}

// A point moved with the vehicle from its previous placement to its current
// one.
static Vec3 Carry(const Obstacle& o, const Vec3& x)
{
    const Vec3 d = VecSub(x, o.previousPosition);
    const Vec3 local{VecDot(Mat3Row(o.previousRotation, 0), d), VecDot(Mat3Row(o.previousRotation, 1), d),
                     VecDot(Mat3Row(o.previousRotation, 2), d)};
    return VecAdd(o.position, VecFromFrame(o.rotation, local));
}

static ContactKey KeyOf(const Obstacle& o, int source)
{
    return o.vehicle < 0 ? ContactKey{0, 0} : ContactKey{source + 1, o.vehicle};
}

// Where the point's segment of this step starts.
static Vec3 StartOf(BoundPointSet* set, const Obstacle& o, ContactKey key, int32_t p)
{
    if (const PointContact* c = FindEntry(set, p, key))
        return c->anchor;
    const Vec3& previous = set->points[p].previousPosition;
    return o.vehicle < 0 ? previous : Carry(o, previous);
}

static Vec3 UnitOrZero(const Vec3& v)
{
    Vec3 out;
    ZDNormalizeVec3(&out, &v);
    return out;
}

// [SECTION] The three passes

static void RunPasses(BoundPointSet* set, const Obstacle& o, ContactKey key)
{
    const Vec3 zero{0, 0, 0};
    const int32_t pointCount = set->pointCount < MAX_BOUND_POINTS ? set->pointCount : MAX_BOUND_POINTS;
    const int32_t edgeCount = set->edgeCount < MAX_BOUND_EDGES ? set->edgeCount : MAX_BOUND_EDGES;

    // Point traces.
    for (int32_t p = 0; p < pointCount; ++p) {
        const BoundPoint& point = set->points[p];
        const Vec3 S = StartOf(set, o, key, p), E = point.position;
        SegmentHit hit;
        const int found = o.vehicle < 0 ? TraceCollisionMesh(&hit, o.mesh, &S, &E)
                                        : SegmentHitsVehicleModel(&hit, o.vehicle, &S, &E, 0);
        if (!found)
            continue;
        float depth = VecDot(VecSub(hit.point, E), hit.normal);
        if (depth < CONTACT_RADIUS)
            depth = CONTACT_RADIUS;
        const int32_t bindings = point.bindingCount < MAX_POINT_BINDINGS ? point.bindingCount : MAX_POINT_BINDINGS;
        for (int32_t k = 0; k < bindings; ++k)
            MakeContact(o, point.bindings[k].body, zero, hit.point, hit.normal, depth);
        Renew(set, p, key, S);
    }

    // Swept edges: an obstacle edge counts when it passes through the volume
    // the edge swept; the candidate is accepted on its distance to the
    // edge's start and the running best then holds its distance to the
    // edge's current place. The last candidate accepted gives the contact.
    for (int32_t e = 0; e < edgeCount; ++e) {
        const BoundEdge& edge = set->edges[e];
        VL_ASSERT_INDEX(edge.a, pointCount);
        VL_ASSERT_INDEX(edge.b, pointCount);
        const Vec3 A0 = StartOf(set, o, key, edge.a), B0 = StartOf(set, o, key, edge.b);
        const Vec3 A1 = set->points[edge.a].position, B1 = set->points[edge.b].position;
        float best = TRACE_NO_CONTACT;
        int found = 0;
        Vec3 normal{0, 0, 0}, obstaclePoint{0, 0, 0};
        float depth = 0.0f;
        ForEachObstacleEdge(o, [&](const Vec3& U, const Vec3& W) {
            Vec3 crossing;
            if (!IntersectSegmentTetrahedron(&crossing, &A0, &B0, &B1, &A1, &U, &W))
                return;
            Vec3 p, q;
            float d;
            if (!FindClosestSegmentPoints(&p, &q, &d, &A0, &B0, &U, &W, EDGE_SEARCH_DISTANCE) || !(d < best))
                return;
            found = 1;
            normal = UnitOrZero(VecSub(p, q));
            depth = VecLength(VecSub(p, q));
            obstaclePoint = q;
            Vec3 p1, q1;
            float d1;
            if (FindClosestSegmentPoints(&p1, &q1, &d1, &B1, &A1, &U, &W, EDGE_SEARCH_DISTANCE)) {
                normal = UnitOrZero(VecSub(q1, p1));
                depth = VecLength(VecSub(q1, p1));
            }
            best = d1;
        });
        if (!found)
            continue;
        if (depth < CONTACT_RADIUS)
            depth = CONTACT_RADIUS;
        const BoundPoint &pa = set->points[edge.a], &pb = set->points[edge.b];
        const int bodyA = pa.bindingCount > 0 ? pa.bindings[0].body : edge.body;
        const int bodyB = pb.bindingCount > 0 ? pb.bindings[0].body : edge.body;
        if (o.vehicle < 0 || bodyA == bodyB) {
            MakeContact(o, edge.body, zero, obstaclePoint, normal, depth);
        } else {
            MakeContact(o, bodyA, zero, obstaclePoint, normal, depth);
            MakeContact(o, bodyB, zero, obstaclePoint, normal, depth);
        }
        Renew(set, edge.a, key, A0);
        Renew(set, edge.b, key, B0);
    }

    // Capsules: every contact found is made; no entry is touched.
    for (int32_t e = 0; e < edgeCount; ++e) {
        const BoundEdge& edge = set->edges[e];
        const PointContact* ca = FindEntry(set, edge.a, key);
        const PointContact* cb = FindEntry(set, edge.b, key);
        const Vec3 A = ca ? ca->anchor : set->points[edge.a].position;
        const Vec3 B = cb ? cb->anchor : set->points[edge.b].position;
        for (int32_t f = 0; f < FaceCount(o); ++f) {
            Vec3 c[4];
            const int n = FaceCorners(o, f, c);
            Vec3 point, faceNormal;
            float d;
            int hit = 0;
            if (n == 3)
                hit = CollideCapsuleTriangle(&point, &faceNormal, &d, &A, &B, CONTACT_RADIUS, &c[0], &c[1], &c[2]);
            else if (n == 4)
                hit = CollideCapsuleQuad(&point, &faceNormal, &d, &A, &B, CONTACT_RADIUS, &c[0], &c[1], &c[2], &c[3]);
            if (hit)
                MakeContact(o, edge.body, zero, point, faceNormal, CONTACT_RADIUS - d);
        }
        const Vec3 middle = VecScale(VecAdd(A, B), 0.5f);
        ForEachObstacleEdge(o, [&](const Vec3& U, const Vec3& W) {
            Vec3 p, q;
            float d;
            if (!FindClosestSegmentPoints(&p, &q, &d, &A, &B, &U, &W, CONTACT_RADIUS))
                return;
            // On the world the contact sits where it touches the edge; on a
            // vehicle at the body's centre, as every other contact there.
            const Vec3 offset = o.vehicle < 0 ? VecSub(p, middle) : zero;
            MakeContact(o, edge.body, offset, q, UnitOrZero(VecSub(p, q)), CONTACT_RADIUS - d);
        });
    }
}

// [SECTION] The generators and the update

void CollideBoundPointsWorld(BoundPointSet* set, const CollisionPolygonList* mesh, const int32_t (*edges)[2],
                             int32_t edgeCount)
{
    Obstacle o{};
    o.mesh = mesh;
    o.meshEdges = edges;
    o.meshEdgeCount = edges != nullptr ? edgeCount : 0;
    o.vehicle = -1;
    RunPasses(set, o, KeyOf(o, 0));
}

void CollideBoundPointsVehicle(BoundPointSet* set, int source, int vehicle, int vehicleBody, const Vec3* position,
                               const Mat3* rotation, const Vec3* previousPosition, const Mat3* previousRotation)
{
    VL_ASSERT_INDEX(vehicle, MAX_VEHICLES);
    const Vehicle& v = vehicles[vehicle];
    if (v.type < 0 || v.type >= VEHICLE_TYPE_COUNT)
        return;
    Obstacle o{};
    o.vehicle = vehicle;
    o.vehicleBody = vehicleBody;
    o.position = *position;
    o.rotation = *rotation;
    o.previousPosition = *previousPosition;
    o.previousRotation = *previousRotation;
    o.model = &vehicleModels[v.type];
    static Vec3 placed[VEHICLE_MODEL_MAX_VERTICES];  // 12 KB; queries are not re-entrant
    const int32_t count = o.model->collisionVertexCount;
    o.placedCount = count < 0 ? 0 : (count < VEHICLE_MODEL_MAX_VERTICES ? count : VEHICLE_MODEL_MAX_VERTICES);
    for (int32_t i = 0; i < o.placedCount; ++i)
        placed[i] = VecAdd(*position, VecFromFrame(*rotation, o.model->collisionVertices[i]));
    o.placed = placed;

    const ContactKey key = KeyOf(o, source);
    // The anchors ride with the vehicle.
    for (PointContact& c : set->contacts)
        if (c.state > 0 && c.source == key.source && c.vehicle == key.vehicle && c.spare == 0)
            c.anchor = Carry(o, c.anchor);
    RunPasses(set, o, key);
}

int UpdateBoundPoints(BoundPointSet* set)
{
    const int32_t pointCount = set->pointCount < MAX_BOUND_POINTS ? set->pointCount : MAX_BOUND_POINTS;
    for (int32_t i = 0; i < pointCount; ++i) {
        BoundPoint& p = set->points[i];
        p.previousPosition = p.position;
        const int32_t n = p.bindingCount < MAX_POINT_BINDINGS ? p.bindingCount : MAX_POINT_BINDINGS;
        // A point without bindings has no place of its own; it stays where
        // it was rather than dividing by zero.
        if (n < 1)
            continue;
        Vec3 sum{0, 0, 0};
        for (int32_t k = 0; k < n; ++k) {
            const PointBinding& b = p.bindings[k];
            VL_ASSERT_INDEX(b.body, MAX_RIGID_BODIES);
            const RigidBody& body = rigidBodies[b.body];
            sum = VecAdd(sum, VecAdd(body.position, VecFromFrame(body.rotation, b.offset)));
        }
        p.position = Vec3{sum.x / (float)n, sum.y / (float)n, sum.z / (float)n};
    }
    for (PointContact& c : set->contacts)
        if (c.state > 0)
            c.state -= 1;
    return 0;
}
