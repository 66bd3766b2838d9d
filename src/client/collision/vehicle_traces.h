// Segment traces against vehicles: a node-built body's faces (riding on its
// physics nodes, hit from either side), a model-based body's collision
// faces (front only) and breakable panels (either side), the wheels as
// spheres, and the model-polygon family the vehicle step uses for
// vehicle-against-vehicle contacts. All but SegmentHitsVehicleModel report
// into traceHit; a segment rejected by the vehicle's box leaves traceHit
// untouched, so callers go by the result.
#pragma once

#include <cstdint>

#include "collision/trace.h"
#include "foundation/math.h"

// 1 when p0->p1 hits vehicle n (its faces, and its wheels when withWheels
// is non-zero): point, normal, fraction, the face (-1 a wheel), the nodes
// about the hit with their weights, and the surface velocity there.
int TraceVehicle(int vehicle, const Vec3* p0, const Vec3* p1, int withWheels);

// TraceVehicle for a vehicle whose type is traced on its model.
int TraceVehicleModel(int vehicle, const Vec3* p0, const Vec3* p1, int withWheels);

// 1 when p0->p1 enters the sphere from outside, with the entry point, the
// outward normal there and its fraction. A segment starting inside, one
// pointing away from the centre and one of zero length report nothing.
int IntersectSegmentSphere(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1,
                           const Vec3* centre, float radius);

// 1 when p0->p1 crosses a polygon of the vehicle's model placed where the
// vehicle stands, from its front; writes point, normal, fraction and the
// polygon in vehicleFace.
int TraceVehicleParts(int vehicle, const Vec3* p0, const Vec3* p1);

// The model's polygons with their corner numbers read as body nodes: also
// the nodes, their weights and the surface velocity.
int TraceVehicleNodePolygons(int vehicle, const Vec3* p0, const Vec3* p1);

// The vehicle type's own mesh placed where the vehicle stands.
int TraceVehicleTypeMesh(int vehicle, const Vec3* p0, const Vec3* p1);

// Triangle group `group` (0..3) of a track piece, in world units.
int TraceTrackPieceGroup(const Vec3* p0, const Vec3* p1, int piece, int group);

// SegmentHitsTriangle when twoSided is 0; with it non-zero a crossing from
// either side counts.
int IntersectSegmentTriangleSided(Vec3* point, const Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1,
                                  const Vec3* c0, const Vec3* c1, const Vec3* c2, int twoSided);

// The vehicle's model collision faces (and wheels when asked) into the
// caller's record, leaving traceHit alone; 1 when a hit was stored.
int SegmentHitsVehicleModel(SegmentHit* hit, int vehicle, const Vec3* p0, const Vec3* p1, int withWheels);
