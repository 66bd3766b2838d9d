// Moving spheres: a sphere whose centre runs in a straight line from a start
// to an end point, tested against a triangle, triangle containers and
// vehicles. The answer is not a time of impact but a clearance: the smallest
// distance between the surface and the centre's path, 0 when the path passes
// through the surface, always below the radius for a contact. Triangles are
// one-sided: a triangle (a, b, c) is solid from the side that
// normalize((c - a) x (b - a)) points to, and never stops a centre that
// stays behind it.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/sweep_hit.h"

struct ItemMesh;
struct TrackTriangleList;
struct CollisionPolygonList;

// The face probe of a sweep runs this many radii behind the nearer end, so
// that a sphere resting on a face still finds it.
constexpr float SWEEP_FACE_PROBE_FACTOR = 1.125f;
// Placed points a shape sweep can hold; item shapes and vehicle models have
// no more.
constexpr int SWEEP_MAX_PLACED_POINTS = 4096;


// 1 when the sphere's move comes within the radius of the triangle (a, b,
// c): the contact point, unit push-out normal and clearance (0 when the path
// pierces the triangle). On 0 the normal holds the triangle's normal and the
// point may hold a trial point: read the outputs only after a 1.
int SweepSphereTriangle(Vec3* point, Vec3* normal, float* distance, const Vec3* start, const Vec3* end, float radius,
                        const Vec3* a, const Vec3* b, const Vec3* c);

// The nearest contact over every face of the collision mesh (quads as two
// triangles). Stored normals are never read. 1 on contact.
int SweepSphereCollisionMesh(SweepHit* hit, const CollisionPolygonList* mesh, const Vec3* start, const Vec3* end,
                             float radius);

// The nearest contact over the stored triangles of the list.
int SweepSphereTriangleList(SweepHit* hit, const TrackTriangleList* list, const Vec3* start, const Vec3* end,
                            float radius);

// The nearest contact over every face of every part of the shape, whose
// points the caller has already placed into worldPoints (one per shape
// point, in the frame of start and end). Faces naming a point outside the
// shape's point count are passed over.
int SweepSphereMesh(SweepHit* hit, const ItemMesh* shape, const Vec3* worldPoints, const Vec3* start,
                    const Vec3* end, float radius);

// Places the shape's points by position and rotation, then as
// SweepSphereMesh. A shape with more than SWEEP_MAX_PLACED_POINTS points
// gives no contact.
int SweepSphereTransformedMesh(SweepHit* hit, const ItemMesh* shape, const Vec3* position, const Mat3* rotation,
                               const Vec3* start, const Vec3* end, float radius);

// The move against the model polygons of one vehicle (its first triangle,
// and for four corners the second), or for the train its collision faces
// (front only) and unbroken panels (both sides). A move whose ends both lie
// beyond one face of the vehicle's box by more than the radius returns 0
// with traceHit untouched; otherwise traceHit.distance is reset and the
// nearest contact written into traceHit (point, normal, distance). 1 when
// this call recorded a contact.
int SweepSphereVehicle(int vehicle, const Vec3* start, const Vec3* end, float radius);

// The train's sweep (collision faces and panels), as above.
int SweepSphereTrain(int vehicle, const Vec3* start, const Vec3* end, float radius);
