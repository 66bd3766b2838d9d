// Static discs: the wheel rims of the vehicles. A disc is the flat circular
// plate of a radius around a centre, in the plane perpendicular to a unit
// axis. A contact is the point of a triangle's slice through that plane
// nearest to the centre (an interior point of the slice, or where an edge
// crosses the plane), with the unit normal along which the disc is pushed
// and the distance from the centre, below the radius. The caller takes
// radius - distance as the depth. The test is two-sided.
#pragma once

#include <cstdint>

#include "foundation/math.h"

struct TraceHit;
struct TrackTriangleList;
struct CollisionPolygonList;

// One triangle (a, b, c) with its unit face normal in *normal (in), the
// contact's normal out. A face contact keeps the given normal, so it needs
// the normal to match the corners' winding. 1 on contact; on 0 the distance
// holds the radius and the normal is unchanged.
int CollideDiscTriangle(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, const Vec3* axis,
                        float radius, const Vec3* a, const Vec3* b, const Vec3* c);

// The nearest contact over a track triangle list (normals computed from the
// corners, stored ones not read), into the caller's record: point, normal
// and distance (65536.0 none) only. 1 on contact.
int CollideSphereTriangles(TraceHit* result, const TrackTriangleList* list, const Vec3* centre, const Vec3* axis,
                           float radius);

// The same over a collision mesh; a quad's second triangle is tested with
// the normal of its first.
int CollideDiscCollisionMesh(TraceHit* result, const CollisionPolygonList* mesh, const Vec3* centre,
                             const Vec3* axis, float radius);

// The visible and textured faces of a cube cell, map-local frame.
int CollideDiscCube(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, const Vec3* axis, float radius,
                    const int32_t cell[3], uint32_t cellValue, float cellSize);

// The mesh triangles, then the collision quads, of BlockType `blockType`
// placed at the cell (parts are not tested).
int CollideDiscBlock(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, const Vec3* axis, float radius,
                     const int32_t cell[3], int32_t blockType, float cellSize);

// The triangles of one group (0..3) of a track piece; nothing (distance not
// written) when the centre is more than 64 units from the piece's centre on
// an axis.
int CollideDiscTrackPieceGroup(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, const Vec3* axis,
                               float radius, int piece, int group);

// The disc against the cell and prop layers of map `map`, world frame: cubes
// and blocks of the cell layer, blocks of the prop layer (an extension cell
// with the block of its origin). Fixtures and item sets are not tested. On 0
// the distance reads 65536.0 and point and normal are untouched.
int CollideDiscBlockMap(Vec3* point, Vec3* normal, float* distance, int map, const Vec3* centre, const Vec3* axis,
                        float radius);

// A wheel rim against the terrain and the maps in use. Resets traceHit's
// fraction, distance, fixture shape and item-set entry; on contact writes
// point, normal, distance, fraction 0 and blockMap (-1 for the terrain).
// 1 on contact.
int CollideSphereWorld(const Vec3* centre, const Vec3* axis, float radius);
