/*
 * Writes and empties cells of the block maps while keeping the hidden-face data of the cells
 * around them in step, and marks parts of props as broken. Setting a cube takes away the bits of
 * the faces it shares with touching cubes, and clearing one gives those neighbours their bits
 * back, both from the same neighbour table. For BlockType cells, SetCell works out the face masks
 * on both sides of each contact by comparing polygon corners in UpdateFaceMask. Breaking a prop
 * part changes the prop layer alone and leaves the face data untouched.
 */
#include "world/cell_edit.h"

#include "sim/game_events.h"
#include "sim/game_state.h"
#include "world/block_types.h"

// Neighbour order of the cube face bookkeeping, with the bit the cell loses
// and the bit the neighbour loses.
struct CubeNeighbour
{
    int32_t dx, dy, dz;
    CellValue cellBit;
    CellValue neighbourBit;
};

// Opposite directions carry the same two bits swapped: towards +z the cell loses 0x02 and the
// neighbour 0x08, towards -z the reverse. A changed row needs its opposite changed too, or the two
// cubes would disagree about their shared face.
static const CubeNeighbour CUBE_NEIGHBOURS[6] = {
    {0, -1, 0, 0x01, 0x20},
    {0, 1, 0, 0x20, 0x01},
    {0, 0, 1, 0x02, 0x08},
    {0, 0, -1, 0x08, 0x02},
    {-1, 0, 0, 0x04, 0x10},
    {1, 0, 0, 0x10, 0x04},
};

// Neighbour of BlockType face s (0 -x, 1 -y, 2 -z, 3 +z, 4 +y, 5 +x).
static const int32_t FACE_OFFSETS[6][3] = {
    {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0},
};

// ===========================================================================
// SetCell
// ===========================================================================

void SetCell(int32_t map, int32_t x, int32_t y, int32_t z, CellValue value, const int16_t faceValues[CELL_FACE_VALUES])
{
    // Zero is refused because emptying a cell also has to restore its neighbours' faces, which is
    // ClearCell's work.
    if (value == 0 || !IsCellInMap(map, x, y, z))
        return;
    const int32_t b = GetOrAllocBrickIndex(map, x, y, z);
    if (b < 0)
        return;
    const int32_t slot = BrickSlot(x, y, z);
    const CellValue kind = CellKind(value);

    if (kind == CELL_KIND_CUBE) {
        // Only the rotation bits of the caller's word are kept. Visibility starts with all faces
        // shown and is cut down below, so face bits passed in value have no effect.
        CellValue w = CELL_KIND_CUBE | CUBE_FACES_VISIBLE | (value & CELL_ROTATION_MASK);
        for (int k = 0; k < CELL_FACE_VALUES; ++k) {
            const int16_t fv = faceValues ? faceValues[k] : (int16_t)-1;
            bricks[b].faceData[slot][k] = fv;
            // Face value k sets bit 6 + k, so k = 2 sets 0x100. A negative value is stored but not
            // marked present, and a null faceValues makes all eight -1.
            if (fv >= 0)
                w |= 0x40u << k;
        }
        for (const CubeNeighbour& n : CUBE_NEIGHBOURS) {
            const int32_t nx = x + n.dx, ny = y + n.dy, nz = z + n.dz;
            const CellValue nv = GetCell(map, nx, ny, nz);
            if (CellKind(nv) != CELL_KIND_CUBE)
                continue;
            w &= ~n.cellBit;
            // The neighbour is updated at once, while the cell's own bits gather in w and are
            // stored after the loop.
            StoreCell(map, nx, ny, nz, nv & ~n.neighbourBit);
        }
        // There is no row below y = 0 to look at: that face is never shown.
        if (y == 0)
            w &= ~0x01u;
        bricks[b].cells[slot] = w;
    } else if (kind == CELL_KIND_BLOCK) {
        const int32_t t = (int32_t)(value & CELL_BLOCK_TYPE_MASK);
        bricks[b].cells[slot] = value;
        for (int k = 0; k < CELL_FACE_VALUES; ++k)
            bricks[b].faceData[slot][k] = faceValues ? faceValues[k] : (int16_t)-1;

        int32_t size[3];
        GetBlockTypeSize(t, size);
        for (int32_t dy = 0; dy < size[1]; ++dy)
            for (int32_t dz = 0; dz < size[2]; ++dz)
                for (int32_t dx = 0; dx < size[0]; ++dx) {
                    // The origin already holds the block's own word. The other cells of its box
                    // get an extension word with their offset from it, so a 2 by 1 by 1 type
                    // writes one extension at x + 1.
                    if (dx == 0 && dy == 0 && dz == 0)
                        continue;
                    StoreCell(map, x + dx, y + dy, z + dz, MakeExtensionWord(dx, dy, dz));
                    // Extension cells can lie in other bricks than b, and the flag set at the end
                    // covers b alone.
                    MarkBrickDirty(map, x + dx, y + dy, z + dz);
                }

        // Starts from the stored mask, since UpdateFaceMask replaces the bits of one face per
        // call.
        int32_t m = bricks[b].faceMasks[slot];
        for (int s = 0; s < 6; ++s) {
            const int32_t nx = x + FACE_OFFSETS[s][0], ny = y + FACE_OFFSETS[s][1], nz = z + FACE_OFFSETS[s][2];
            const CellValue nv = GetCell(map, nx, ny, nz);
            if (CellKind(nv) != CELL_KIND_BLOCK)
                continue;
            const int32_t u = (int32_t)(nv & CELL_BLOCK_TYPE_MASK);
            m = UpdateFaceMask(t, s, m, u);
            const int32_t nb = GetBrickIndex(map, nx, ny, nz);
            if (nb >= 0) {
                const int32_t nm = GetCellFaceMask(map, nx, ny, nz);
                // The numbers of facing sides add up to 5, so side 2 (-z) meets side 3 (+z) of the
                // neighbour. The types change places because the mask now belongs to the
                // neighbour.
                SetCellFaceMask(map, nx, ny, nz, UpdateFaceMask(u, 5 - s, nm, t));
            }
        }
        bricks[b].faceMasks[slot] = m;
    } else {
        return;
    }
    bricks[b].dirty = 1;
}

// ===========================================================================
// UpdateFaceMask
// ===========================================================================

// The two axes of a face's plane (the axis of face s is s for s <= 2 and
// 5 - s otherwise).
static float Coordinate(const Vec3& p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

// Drops the bits of this face with typeA's clear mask, then sets bit i for each polygon i of typeA
// on the face that has an exact counterpart on typeB's opposite face. Bits of the other faces pass
// through, so faces can be updated one at a time in whatever order.
int32_t UpdateFaceMask(int32_t typeA, int32_t face, int32_t mask, int32_t typeB)
{
    // The unsigned comparisons refuse negative numbers along with those that are too large.
    if ((uint32_t)typeA >= (uint32_t)MAX_BLOCK_TYPES || (uint32_t)typeB >= (uint32_t)MAX_BLOCK_TYPES ||
        (uint32_t)face > 5u)
        return mask;
    const BlockType& A = blockTypes[typeA];
    const BlockType& B = blockTypes[typeB];
    mask = (int32_t)((uint32_t)mask & A.faceClearMasks[face]);

    // For face 4 (+y) the axis is 1, so x and z are compared; for face 3 (+z) it is 2, so x and y
    // are.
    const int axis = face <= 2 ? face : 5 - face;
    const int u = axis == 0 ? 1 : 0;
    const int v = axis == 2 ? 1 : 2;
    const int opposite = 5 - face;
    // A's corner 0 meets B's corner 1, 1 meets 0, 2 meets 3, 3 meets 2.
    static const int PAIR[4] = {1, 0, 3, 2};

    const int32_t countA = A.facePolygonCount < A.polygonCount ? A.facePolygonCount : A.polygonCount;
    const int32_t countB = B.facePolygonCount < B.polygonCount ? B.facePolygonCount : B.polygonCount;
    for (int32_t i = 0; i < countA; ++i) {
        if (A.polygonFaces[i] != face)
            continue;
        for (int32_t k = 0; k < countB; ++k) {
            if (B.polygonFaces[k] != opposite)
                continue;
            int match = 1;
            for (int c = 0; c < 4 && match; ++c) {
                const Vec3& pa = A.positions[A.polygonCorners[i][c]];
                const Vec3& pb = B.positions[B.polygonCorners[k][PAIR[c]]];
                // Only the two coordinates within the face's plane are compared, as the position
                // along the axis differs between the two sides. There is no tolerance, so corners
                // that are merely close do not match.
                if (!(Coordinate(pa, u) == Coordinate(pb, u)) || !(Coordinate(pa, v) == Coordinate(pb, v)))
                    match = 0;
            }
            if (match)
                mask |= (int32_t)(1u << (i % 32));
        }
    }
    return mask;
}

// ===========================================================================
// ClearCell
// ===========================================================================

void ClearCell(int32_t map, int32_t x, int32_t y, int32_t z)
{
    // Looks the brick up without making one: a cell with no brick has nothing to clear.
    const int32_t b = GetBrickIndex(map, x, y, z);
    if (b < 0)
        return;
    const int32_t slot = BrickSlot(x, y, z);
    // The old word decides whether neighbours get faces back, so it must be read before the cell
    // is zeroed below.
    if (CellKind(bricks[b].cells[slot]) == CELL_KIND_CUBE) {
        for (const CubeNeighbour& n : CUBE_NEIGHBOURS) {
            const int32_t nx = x + n.dx, ny = y + n.dy, nz = z + n.dz;
            const CellValue nv = GetCell(map, nx, ny, nz);
            if (CellKind(nv) == CELL_KIND_CUBE)
                StoreCell(map, nx, ny, nz, nv | n.neighbourBit);
        }
    }
    bricks[b].cells[slot] = 0;
    bricks[b].props[slot] = 0;
    bricks[b].dirty = 1;
}

// ===========================================================================
// BreakPropPart
// ===========================================================================

int32_t BreakPropPart(int32_t map, int32_t x, int32_t y, int32_t z, CellValue propWord, int32_t part,
                      const Vec3* pointA, const Vec3* pointB)
{
    if ((uint32_t)map >= (uint32_t)MAX_BLOCK_MAPS || x < 0 || CellKind(propWord) != CELL_KIND_BLOCK ||
        (part & PART_NUMBER_VALID) == 0)
        return 0;
    const int32_t n = part & 0xFFFF;
    if (!IsBreakablePartNumber(n))
        return 0;
    // The event carries the prop word as it was before this break, together with the part number.
    if (isHost)
        PostPropHitEvent(map, x, y, z, (int32_t)propWord, n, pointA, pointB);
    // Part n is bit 16 + n, so part 3 sets 0x80000. The new word is built from propWord and not
    // from the stored cell, so the caller must pass the current word or earlier breaks are lost.
    StorePropCell(map, x, y, z, propWord | (0x10000u << n));
    return 1;
}
