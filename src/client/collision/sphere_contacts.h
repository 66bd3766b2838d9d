// Static spheres: a sphere that does not move, tested against faces, edges
// and points, against the cells and placed shapes of a block map, and
// against placed item shapes. A contact has a point on the geometry, a unit
// normal (a face's normal, or from an edge point towards the centre) and a
// contact distance from the centre to that point, below the radius; the
// caller takes radius - distance as the penetration. Faces are solid only on
// the side their normal points to; edge contacts lie strictly between the
// edge's ends, and no contact is ever reported at a corner.
#pragma once

#include <cstdint>

#include "collision/sphere_sweeps.h"
#include "foundation/math.h"

struct ItemMesh;

// Face rule: 1 when the centre lies 0..radius in front of the plane of (a,
// b, c) with unit normal n and its foot lies inside the triangle; writes the
// foot and its distance from the centre. The point may hold the plane
// crossing after a 0.
int CollideSphereTriangleFace(Vec3* point, const Vec3* n, float* distance, const Vec3* centre, float radius,
                              const Vec3* a, const Vec3* b, const Vec3* c);

// Edge rule: 1 when the closest point of the edge a-b lies strictly between
// its ends and strictly within the radius; writes it, the unit normal
// towards the centre (zero when the centre is on the edge) and the distance.
int CollideSphereSegment(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, float radius, const Vec3* a,
                         const Vec3* b);

// The face rule on (a, b, c) with the caller's unit normal in *normal, and
// only when it finds nothing the edge rule on its three edges (nearest
// wins, earlier edge on ties). Nothing is examined when the centre lies
// behind the plane or farther than the radius in front. 1 on contact, with
// the contact's normal in *normal.
int CollideSphereTriangle(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, float radius,
                          const Vec3* a, const Vec3* b, const Vec3* c);

// A point p strictly inside the sphere: writes the centre as the contact
// point, the unit normal from p towards the centre and the penetration
// radius - |centre - p|. Always returns 0: a caller presets the penetration
// and compares. A p exactly at the centre gives the normal (0, 0, 0).
int CollideSpherePoint(Vec3* point, Vec3* normal, float* penetration, const Vec3* centre, float radius,
                       const Vec3* p);

// [SECTION] Per-cell tests of a block map; map-local frame, cell (x, y, z)
// spanning [x, x + 1) x [y, y + 1) x [z, z + 1) times the cell size. Each
// sets its distance to SWEEP_NO_CONTACT first and keeps the strictly nearest
// contact; 1 on contact.

// The collision shape of an item type placed at origin with rotation, faces
// of every part, front only, no edges. Types without a shape give nothing.
int CollideSphereItemTypeHull(Vec3* point, Vec3* normal, float* distance, int itemType, const Vec3* origin,
                              const Mat3* rotation, const Vec3* centre, float radius);

// A fixture shape placed at origin with rotation, after a box test of its
// bound (outputs untouched when it fails); faces front only, no edges.
int CollideSphereHullShape(Vec3* point, Vec3* normal, float* distance, int shape, const Vec3* origin,
                           const Mat3* rotation, const Vec3* centre, float radius);

// The visible and textured faces of a cube cell and their edges, each face
// only while the centre lies strictly in front of it.
int CollideSphereCube(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, float radius,
                      const int32_t cell[3], uint32_t cellValue, float cellSize);

// The collision quads (one-sided) and unbroken parts (both sides) of a block
// cell, with their edges. *blockPart receives the quad k of the contact, or
// BLOCK_PART_FLAG + k for a part (may be null).
int CollideSphereBlock(Vec3* point, Vec3* normal, float* distance, int32_t* blockPart, const Vec3* centre,
                       float radius, const int32_t cell[3], uint32_t cellValue, float cellSize);

// [SECTION] Block maps

// The nearest contact of the sphere with map `map` (0..3), world frame. An
// item-set or fixture contact ends the query at once, even when an earlier
// contact was nearer, and is marked by traceHit.cell[0] = -1. On 0 the
// distance reads SWEEP_NO_CONTACT and point and normal are untouched.
int CollideSphereBlockMap(Vec3* point, Vec3* normal, float* distance, int map, const Vec3* centre, float radius);

// The sphere against every map in use; resets traceHit's fraction, distance,
// fixture shape and item-set entry, and keeps the nearest map contact in
// traceHit (point, normal, distance, blockMap; lower map on ties).
int CollideSphereBlockMaps(const Vec3* centre, float radius);

// [SECTION] Placed shapes and vehicles

// The first part of the shape placed by position and rotation, faces only:
// the deepest penetration (radius - contact distance) in hit->distance, 0
// for none. 1 when the penetration is above 0.
int CollideSphereTransformedMesh(SweepHit* hit, const ItemMesh* shape, const Vec3* position, const Mat3* rotation,
                                 const Vec3* centre, float radius);

// The sphere against the body faces of a vehicle, cornered by the physics
// nodes they are built on; faces of any wear count except on the train. The
// nearest contact goes into traceHit (point, normal, distance, vehicleFace,
// nodes, nodeWeights); a sphere outside the vehicle's box leaves traceHit
// untouched. 1 on contact.
int CollideSphereVehicle(int vehicle, const Vec3* centre, float radius);

// The same against the vehicle type's own mesh placed at the vehicle; the
// nodes reported are the vehicle's physics nodes at the corners' point
// indices (-1 beyond its nodes).
int CollideSphereVehicleTypeMesh(int vehicle, const Vec3* centre, float radius);
