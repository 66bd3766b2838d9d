// Cell editing with neighbour bookkeeping: SetCell and ClearCell keep the six
// face-visible bits of cube words and the face masks of BlockType cells (one
// bit per face polygon that a neighbouring BlockType covers exactly), so
// that the brick mesher can skip hidden faces. BreakPropPart marks one part
// of a prop as broken and, on the host, replicates that as a game event.
//
// Cube face bits: 0 -y, 1 +z, 2 -x, 3 -z, 4 +x, 5 +y; bits 6..13 mark face
// values 0..7 present. BlockType faces: 0 -x, 1 -y, 2 -z, 3 +z, 4 +y, 5 +x.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/prop_parts.h"
#include "world/block_map.h"


// Stores a cube (kind 2) or BlockType (kind 4) word with its eight face
// values; a zero value and other kinds leave the cell as it was.
void SetCell(int32_t map, int32_t x, int32_t y, int32_t z, CellValue value, const int16_t faceValues[CELL_FACE_VALUES]);

// Empties the cell and prop layers of one cell, giving neighbouring cubes
// their shared faces back.
void ClearCell(int32_t map, int32_t x, int32_t y, int32_t z);

// The new face mask of a cell of type typeA whose neighbour across face
// number `face` is a cell of type typeB. Ids or a face outside their ranges
// leave the mask unchanged.
int32_t UpdateFaceMask(int32_t typeA, int32_t face, int32_t mask, int32_t typeB);

// 1 when part (bits 0-15 the part number, bit 16 required) of the kind-4
// prop word at the cell was marked broken, 0 when refused. Part numbers
// above 7 are refused: their bit would land on the rotation or kind bits.
// On the host the break is posted as a prop-hit game event.
int32_t BreakPropPart(int32_t map, int32_t x, int32_t y, int32_t z, CellValue propWord, int32_t part,
                      const Vec3* pointA, const Vec3* pointB);
