// Building quarter turns and tiles.
#include "world/building_rotation.h"

#include <cstdlib>
#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/invariant.h"
#include "foundation/kept_tables.h"
#include "world/block_map.h"
#include "world/block_type_setup.h"
#include "world/block_types.h"
#include "world/building_prep.h"
#include "world/mesh_tables.h"

BuildingBox buildingBoxes[MAX_BUILDING_BOXES];
BuildingTileFloor* buildingTiles;

namespace {

using BuildingCellFloor = BuildingCell[MAX_BUILDING_ROWS][MAX_BUILDING_COLUMNS];

// The unturned cells while the turn writes the turned ones.
BuildingCellFloor* turnScratch;

// Bits 24 and 25 of an item-set value count its quarter turns, 0 to 3. The rest of the value
// passes through a turn untouched.
constexpr uint32_t ITEM_SET_TURNS_MASK = 0x03000000u;
constexpr int ITEM_SET_TURNS_SHIFT = 24;
// Both bits set with nothing below them is the marker the turn leaves where a deep prop used to
// start. The tile step treats a prop value with both bits set like an empty one.
constexpr uint32_t KIND_BITS = 0xC0000000u;

bool IsBlockTypeReference(int32_t v)
{
    return ((uint32_t)v & CELL_KIND_MASK) == CELL_KIND_BLOCK;
}

// Side face entries carried a quarter turn: +z to -x, -x to -z, -z to +x,
// +x to +z; bottom, top and the extras stay.
void TurnFaces(int16_t out[8], const int16_t in[8])
{
    // out and in must be separate arrays: out[1] is written before in[1] is read, so turning in
    // place would lose the +z entry.
    out[0] = in[0];
    out[1] = in[4];
    out[2] = in[1];
    out[3] = in[2];
    out[4] = in[3];
    for (int k = 5; k < 8; k++)
        out[k] = in[k];
}

// A block or prop value turned: a block-type reference keeps only the kind
// bit and its id, the id stepped to the next quarter turn of its group when
// it is a turnable type. *column is where the turned value's origin lands:
// a type deeper than one cell moves its origin back by its depth.
int32_t TurnBlockValue(int32_t value, int32_t S, int32_t r, int32_t* column)
{
    *column = S - r - 1;
    if (!IsBlockTypeReference(value))
        return value;
    int32_t id = value & (int32_t)CELL_BLOCK_TYPE_MASK;
    int32_t size[3];
    // The block covers rows r to r + depth - 1, which become columns S - r - depth to S - r - 1,
    // and its origin is the lowest of them. With S = 10, r = 2 and depth 3 it covered rows 2 to 4
    // and now starts at column 5.
    GetBlockTypeSize(id, size);
    // A type is at least one cell deep (a type without geometry reads 0).
    *column = S - r - (size[2] > 1 ? size[2] : 1);
    // Turnable types lie in groups of four whose first id is a multiple of 4, so the last one
    // wraps to the first: 5 becomes 6, and 7 becomes 4. Ids outside the range have no turned
    // variant and stay.
    if (id >= rotatableTypesFirst && id < rotatableTypesEnd)
        id = ((id + 1) % 4 == 0) ? id - 3 : id + 1;
    return (int32_t)(CELL_KIND_BLOCK | (uint32_t)id);
}

// Adds one quarter turn modulo 4, so a count of 3 returns to 0. A zero value means no item set and
// has to stay zero, or the added turn bit would make an empty cell look filled.
int32_t TurnItemSet(int32_t v)
{
    if (v == 0)
        return 0;
    const uint32_t u = (uint32_t)v;
    const uint32_t turns = (((u & ITEM_SET_TURNS_MASK) >> ITEM_SET_TURNS_SHIFT) + 1) & 3;
    return (int32_t)((u & ~ITEM_SET_TURNS_MASK) | (turns << ITEM_SET_TURNS_SHIFT));
}

// Takes whichever table is still missing, so a call after a partial failure retries just that one.
// Both callers give up without changing anything when it returns false.
bool EnsureTables()
{
    if (!buildingTiles)
        buildingTiles = (BuildingTileFloor*)ZDTakeTable(MAX_BUILDING_FLOORS * sizeof(BuildingTileFloor));
    if (!turnScratch)
        turnScratch = (BuildingCellFloor*)ZDTakeTable(MAX_BUILDING_FLOORS * sizeof(BuildingCellFloor));
    if (!buildingTiles || !turnScratch)
    {
        vl_debug_log("building tiles: out of memory");
        return false;
    }
    return true;
}

// The working grid's sizes are checked by the building loader; a grid
// outside them is a fault of ours.
void CheckGridSize(const BuildingGrid& g)
{
    // Rows and columns are used up to and including the size, because of the extra wall row and
    // column, so a size must stay below its maximum. Floors run to floors - 1 and may fill the
    // table.
    VL_ASSERT(g.sizeX >= 0 && g.sizeX < MAX_BUILDING_COLUMNS);
    VL_ASSERT(g.sizeY >= 0 && g.sizeY < MAX_BUILDING_ROWS);
    VL_ASSERT(g.floors >= 0 && g.floors <= MAX_BUILDING_FLOORS);
}

// Gives equal combinations of texture, build block and part the same layer, so repeated walls do
// not use up the table. When no further layer can be named, the result is 0 and the wall shares
// layer 0.
int32_t FindOrAddWallLayer(int32_t texture, int32_t buildBlock, int32_t part)
{
    for (int32_t i = 0; i < wallTextureLayerCount; i++)
    {
        const WallTextureLayer& l = wallTextureLayers[i];
        if (l.texture == texture && l.buildBlock == buildBlock && l.part == part)
            return i;
    }
    if (wallTextureLayerCount >= WALL_LAYER_REFERENCE_LIMIT || wallTextureLayerCount >= MAX_WALL_TEXTURE_LAYERS)
        return 0;
    const int32_t i = wallTextureLayerCount++;
    wallTextureLayers[i] = WallTextureLayer{texture, buildBlock, part};
    return i;
}

} // namespace

// Works from a copy: the used cells go to the scratch, the grid is cleared, and each old cell is
// written to its turned place. With sizeY 4 and sizeX 6, row 1, column 2 goes to row 2, column 2,
// and the sizes become sizeX 4 and sizeY 6.
void RotateBuildingQuarterTurn()
{
    if (!EnsureTables())
        return;
    BuildingGrid& g = workingBuilding;
    CheckGridSize(g);
    const int32_t S = g.sizeY;
    const int32_t X = g.sizeX;
    const int32_t floors = g.floors;
    // The cleared square spans the larger size, so it covers the old and the turned outline. Cells
    // left uncleared would fail the emptiness tests below and keep stale walls.
    const int32_t side = S > X ? S : X;

    BuildingBox boxes[MAX_BUILDING_BOXES];
    std::memcpy(boxes, buildingBoxes, sizeof(boxes));
    for (int32_t f = 0; f < floors; f++)
    {
        for (int32_t r = 0; r <= S; r++)
            std::memcpy(turnScratch[f][r], g.cells[f][r], sizeof(BuildingCell) * (size_t)(X + 1));
        for (int32_t r = 0; r <= side; r++)
            std::memset(g.cells[f][r], 0, sizeof(BuildingCell) * (size_t)(side + 1));
    }

    for (int32_t f = 0; f < floors; f++)
    {
        for (int32_t r = 0; r <= S; r++)
        {
            for (int32_t c = 0; c <= X; c++)
            {
                const BuildingCell& old = turnScratch[f][r][c];
                BuildingCell* row = g.cells[f][c];
                // Row S is the wall row beyond the interior. It has no contents to turn and only
                // hands its wallZ on below.
                if (r < S)
                {
                    int32_t n;
                    const int32_t block = TurnBlockValue(old.block, S, r, &n);
                    // A deep block near the last rows would land before
                    // column 0: dropped rather than written outside the grid.
                    if (n >= 0 && n < MAX_BUILDING_COLUMNS && row[n].block == 0)
                    {
                        row[n].block = block;
                        TurnFaces(row[n].faceData, old.faceData);
                    }
                    // The prop has its own depth, so n is worked out again and may differ from the
                    // block's column.
                    const int32_t prop = TurnBlockValue(old.prop, S, r, &n);
                    if (n >= 0 && n < MAX_BUILDING_COLUMNS && row[n].prop == 0)
                    {
                        row[n].prop = prop;
                        TurnFaces(row[n].propFaceData, old.propFaceData);
                    }
                    BuildingCell& dest = row[S - r - 1];
                    // The cell where a deep prop started before its origin
                    // moved keeps a marker so nothing else is put there.
                    if (IsBlockTypeReference(prop) && dest.prop == 0)
                        dest.prop = (int32_t)KIND_BITS;
                    // These fields belong to the single cell and map one to one onto column S - r
                    // - 1, so no emptiness test is needed.
                    dest.buildBlock = old.buildBlock;
                    dest.wallZ = old.wallX;
                    dest.openBelow = old.openBelow;
                    dest.itemSet = TurnItemSet(old.itemSet);
                }
                // A low-z edge turns into the low-x edge one column further than the cell itself.
                // With S = 4, the wall of row 0 goes to column 4, the wall column, and that of row
                // 4 to column 0.
                row[S - r].wallX = old.wallZ;
            }
        }
    }

    for (int b = 0; b < MAX_BUILDING_BOXES; b++)
    {
        const BuildingBox& o = boxes[b];
        // The far z end of the box becomes its low x, and width and depth change places. With S =
        // 10, a box at x 1, z 2 with w 4, d 3 ends at x 5, z 1 with w 3, d 4.
        buildingBoxes[b] = BuildingBox{S - o.z - o.d, o.y, o.x, o.d, o.h, o.w};
    }
    g.sizeX = S;
    g.sizeY = X;
}

// Runs in two passes: the first copies the whole grid, the second reads walls from neighbouring
// tiles and rewrites side faces. Faces are copied afresh from workingBuilding each time, so a
// repeated call does not take earlier layer references for textures.
void BuildBuildingTiles()
{
    if (!EnsureTables())
        return;
    const BuildingGrid& g = workingBuilding;
    CheckGridSize(g);
    for (int32_t f = 0; f < g.floors; f++)
    {
        for (int32_t r = 0; r <= g.sizeY; r++)
        {
            for (int32_t c = 0; c <= g.sizeX; c++)
            {
                const BuildingCell& cell = g.cells[f][r][c];
                BuildingTile& t = buildingTiles[f][r][c];
                t.block = cell.block;
                t.prop = cell.prop;
                t.buildBlock = cell.buildBlock;
                t.wallZ = cell.wallZ;
                t.wallX = cell.wallX;
                t.openBelow = cell.openBelow;
                std::memcpy(t.faceData, cell.faceData, sizeof(t.faceData));
                std::memcpy(t.propFaceData, cell.propFaceData, sizeof(t.propFaceData));
                t.itemSet = cell.itemSet;
                if (f >= g.floors - 1)
                {
                    t.openAbove = 1;
                }
                else
                {
                    const BuildingCell& above = g.cells[f + 1][r][c];
                    // The top counts as closed only when the cell above has both a block and a
                    // prop and is not open below.
                    t.openAbove = (above.block == 0 || above.prop == 0 || above.openBelow != 0) ? 1 : 0;
                }
            }
        }
    }

    for (int32_t f = 0; f < g.floors; f++)
    {
        for (int32_t r = 0; r <= g.sizeY; r++)
        {
            for (int32_t c = 0; c <= g.sizeX; c++)
            {
                BuildingTile& t = buildingTiles[f][r][c];
                // The whole word is compared, so a cube carrying further bits is passed over.
                if ((uint32_t)t.block != CELL_KIND_CUBE)
                    continue;
                const uint32_t prop = (uint32_t)t.prop;
                const int garageDoor = blockTypes[prop & CELL_BLOCK_TYPE_MASK].garageDoor != 0;
                // Wall layers go to cubes whose prop is empty, the composite prop, a marker or a
                // garage door. Other props leave the cube's faces as they are.
                if (!(prop == 0 || prop == (uint32_t)BUILDING_COMPOSITE_PROP || (prop & KIND_BITS) == KIND_BITS ||
                      garageDoor))
                    continue;
                // Faces 2 (-x) and 3 (-z) use the tile's own walls. Faces 1 (+z) and 4 (+x) lie on
                // the low edge of the next row or column, so the wall is read from that neighbour.
                for (int k = 1; k <= 4; k++)
                {
                    int32_t w = 0;
                    switch (k)
                    {
                    case 1:
                        w = r + 1 <= g.sizeY ? buildingTiles[f][r + 1][c].wallZ : 0;
                        break;
                    case 2:
                        w = t.wallX;
                        break;
                    case 3:
                        w = t.wallZ;
                        break;
                    default:
                        w = c + 1 <= g.sizeX ? buildingTiles[f][r][c + 1].wallX : 0;
                        break;
                    }
                    // Wall values 3 to 15 select parts 0 to 12, so a wall of 5 gives part 2. Lower
                    // values, 0 among them, leave the face's texture alone.
                    if (w < 3 || w > 15)
                        continue;
                    const int32_t layer = FindOrAddWallLayer((int32_t)(uint16_t)t.faceData[k], t.buildBlock, w - 3);
                    // The reference sets the sign bit of the 16-bit entry: layer 5 is stored as
                    // 0x8005 and reads as negative unless taken as unsigned.
                    t.faceData[k] = (int16_t)(WALL_LAYER_REFERENCE | layer);
                }
            }
        }
    }
}

// Clearing the pointers lets EnsureTables take new tables at the next turn or tiling. Pointers
// into buildingTiles kept elsewhere are invalid after this call.
void ResetBuildingRotation()
{
    ZDGiveBackTable(buildingTiles);
    buildingTiles = nullptr;
    ZDGiveBackTable(turnScratch);
    turnScratch = nullptr;
    std::memset(buildingBoxes, 0, sizeof(buildingBoxes));
}
