// The debug object pass and its queues.
#include "render/debug_objects.h"

#include <cmath>
#include <initializer_list>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/shapes.h"
#include "draw/view.h"
#include "foundation/clamp.h"
#include "foundation/vec3_ops.h"
#include "records/corporation.h"
#include "records/human.h"
#include "records/item.h"
#include "records/vehicle.h"
#include "records/vehicle_model.h"
#include "render/light_state.h"
#include "render/static_meshes.h"
#include "sim/joint.h"
#include "sim/physics_node.h"
#include "sim/rigid_body.h"
#include "world/street_graph.h"
#include "world/test_track.h"
#include "world/track_store.h"

// Turns the simulation's live tables into markers, wire shapes and lines, and keeps fixed-size
// queues that other code can fill with points, spheres and lines. The queue calls only store
// entries; DrawObjectsDebug reads them later and leaves the counts alone, so an entry is drawn
// again each pass until its queue's count is reset. Track triangles, vehicle hulls and lines are
// gathered between BeginBatch and ZDFlushBatch. Marker colour and batch colour are separate
// states, and each must be set before the shapes it should colour.
DebugPointQueue debugPointQueue;
DebugSphereQueue debugSphereQueueA;
DebugSphereQueue debugSphereQueueB;
DebugLineQueue debugLineQueue;

static constexpr float HALF_PI = 1.5707963267948966f;
static constexpr int RIGID_BODY_VEHICLE = 1;
static constexpr float WHEEL_HALF_WIDTH = 0.125f;
static constexpr float DRIVER_MARKER_RADIUS = 0.125f;
// The driver's position is not the centre of its box: with a half length of 2 the box runs from
// 3.5 behind the position to 0.5 ahead of it along row 2 of its frame.
static constexpr float DRIVER_BOX_BACK = 1.5f;
static constexpr float LANDMARK_RADIUS = 1.0f;
static constexpr float ROUTE_RAISE = 4.0f;

int QueueDebugPoint(const Vec3* point)
{
    // The count is also the next free index, so both ends are checked before it is used: at 8191
    // the last slot is filled and the count becomes 8192, after which calls return 0 and change
    // nothing.
    if (debugPointQueue.count < 0 || debugPointQueue.count >= DEBUG_POINT_QUEUE_SIZE)
        return 0;
    debugPointQueue.points[debugPointQueue.count++] = *point;
    return 1;
}

int QueueDebugSphere(DebugSphereQueue* queue, const Vec3* centre, float r, float g, float b, float radius)
{
    if (queue->count < 0 || queue->count >= DEBUG_SPHERE_QUEUE_SIZE)
        return 0;
    queue->spheres[queue->count++] = DebugSphere{*centre, {r, g, b}, radius};
    return 1;
}

int QueueDebugLine(const Vec3* from, const Vec3* to, float r, float g, float b)
{
    if (debugLineQueue.count < 0 || debugLineQueue.count >= DEBUG_LINE_QUEUE_SIZE)
        return 0;
    debugLineQueue.lines[debugLineQueue.count++] = DebugLine{*from, *to, {r, g, b}};
    return 1;
}

void DebugBoxCorners(Vec3 out[8], const Vec3* position, const Mat3* rotation, const Vec3* h)
{
    // Corners 0 to 3 go round the low y face in order and 4 to 7 repeat them on the high y face,
    // so k and k + 4 share an edge along y. For k = 2 the signs give (+h.x, -h.y, +h.z) before the
    // rotation.
    for (int k = 0; k < 8; k++)
    {
        float sx = (k % 4 == 0 || k % 4 == 3) ? -h->x : h->x;
        float sy = k < 4 ? -h->y : h->y;
        float sz = (k % 4 == 0 || k % 4 == 1) ? -h->z : h->z;
        out[k] = VecAdd(*position, VecFromFrame(*rotation, Vec3{sx, sy, sz}));
    }
}

// The constant colour of the sphere markers (vertex attribute 2 of the
// batch program, whose arrays the markers leave disabled).
static void MarkerColour(float r, float g, float b, float a)
{
    // A constant attribute keeps its value until it is set again, so one call ahead of a loop
    // colours the whole run of markers.
    glVertexAttrib4f(2, r, g, b, a);
}

static void BeginBatch(int mode)
{
    batchState.mode = mode;
    // Vertices still waiting from an earlier batch are forgotten here, so that batch has to be
    // flushed first.
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
}

static void Line(const Vec3& a, const Vec3& b)
{
    // The two vertices take the current batch colour and form a segment only in BATCH_LINES mode;
    // passing &a.x relies on x, y and z lying next to each other in Vec3.
    ZDVertex3fv(&a.x);
    ZDVertex3fv(&b.x);
}

static void DrawQueues()
{
    MarkerColour(1.0f, 0.0f, 1.0f, 1.0f);
    for (int i = 0; i < Clamp(debugPointQueue.count, 0, DEBUG_POINT_QUEUE_SIZE); i++)
        DrawStaticMesh(&debugPointQueue.points[i], DEBUG_POINT_RADIUS, DEBUG_SPHERE_LEVEL);
    MarkerColour(0.0f, 1.0f, 0.0f, 1.0f);
    for (int i = 0; i < Clamp(trackCheckpointCount, 0, MAX_TRACK_CHECKPOINTS); i++)
    {
        Vec3 p = {trackCheckpoints[i].x, trackCheckpoints[i].y, trackCheckpoints[i].z};
        DrawStaticMesh(&p, 1.0f, DEBUG_MARKER_LEVEL);
    }
    for (DebugSphereQueue* q : {&debugSphereQueueA, &debugSphereQueueB})
        for (int i = 0; i < Clamp(q->count, 0, DEBUG_SPHERE_QUEUE_SIZE); i++)
        {
            const DebugSphere* s = &q->spheres[i];
            MarkerColour(s->colour[0], s->colour[1], s->colour[2], 1.0f);
            DrawStaticMesh(&s->centre, s->radius, DEBUG_SPHERE_LEVEL);
        }
}

static void DrawHumansAndDrivers()
{
    for (int h = 0; h < MAX_HUMANS; h++)
    {
        if (!humans[h].inUse)
            continue;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        {
            const BoneTemplate* t = &boneTemplates[b];
            ZDDrawWireCircle(&humans[h].bones[b].position, &humans[h].bones[b].rotation, t->capsuleAxis,
                             t->capsuleLength, t->capsuleRadius);
        }
    }
    for (int d = 0; d < Clamp(aiDriverCount, 0, MAX_AI_DRIVERS); d++)
    {
        const AIDriver* driver = &aiDrivers[d];
        Mat3 m = {};
        m.m[0] = m.m[4] = m.m[8] = 1.0f;
        Vec3 up = {0.0f, 1.0f, 0.0f};
        // The frame starts as the identity and gets a quarter turn about y before the heading, so
        // heading 0 already stands at 90 degrees. That turn leaves row 1 along y, so the second is
        // about the same axis and the two angles add up.
        ZDRotateAndNormalizeMat3(&m, &up, HALF_PI);
        up = Mat3Row(m, 1);
        ZDRotateAndNormalizeMat3(&m, &up, driver->heading);
        DrawStaticMesh(&driver->position, DRIVER_MARKER_RADIUS, DEBUG_MARKER_LEVEL);
        Vec3 centre = VecSub(driver->position, VecScale(Mat3Row(m, 2), DRIVER_BOX_BACK));
        ZDDrawWireBox(&centre, &m, 1.0f, 1.0f, 2.0f, 1.0f, 0.0f, 0.0f);
        if (d == escortDriver)
            ZDDrawWireBox(&centre, &m, 1.0f, 2.0f, 2.0f, 1.0f, 1.0f, 0.0f);
    }
}

static void DrawCorporationsAndItems()
{
    for (int c = 0; c < CORPORATION_COUNT; c++)
    {
        ZDDrawWireMarker(&corporations[c].baseBoxMin, &corporations[c].baseBoxMax);
        ZDDrawWireMarker(&corporations[c].safeBoxMin, &corporations[c].safeBoxMax);
    }
    MarkerColour(0.5f, 0.5f, 0.0f, 1.0f);
    for (int l = 0; l < Clamp(landmarkCount, 0, LANDMARK_COUNT); l++)
        DrawStaticMesh(&landmarks[l].position, LANDMARK_RADIUS, DEBUG_SPHERE_LEVEL);
    for (int i = 0; i < MAX_ITEMS; i++)
    {
        const Item* item = &items[i];
        if (!item->inUse)
            continue;
        if (item->fromItemSet)
            MarkerColour(0.0f, 1.0f, 1.0f, 0.75f);
        else
            MarkerColour(0.5f, 0.5f, 0.0f, 0.75f);
        // A type outside the table gives zero half extents: the item is still shown, but its eight
        // corner markers coincide at its position.
        Vec3 h = (item->type >= 0 && item->type < MAX_ITEM_TYPES) ? itemTypes[item->type].halfExtents : Vec3{};
        Vec3 corners[8];
        DebugBoxCorners(corners, &item->position, &item->rotation, &h);
        for (const Vec3& c : corners)
            DrawStaticMesh(&c, DEBUG_ITEM_CORNER_RADIUS, DEBUG_MARKER_LEVEL);
    }
}

// The test track shaded by the sun, alternate triangle pairs a little
// lighter so that the mesh's layout shows.
static void DrawTrack()
{
    glBindTexture(GL_TEXTURE_2D, batchProgram.whiteTexture);
    BeginBatch(BATCH_TRIANGLES);
    if (trackPieces != nullptr)
        for (int p = 0; p < Clamp(trackPieceCount, 0, MAX_TRACK_PIECES); p++)
        {
            const TrackPiece* piece = &trackPieces[p];
            for (int t = 0; t < Clamp(piece->triangleCount, 0, TRACK_PIECE_MAX_TRIANGLES); t++)
            {
                const int32_t* v = piece->triangles[t];
                bool valid = true;
                // An index must be below the piece's own vertex count and below the array size,
                // because vertexCount is not clamped. One bad index drops the whole triangle,
                // which keeps the batch in groups of three.
                for (int k = 0; k < 3; k++)
                    valid = valid && v[k] >= 0 && v[k] < piece->vertexCount && v[k] < TRACK_PIECE_MAX_VERTICES;
                if (!valid)
                    continue;
                const Vec3& p0 = piece->positions[v[0]];
                const Vec3& p1 = piece->positions[v[1]];
                const Vec3& p2 = piece->positions[v[2]];
                // The edge order ties the normal to the winding: p0 = (0, 0, 0), p1 = (1, 0, 0),
                // p2 = (0, 0, 1) gives (0, 1, 0). Swapping the operands would turn it over and
                // leave sunlit faces with only the constant part of the colour.
                Vec3 n = VecCross(VecSub(p2, p0), VecSub(p1, p0));
                float len = VecLength(n);
                // A triangle without area has no direction; the zero normal avoids a division by
                // zero and makes l zero.
                n = len > 0.0f ? VecScale(n, 1.0f / len) : Vec3{};
                float l = std::fmax(0.0f, VecDot(n, lightDirection));
                // Bit 1 of p * 2 + t changes every two triangles, and p * 2 shifts the pattern by
                // one pair per piece: in piece 0 triangles 0 and 1 are dark and 2 and 3 lighter,
                // in piece 1 the other way round. With l = 1 the red is 0.24 for dark and 0.374
                // for light.
                if (((p * 2 + t) & 2) != 0)
                    SetBatchColor(0.2805f * l + 0.0935f, 0.28125f * l + 0.09375f, 0.28125f * l + 0.09375f, 1.0f);
                else
                    SetBatchColor(0.18f * l + 0.06f, 0.1875f * l + 0.0625f, 0.1875f * l + 0.0625f, 1.0f);
                ZDVertex3fv(&p0.x);
                ZDVertex3fv(&p1.x);
                ZDVertex3fv(&p2.x);
            }
        }
    ZDFlushBatch();
}

// The quads of a vehicle's model, carried into the world with the vehicle.
static void PushHullOutline(const Vehicle* vehicle)
{
    if (vehicle->type < 0 || vehicle->type >= VEHICLE_TYPE_COUNT)
        return;
    const VehicleModel* m = &vehicleModels[vehicle->type];
    static Vec3 placed[VEHICLE_MODEL_MAX_VERTICES];
    const int count = Clamp(m->centredVertexCount, 0, VEHICLE_MODEL_MAX_VERTICES);
    for (int i = 0; i < count; i++)
        placed[i] = VecAdd(vehicle->position, VecFromFrame(vehicle->rotation, m->centredVertices[i]));
    for (int p = 0; p < Clamp(m->polygonCount, 0, VEHICLE_MODEL_MAX_POLYGONS); p++)
    {
        const VehicleModelPolygon* poly = &m->polygons[p];
        if (poly->cornerCount != 4)
            continue;
        bool valid = true;
        // The corners are tested against count, not the array size: placed is static, so entries
        // from count on may still hold another vehicle's vertices.
        for (int k = 0; k < 4; k++)
            valid = valid && poly->corners[k] >= 0 && poly->corners[k] < count;
        if (!valid)
            continue;
        for (int k = 0; k < 4; k++)
            Line(placed[poly->corners[k]], placed[poly->corners[(k + 1) % 4]]);
    }
}

static void DrawVehicles()
{
    BeginBatch(BATCH_LINES);
    SetBatchColor(1.0f, 0.0f, 0.0f, 1.0f);
    for (int v = 0; v < MAX_VEHICLES; v++)
        if (vehicles[v].inUse)
            PushHullOutline(&vehicles[v]);
    ZDFlushBatch();
    for (int v = 0; v < MAX_VEHICLES; v++)
    {
        const Vehicle* vehicle = &vehicles[v];
        if (!vehicle->inUse)
            continue;
        for (int w = 0; w < Clamp(vehicle->wheelCount, 0, VEHICLE_MAX_WHEELS); w++)
        {
            const VehicleWheel* wheel = &vehicle->wheels[w];
            if (!IsRigidBodyInUse(wheel->bodyIndex))
                continue;
            const RigidBody* b = &rigidBodies[wheel->bodyIndex];
            ZDDrawWireCylinder(&b->position, &b->rotation, wheel->radius, WHEEL_HALF_WIDTH);
        }
    }
}

// The escorted car's route: one line a step over its street, orange, with
// blue for a left turn and without red for a right one.
static void PushEscortRoute()
{
    if (escortDriver < 0 || escortDriver >= Clamp(aiDriverCount, 0, MAX_AI_DRIVERS))
        return;
    const AIDriver* driver = &aiDrivers[escortDriver];
    for (int k = 0; k < Clamp(driver->routeLength, 0, MAX_ROUTE_ENTRIES); k++)
    {
        const RouteEntry* step = &driver->route[k];
        // A step with a bad street or intersection index is left out, which leaves a gap; the
        // other steps still draw.
        if (step->street < 0 || step->street >= Clamp(streetCount, 0, MAX_STREETS))
            continue;
        const Street* street = &streets[step->street];
        const int a = street->intersectionA, b = street->intersectionB;
        if (a < 0 || a >= MAX_INTERSECTIONS || b < 0 || b >= MAX_INTERSECTIONS)
            continue;
        if (step->turn == -1)
            SetBatchColor(1.0f, 0.5f, 1.0f, 1.0f);
        else if (step->turn == 1)
            SetBatchColor(0.0f, 0.5f, 1.0f, 1.0f);
        else
            SetBatchColor(1.0f, 0.5f, 0.0f, 1.0f);
        const Vec3 raise = {0.0f, ROUTE_RAISE, 0.0f};
        // The line goes from intersection A to B whichever way the street is driven; both ends are
        // raised by 4, so it runs above the intersection positions.
        Line(VecAdd(intersections[a].position, raise), VecAdd(intersections[b].position, raise));
    }
}

static void DrawLines()
{
    BeginBatch(BATCH_LINES);
    // The route is pushed into the batch opened just above and can leave its own colour set, so
    // the lane grey has to be set after it.
    PushEscortRoute();
    SetBatchColor(0.25f, 0.25f, 0.25f, 1.0f);
    for (int s = 0; s < Clamp(streetCount, 0, MAX_STREETS); s++)
        for (int l = 0; l < Clamp(streets[s].laneCount, 0, MAX_STREET_LANES); l++)
            Line(streets[s].lanes[l].start, streets[s].lanes[l].end);
    SetBatchColor(1.0f, 1.0f, 0.0f, 1.0f);
    for (int j = 0; j < MAX_JOINTS; j++)
    {
        const Joint* joint = &joints[j];
        if (!joint->inUse || joint->kind != JOINT_NODE_LINK)
            continue;
        int a = joint->nodes[0], b = joint->nodes[1];
        if (a < 0 || a >= MAX_PHYSICS_NODES || b < 0 || b >= MAX_PHYSICS_NODES)
            continue;
        Line(physicsNodes[a].position, physicsNodes[b].position);
    }
    for (int i = 0; i < Clamp(debugLineQueue.count, 0, DEBUG_LINE_QUEUE_SIZE); i++)
    {
        const DebugLine* line = &debugLineQueue.lines[i];
        SetBatchColor(line->colour[0], line->colour[1], line->colour[2], 1.0f);
        Line(line->from, line->to);
    }
    ZDFlushBatch();
}

// The half sizes of a vehicle body's box: the box about the body's centre
// that holds its model's vertices (the body record keeps no box of its
// own); a unit box for a body of no vehicle or a vehicle without a model.
static Vec3 VehicleBodyHalfSizes(int body)
{
    for (int v = 0; v < MAX_VEHICLES; v++)
    {
        const Vehicle* vehicle = &vehicles[v];
        // The first vehicle in use with this body and a valid type decides the result; without one
        // the loop runs out and the unit box is returned.
        if (!vehicle->inUse || vehicle->bodyIndex != body || vehicle->type < 0 || vehicle->type >= VEHICLE_TYPE_COUNT)
            continue;
        const VehicleModel* m = &vehicleModels[vehicle->type];
        const int count = Clamp(m->centredVertexCount, 0, VEHICLE_MODEL_MAX_VERTICES);
        if (count == 0)
            break;
        Vec3 h = {};
        for (int i = 0; i < count; i++)
        {
            // The largest distance from zero on each axis gives a box symmetric about the centre:
            // x values from -1.0 to 1.5 give h.x = 1.5, so the box can reach past the model on one
            // side.
            h.x = std::fmax(h.x, std::fabs(m->centredVertices[i].x));
            h.y = std::fmax(h.y, std::fabs(m->centredVertices[i].y));
            h.z = std::fmax(h.z, std::fabs(m->centredVertices[i].z));
        }
        return h;
    }
    return Vec3{1.0f, 1.0f, 1.0f};
}

void DrawObjectsDebug()
{
    glBindTexture(GL_TEXTURE_2D, batchProgram.whiteTexture);
    DrawQueues();
    DrawHumansAndDrivers();
    DrawCorporationsAndItems();
    DrawTrack();
    DrawVehicles();
    DrawLines();
    for (int b = 0; b < MAX_RIGID_BODIES; b++)
    {
        const RigidBody* body = &rigidBodies[b];
        if (!body->inUse || body->kind != RIGID_BODY_VEHICLE)
            continue;
        const Vec3 h = VehicleBodyHalfSizes(b);
        ZDDrawWireBox(&body->position, &body->rotation, h.x, h.y, h.z, 0.0f, 1.0f, 0.0f);
    }
}

void ResetDebugObjects()
{
    // Clearing the counts is enough: DrawQueues and DrawLines stop at the count, and old entries
    // are overwritten as new ones arrive.
    debugPointQueue.count = 0;
    debugSphereQueueA.count = 0;
    debugSphereQueueB.count = 0;
    debugLineQueue.count = 0;
}
