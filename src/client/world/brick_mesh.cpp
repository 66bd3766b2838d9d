/*
 * Keeps the links between Bricks and the ring of quarter mesh records. A Brick's slot names a
 * record and the record names its Brick and quarter, so claiming and releasing must update both
 * sides. Records are handed out in ring order, which means a claim may take one that another
 * quarter still uses; that quarter's slot then falls back to BRICK_MESH_NONE.
 */
#include "world/brick_mesh.h"

#include "foundation/invariant.h"
#include "world/block_map.h"

BrickMesh* brickMeshes;
int32_t nextBrickMesh;

static void ReleaseQuarterGeometry(int32_t record)
{
    if (!geometrySlotRelease)
        return;
    geometrySlotRelease(POOL_QUARTER_VERTICES, record);
    geometrySlotRelease(POOL_QUARTER_INDICES, record);
    geometrySlotRelease(POOL_QUARTER_ADJACENCY, record);
}

void ReleaseBrickMesh(int32_t brick, int32_t quarter)
{
    if ((uint32_t)brick >= (uint32_t)MAX_BRICKS || (uint32_t)quarter >= (uint32_t)BRICK_QUARTERS || !bricks)
        return;
    const int32_t s = bricks[brick].meshSlots[quarter];
    VL_ASSERT(IsBrickMeshSlotState(s));
    bricks[brick].meshSlots[quarter] = BRICK_MESH_NONE;
    if (s >= 0 && brickMeshes) {
        brickMeshes[s].owner = -1;
        ReleaseQuarterGeometry(s);
    }
}

void HideBrickMeshPart(int32_t map, int32_t x, int32_t y, int32_t z, int32_t part)
{
    const int32_t b = GetBrickIndex(map, x, y, z);
    if (b < 0 || !brickMeshes)
        return;
    const int32_t s = bricks[b].meshSlots[CellQuarter(y)];
    VL_ASSERT(IsBrickMeshSlotState(s));
    if (s < 0)
        return;
    BrickMesh& m = brickMeshes[s];
    const int32_t count = m.partCount < BRICK_MESH_MAX_PARTS ? m.partCount : BRICK_MESH_MAX_PARTS;
    for (int32_t i = 0; i < count; ++i) {
        BrickMeshPart& p = m.parts[i];
        if (p.cellX == (x & 7) && p.cellY == (y & 7) && p.cellZ == (z & 7) && p.part == part)
            p.shown = 0;
    }
}

int32_t ClaimBrickMesh(int32_t brick, int32_t quarter)
{
    if (!brickMeshes || !bricks || (uint32_t)brick >= (uint32_t)MAX_BRICKS ||
        (uint32_t)quarter >= (uint32_t)BRICK_QUARTERS)
        return -1;
    // The mask wraps the ring, 1023 being followed by 0, and relies on MAX_BRICK_MESHES being a
    // power of two.
    const int32_t n = nextBrickMesh & (MAX_BRICK_MESHES - 1);
    BrickMesh& m = brickMeshes[n];
    const int32_t o = m.owner;
    VL_ASSERT(o >= -1 && o < MAX_BRICKS);
    // The old owner may have moved on to another record, so its slot is cleared only if it still
    // names n. This must precede the new assignment, or a quarter reclaiming its own record would
    // lose it.
    if (o >= 0 && (uint32_t)m.quarter < (uint32_t)BRICK_QUARTERS && bricks[o].meshSlots[m.quarter] == n)
        bricks[o].meshSlots[m.quarter] = BRICK_MESH_NONE;
    m.owner = brick;
    m.quarter = quarter;
    nextBrickMesh = (n + 1) & (MAX_BRICK_MESHES - 1);
    bricks[brick].meshSlots[quarter] = n;
    return n;
}

void ResetBrickMeshRing()
{
    nextBrickMesh = 0;
    if (!brickMeshes)
        return;
    for (int32_t n = 0; n < MAX_BRICK_MESHES; ++n) {
        // Compared with -1 because 0 is a real owner, Brick 0. The slots in the Bricks are not
        // touched here.
        if (brickMeshes[n].owner != -1)
            ReleaseQuarterGeometry(n);
        brickMeshes[n].owner = -1;
    }
}

void ResetBrickMeshes()
{
    if (!bricks)
        return;
    for (int32_t b = 0; b < brickPoolExtent; ++b) {
        Brick& br = bricks[b];
        if (!br.inUse)
            continue;
        for (int i = 0; i < BRICK_CELLS; ++i) {
            // True when the top three bits are 100, which is kind 4.
            if ((int32_t)br.props[i] < -0x60000000)
                br.props[i] &= ~CELL_BROKEN_PARTS_MASK;
            br.spawnMasks[i] = 0;
        }
        for (int32_t q = 0; q < BRICK_QUARTERS; ++q)
            ReleaseBrickMesh(b, q);
    }
}
