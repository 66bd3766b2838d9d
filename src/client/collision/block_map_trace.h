// The block-map pass of the world ray trace: the segment is carried into a
// map's frame and walked cell by cell in the order it enters them; the
// first cell whose item-set entries, fixture, block or prop is hit ends the
// walk with that cell's nearest hit.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "world/block_map.h"

// What the walk reports besides point, normal and fraction; all of it
// describes the same hit.
struct BlockMapHit
{
    int32_t cell[3];          // the cell hit; an extension cell's origin
    CellValue cellValue;      // the cube's or block's word; 0 for item sets and fixtures
    int32_t blockPart;        // block face or part | BLOCK_PART_FLAG; -1 when the hit is no block
    int32_t fixtureShape;     // hull shape of a fixture hit, -1 none
    int32_t itemSet;          // item set of an item-set hit
    int32_t itemSetRotation;  // its quarter turns
    int32_t itemSetEntry;     // the entry hit, -1 none
};

// The most cell steps one walk takes.
constexpr int BLOCK_MAP_TRACE_MAX_STEPS = 16384;

// 1 when p0->p1 hits the contents of block map `map` (in use), with the
// world point, normal, fraction and details. A segment wholly to one side
// of the map's box returns 0 with nothing written.
int TraceBlockMap(Vec3* point, Vec3* normal, float* fraction, BlockMapHit* detail, int map, const Vec3* p0,
                  const Vec3* p1);

// TraceBlockMap for ends the caller has already found finite (the world
// trace tests them once for all its passes).
int TraceBlockMapFiniteEnds(Vec3* point, Vec3* normal, float* fraction, BlockMapHit* detail, int map, const Vec3* p0,
                            const Vec3* p1);

// TraceBlockMap by the general cell walk alone, for a segment within one
// cell and one along the map's vertical axis too (which TraceBlockMap
// traces as that cell, or walks down its one column): the two give the
// same hit bit for bit.
int TraceBlockMapByGeneralWalk(Vec3* point, Vec3* normal, float* fraction, BlockMapHit* detail, int map,
                               const Vec3* p0, const Vec3* p1);

// Turns v by q quarter turns about the vertical axis, as cell contents turn:
// one turn carries (x, y, z) to (-z, y, x).
void TurnQuarterTurns(Vec3* v, int q);
