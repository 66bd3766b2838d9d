// The vehicle stage of the host's physics step. It moves no body itself: it
// keeps the crash bookkeeping, applies drag, runs the class controllers
// (car gearbox, helicopter, train), and makes this tick's contact joints of
// the wheels and hulls against the world, of vehicles against items and of
// vehicles against each other, which the joint solver then resolves.
//
// [SECTION] Crashes and drag
// [SECTION] Wheels against the world
// [SECTION] Hull probes
// [SECTION] Items and vehicle pairs
// [SECTION] The step
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "collision/disc_contacts.h"
#include "collision/hull_contacts.h"
#include "collision/item_shape_contacts.h"
#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "collision/vehicle_traces.h"
#include "foundation/game_random.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "items/item.h"
#include "models/track_queries.h"
#include "records/prop_parts.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/item_grid.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_physics.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/block_map.h"
#include "world/generate_world.h"
#include "world/track_store.h"

// Runs the vehicle stage of a tick in five passes over the vehicle table, with StepVehicles as the
// entry point. Vehicle records, rigid bodies and model data go in; contacts, joint row settings,
// sound and prop events and updated records come out. The ray and sphere traces report through the
// shared traceHit, so a hit has to be read before the next trace replaces it. The scratch lists at
// file level are refilled for each wheel or vehicle, so the stage cannot run on two threads at
// once.
VehicleSoundSlots vehicleSounds = {-1, -1};

namespace {

// [SECTION] Crashes and drag

constexpr float CRASH_DAMAGE_BASE = 10.0f;
// Velocities are in units per tick and 60 ticks make a second, so the damage threshold of
// 0.11666667 is a change of 7 units per second and the quiet threshold of 0.033333335 one of 2.
constexpr float CHANGE_PER_SECOND = 60.0f;
constexpr float CRASH_ACCUMULATE = 0.125f;
constexpr float CRASH_FLUSH_LEVEL = 0.5f;
constexpr float CRASH_VOLUME = 0.5f;
constexpr float CRASH_PITCH_BASE = 0.875f;
constexpr float DRAG_LIMIT = 0.125f;  // of the speed, per axis
// Factors for the body's own x, y and z axes, multiplied by the squared speed. They are negative
// so that the product points against the motion; the water set is 200 times the air set.
constexpr float DRAG_AIR[3] = {-0.0015f, -0.003f, -0.000375f};
constexpr float DRAG_WATER[3] = {-0.3f, -0.6f, -0.075f};

void PostCrashSound(const Vehicle& v, float volume)
{
    // The pitch's random number is drawn on every program so that the
    // generator advances the same whether or not this one hosts.
    const float pitch = CRASH_PITCH_BASE + (float)(vl_rand() & 255) / 1024.0f;
    PostSoundEvent(vehicleSounds.crash, &v.position, volume, pitch);
}

// Adds the change to crashValue and plays a sound when the level passes 2, keeping the rest. A
// change of 0.25 adds 0.125 * 60 * 0.25 = 1.875, which is silent; a second one reaches 3.75, plays
// at volume 1.875 and leaves 1.75. One call takes off at most one step.
void AccumulateCrash(Vehicle* v, float change)
{
    v->crashValue += CRASH_ACCUMULATE * (CHANGE_PER_SECOND * change);
    if (v->crashValue > CRASH_SOUND_STEP) {
        PostCrashSound(*v, CRASH_VOLUME * v->crashValue);
        v->crashValue -= CRASH_SOUND_STEP;
    }
}

// Compares the record's velocity with the one stored at the previous test, which catches an impact
// whatever caused it. A change above the damage threshold damages and adds sound, one between the
// thresholds only adds sound, and a smaller one ends the crash.
void TestCrash(int n)
{
    Vehicle* v = &vehicles[n];
    const float change = VecLength(VecSub(v->previousVelocity, v->velocity));
    // Stored ahead of the wagon's early return, so that the value stays current for every type.
    v->previousVelocity = v->velocity;
    if (v->position.y < VEHICLE_FALL_OUT_HEIGHT)
        v->lifetime = 0;
    if (v->type == VEHICLE_WAGON)
        return;
    if (change > CRASH_DAMAGE_CHANGE) {
        // A change of 0.25 gives 60 * 0.25 + 10 = 25 points; the cast drops any fraction. Just
        // above the threshold the damage is about 17.
        DamageVehicle(n, (int)(CHANGE_PER_SECOND * change + CRASH_DAMAGE_BASE));
        AccumulateCrash(v, change);
    } else if (change <= CRASH_QUIET_CHANGE) {
        // A leftover above 0.5 gets one last sound and a smaller one is dropped in silence. The
        // level is zeroed either way, so that knocks separated by a quiet tick do not add up.
        if (v->crashValue > CRASH_FLUSH_LEVEL)
            PostCrashSound(*v, CRASH_VOLUME * v->crashValue);
        v->crashValue = 0.0f;
    } else {
        AccumulateCrash(v, change);
    }
}

float ClampMagnitude(float value, float limit)
{
    return value < -limit ? -limit : (value > limit ? limit : value);
}

// [SECTION] Wheels against the world

constexpr float WHEEL_CONTACT_FRICTION = 1.2f;
constexpr float WHEEL_CONTACT_DEPTH_SCALE = 1.0f / 32.0f;
constexpr float WHEEL_CONTACT_GAIN = 1.0f / 8.0f;
constexpr int TRACK_GROUP_ROAD = 2;

// Shared by all wheels: GatherWheelTriangles refills it and CollideVehicleWheel reads it straight
// after, so its content is valid for one wheel only.
TrackTriangleList wheelTriangles;

bool BoxesOverlap(const float a[6], const Vec3& min, const Vec3& max)
{
    return a[0] <= max.x && a[3] >= min.x && a[1] <= max.y && a[4] >= min.y && a[2] <= max.z && a[5] >= min.z;
}

// The cast rounds toward zero, so a coordinate less than one square below zero also gives cell 0;
// the box test on each piece sorts out what does not belong.
int TrackCell(float coordinate)
{
    return (int)(coordinate / TRACK_GRID_SQUARE);
}

// The road triangles of the track pieces under the box, each piece as often
// as it is filed under the box's cells.
void GatherWheelTriangles(const Vec3& boxMin, const Vec3& boxMax)
{
    // Emptied ahead of the null test, so that a world without track pieces does not keep the
    // previous wheel's triangles.
    wheelTriangles.count = 0;
    if (trackPieces == nullptr)
        return;
    int32_t pieces[TRACK_QUERY_MAX_CANDIDATES];
    int count = 0;
    for (int z = TrackCell(boxMin.z); z <= TrackCell(boxMax.z); z++) {
        if (z < 0 || z >= TRACK_GRID_SIZE)
            continue;
        for (int x = TrackCell(boxMin.x); x <= TrackCell(boxMax.x); x++) {
            if (x < 0 || x >= TRACK_GRID_SIZE)
                continue;
            const TrackGridCell& cell = trackGrid[z][x];
            const int filed = cell.count < TRACK_GRID_CELL_PIECES ? cell.count : TRACK_GRID_CELL_PIECES;
            // Once the candidate array is full, further pieces are left out. A piece filed under
            // several cells takes a place for each of them.
            for (int i = 0; i < filed && count < TRACK_QUERY_MAX_CANDIDATES; i++)
                pieces[count++] = cell.pieces[i];
        }
    }
    for (int i = 0; i < count; i++) {
        const int piece = pieces[i];
        if (piece < 0 || piece >= MAX_TRACK_PIECES || !BoxesOverlap(trackPieces[piece].box, boxMin, boxMax))
            continue;
        GatherTrackTrianglesInBox(&wheelTriangles, &boxMin, &boxMax, piece, TRACK_GROUP_ROAD);
    }
}

// Refreshes one wheel's record from its rigid body and makes its contacts. The joint solver runs
// later, so the position and velocity copied at the end are those from before this tick's contacts
// are resolved.
void UpdateWheel(int n, int w)
{
    Vehicle* v = &vehicles[n];
    VehicleWheel* wheel = &v->wheels[w];
    if (!IsRigidBodyInUse(wheel->bodyIndex) || !IsRigidBodyInUse(v->bodyIndex))
        return;
    const RigidBody& B = rigidBodies[v->bodyIndex];
    const Vec3 r0 = Mat3Row(B.rotation, 0), r1 = Mat3Row(B.rotation, 1), r2 = Mat3Row(B.rotation, 2);
    const Vec3& m = wheel->restPosition;
    // The rest position carried into the world along the body's three axes; heightOffset shifts it
    // along the up axis only.
    const Vec3 mount = VecAdd(VecAdd(VecAdd(B.position, VecScale(r2, m.z)), VecScale(r0, m.x)),
                              VecScale(r1, m.y + wheel->heightOffset));
    const RigidBody& W = rigidBodies[wheel->bodyIndex];
    // Only the offset along the body's up axis counts, held to -1..1: a wheel 0.25 above its mount
    // gives 0.25, however far it has moved sideways.
    wheel->travel = ClampMagnitude(VecDot(VecSub(W.position, mount), r1), 1.0f);
    const float skid = W.scrape;
    wheel->skid = skid < 0.0f ? 0.0f : (skid > 1.0f ? 1.0f : skid);
    wheel->angle += wheel->spin;
    CollideVehicleWheel(n, w);
    wheel->position = W.position;
    wheel->velocity = W.velocity;
}

// [SECTION] Hull probes

constexpr float PROBE_FRICTION = 0.6f;
// Hull contacts use half the depth scale of the wheel contacts and a quarter of their gain. The
// values for a probe that has just broken a prop part are eight times smaller again.
constexpr float PROBE_DEPTH_SCALE = 1.0f / 64.0f;
constexpr float PROBE_GAIN = 1.0f / 32.0f;
constexpr float BROKEN_PROBE_DEPTH_SCALE = 1.0f / 512.0f;
constexpr float BROKEN_PROBE_GAIN = 1.0f / 256.0f;
constexpr int MAX_BLOCK_MAP_INDEX = 3;
// The kind sits in the top three bits of a cell value: 0x80000000 >> 29 is 4, a prop.
constexpr uint32_t CELL_KIND_SHIFT = 29;
constexpr uint32_t CELL_KIND_PROP = 4;

// When the last ray hit a breakable part of a prop block, breaks it and
// returns 1.
int BreakProbedPropPart(const Vehicle& v, const Vec3& P)
{
    // This is the hit that the caller's TraceRay left behind. ProbeHull goes on reading it after
    // this function returns, so nothing called from here may trace again.
    const TraceHit& hit = traceHit;
    if (hit.blockMap == -1 || hit.blockMap > MAX_BLOCK_MAP_INDEX || hit.blockMap < 0 || hit.cell[0] < 0)
        return 0;
    if ((hit.cellValue >> CELL_KIND_SHIFT) != CELL_KIND_PROP || (hit.blockPart & (int32_t)BLOCK_PART_FLAG) == 0)
        return 0;
    const int part = hit.blockPart & 0xFFFF;
    if (!IsBreakablePartNumber(part))
        return 0;
    PostPropHitEvent(hit.blockMap, hit.cell[0], hit.cell[1], hit.cell[2], (int)hit.cellValue, part, &P, &v.velocity);
    // A broken part is marked by bit 16 + part of the cell value: part 3 sets 0x80000. The kind
    // starts at bit 29, so a part number must stay below 13 to leave it intact.
    StorePropCell(hit.blockMap, hit.cell[0], hit.cell[1], hit.cell[2], hit.cellValue | (0x10000u << part));
    return 1;
}

// Traces from the vehicle's centre to each model vertex; a hit means that a surface lies between
// them and the vertex has gone through it. The depth is measured along the normal: a floor at y =
// 0 and a vertex at y = -0.05 give 0.05.
void ProbeHull(int n)
{
    const Vehicle& v = vehicles[n];
    if (v.type < 0 || v.type >= VEHICLE_TYPE_COUNT || !IsRigidBodyInUse(v.bodyIndex))
        return;
    const VehicleModel& model = vehicleModels[v.type];
    const Vec3 bodyPosition = rigidBodies[v.bodyIndex].position;
    const Vec3 up = {0.0f, 1.0f, 0.0f};
    const int count = model.centredVertexCount < VEHICLE_MODEL_MAX_VERTICES ? model.centredVertexCount
                                                                            : VEHICLE_MODEL_MAX_VERTICES;
    for (int i = 0; i < count; i++) {
        const Vec3& q = model.centredVertices[i];
        const Vec3 P = VecAdd(v.position, VecFromFrame(v.rotation, q));
        if (!TraceRay(&v.position, &P, 0))
            continue;
        // Has to come before the second ray below, which would overwrite the hit it reads.
        const int broke = BreakProbedPropPart(v, P);
        Vec3 H = traceHit.point;
        Vec3 N = traceHit.normal;
        float depth = VecDot(VecSub(H, P), N);
        if (traceHit.itemSetEntry != -1)
            continue;
        // The slanted ray from the centre can meet the ground well away from a low vertex. So for
        // vertices below the centre a second ray drops from 0.25 above the vertex straight down to
        // it; its hit replaces the first, and without one the first stays.
        if (q.y < 0.0f) {
            const Vec3 start = VecAdd(P, VecScale(up, HULL_PROBE_SHORT_RAY));
            if (TraceRay(&start, &P, 0)) {
                H = traceHit.point;
                N = traceHit.normal;
                depth = VecDot(VecSub(H, P), N);
            }
        }
        const Vec3 arm = VecSub(H, bodyPosition);
        // The arm runs from the rigid body's position, not from the record's. A deeper vertex is
        // still reported as 0.125 deep, which bounds the correction asked of the solver.
        AddWorldContact(v.bodyIndex, &arm, &N, std::fmin(depth, HULL_PROBE_DEPTH_CAP), PROBE_FRICTION,
                        broke ? BROKEN_PROBE_DEPTH_SCALE : PROBE_DEPTH_SCALE, broke ? BROKEN_PROBE_GAIN : PROBE_GAIN);
    }
}

// [SECTION] Items and vehicle pairs

constexpr float LINK_AXIS_SCALE = 1.0f / 16.0f;
constexpr float PAIR_FRICTION = 0.4f;
constexpr float PAIR_DEPTH_SCALE = 1.0f / 64.0f;
constexpr float PAIR_GAIN = 1.0f / 32.0f;

void AimPickupLink(const Vehicle& v)
{
    if (!IsRigidBodyInUse(v.linkBody) || !IsRigidBodyInUse(v.bodyIndex) || v.linkJoint < 0 ||
        v.linkJoint >= MAX_JOINTS || !joints[v.linkJoint].inUse)
        return;
    const Vec3 a = Mat3Row(rigidBodies[v.linkBody].rotation, 1);
    const Vec3 b = Mat3Row(rigidBodies[v.bodyIndex].rotation, 1);
    JointRow* row = &jointRows[v.linkJoint];
    // The cross product of the two up axes is zero while they are parallel and grows with the sine
    // of the angle between them: at 90 degrees its length is 1, scaled here to 0.0625.
    row->direction = VecScale(VecCross(a, b), LINK_AXIS_SCALE);
    row->axisDriveOn = 1;
    row->axisDrive = Mat3Row(v.rotation, 1);
}

// The vehicle type's collision faces seen as a one-part shape for the shape
// contacts, built in place for each use (only when an item's box meets the
// vehicle's).
struct VehicleShapeScratch
{
    ItemMesh mesh;
    int32_t indices[VEHICLE_MODEL_MAX_VERTICES];
    ItemMeshFace faces[VEHICLE_MODEL_MAX_FACES];
    ItemMeshEdge edges[MAX_MODEL_EDGES];
};
// One instance serves all vehicles and the next VehicleShape call overwrites it, so a returned
// mesh must not be kept beyond the current vehicle.
VehicleShapeScratch vehicleShape;

// Lays out the model's collision mesh in the form that CollideMeshes takes, leaving out faces and
// edges with bad corners. A type without collision vertices gives a mesh with no parts.
const ItemMesh* VehicleShape(int type)
{
    const VehicleModel& m = vehicleModels[type];
    VehicleShapeScratch* s = &vehicleShape;
    std::memset(&s->mesh, 0, sizeof(s->mesh));
    const int vertices = m.collisionVertexCount < VEHICLE_MODEL_MAX_VERTICES ? m.collisionVertexCount
                                                                             : VEHICLE_MODEL_MAX_VERTICES;
    if (vertices <= 0)
        return &s->mesh;
    s->mesh.vertexCount = vertices;
    // Points into the model table instead of a copy, so users of the shape must not write through
    // it.
    s->mesh.vertices = const_cast<Vec3*>(m.collisionVertices);
    s->mesh.partCount = 1;
    ItemMeshPart* part = &s->mesh.parts[0];
    part->indexCount = vertices;
    part->indices = s->indices;
    Vec3 sum = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < vertices; i++) {
        s->indices[i] = i;
        sum = VecAdd(sum, m.collisionVertices[i]);
    }
    part->centre = VecScale(sum, 1.0f / (float)vertices);
    int faces = 0;
    const int faceCount = m.collisionFaceCount < VEHICLE_MODEL_MAX_FACES ? m.collisionFaceCount : VEHICLE_MODEL_MAX_FACES;
    for (int f = 0; f < faceCount; f++) {
        const VehicleMeshFace& face = m.collisionFaces[f];
        if (face.cornerCount != 3 && face.cornerCount != 4)
            continue;
        bool inside = true;
        for (int c = 0; c < face.cornerCount; c++)
            inside = inside && face.corners[c] >= 0 && face.corners[c] < vertices;
        if (!inside)
            continue;
        // Accepted faces are packed without gaps, so the normal has to be taken by the source
        // index f: if face 1 is left out, face 2 goes to place 1 with normal 2.
        ItemMeshFace* out = &s->faces[faces++];
        out->reserved = 0;
        out->cornerCount = face.cornerCount;
        // A triangle repeats its first corner as the fourth: 5, 6, 7 becomes 5, 6, 7, 5.
        for (int c = 0; c < 4; c++)
            out->corners[c] = c < face.cornerCount ? face.corners[c] : face.corners[0];
        out->normal = m.collisionNormals[f];
    }
    part->faceCount = faces;
    part->faces = s->faces;
    int edges = 0;
    const int edgeCount = m.collisionEdgeCount < MAX_MODEL_EDGES ? m.collisionEdgeCount : MAX_MODEL_EDGES;
    for (int e = 0; e < edgeCount; e++) {
        const int a = m.collisionEdges[e][0], b = m.collisionEdges[e][1];
        if (a < 0 || a >= vertices || b < 0 || b >= vertices)
            continue;
        s->edges[edges++] = ItemMeshEdge{a, b, 0};
    }
    part->edgeCount = edges;
    part->edges = s->edges;
    return &s->mesh;
}

// The bounds hold the minimum corner in 0 to 2 and the maximum in 3 to 5. Boxes that only touch
// count as meeting.
bool ItemBoxMeets(const Item& item, const float bounds[6])
{
    return item.boxMin.x <= bounds[3] && item.boxMax.x >= bounds[0] && item.boxMin.y <= bounds[4] &&
           item.boxMax.y >= bounds[1] && item.boxMin.z <= bounds[5] && item.boxMax.z >= bounds[2];
}

ItemGridResult vehicleItems;
int32_t pairVehicles[MAX_VEHICLES];
float pairBounds[MAX_VEHICLES][6];

void CollideItems(int n)
{
    const Vehicle& v = vehicles[n];
    if (v.type < 0 || v.type >= VEHICLE_TYPE_COUNT || !IsRigidBodyInUse(v.bodyIndex))
        return;
    vehicleItems.count = 0;
    FindItemsInBox(&vehicleItems, v.cellMin, v.cellMax);
    const ItemMesh* shape = nullptr;
    for (int i = 0; i < vehicleItems.count; i++) {
        const int k = vehicleItems.entries[i].item;
        if (k < 0 || k >= MAX_ITEMS)
            continue;
        Item* item = &items[k];
        if (!item->inUse || !IsRigidBodyInUse(item->bodyIndex) || item->type < 0 || item->type >= MAX_ITEM_TYPES ||
            !ItemBoxMeets(*item, v.bounds))
            continue;
        const ItemType& type = itemTypes[item->type];
        int touched;
        // A pickup uses its sub-body hull against items that have a hull; every other pairing goes
        // through the two collision meshes.
        if (v.type == VEHICLE_PICKUP && type.hasHull == 1) {
            touched = CollideHulls(v.bodyIndex, item->bodyIndex, &vehicleModels[VEHICLE_PICKUP].subBodyHull,
                                   &type.hull, &v.position, &v.rotation, &item->position, &item->rotation, 1);
        } else {
            // Built for the first item that needs it and reused for the vehicle's remaining items,
            // as the type stays the same.
            if (shape == nullptr)
                shape = VehicleShape(v.type);
            touched = CollideMeshes(v.bodyIndex, item->bodyIndex, shape, &type.collisionMesh, &v.position,
                                    &v.rotation, &item->position, &item->rotation);
        }
        if (touched) {
            // A touched item is woken and its still count restarted, so that it does not stay at
            // rest while a vehicle pushes into it.
            item->asleep = 0;
            item->stillTicks = 0;
        }
    }
}

bool TakesPartInPairs(const Vehicle& v)
{
    return v.inUse && v.vehicleClass != 3 && IsRigidBodyInUse(v.bodyIndex);
}

// Looks only at a's own list, so the caller asks from both sides. All slots are compared whatever
// the link count, so an unused slot must hold a value that is no vehicle number.
bool Coupled(const Vehicle& a, int b)
{
    for (int k = 0; k < VEHICLE_MAX_LINKED; k++)
        if (a.linkedVehicles[k] == b)
            return true;
    return false;
}

bool BoundsOverlap(const float a[6], const float b[6])
{
    return a[0] <= b[3] && a[3] >= b[0] && a[1] <= b[4] && a[4] >= b[1] && a[2] <= b[5] && a[5] >= b[2];
}

// Each model point of a probed along the segment from a's centre against
// b's model polygons.
void ProbePair(int a, int b)
{
    const Vehicle& va = vehicles[a];
    if (va.type < 0 || va.type >= VEHICLE_TYPE_COUNT)
        return;
    const VehicleModel& model = vehicleModels[va.type];
    const int count = model.centredVertexCount < VEHICLE_MODEL_MAX_VERTICES ? model.centredVertexCount
                                                                            : VEHICLE_MODEL_MAX_VERTICES;
    // Only a's vertices are tested, so a corner of b inside a goes unnoticed here; StepVehicles
    // calls again with the two swapped to find it.
    for (int i = 0; i < count; i++) {
        const Vec3 P = VecAdd(va.position, VecFromFrame(va.rotation, model.centredVertices[i]));
        if (!TraceVehicleParts(b, &va.position, &P))
            continue;
        const Vec3 H = traceHit.point;
        const Vec3 N = traceHit.normal;
        const Vec3 armA = VecSub(H, rigidBodies[va.bodyIndex].position);
        const Vec3 armB = VecSub(H, rigidBodies[vehicles[b].bodyIndex].position);
        AddBodyContact(va.bodyIndex, vehicles[b].bodyIndex, &armA, &armB, &N,
                       std::fmin(VecDot(VecSub(H, P), N), HULL_PROBE_DEPTH_CAP), PAIR_FRICTION, PAIR_DEPTH_SCALE,
                       PAIR_GAIN);
    }
}

} // namespace

// [SECTION] The step

void ApplyVehicleDrag(int body)
{
    VL_ASSERT_INDEX(body, MAX_RIGID_BODIES);
    RigidBody* B = &rigidBodies[body];
    const float s = VecLength(B->velocity);
    const Vec3 d = s == 0.0f ? Vec3{0.0f, 0.0f, 0.0f} : VecScale(B->velocity, 1.0f / s);
    // Direction, squared speed and limit are taken before the loop, so that all three axes work
    // from the same velocity although the loop changes it.
    const float s2 = VecDot(B->velocity, B->velocity);
    // A body exactly at the water level counts as in the water.
    const float* k = waterLevel < B->position.y ? DRAG_AIR : DRAG_WATER;
    const float limit = s * DRAG_LIMIT;
    for (int axis = 0; axis < 3; axis++) {
        const Vec3 R = Mat3Row(B->rotation, axis);
        // At speed 1 straight along the y axis, air takes off 0.003; water would take 0.6, but the
        // limit of an eighth of the speed holds it to 0.125.
        const float a = ClampMagnitude(VecDot(R, d) * (k[axis] * s2), limit);
        VecAddTo(&B->velocity, VecScale(R, a));
    }
}

// Treats the wheel as two spheres of its radius, set to either side of its centre along the axle,
// and tests each against the world and then the track. The result is 0 whether or not anything
// touched; the contacts are the real output.
int CollideVehicleWheel(int n, int w)
{
    VL_ASSERT_INDEX(n, MAX_VEHICLES);
    VL_ASSERT_INDEX(w, VEHICLE_MAX_WHEELS);
    const VehicleWheel& wheel = vehicles[n].wheels[w];
    if (!IsRigidBodyInUse(wheel.bodyIndex))
        return 0;
    const RigidBody& W = rigidBodies[wheel.bodyIndex];
    const float m = wheel.contactMargin;
    const float r = wheel.radius;
    const Vec3 O = W.position;
    // A sphere's centre lies at most m from O, so m + r on every axis encloses both spheres
    // however the axle points.
    const Vec3 reach = {m + r, m + r, m + r};
    const Vec3 boxMin = VecSub(O, reach), boxMax = VecAdd(O, reach);
    GatherWheelTriangles(boxMin, boxMax);

    const Vec3 axle = Mat3Row(W.rotation, 0);
    for (int k = 0; k < 2; k++) {
        const Vec3 centre = VecAdd(O, VecScale(axle, k == 0 ? -m : m));
        if (CollideSphereWorld(&centre, &axle, r)) {
            const Vec3 arm = VecSub(traceHit.point, O);
            const Vec3 normal = traceHit.normal;
            AddWorldContact(wheel.bodyIndex, &arm, &normal, r - traceHit.distance, WHEEL_CONTACT_FRICTION,
                            WHEEL_CONTACT_DEPTH_SCALE, WHEEL_CONTACT_GAIN);
        }
        TraceHit result;
        std::memset(&result, 0, sizeof(result));
        result.distance = TRACE_NO_CONTACT;
        // World and track are tested independently, so one sphere can make two contacts and the
        // wheel up to four. Depth is the radius minus the distance: radius 0.5 at distance 0.45
        // gives 0.05.
        if (wheelTriangles.count > 0 && CollideSphereTriangles(&result, &wheelTriangles, &centre, &axle, r)) {
            const Vec3 arm = VecSub(result.point, O);
            AddWorldContact(wheel.bodyIndex, &arm, &result.normal, r - result.distance, WHEEL_CONTACT_FRICTION,
                            WHEEL_CONTACT_DEPTH_SCALE, WHEEL_CONTACT_GAIN);
        }
    }
    return 0;
}

void StepVehicles()
{
    // Pass 1: crash test and drag.
    for (int n = 0; n < MAX_VEHICLES; n++) {
        if (!vehicles[n].inUse)
            continue;
        // The test reads the velocity in the vehicle record while drag changes the rigid body's,
        // so this tick's drag stays out of this tick's crash test.
        TestCrash(n);
        if (IsRigidBodyInUse(vehicles[n].bodyIndex))
            ApplyVehicleDrag(vehicles[n].bodyIndex);
    }

    // Pass 2: controllers, wheels and hull probes.
    for (int n = 0; n < MAX_VEHICLES; n++) {
        Vehicle* v = &vehicles[n];
        if (!v->inUse)
            continue;
        if (v->vehicleClass == 1)
            UpdateCarGearbox(n);
        if (v->vehicleClass == 2)
            UpdateHelicopter(n);
        if (v->type == VEHICLE_TRAIN) {
            UpdateTrain(n);
            // The type is read again because the drive may only run if the record is still a train
            // after UpdateTrain.
            if (v->type == VEHICLE_TRAIN)
                StepTrainDrive(n);
        }
        const int wheels = v->wheelCount < VEHICLE_MAX_WHEELS ? v->wheelCount : VEHICLE_MAX_WHEELS;
        for (int w = 0; w < wheels; w++)
            UpdateWheel(n, w);
        ProbeHull(n);
    }

    // Pass 3: the pickup's coupled body.
    for (int n = 0; n < MAX_VEHICLES; n++) {
        const Vehicle& v = vehicles[n];
        if (v.inUse && v.type == VEHICLE_PICKUP && v.linkCount > 0)
            AimPickupLink(v);
    }

    // Pass 4: vehicles against items.
    for (int n = 0; n < MAX_VEHICLES; n++)
        if (vehicles[n].inUse)
            CollideItems(n);

    // Pass 5: vehicles against vehicles, every ordered pair. The boxes of
    // the vehicles that take part are gathered first so that the quadratic
    // box test reads one small array instead of the large records.
    int pairCount = 0;
    for (int n = 0; n < MAX_VEHICLES; n++) {
        if (!TakesPartInPairs(vehicles[n]))
            continue;
        // Each vehicle adds at most one entry, so arrays of MAX_VEHICLES are large enough;
        // pairVehicles leads from the packed place back to the vehicle number.
        pairVehicles[pairCount] = n;
        std::memcpy(pairBounds[pairCount], vehicles[n].bounds, sizeof(pairBounds[pairCount]));
        pairCount++;
    }
    for (int i = 0; i < pairCount; i++) {
        const int a = pairVehicles[i];
        for (int j = 0; j < pairCount; j++) {
            if (j == i || !BoundsOverlap(pairBounds[i], pairBounds[j]))
                continue;
            const int b = pairVehicles[j];
            const Vehicle& va = vehicles[a];
            const Vehicle& vb = vehicles[b];
            // The truck and trailer test works one way: the truck's points skip the trailer, while
            // an uncoupled trailer's points are still probed against the truck.
            if (Coupled(va, b) || Coupled(vb, a) || (va.type == VEHICLE_TRUCK && vb.type == VEHICLE_TRAILER))
                continue;
            ProbePair(a, b);
        }
    }
}
