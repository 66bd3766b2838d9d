// Contacts between two bodies whose collision shapes are item shapes (up to
// eight parts over one point list, each part with its own interior centre,
// faces and edges), probed as the hull contacts are: points inside the other
// shape, and interlocking edges of each pair of parts. Also a segment
// against a placed shape, and a shape's edges against the city's block
// edges.
#pragma once

#include <cstdint>

#include "foundation/math.h"

struct ItemMesh;
struct SegmentHit;

// The edge pass marks at most this many edges of a part; a part's edges
// beyond it are always tested.
constexpr int SHAPE_EDGE_MASK_BITS = 64;
constexpr float SHAPE_WORLD_CONTACT_FRICTION = 0.6f;
constexpr float SHAPE_WORLD_CONTACT_DEPTH_FACTOR = 1.0f / 512.0f;
constexpr float SHAPE_WORLD_CONTACT_VELOCITY_GAIN = 1.0f / 256.0f;

// The earliest front-to-back crossing of start..end with the faces of a
// shape whose points are already placed (normals turned by rotation, not
// normalised again). 1 when hit->fraction < 1.0.
int TraceShapeFaces(SegmentHit* hit, const ItemMesh* shape, const Vec3* placedPoints, const Mat3* rotation,
                    const Vec3* start, const Vec3* end);

// Body-body contacts (friction 0.4, depth factor 1/64, gain 1/32, normal out
// of the second body) between body A with shape A and body B with shape B,
// each placed at its position and rotation. Shapes with more points than a
// sweep can place give no contact. 1 when any contact was made.
int CollideMeshes(int bodyA, int bodyB, const ItemMesh* shapeA, const ItemMesh* shapeB, const Vec3* positionA,
                  const Mat3* rotationA, const Vec3* positionB, const Mat3* rotationB);

// World contacts of the edges of the shape's first part against the block
// edges of map 0 inside the box, where a block edge pierces the triangle of
// the body's position and the shape edge.
void CollideShapeEdgesWorld(int body, const ItemMesh* shape, const Vec3* position, const Mat3* rotation,
                            const Vec3* boxMin, const Vec3* boxMax);
