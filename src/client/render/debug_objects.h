// The debug object pass: a developer view of what the simulation works
// with, drawn late in the frame while debugObjectPass is set (the textured
// object pass then draws nothing). Solid sphere markers, wire shapes and
// lines in world space through the drawing layer's batch program: bone
// capsules, computer drivers, corporation boxes, item corners, the test
// track, vehicle wheels, street lanes, node links, vehicle bodies and the
// four debug queues that any part of the program may fill.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int DEBUG_POINT_QUEUE_SIZE = 8192;     // entries of each queue
constexpr int DEBUG_SPHERE_QUEUE_SIZE = 8192;
constexpr int DEBUG_LINE_QUEUE_SIZE = 16384;
constexpr float DEBUG_POINT_RADIUS = 4.0f;       // sphere of a queued point
constexpr int DEBUG_SPHERE_LEVEL = 2;            // sphere mesh level of the queues
constexpr int DEBUG_MARKER_LEVEL = 1;            // sphere mesh level of the small markers
constexpr float DEBUG_ITEM_CORNER_RADIUS = 0.03125f;  // an item box corner marker

// A queued sphere: centre, colour and radius.
struct DebugSphere
{
    Vec3 centre;
    float colour[3];
    float radius;
};

// A queued line in one colour.
struct DebugLine
{
    Vec3 from;
    Vec3 to;
    float colour[3];
};

// The queues: a count and the entries below it.
struct DebugPointQueue
{
    int32_t count;
    Vec3 points[DEBUG_POINT_QUEUE_SIZE];
};

struct DebugSphereQueue
{
    int32_t count;
    DebugSphere spheres[DEBUG_SPHERE_QUEUE_SIZE];
};

struct DebugLineQueue
{
    int32_t count;
    DebugLine lines[DEBUG_LINE_QUEUE_SIZE];
};

extern DebugPointQueue debugPointQueue;
extern DebugSphereQueue debugSphereQueueA;  // emptied by every simulation step
extern DebugSphereQueue debugSphereQueueB;
extern DebugLineQueue debugLineQueue;       // emptied by every simulation step

// Queue a marker; an entry for a full queue is dropped (0), else 1.
int QueueDebugPoint(const Vec3* point);
int QueueDebugSphere(DebugSphereQueue* queue, const Vec3* centre, float r, float g, float b, float radius);
int QueueDebugLine(const Vec3* from, const Vec3* to, float r, float g, float b);

// The eight corners of a box of half extents h placed by position and the
// rotation's rows: corner k has x negative when k mod 4 is 0 or 3, y
// negative when k < 4, z negative when k mod 4 is 0 or 1.
void DebugBoxCorners(Vec3 out[8], const Vec3* position, const Mat3* rotation, const Vec3* h);

// Draws the debug view (batch program and its white texture bound, depth
// writes on).
void DrawObjectsDebug();

// Every queue emptied (start-up state).
void ResetDebugObjects();
