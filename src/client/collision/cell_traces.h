// Segment traces against the solid contents of one block-map cell: a cube's
// visible textured faces, or a block type's collision faces and unbroken
// parts. Everything is in map-local units (the ray walk's frame).
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "world/block_map.h"

// Parts below this number can be broken by their bit in the cell word;
// parts from it on are always there.
constexpr int BLOCK_BREAKABLE_PARTS = 10;
constexpr int CELL_BROKEN_PARTS_SHIFT = 16;

// 1 when p0->p1 enters the cube in cell through a face that is both visible
// and textured in value (the first such face in face order). The normal
// output is written for every face tried.
int TraceCubeCell(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1, const int32_t cell[3],
                  CellValue value, float cellSize);

// 1 when p0->p1 hits the block type of value placed at cell: its collision
// faces from their front, its unbroken parts from either side. The nearest
// hit wins; *blockPart is the face number, or the part number with
// BLOCK_PART_FLAG set.
int TraceBlockTypeCell(Vec3* point, Vec3* normal, float* fraction, int32_t* blockPart, const Vec3* p0,
                       const Vec3* p1, const int32_t cell[3], CellValue value, float cellSize);
