// Moving spheres against the block world: one cube cell, one block cell, one
// fixture shape, one whole block map, and the world (terrain and the four
// maps). Distances are the clearance of SweepSphereTriangle; the nearest
// contact wins, the earlier candidate on ties.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// The visible and textured faces of a cube cell (map-local frame, cell
// spanning [x, x + 1) x [y, y + 1) x [z, z + 1) times the cell size).
int SweepSphereCube(Vec3* point, Vec3* normal, float* distance, const Vec3* start, const Vec3* end, float radius,
                    const int32_t cell[3], uint32_t cellValue, float cellSize);

// The collision quads (front only) and unbroken parts (both sides) of a
// block cell. *blockPart receives the quad k of the contact, or
// BLOCK_PART_FLAG + k for a part (may be null).
int SweepSphereBlock(Vec3* point, Vec3* normal, float* distance, int32_t* blockPart, const Vec3* start,
                     const Vec3* end, float radius, const int32_t cell[3], uint32_t cellValue, float cellSize);

// A fixture shape placed at position with rotation; a move whose box misses
// the shape's bound returns 0 with the outputs untouched.
int SweepSphereHullShape(Vec3* point, Vec3* normal, float* distance, int shape, const Vec3* position,
                         const Mat3* rotation, const Vec3* start, const Vec3* end, float radius);

// The nearest contact of the move with map `map` (0..3), world frame: items
// of item sets not yet taken out, fixtures, the cell layer and the prop
// layer of every cell of the swept box. A fixture contact ends the sweep at
// once, nearer or not. The details of the reported contact go into
// traceHit (cell, cellValue, blockPart, itemSet, itemSetRotation,
// itemSetEntry, fixtureShape; for a fixture cell[0] = -1 and its shape), never those of a
// candidate that lost. On 0 the distance reads 65536.0.
int SweepSphereBlockMap(Vec3* point, Vec3* normal, float* distance, int map, const Vec3* start, const Vec3* end,
                        float radius);

// The move against the terrain and the four maps in use. Resets traceHit's
// fraction, distance, fixture shape and item-set entry; on contact writes
// point, normal, distance and blockMap (-1 for the terrain) and, for a map
// contact, its details. 1 on contact.
int SweepSphere(const Vec3* start, const Vec3* end, float radius);
