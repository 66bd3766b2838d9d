/*
 * Turns the cells of a block map into plain geometry around a box, in two forms. The face path
 * walks the cells of the box, gives the words of both layers to AddLayerWord and ends in AddFace,
 * which welds corners into one shared vertex list; its coordinates count from the map's origin.
 * The edge path adds that origin itself and appends loose segments, with no welding and no test
 * for repeats. The caller owns the set or list that grows, and a MultiCellList on the stack
 * remembers, for one face query, which large blocks are done.
 */
#include "world/block_collision.h"

#include <cmath>

#include "world/block_staging.h"
#include "world/block_types.h"
#include "foundation/vec3_ops.h"

// The twelve cube edges (corner a, corner b) and the two cube faces that
// meet at each.
struct CubeEdge
{
    int32_t a, b;
    // These are the same numbers that CubeFaceShown takes as bits and AddCubeFaces uses to index
    // the face tables, so a new face order has to be made in all of them together.
    int32_t faceA, faceB;
};

// Entries 0 to 3 run round face 0, entries 8 to 11 run round face 5, and the middle four join
// corner n to corner n + 4.
static const CubeEdge CUBE_EDGES[12] = {
    {0, 1, 0, 3}, {1, 2, 0, 4}, {2, 3, 0, 1}, {3, 0, 0, 2}, {0, 4, 2, 3}, {1, 5, 3, 4},
    {2, 6, 1, 4}, {3, 7, 1, 2}, {4, 5, 3, 5}, {5, 6, 4, 5}, {6, 7, 1, 5}, {7, 4, 2, 5},
};

// A cube face counts when it is visible (bit b) and textured (bit 6 + b).
static int CubeFaceShown(CellValue w, int b)
{
    // For b = 2 the word needs bits 2 and 8 (0x004 and 0x100): 0x104 shows the face, 0x004 alone
    // does not.
    return (w & (1u << b)) && (w & (0x40u << b));
}

// Truncation toward zero of a cell coordinate, kept in a range that cannot
// overflow; everything outside the map is skipped by the caller anyway.
static int32_t TruncCell(float v)
{
    // Written as a negated test so that a NaN, which fails every comparison, lands here too
    // instead of reaching the integer cast. As a lower bound the callers raise -2 to 0; as an
    // upper bound it keeps their loops from running.
    if (!(v > -2.0f))
        return -2;
    if (v > 1.0e9f)
        return 1000000000;
    // Rounds toward zero, not down: -0.5 gives 0, so a box that ends half a cell below the map
    // still visits row 0, while -1.5 gives -1 and visits nothing.
    return (int32_t)v;
}

// ===========================================================================
// Faces
// ===========================================================================

static int SameVertex(const Vec3& a, const Vec3& b)
{
    return std::fabs((double)(a.x - b.x)) < FACE_WELD_TOLERANCE && std::fabs((double)(a.y - b.y)) < FACE_WELD_TOLERANCE &&
           std::fabs((double)(a.z - b.z)) < FACE_WELD_TOLERANCE;
}

static int32_t FindVertex(const BlockFaceSet* set, const Vec3& p)
{
    // The first vertex within tolerance wins. Nearness does not carry over from one pair to the
    // next, so a point close to two stored vertices gets the one added earlier.
    for (int32_t i = 0; i < set->vertexCount; ++i)
        if (SameVertex(set->vertices[i], p))
            return i;
    return -1;
}

static void AddEdge(BlockFaceSet* set, int32_t i0, int32_t i1)
{
    // Edges have no direction: two faces that share one may walk it opposite ways, as (4, 9) and
    // (9, 4), and it must still be stored once.
    for (int32_t e = 0; e < set->edgeCount; ++e) {
        const int32_t a = set->edges[e][0], b = set->edges[e][1];
        if ((a == i0 && b == i1) || (a == i1 && b == i0))
            return;
    }
    // With the edge list full the face stays in the set and just this edge is left out.
    if (set->edgeCount >= FACE_SET_MAX_EDGES)
        return;
    set->edges[set->edgeCount][0] = i0;
    set->edges[set->edgeCount][1] = i1;
    set->edgeCount += 1;
}

// Welds the four corners and appends the face with its edges. A face whose
// new corners do not all fit the vertex list is dropped whole.
static void AddFace(BlockFaceSet* set, const Vec3 corners[4], const Vec3& normal)
{
    if (set->faceCount >= FACE_SET_MAX_FACES)
        return;
    // Counts the new vertices before anything is written, so that a refused face leaves the set
    // untouched.
    int32_t needed = 0;
    for (int k = 0; k < 4; ++k) {
        int known = FindVertex(set, corners[k]) >= 0;
        // A corner that repeats an earlier corner of the same face takes no room of its own: a
        // quad with two equal corners, new to the set, needs 3 vertices, not 4.
        for (int j = 0; j < k && !known; ++j)
            if (SameVertex(corners[j], corners[k]))
                known = 1;
        if (!known)
            ++needed;
    }
    // With 2046 vertices stored, a face that needs 2 new ones still fits; one that needs 3 would
    // reach 2049 and is dropped.
    if (set->vertexCount + needed > FACE_SET_MAX_VERTICES)
        return;

    int32_t index[4];
    for (int k = 0; k < 4; ++k) {
        // Looks again rather than reusing the count above, because corners added by earlier turns
        // of this loop must now be found as well.
        int32_t i = FindVertex(set, corners[k]);
        if (i < 0) {
            i = set->vertexCount;
            set->vertices[i] = corners[k];
            set->vertexCount += 1;
        }
        index[k] = i;
    }
    BlockFace& f = set->faces[set->faceCount];
    f.cornerCount = 4;
    for (int k = 0; k < 4; ++k)
        f.corners[k] = index[k];
    f.normal = normal;
    set->faceCount += 1;
    // The mask closes the outline: after corner 3 the next index is (3 + 1) & 3 = 0.
    for (int k = 0; k < 4; ++k)
        AddEdge(set, index[k], index[(k + 1) & 3]);
}

void AddCubeFaces(BlockFaceSet* set, int32_t x, int32_t y, int32_t z, CellValue cubeWord, float cellSize)
{
    for (int b = 0; b < 6; ++b) {
        // Shown faces are added whatever their place in the box, unlike the polygons of a
        // BlockType. The fullness test saves the corner work for a face that AddFace would refuse.
        if (!CubeFaceShown(cubeWord, b) || set->faceCount >= FACE_SET_MAX_FACES)
            continue;
        Vec3 corners[4];
        for (int k = 0; k < 4; ++k) {
            const Vec3& c = CUBE_CORNERS[CUBE_FACE_CORNERS[b][k]];
            // The cell number is added before scaling. With whole-number corner offsets both
            // neighbours then compute the same shared corner: cell 4 with offset 1 and cell 5 with
            // offset 0 each give 5 * cellSize.
            corners[k] = Vec3{((float)x + c.x) * cellSize, ((float)y + c.y) * cellSize, ((float)z + c.z) * cellSize};
        }
        AddFace(set, corners, CUBE_FACE_NORMALS[b]);
    }
}

void AddBlockTypeFaces(BlockFaceSet* set, int32_t x, int32_t y, int32_t z, CellValue blockWord, float cellSize,
                       const Vec3* boxMin, const Vec3* boxMax)
{
    const BlockType& bt = blockTypes[blockWord & CELL_BLOCK_TYPE_MASK];
    for (int32_t i = 0; i < bt.polygonCount && set->faceCount < FACE_SET_MAX_FACES; ++i) {
        Vec3 c[4];
        for (int k = 0; k < 4; ++k) {
            const Vec3& p = bt.positions[bt.polygonCorners[i][k]];
            c[k] = Vec3{((float)x + p.x) * cellSize, ((float)y + p.y) * cellSize, ((float)z + p.z) * cellSize};
        }
        // Builds the polygon's own bounding box, so the tests below are coarse: a slanted polygon
        // whose bounds overlap the query box is kept even if its surface misses it.
        Vec3 lo = c[0], hi = c[0];
        for (int k = 1; k < 4; ++k) {
            lo.x = c[k].x < lo.x ? c[k].x : lo.x;
            lo.y = c[k].y < lo.y ? c[k].y : lo.y;
            lo.z = c[k].z < lo.z ? c[k].z : lo.z;
            hi.x = c[k].x > hi.x ? c[k].x : hi.x;
            hi.y = c[k].y > hi.y ? c[k].y : hi.y;
            hi.z = c[k].z > hi.z ? c[k].z : hi.z;
        }
        // The comparisons are strict, so a polygon that merely touches the query box is kept.
        if (lo.x > boxMax->x || hi.x < boxMin->x)
            continue;
        if (lo.z > boxMax->z || hi.z < boxMin->z)
            continue;
        if (lo.y > boxMax->y || hi.y < boxMin->y)
            continue;
        // The order of the operands sets the side the normal points to: corners (0,0,0), (1,0,0),
        // (1,1,0) give one towards -z. Corner 3 has no part in it.
        const Vec3 normal = VecNormalized(VecCross(VecSub(c[2], c[0]), VecSub(c[1], c[0])));
        AddFace(set, c, normal);
    }
}

// Multi-cell blocks already added in one query: origin cell and layer.
struct MultiCellEntry
{
    // The layer (0 cells, 1 props) belongs to the key, because both layers may have a block with
    // the same origin cell.
    int32_t x, y, z, layer;
};

struct MultiCellList
{
    int32_t count;
    MultiCellEntry entries[MULTI_CELL_LIST_SIZE];
};

// 1 when the block at (x, y, z) in the layer was already added; otherwise
// records it (while there is room) and returns 0.
static int SeenOrRecord(MultiCellList* list, int32_t x, int32_t y, int32_t z, int32_t layer)
{
    for (int32_t i = 0; i < list->count; ++i) {
        const MultiCellEntry& e = list->entries[i];
        if (e.x == x && e.y == y && e.z == z && e.layer == layer)
            return 1;
    }
    // Once the list is full, a block that is not in it is reported as new at each of its cells.
    if (list->count < MULTI_CELL_LIST_SIZE)
        list->entries[list->count++] = MultiCellEntry{x, y, z, layer};
    return 0;
}

static void AddLayerWord(BlockFaceSet* set, MultiCellList* seen, int32_t map, int32_t x, int32_t y, int32_t z,
                         CellValue w, int32_t layer, float cellSize, const Vec3* boxMin, const Vec3* boxMax)
{
    const CellValue kind = CellKind(w);
    if (kind == CELL_KIND_CUBE) {
        AddCubeFaces(set, x, y, z, w, cellSize);
    } else if (kind == CELL_KIND_BLOCK) {
        int32_t size[3];
        GetBlockTypeSize((int32_t)(w & CELL_BLOCK_TYPE_MASK), size);
        // A block of one cell is met once per query, so it skips the list and leaves the room to
        // larger ones, which can be reached through several cells.
        if ((size[0] == 1 && size[1] == 1 && size[2] == 1) || !SeenOrRecord(seen, x, y, z, layer))
            AddBlockTypeFaces(set, x, y, z, w, cellSize, boxMin, boxMax);
    } else if (kind == CELL_KIND_EXTENSION) {
        // An extension word holds its offset from the origin cell: at (7, 2, 5) with offset (2, 0,
        // 1) the origin is (5, 2, 4). That cell may lie outside the box, which is why extensions
        // are followed here.
        const int32_t ox = x - ExtensionDx(w), oy = y - ExtensionDy(w), oz = z - ExtensionDz(w);
        if (SeenOrRecord(seen, ox, oy, oz, layer))
            return;
        // The origin has to be read from the layer the extension came from; the other layer may
        // hold something unrelated there.
        const CellValue origin = layer == 0 ? GetCell(map, ox, oy, oz) : GetPropCell(map, ox, oy, oz);
        if (CellKind(origin) == CELL_KIND_BLOCK)
            AddBlockTypeFaces(set, ox, oy, oz, origin, cellSize, boxMin, boxMax);
    }
}

void CollectBlockFaces(BlockFaceSet* set, int32_t map, const Vec3* boxMin, const Vec3* boxMax)
{
    // Emptied before the map check, so that a bad map number answers with an empty set and not the
    // previous query's faces.
    set->vertexCount = 0;
    set->faceCount = 0;
    set->edgeCount = 0;
    if ((uint32_t)map >= (uint32_t)MAX_BLOCK_MAPS)
        return;
    const BlockMap& bm = blockMaps[map];
    const float k = bm.cellsPerUnit;
    // The box is already in the map's frame, so no origin is subtracted. With 2 cells per unit, x
    // from 1.2 to 2.3 scales to 2.4 and 4.6 and visits cells 2 to 4.
    const int32_t x0 = TruncCell(boxMin->x * k), x1 = TruncCell(boxMax->x * k);
    const int32_t y0 = TruncCell(boxMin->y * k), y1 = TruncCell(boxMax->y * k);
    const int32_t z0 = TruncCell(boxMin->z * k), z1 = TruncCell(boxMax->z * k);

    MultiCellList seen;
    // Setting the count is enough; entries at or past it are not read.
    seen.count = 0;
    // Both ends are cut to the map, whose sizes are in chunks of 64 cells, so a huge box costs no
    // more than the whole map.
    for (int32_t y = y0 < 0 ? 0 : y0; y <= y1 && y < 64 * bm.sizeY; ++y)
        for (int32_t z = z0 < 0 ? 0 : z0; z <= z1 && z < 64 * bm.sizeZ; ++z)
            for (int32_t x = x0 < 0 ? 0 : x0; x <= x1 && x < 64 * bm.sizeX; ++x) {
                const int32_t b = GetBrickIndex(map, x, y, z);
                if (b < 0)
                    continue;
                const int32_t slot = BrickSlot(x, y, z);
                const CellValue w = bricks[b].cells[slot];
                if (w != 0)
                    AddLayerWord(set, &seen, map, x, y, z, w, 0, bm.cellSize, boxMin, boxMax);
                const CellValue p = bricks[b].props[slot];
                if (p != 0)
                    AddLayerWord(set, &seen, map, x, y, z, p, 1, bm.cellSize, boxMin, boxMax);
            }
}

// ===========================================================================
// Edges
// ===========================================================================

static void AppendSegment(BlockEdgeList* list, const Vec3& a, const Vec3& b)
{
    // Also refuses a negative count, which would otherwise index in front of the array.
    if (list->count < 0 || list->count >= EDGE_LIST_MAX_SEGMENTS)
        return;
    list->segments[list->count].start = a;
    list->segments[list->count].end = b;
    list->count += 1;
}

void AddCubeEdges(BlockEdgeList* list, int32_t map, const int32_t cell[3], CellValue cubeWord, float cellSize)
{
    if ((uint32_t)map >= (uint32_t)MAX_BLOCK_MAPS)
        return;
    const Vec3& origin = blockMaps[map].origin;
    const Vec3 base{origin.x + (float)cell[0] * cellSize, origin.y + (float)cell[1] * cellSize,
                    origin.z + (float)cell[2] * cellSize};
    for (const CubeEdge& e : CUBE_EDGES) {
        // An edge counts where both faces that meet at it are shown. A cube with all six faces
        // gives 12 segments; hiding one face removes its four edges and leaves 8.
        if (!CubeFaceShown(cubeWord, e.faceA) || !CubeFaceShown(cubeWord, e.faceB))
            continue;
        const Vec3& ca = CUBE_CORNERS[e.a];
        const Vec3& cb = CUBE_CORNERS[e.b];
        AppendSegment(list, Vec3{base.x + ca.x * cellSize, base.y + ca.y * cellSize, base.z + ca.z * cellSize},
                      Vec3{base.x + cb.x * cellSize, base.y + cb.y * cellSize, base.z + cb.z * cellSize});
    }
}

void AddBlockTypeEdges(BlockEdgeList* list, int32_t map, const int32_t cell[3], CellValue cellWord, float cellSize)
{
    if ((uint32_t)map >= (uint32_t)MAX_BLOCK_MAPS)
        return;
    const BlockType& bt = blockTypes[cellWord & CELL_BLOCK_TYPE_MASK];
    const Vec3& origin = blockMaps[map].origin;
    const Vec3 base{origin.x + (float)cell[0] * cellSize, origin.y + (float)cell[1] * cellSize,
                    origin.z + (float)cell[2] * cellSize};
    for (int32_t i = 0; i < bt.polygonCount; ++i) {
        Vec3 c[4];
        for (int k = 0; k < 4; ++k) {
            const Vec3& p = bt.positions[bt.polygonCorners[i][k]];
            c[k] = Vec3{base.x + p.x * cellSize, base.y + p.y * cellSize, base.z + p.z * cellSize};
        }
        // Polygons are outlined one by one, so an edge shared by two is appended twice. At four
        // segments each, 64 polygons fill an empty list.
        for (int k = 0; k < 4; ++k)
            AppendSegment(list, c[k], c[(k + 1) & 3]);
    }
}

void CollectBlockEdges(BlockEdgeList* list, int32_t map, const Vec3* boxMin, const Vec3* boxMax)
{
    // Returns without touching the list, and the count is not reset below either, so the results
    // of several maps can be gathered into one list.
    if ((uint32_t)map >= (uint32_t)MAX_BLOCK_MAPS)
        return;
    const BlockMap& bm = blockMaps[map];
    const float k = bm.cellsPerUnit;
    // The box comes in world coordinates and is moved into the map's frame here, the opposite of
    // CollectBlockFaces. Only the origin is used; the map's rotation is not applied.
    const int32_t x0 = TruncCell((boxMin->x - bm.origin.x) * k), x1 = TruncCell((boxMax->x - bm.origin.x) * k);
    const int32_t y0 = TruncCell((boxMin->y - bm.origin.y) * k), y1 = TruncCell((boxMax->y - bm.origin.y) * k);
    const int32_t z0 = TruncCell((boxMin->z - bm.origin.z) * k), z1 = TruncCell((boxMax->z - bm.origin.z) * k);
    for (int32_t y = y0 < 0 ? 0 : y0; y <= y1 && y < 64 * bm.sizeY; ++y)
        for (int32_t z = z0 < 0 ? 0 : z0; z <= z1 && z < 64 * bm.sizeZ; ++z)
            for (int32_t x = x0 < 0 ? 0 : x0; x <= x1 && x < 64 * bm.sizeX; ++x) {
                const int32_t b = GetBrickIndex(map, x, y, z);
                if (b < 0)
                    continue;
                const int32_t cell[3] = {x, y, z};
                const int32_t slot = BrickSlot(x, y, z);
                const CellValue words[2] = {bricks[b].cells[slot], bricks[b].props[slot]};
                // Extension cells add nothing, so a block of several cells is outlined when its
                // origin cell is inside the box.
                for (CellValue w : words) {
                    if (CellKind(w) == CELL_KIND_CUBE)
                        AddCubeEdges(list, map, cell, w, bm.cellSize);
                    else if (CellKind(w) == CELL_KIND_BLOCK)
                        AddBlockTypeEdges(list, map, cell, w, bm.cellSize);
                }
            }
}
