// Points bound to a human's bone bodies, the edges between them and the
// contacts they make. Each point follows up to four bodies by an offset in
// each body's frame; UpdateBoundPoints moves the points with their bodies.
// The contact generators turn overlaps of the points and edges with the
// world's gathered mesh or with a vehicle's collision model into contact
// joints, and remember per point and obstacle where the point was when its
// contact began (the anchor), so that a point sunk into a surface keeps its
// contact until it is back out.
#pragma once

#include <cstdint>

#include "foundation/math.h"

struct CollisionPolygonList;

constexpr int MAX_BOUND_POINTS = 64;
constexpr int MAX_BOUND_EDGES = 64;
constexpr int MAX_BOUND_CORNERS = 128;
constexpr int MAX_POINT_BINDINGS = 4;
constexpr int MAX_POINT_CONTACTS = 64;

// Values of every contact the generators make.
constexpr float CONTACT_RADIUS = 0.0625f;         // least depth of a traced or swept contact; capsule radius
constexpr float CONTACT_FRICTION = 0.01f;
constexpr float CONTACT_DEPTH_FACTOR = 0.0625f;
constexpr float CONTACT_VELOCITY_GAIN = 0.25f;
constexpr float EDGE_SEARCH_DISTANCE = 64.0f;     // reach of the swept-edge closest-point queries
// A renewed or new contact entry starts at this state; each update lowers
// it by one, so an entry not renewed is free after two updates.
constexpr int32_t POINT_CONTACT_RENEWED = 2;

struct PointBinding
{
    int32_t body;  // RigidBody index
    Vec3 offset;   // in the body's frame
};

struct BoundPoint
{
    int32_t bindingCount;  // 1 to 4
    PointBinding bindings[MAX_POINT_BINDINGS];
    Vec3 position;          // world, this step
    Vec3 previousPosition;  // world, the step before
};

struct BoundEdge
{
    int32_t a, b;  // BoundPoint indices
    int32_t body;  // the bone body that takes the edge's contacts
};

// Two edges that share a point (not read by the collision code).
struct BoundCorner
{
    int32_t edgeA, edgeB;
};

struct PointContact
{
    int32_t state;    // 0 free; above 0 in use
    int32_t point;    // BoundPoint index
    int32_t source;   // 0 world; n + 1 for the vehicle generator's source n
    int32_t vehicle;  // Vehicle index of a vehicle contact; 0 for the world
    int32_t spare;    // always 0
    Vec3 anchor;      // where the point was when the contact began
};

struct BoundPointSet
{
    int32_t pointCount;
    BoundPoint points[MAX_BOUND_POINTS];
    int32_t edgeCount;
    BoundEdge edges[MAX_BOUND_EDGES];
    int32_t cornerCount;
    BoundCorner corners[MAX_BOUND_CORNERS];
    PointContact contacts[MAX_POINT_CONTACTS];
};

// The first free contact entry, -1 when all are in use.
int FindFreePointContact(const BoundPointSet* set);

// Contacts of the set against a gathered world mesh, whose edges are given
// as pairs of its vertex indices (the gathered mesh carries no edge list of
// its own); body-world contacts.
void CollideBoundPointsWorld(BoundPointSet* set, const CollisionPolygonList* mesh, const int32_t (*edges)[2],
                             int32_t edgeCount);

// Contacts of the set against the collision model of one vehicle, placed
// now at position/rotation and one step before at previousPosition/
// previousRotation; body-body contacts, the human's body first. Entries are
// kept per source number.
void CollideBoundPointsVehicle(BoundPointSet* set, int source, int vehicle, int vehicleBody, const Vec3* position,
                               const Mat3* rotation, const Vec3* previousPosition, const Mat3* previousRotation);

// Moves every point to the mean of its bound places (the old position
// becoming the previous one) and ages the contact entries. Always 0.
int UpdateBoundPoints(BoundPointSet* set);
