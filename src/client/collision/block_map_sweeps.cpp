// Moving spheres against cube cells, block cells, fixture shapes, whole
// block maps and the world.
//
// Index of sections:
//   [SECTION] Cells and fixtures
//   [SECTION] One block map
//   [SECTION] The world
#include "collision/block_map_sweeps.h"

#include "collision/map_cells.h"
#include "collision/sphere_sweeps.h"
#include "collision/trace.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "models/item_sets.h"
#include "records/item.h"
#include "world/block_types.h"
#include "world/hull_shape.h"
#include "world/terrain_query.h"

// [SECTION] Cells and fixtures

// The nearest contact of one call.
struct SweepBest
{
    Vec3 point;
    Vec3 normal;
    float distance;
};

static int SweepKeep(SweepBest* best, const Vec3& start, const Vec3& end, float radius, const Vec3& a, const Vec3& b,
                     const Vec3& c)
{
    Vec3 p, n;
    float d;
    if (!SweepSphereTriangle(&p, &n, &d, &start, &end, radius, &a, &b, &c) || !(d < best->distance))
        return 0;
    best->point = p;
    best->normal = n;
    best->distance = d;
    return 1;
}

static int FinishSweep(const SweepBest& best, Vec3* point, Vec3* normal, float* distance)
{
    *distance = best.distance;
    if (best.distance >= SWEEP_NO_CONTACT)
        return 0;
    *point = best.point;
    *normal = best.normal;
    return 1;
}

int SweepSphereCube(Vec3* point, Vec3* normal, float* distance, const Vec3* start, const Vec3* end, float radius,
                    const int32_t cell[3], uint32_t cellValue, float cellSize)
{
    SweepBest best{{}, {}, SWEEP_NO_CONTACT};
    for (int f = 0; f < 6; ++f) {
        if (!(cellValue & (1u << f)) || !(cellValue & (0x40u << f)))
            continue;  // hidden, or without a face texture
        Vec3 q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = CellPoint(cell, CUBE_CORNERS[CUBE_FACE_CORNERS[f][k]], cellSize);
        SweepKeep(&best, *start, *end, radius, q[0], q[1], q[2]);
        SweepKeep(&best, *start, *end, radius, q[0], q[2], q[3]);
    }
    return FinishSweep(best, point, normal, distance);
}

int SweepSphereBlock(Vec3* point, Vec3* normal, float* distance, int32_t* blockPart, const Vec3* start,
                     const Vec3* end, float radius, const int32_t cell[3], uint32_t cellValue, float cellSize)
{
    SweepBest best{{}, {}, SWEEP_NO_CONTACT};
    int32_t part = -1;
    const BlockType& bt = blockTypes[cellValue & CELL_BLOCK_TYPE_MASK];
    for (int32_t k = 0; k < bt.polygonCount; ++k) {
        Vec3 c[4];
        for (int i = 0; i < 4; ++i) {
            VL_ASSERT_INDEX(bt.polygonCorners[k][i], bt.vertexCount);
            c[i] = CellPoint(cell, bt.positions[bt.polygonCorners[k][i]], cellSize);
        }
        if (SweepKeep(&best, *start, *end, radius, c[0], c[1], c[2]))
            part = k;
        if (SweepKeep(&best, *start, *end, radius, c[0], c[2], c[3]))
            part = k;
    }
    for (int32_t k = 0; k < bt.partCount; ++k) {
        if (BlockPartBroken(cellValue, k))
            continue;
        Vec3 p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = CellPoint(cell, bt.parts[k].corners[i], cellSize);
        // Both windings: a part stops the sphere from either side.
        static const int triangles[4][3] = {{0, 1, 2}, {0, 2, 3}, {3, 2, 1}, {3, 1, 0}};
        for (const auto& t : triangles)
            if (SweepKeep(&best, *start, *end, radius, p[t[0]], p[t[1]], p[t[2]]))
                part = (int32_t)BLOCK_PART_FLAG + k;
    }
    if (blockPart != nullptr && best.distance < SWEEP_NO_CONTACT)
        *blockPart = part;
    return FinishSweep(best, point, normal, distance);
}

int SweepSphereHullShape(Vec3* point, Vec3* normal, float* distance, int shape, const Vec3* position,
                         const Mat3* rotation, const Vec3* start, const Vec3* end, float radius)
{
    VL_ASSERT_INDEX(shape, MAX_HULL_SHAPES);
    const HullShape& h = hullShapes[shape];
    const float b = h.bound;
    const float lo[3] = {position->x - b, position->y - b, position->z - b};
    const float hi[3] = {position->x + b, position->y + b, position->z + b};
    const float s[3] = {start->x, start->y, start->z}, e[3] = {end->x, end->y, end->z};
    for (int i = 0; i < 3; ++i)
        if (lo[i] > s[i] + radius && lo[i] > e[i] + radius)
            return 0;
    for (int i = 0; i < 3; ++i)
        if (hi[i] < s[i] - radius && hi[i] < e[i] - radius)
            return 0;
    SweepBest best{{}, {}, SWEEP_NO_CONTACT};
    *distance = SWEEP_NO_CONTACT;
    if (h.faceCount < 1)
        return 0;
    for (int32_t f = 0; f < h.faceCount && f < HULL_MAX_FACES; ++f) {
        const HullFace& face = h.faces[f];
        if (face.cornerCount < 3)
            continue;
        const int corners = face.cornerCount >= 4 ? 4 : 3;
        Vec3 c[4];
        for (int k = 0; k < corners; ++k) {
            VL_ASSERT_INDEX(face.corners[k], h.pointCount);
            c[k] = VecAdd(*position, VecFromFrame(*rotation, h.points[face.corners[k]]));
        }
        SweepKeep(&best, *start, *end, radius, c[0], c[1], c[2]);
        if (corners == 4)
            SweepKeep(&best, *start, *end, radius, c[0], c[2], c[3]);
    }
    return FinishSweep(best, point, normal, distance);
}

// [SECTION] One block map

// The detail fields that belong to the map's best contact so far; copied
// into traceHit only with the contact they describe.
enum SweepDetailKind
{
    DETAIL_ITEM,     // cell, value 0, item set, turns and entry
    DETAIL_CUBE,     // cell and value (a cube has no block part)
    DETAIL_BLOCK,    // cell, value and block part
    DETAIL_FIXTURE,  // cell[0] = -1 and the fixture's shape
};

struct SweepDetails
{
    SweepDetailKind kind;
    int32_t cell[3];
    uint32_t cellValue;
    int32_t blockPart;
    int32_t itemSet;
    int32_t itemSetRotation;
    int32_t itemSetEntry;
    int32_t fixtureShape;
};

// The cell- or prop-layer value of a cell against the best so far.
static void SweepLayerValue(SweepBest* best, SweepDetails* details, int map, const int32_t cell[3], CellValue v,
                            int prop, const Vec3& start, const Vec3& end, float radius, float cellSize)
{
    Vec3 p, n;
    float d;
    int32_t part = -1;
    const CellValue kind = CellKind(v);
    const int32_t* tested = cell;
    CellValue value = v;
    int32_t origin[3];
    int found = 0;
    if (kind == CELL_KIND_CUBE) {
        found = SweepSphereCube(&p, &n, &d, &start, &end, radius, cell, v, cellSize);
    } else if (kind == CELL_KIND_BLOCK) {
        found = SweepSphereBlock(&p, &n, &d, &part, &start, &end, radius, cell, v, cellSize);
    } else if (kind == CELL_KIND_EXTENSION) {
        value = ExtensionOriginBlock(map, cell[0], cell[1], cell[2], v, prop, origin);
        tested = origin;
        found = value != 0 && SweepSphereBlock(&p, &n, &d, &part, &start, &end, radius, origin, value, cellSize);
    }
    if (!found || !(d < best->distance))
        return;
    *best = SweepBest{p, n, d};
    details->kind = kind == CELL_KIND_CUBE ? DETAIL_CUBE : DETAIL_BLOCK;
    for (int i = 0; i < 3; ++i)
        details->cell[i] = tested[i];
    details->cellValue = value;
    details->blockPart = part;
}

// Writes the details of the reported contact into traceHit.
static void ApplyDetails(const SweepDetails& d)
{
    if (d.kind == DETAIL_FIXTURE) {
        // A fixture is no block: x = -1 tells the caller there is nothing to
        // break. The item-set entry is cleared so that no detail of a contact
        // that lost (in an earlier map) is left behind.
        traceHit.cell[0] = -1;
        traceHit.fixtureShape = d.fixtureShape;
        traceHit.itemSetEntry = -1;
        return;
    }
    for (int i = 0; i < 3; ++i)
        traceHit.cell[i] = d.cell[i];
    traceHit.cellValue = d.cellValue;
    traceHit.fixtureShape = -1;
    if (d.kind == DETAIL_ITEM) {
        traceHit.itemSet = d.itemSet;
        traceHit.itemSetRotation = d.itemSetRotation;
        traceHit.itemSetEntry = d.itemSetEntry;
        return;
    }
    traceHit.itemSetEntry = -1;
    if (d.kind == DETAIL_BLOCK)
        traceHit.blockPart = d.blockPart;
}

// The map sweep with its details kept apart, so that SweepSphere can take
// them over only when this map's contact wins.
static int SweepSphereBlockMapDetails(Vec3* point, Vec3* normal, float* distance, SweepDetails* details, int map,
                                      const Vec3* start, const Vec3* end, float radius)
{
    *distance = SWEEP_NO_CONTACT;
    VL_ASSERT_INDEX(map, MAX_BLOCK_MAPS);
    const BlockMap& bm = blockMaps[map];
    if (bm.chunkIndex == nullptr)
        return 0;
    // A sweep wholly to one side of the map's box, by more than the radius,
    // meets nothing in it.
    if ((bm.boxMin.x > start->x + radius && bm.boxMin.x > end->x + radius) ||
        (bm.boxMin.y > start->y + radius && bm.boxMin.y > end->y + radius) ||
        (bm.boxMin.z > start->z + radius && bm.boxMin.z > end->z + radius) ||
        (bm.boxMax.x < start->x - radius && bm.boxMax.x < end->x - radius) ||
        (bm.boxMax.y < start->y - radius && bm.boxMax.y < end->y - radius) ||
        (bm.boxMax.z < start->z - radius && bm.boxMax.z < end->z - radius))
        return 0;

    const Vec3 L0 = MapLocalPoint(bm, *start), L1 = MapLocalPoint(bm, *end);
    const float cellSize = bm.cellSize;
    const Vec3 low = {(L0.x < L1.x ? L0.x : L1.x) - radius, (L0.y < L1.y ? L0.y : L1.y) - radius,
                      (L0.z < L1.z ? L0.z : L1.z) - radius};
    const Vec3 high = {(L0.x > L1.x ? L0.x : L1.x) + radius, (L0.y > L1.y ? L0.y : L1.y) + radius,
                       (L0.z > L1.z ? L0.z : L1.z) + radius};
    int32_t lo[3], hi[3];
    MapCellRange(bm, low, high, lo, hi);

    SweepBest best{{}, {}, SWEEP_NO_CONTACT};
    BlockMapCellWalk walk = StartBlockMapCellWalk(map, lo, hi);
    while (NextBlockMapCell(&walk)) {
        const Brick& brick = bricks[walk.brick];
        const int32_t slot = walk.slot;
        const int32_t* cell = walk.cell;
        const Vec3 anchor = CellAnchor(cell[0], cell[1], cell[2], cellSize);
        Vec3 p, n;
        float d;

        if (brick.itemSets[slot] != 0) {
            const CellItemSet cs = ReadCellItemSet(brick, slot);
            for (int32_t k = 0; k < cs.entries; ++k) {
                if (cs.spawned >> k & 1u)
                    continue;  // its item is out in the world and collides as an item
                const ItemSetEntry& entry = itemSets[cs.set].entries[k];
                if (entry.typeIndex < 0 || entry.typeIndex >= MAX_ITEM_TYPES)
                    continue;
                const ItemMesh& shape = itemTypes[entry.typeIndex].collisionMesh;
                if (shape.vertexCount < 1 || shape.vertices == nullptr || shape.vertexCount > SWEEP_MAX_PLACED_POINTS)
                    continue;
                Vec3 position;
                Mat3 rotation;
                PlaceItemSetEntry(&position, &rotation, entry, anchor, cs.turns, cs.turn);
                Vec3 placed[SWEEP_MAX_PLACED_POINTS];
                const PointList points{shape.vertexCount, shape.vertices};
                ZDTransformPoints(placed, &points, &position, &rotation);
                SweepHit hit;
                if (!SweepSphereMesh(&hit, &shape, placed, &L0, &L1, radius) || !(hit.distance < best.distance))
                    continue;
                best = SweepBest{hit.point, hit.normal, hit.distance};
                *details = SweepDetails{DETAIL_ITEM, {cell[0], cell[1], cell[2]}, 0, -1, cs.set, cs.turns, k, -1};
            }
        }

        const int32_t fixture = brick.fixtures[slot];
        if (fixture > 0) {
            const int32_t shape = fixture & FIXTURE_SHAPE_MASK;
            Vec3 position;
            Mat3 rotation;
            PlaceFixture(&position, &rotation, fixture, anchor);
            if (SweepSphereHullShape(&p, &n, &d, shape, &position, &rotation, &L0, &L1, radius)) {
                // A fixture ends the sweep at its first contact, even when an
                // earlier cell gave a nearer one: a closed door or a traffic
                // light is what the body meets.
                *point = MapWorldPoint(bm, p);
                *normal = MapWorldVector(bm, n);
                *distance = d;
                details->kind = DETAIL_FIXTURE;
                details->fixtureShape = shape;
                return 1;
            }
        }

        SweepLayerValue(&best, details, map, cell, brick.cells[slot], 0, L0, L1, radius, cellSize);
        SweepLayerValue(&best, details, map, cell, brick.props[slot], 1, L0, L1, radius, cellSize);
    }
    if (best.distance >= SWEEP_NO_CONTACT)
        return 0;
    *point = MapWorldPoint(bm, best.point);
    *normal = MapWorldVector(bm, best.normal);
    *distance = best.distance;
    return 1;
}

int SweepSphereBlockMap(Vec3* point, Vec3* normal, float* distance, int map, const Vec3* start, const Vec3* end,
                        float radius)
{
    SweepDetails details{};
    if (!SweepSphereBlockMapDetails(point, normal, distance, &details, map, start, end, radius))
        return 0;
    ApplyDetails(details);
    return 1;
}

// [SECTION] The world

int SweepSphere(const Vec3* start, const Vec3* end, float radius)
{
    traceHit.fraction = 1.0f;
    traceHit.distance = SWEEP_NO_CONTACT;
    traceHit.fixtureShape = -1;
    traceHit.itemSetEntry = -1;

    const Vec3 boxMin = {(start->x < end->x ? start->x : end->x) - radius,
                         (start->y < end->y ? start->y : end->y) - radius,
                         (start->z < end->z ? start->z : end->z) - radius};
    const Vec3 boxMax = {(start->x > end->x ? start->x : end->x) + radius,
                         (start->y > end->y ? start->y : end->y) + radius,
                         (start->z > end->z ? start->z : end->z) + radius};

    // The gathered terrain (about 60 KB) is kept out of the call's frame;
    // collision queries are not re-entrant, so one list serves every call.
    static CollisionPolygonList terrain;
    terrain.vertexCount = 0;
    terrain.polygonCount = 0;
    terrain.extraCount = 0;
    CollectTerrainTriangles(&terrain, &boxMin, &boxMax);
    SweepHit hit;
    if (SweepSphereCollisionMesh(&hit, &terrain, start, end, radius) && hit.distance < traceHit.distance) {
        traceHit.point = hit.point;
        traceHit.normal = hit.normal;
        traceHit.distance = hit.distance;
        traceHit.blockMap = -1;  // the terrain is no map: nothing to break
    }

    for (int map = 0; map < MAX_BLOCK_MAPS; ++map) {
        if (!blockMaps[map].inUse)
            continue;
        Vec3 p, n;
        float d;
        SweepDetails details{};
        if (!SweepSphereBlockMapDetails(&p, &n, &d, &details, map, start, end, radius) || !(d < traceHit.distance))
            continue;
        traceHit.point = p;
        traceHit.normal = n;
        traceHit.distance = d;
        traceHit.blockMap = map;
        ApplyDetails(details);
    }
    return traceHit.distance < SWEEP_NO_CONTACT ? 1 : 0;
}
