// Static sphere tests: the face, edge and point rules, the per-cell tests of
// a block map, the block-map queries, placed item shapes and vehicle faces.
//
// Index of sections:
//   [SECTION] Rules
//   [SECTION] Per-cell tests
//   [SECTION] Block maps
//   [SECTION] Placed shapes and vehicles
#include "collision/sphere_contacts.h"

#include <cmath>

#include "collision/map_cells.h"
#include "collision/trace.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "models/item_sets.h"
#include "records/item.h"
#include "records/vehicle.h"
#include "records/vehicle_model.h"
#include "sim/physics_helpers.h"
#include "sim/physics_node.h"
#include "sim/query_primitives.h"
#include "world/block_types.h"
#include "world/hull_shape.h"

// [SECTION] Rules

int CollideSphereTriangleFace(Vec3* point, const Vec3* n, float* distance, const Vec3* centre, float radius,
                              const Vec3* a, const Vec3* b, const Vec3* c)
{
    // Signed height of the centre over the face's plane, a true length only because n is a unit
    // vector. A negative value means the centre is behind the face, which is solid from the front
    // only.
    const float d = VecDot(VecSub(*centre, *a), *n);
    if (d > radius || d < 0.0f)
        return 0;
    // The probe straight back along the normal crosses the plane at the
    // foot of the perpendicular; it misses when the foot is outside.
    const Vec3 probeEnd = VecSub(*centre, VecScale(*n, radius));
    float fraction;
    // With the centre 0.3 in front and radius 0.5, the probe starts at side 0.3 and ends at side
    // -0.2, so it crosses at 0.3 / 0.5 = 0.6 of its length, which is the foot 0.3 away. A zero
    // radius gives a probe without length, which the segment test refuses.
    if (!SegmentHitsTriangle(point, n, &fraction, centre, &probeEnd, a, b, c))
        return 0;
    *distance = VecLength(VecSub(*point, *centre));
    return 1;
}

// Projects the centre onto the line through a and b, refuses a foot at or beyond either end, then
// compares the distance to that foot with the radius. For a (0, 0, 0), b (2, 0, 0), centre (0.5,
// 0.3, 0) and radius 0.5, the foot is (0.5, 0, 0), the distance 0.3 and the normal (0, 1, 0). The
// outputs are written only once the contact is certain.
int CollideSphereSegment(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, float radius, const Vec3* a,
                         const Vec3* b)
{
    const Vec3 ab = VecSub(*b, *a);
    const float length = VecLength(ab);
    // An edge whose ends coincide gets a zero direction instead of a division by zero; t is then 0
    // and the next test refuses it.
    const Vec3 e = length > 0.0f ? VecScale(ab, 1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
    // Because e has unit length, t is a distance along the edge, not a 0..1 parameter, and is
    // therefore compared with length.
    const float t = VecDot(VecSub(*centre, *a), e);
    if (t <= 0.0f || t >= length)
        return 0;  // the ends of an edge are never contact points
    const Vec3 q = VecAdd(*a, VecScale(e, t));
    *point = q;
    const Vec3 away = VecSub(*centre, q);
    const float dist = VecLength(away);
    // Strict, unlike the face rule's plane test: an edge that just touches the sphere at exactly
    // the radius is no contact.
    if (dist >= radius)
        return 0;
    *normal = dist > 0.0f ? VecScale(away, 1.0f / dist) : Vec3{0.0f, 0.0f, 0.0f};
    *distance = dist;
    return 1;
}

// Here *normal is both input and output. It must hold the triangle's unit normal on entry, stays
// as it is for a face contact, and is replaced by the direction from the edge for an edge contact.
// A caller looping over triangles has to set it again before each call.
int CollideSphereTriangle(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, float radius,
                          const Vec3* a, const Vec3* b, const Vec3* c)
{
    *distance = SWEEP_NO_CONTACT;
    // Copied because the edge loop may overwrite *normal, while the plane and face tests need the
    // caller's value.
    const Vec3 n = *normal;
    const float d = VecDot(VecSub(*centre, *a), n);
    if (d > radius || d < 0.0f)
        return 0;
    Vec3 foot;
    float footDistance;
    // The foot goes into locals first, since the face rule may write its point even when it then
    // reports a miss.
    if (CollideSphereTriangleFace(&foot, &n, &footDistance, centre, radius, a, b, c)) {
        *point = foot;
        *distance = footDistance;
        return 1;  // the face contact is never farther than an edge contact
    }
    const Vec3* edges[3][2] = {{a, b}, {b, c}, {c, a}};
    for (const auto& edge : edges) {
        Vec3 q, edgeNormal;
        float dist;
        // *distance still holds SWEEP_NO_CONTACT when the first edge is tried, so it doubles as
        // the best so far. The strict comparison leaves the earlier edge in place on a tie.
        if (CollideSphereSegment(&q, &edgeNormal, &dist, centre, radius, edge[0], edge[1]) && dist < *distance) {
            *point = q;
            *normal = edgeNormal;
            *distance = dist;
        }
    }
    return *distance < SWEEP_NO_CONTACT ? 1 : 0;
}

// The outputs are written only when p is inside the sphere, so a caller that tests several points
// must preset *penetration and compare it after each call; the return value tells nothing.
int CollideSpherePoint(Vec3* point, Vec3* normal, float* penetration, const Vec3* centre, float radius,
                       const Vec3* p)
{
    const Vec3 diff = VecSub(*centre, *p);
    const float dist = VecLength(diff);
    // For radius 0.5 and a point 0.2 from the centre the penetration is 0.3. A point exactly on
    // the surface writes nothing.
    if (radius > dist) {
        *normal = dist > 0.0f ? VecScale(diff, 1.0f / dist) : Vec3{0.0f, 0.0f, 0.0f};
        *point = *centre;
        *penetration = radius - dist;
    }
    return 0;
}

// [SECTION] Per-cell tests

// The nearest contact of one call of a per-cell test.
struct StaticContact
{
    Vec3 point;
    Vec3 normal;
    // Starts at SWEEP_NO_CONTACT and is only ever lowered by KeepIfNearer; while it still has that
    // value, point and normal mean nothing.
    float distance;
};

// The single place where a candidate replaces the best contact. The result says whether it did,
// which lets CollideSphereBlock record which quad or part the contact belongs to.
static int KeepIfNearer(StaticContact* best, const Vec3& point, const Vec3& normal, float distance)
{
    // On equal distances the earlier candidate stays, so the order in which faces and edges are
    // tried decides ties. Written as a negated comparison, it also refuses a distance that is not
    // a number.
    if (!(distance < best->distance))
        return 0;
    best->point = point;
    best->normal = normal;
    best->distance = distance;
    return 1;
}

// A face triangle under the face rule with the given normal.
static int TryFace(StaticContact* best, const Vec3& n, const Vec3& centre, float radius, const Vec3& a, const Vec3& b,
                   const Vec3& c)
{
    Vec3 foot;
    float d;
    // The short circuit matters: foot and d are set only when the face rule reports a hit. The
    // result is 1 only for a hit that is also nearer than the best so far.
    return CollideSphereTriangleFace(&foot, &n, &d, &centre, radius, &a, &b, &c) && KeepIfNearer(best, foot, n, d);
}

// An edge under the edge rule. It has no front or back of its own, so a caller that wants
// one-sided edges must check the side first, as TryQuadWithEdges does.
static int TryEdge(StaticContact* best, const Vec3& centre, float radius, const Vec3& a, const Vec3& b)
{
    Vec3 q, n;
    float d;
    return CollideSphereSegment(&q, &n, &d, &centre, radius, &a, &b) && KeepIfNearer(best, q, n, d);
}

// A quad face (p0, p1, p2, p3) with normal n, examined only while the centre
// lies strictly in front of its plane: its triangles (p0, p1, p2) and (p0,
// p2, p3), then its four edges. 1 when it improved best.
static int TryQuadWithEdges(StaticContact* best, const Vec3& n, const Vec3& centre, float radius, const Vec3& p0,
                            const Vec3& p1, const Vec3& p2, const Vec3& p3)
{
    // A centre exactly in the plane is refused here, although the face rule alone would accept a
    // height of 0. The same check keeps the edges from being felt from behind.
    if (!(VecDot(VecSub(centre, p0), n) > 0.0f))
        return 0;
    // Joined with | rather than ||, so that each of the six tests runs even after one has improved
    // the contact; a later one may be nearer still. The diagonal p0-p2 is not tried as an edge,
    // since it lies inside the face.
    int improved = TryFace(best, n, centre, radius, p0, p1, p2);
    improved |= TryFace(best, n, centre, radius, p0, p2, p3);
    improved |= TryEdge(best, centre, radius, p0, p1);
    improved |= TryEdge(best, centre, radius, p1, p2);
    improved |= TryEdge(best, centre, radius, p2, p3);
    improved |= TryEdge(best, centre, radius, p3, p0);
    return improved;
}

// Ends a per-cell test: the distance is written in either case, the point and normal only on
// contact, so a caller's earlier values survive a miss.
static int FinishContact(const StaticContact& best, Vec3* point, Vec3* normal, float* distance)
{
    *distance = best.distance;
    if (best.distance >= SWEEP_NO_CONTACT)
        return 0;
    *point = best.point;
    *normal = best.normal;
    return 1;
}

// Faces of a placed point set, front only, no edges: triangles (c0, c1, c2)
// and for four corners (c0, c2, c3), under the first triangle's normal.
static void TryPlacedFace(StaticContact* best, const Vec3& centre, float radius, const Vec3* c, int corners)
{
    Vec3 n;
    // Taken from the placed corners, so the normal is already in the frame of the centre and needs
    // no rotation. The corner order decides which side is solid.
    ZDComputeTriangleNormal(&n, &c[0], &c[1], &c[2]);
    TryFace(best, n, centre, radius, c[0], c[1], c[2]);
    if (corners == 4)
        TryFace(best, n, centre, radius, c[0], c[2], c[3]);
}

// Tests each usable face of the shape's parts with its corners placed by rotation and then origin.
// The centre must be in the same frame as origin; the block-map query passes both in map-local
// coordinates.
int CollideSphereItemTypeHull(Vec3* point, Vec3* normal, float* distance, int itemType, const Vec3* origin,
                              const Mat3* rotation, const Vec3* centre, float radius)
{
    StaticContact best{{}, {}, SWEEP_NO_CONTACT};
    *distance = SWEEP_NO_CONTACT;
    // The type index comes from item-set data, so one out of range counts as a type without a
    // shape instead of being asserted.
    if (itemType < 0 || itemType >= MAX_ITEM_TYPES)
        return 0;
    const ItemMesh& shape = itemTypes[itemType].collisionMesh;
    if (shape.vertexCount < 1 || shape.vertices == nullptr)
        return 0;
    // Limits the loop to the parts array whatever count the record holds; a negative count runs no
    // pass.
    const int32_t parts = shape.partCount < ITEM_MESH_MAX_PARTS ? shape.partCount : ITEM_MESH_MAX_PARTS;
    for (int32_t g = 0; g < parts; ++g) {
        const ItemMeshPart& part = shape.parts[g];
        for (int32_t f = 0; f < part.faceCount; ++f) {
            const ItemMeshFace& face = part.faces[f];
            if (face.cornerCount != 3 && face.cornerCount != 4)
                continue;
            Vec3 c[4];
            int valid = 1;
            for (int k = 0; k < face.cornerCount; ++k) {
                // One bad corner drops the whole face. Going on would test a triangle with a
                // corner in c that was never set.
                if (face.corners[k] < 0 || face.corners[k] >= shape.vertexCount) {
                    valid = 0;
                    break;
                }
                c[k] = VecAdd(*origin, VecFromFrame(*rotation, shape.vertices[face.corners[k]]));
            }
            if (valid)
                TryPlacedFace(&best, *centre, radius, c, face.cornerCount);
        }
    }
    return FinishContact(best, point, normal, distance);
}

// Unlike the item hull, this returns from the box test before *distance is reset, so a caller may
// read the outputs only after a 1.
int CollideSphereHullShape(Vec3* point, Vec3* normal, float* distance, int shape, const Vec3* origin,
                           const Mat3* rotation, const Vec3* centre, float radius)
{
    VL_ASSERT_INDEX(shape, MAX_HULL_SHAPES);
    const HullShape& h = hullShapes[shape];
    const float b = h.bound;
    // Compares boxes axis by axis. With origin x 10, bound 1, centre x 12.5 and radius 1, the
    // shape ends at 11 and the sphere begins at 11.5, so nothing is examined. The box does not
    // turn with rotation, so bound has to cover the shape at whatever rotation it is placed.
    if (origin->x - b > centre->x + radius || origin->x + b < centre->x - radius)
        return 0;
    if (origin->y - b > centre->y + radius || origin->y + b < centre->y - radius)
        return 0;
    if (origin->z - b > centre->z + radius || origin->z + b < centre->z - radius)
        return 0;
    StaticContact best{{}, {}, SWEEP_NO_CONTACT};
    *distance = SWEEP_NO_CONTACT;
    if (h.faceCount < 1)
        return 0;
    for (int32_t f = 0; f < h.faceCount && f < HULL_MAX_FACES; ++f) {
        const HullFace& face = h.faces[f];
        if (face.cornerCount < 3)
            continue;
        // A face with more than four corners is tested by its first four, so c never overflows.
        const int corners = face.cornerCount >= 4 ? 4 : 3;
        Vec3 c[4];
        for (int k = 0; k < corners; ++k) {
            VL_ASSERT_INDEX(face.corners[k], h.pointCount);
            c[k] = VecAdd(*origin, VecFromFrame(*rotation, h.points[face.corners[k]]));
        }
        TryPlacedFace(&best, *centre, radius, c, corners);
    }
    return FinishContact(best, point, normal, distance);
}

int CollideSphereCube(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, float radius,
                      const int32_t cell[3], uint32_t cellValue, float cellSize)
{
    StaticContact best{{}, {}, SWEEP_NO_CONTACT};
    for (int f = 0; f < 6; ++f) {
        // Face f takes part only when both bit f and bit f + 6 of the cell value are set; for face
        // 2 these are 0x4 and 0x100.
        if (!(cellValue & (1u << f)) || !(cellValue & (0x40u << f)))
            continue;
        Vec3 q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = CellPoint(cell, CUBE_CORNERS[CUBE_FACE_CORNERS[f][k]], cellSize);
        // The normal comes from a table, as the faces of a cube cell have fixed directions in the
        // map's frame. An edge shared by two faces gives the same distance twice, and the face
        // tried first keeps it.
        TryQuadWithEdges(&best, CUBE_FACE_NORMALS[f], *centre, radius, q[0], q[1], q[2], q[3]);
    }
    return FinishContact(best, point, normal, distance);
}

// Tries the type's quads first and its parts second, all against one best contact, so a part wins
// only when it is strictly nearer than each quad contact.
int CollideSphereBlock(Vec3* point, Vec3* normal, float* distance, int32_t* blockPart, const Vec3* centre,
                       float radius, const int32_t cell[3], uint32_t cellValue, float cellSize)
{
    StaticContact best{{}, {}, SWEEP_NO_CONTACT};
    int32_t part = -1;
    // The low bits of the cell value choose the block type; the whole value is still needed below
    // to tell which parts are broken.
    const BlockType& bt = blockTypes[cellValue & CELL_BLOCK_TYPE_MASK];
    for (int32_t k = 0; k < bt.polygonCount; ++k) {
        Vec3 q[4];
        for (int i = 0; i < 4; ++i) {
            VL_ASSERT_INDEX(bt.polygonCorners[k][i], bt.vertexCount);
            q[i] = CellPoint(cell, bt.positions[bt.polygonCorners[k][i]], cellSize);
        }
        Vec3 n;
        // The first three corners set the normal for both triangles and the front check, so the
        // fourth corner is expected to lie in their plane.
        ZDComputeTriangleNormal(&n, &q[0], &q[1], &q[2]);
        // Any improvement counts, by a face or by an edge, so part names the quad that owns the
        // present best contact.
        if (TryQuadWithEdges(&best, n, *centre, radius, q[0], q[1], q[2], q[3]))
            part = k;
    }
    for (int32_t k = 0; k < bt.partCount; ++k) {
        if (BlockPartBroken(cellValue, k))
            continue;
        Vec3 p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = CellPoint(cell, bt.parts[k].corners[i], cellSize);
        Vec3 front, back;
        ZDComputeTriangleNormal(&front, &p[0], &p[1], &p[2]);
        // The reversed corner order turns the normal round, which makes the part solid from its
        // other side. For a flat part the centre can be strictly in front of only one of the two,
        // so at most one of the calls below gets past its side check.
        ZDComputeTriangleNormal(&back, &p[3], &p[2], &p[1]);
        int improved = TryQuadWithEdges(&best, front, *centre, radius, p[0], p[1], p[2], p[3]);
        improved |= TryQuadWithEdges(&best, back, *centre, radius, p[3], p[2], p[1], p[0]);
        // The added flag keeps the two number ranges apart: part 2 is reported as BLOCK_PART_FLAG
        // + 2, quad 2 as plain 2.
        if (improved)
            part = (int32_t)BLOCK_PART_FLAG + k;
    }
    // Written only on contact; after a 0 the caller's variable keeps its old value.
    if (blockPart != nullptr && best.distance < SWEEP_NO_CONTACT)
        *blockPart = part;
    return FinishContact(best, point, normal, distance);
}

// [SECTION] Block maps

// Writes a map-local contact into the outputs, carried into the world.
static void WriteWorldContact(const BlockMap& bm, const Vec3& p, const Vec3& n, float d, Vec3* point, Vec3* normal,
                              float* distance)
{
    *point = MapWorldPoint(bm, p);
    *normal = MapWorldVector(bm, n);
    *distance = d;
}

// The cell- or prop-layer value of a cell against the best so far.
static void CollideLayerValue(StaticContact* best, int map, const int32_t cell[3], CellValue v, int prop,
                              const Vec3& centre, float radius, float cellSize)
{
    Vec3 p, n;
    float d;
    // The kind decides how the value is read. A kind that none of the branches names adds no
    // contact.
    const CellValue kind = CellKind(v);
    if (kind == CELL_KIND_CUBE) {
        if (CollideSphereCube(&p, &n, &d, &centre, radius, cell, v, cellSize))
            KeepIfNearer(best, p, n, d);
    } else if (kind == CELL_KIND_BLOCK) {
        if (CollideSphereBlock(&p, &n, &d, nullptr, &centre, radius, cell, v, cellSize))
            KeepIfNearer(best, p, n, d);
    } else if (kind == CELL_KIND_EXTENSION) {
        // An extension cell has no geometry of its own here: the block it belongs to is tested at
        // that block's origin cell. The sphere may reach the extension without reaching the origin
        // cell, so the block would otherwise be missed. When several cells lead to the same block,
        // the repeated tests find equal distances and change nothing.
        int32_t origin[3];
        const CellValue w = ExtensionOriginBlock(map, cell[0], cell[1], cell[2], v, prop, origin);
        if (w != 0 && CollideSphereBlock(&p, &n, &d, nullptr, &centre, radius, origin, w, cellSize))
            KeepIfNearer(best, p, n, d);
    }
}

int CollideSphereBlockMap(Vec3* point, Vec3* normal, float* distance, int map, const Vec3* centre, float radius)
{
    *distance = SWEEP_NO_CONTACT;
    VL_ASSERT_INDEX(map, MAX_BLOCK_MAPS);
    const BlockMap& bm = blockMaps[map];
    // A map without a chunk index has no cells to walk.
    if (bm.chunkIndex == nullptr)
        return 0;
    // Done in world coordinates, before the centre is carried into the map's frame, because boxMin
    // and boxMax are compared with the untransformed centre.
    if (bm.boxMin.x > centre->x + radius || bm.boxMin.y > centre->y + radius || bm.boxMin.z > centre->z + radius ||
        bm.boxMax.x < centre->x - radius || bm.boxMax.y < centre->y - radius || bm.boxMax.z < centre->z - radius)
        return 0;
    // From here on the work is in the map's frame. Radius and distances are carried across
    // unscaled, which relies on the map's placement keeping lengths.
    const Vec3 c = MapLocalPoint(bm, *centre);
    const float s = bm.cellSize;
    int32_t lo[3], hi[3];
    // The cells touched by the box around the sphere, not by the sphere itself; the per-cell tests
    // sort out the corners of that box.
    MapCellRange(bm, Vec3{c.x - radius, c.y - radius, c.z - radius}, Vec3{c.x + radius, c.y + radius, c.z + radius},
                 lo, hi);

    StaticContact best{{}, {}, SWEEP_NO_CONTACT};
    BlockMapCellWalk walk = StartBlockMapCellWalk(map, lo, hi);
    while (NextBlockMapCell(&walk)) {
        const Brick& brick = bricks[walk.brick];
        const int32_t slot = walk.slot;
        const int32_t* cell = walk.cell;
        const Vec3 anchor = CellAnchor(cell[0], cell[1], cell[2], s);
        Vec3 p, n;
        float d;

        // Items of an item set and fixtures end the query at their first
        // contact, nearer or not: they stand in front of the cell's own
        // geometry.
        if (brick.itemSets[slot] != 0) {
            const CellItemSet cs = ReadCellItemSet(brick, slot);
            // Bit k of spawned stands for entry k: with spawned at 5 (binary 101), entries 0 and 2
            // are passed over and entry 1 is still tested.
            for (int32_t k = 0; k < cs.entries; ++k) {
                // An item already taken out into the world collides as an
                // item, not where it stood.
                if (cs.spawned >> k & 1u)
                    continue;
                const ItemSetEntry& e = itemSets[cs.set].entries[k];
                Vec3 origin;
                Mat3 rotation;
                PlaceItemSetEntry(&origin, &rotation, e, anchor, cs.turns, cs.turn);
                if (CollideSphereItemTypeHull(&p, &n, &d, e.typeIndex, &origin, &rotation, &c, radius)) {
                    WriteWorldContact(bm, p, n, d, point, normal, distance);
                    // Marks the contact as one without a map cell. It is the only traceHit field
                    // this query writes; the contact itself goes out through the parameters.
                    traceHit.cell[0] = -1;
                    return 1;
                }
            }
        }
        // The whole value is used to place the fixture, while only its FIXTURE_SHAPE_MASK bits
        // choose the shape. Zero or less means there is no fixture.
        const int32_t fixture = brick.fixtures[slot];
        if (fixture > 0) {
            Vec3 origin;
            Mat3 rotation;
            PlaceFixture(&origin, &rotation, fixture, anchor);
            if (CollideSphereHullShape(&p, &n, &d, fixture & FIXTURE_SHAPE_MASK, &origin, &rotation, &c, radius)) {
                WriteWorldContact(bm, p, n, d, point, normal, distance);
                traceHit.cell[0] = -1;
                return 1;
            }
        }
        // Cell layer before prop layer, so the cell's own geometry keeps a tie. These contacts
        // gather in best over the whole walk and are returned only if no item or fixture ends it
        // first.
        CollideLayerValue(&best, map, cell, brick.cells[slot], 0, c, radius, s);
        CollideLayerValue(&best, map, cell, brick.props[slot], 1, c, radius, s);
    }
    if (best.distance >= SWEEP_NO_CONTACT)
        return 0;
    // Converted once, for the winner only; candidates are compared in the map's frame.
    WriteWorldContact(bm, best.point, best.normal, best.distance, point, normal, distance);
    return 1;
}

int CollideSphereBlockMaps(const Vec3* centre, float radius)
{
    // Only these four fields are reset. The point, normal and map number keep values from earlier
    // queries until a contact is stored, so they count only after a 1.
    traceHit.fraction = 1.0f;
    traceHit.distance = SWEEP_NO_CONTACT;
    traceHit.fixtureShape = -1;
    traceHit.itemSetEntry = -1;
    for (int map = 0; map < MAX_BLOCK_MAPS; ++map) {
        if (!blockMaps[map].inUse)
            continue;
        Vec3 p, n;
        float d;
        // p, n and d are valid only after a 1, which the order of the two conditions ensures.
        if (CollideSphereBlockMap(&p, &n, &d, map, centre, radius) && d < traceHit.distance) {
            traceHit.point = p;
            traceHit.normal = n;
            traceHit.distance = d;
            traceHit.blockMap = map;
        }
    }
    return traceHit.distance < SWEEP_NO_CONTACT ? 1 : 0;
}

// [SECTION] Placed shapes and vehicles

int CollideSphereTransformedMesh(SweepHit* hit, const ItemMesh* shape, const Vec3* position, const Mat3* rotation,
                                 const Vec3* centre, float radius)
{
    hit->distance = 0.0f;  // a penetration here; 0 is none
    // Only part 0 is looked at, so a shape whose first part has no faces gives no contact even if
    // other parts have some.
    if (shape->partCount < 1 || shape->parts[0].faceCount < 1)
        return 0;
    const ItemMeshPart& part = shape->parts[0];
    for (int32_t f = 0; f < part.faceCount; ++f) {
        const ItemMeshFace& face = part.faces[f];
        if (face.cornerCount != 3 && face.cornerCount != 4)
            continue;
        Vec3 c[4];
        int valid = 1;
        for (int k = 0; k < face.cornerCount && valid; ++k) {
            valid = face.corners[k] >= 0 && face.corners[k] < shape->vertexCount;
            if (valid)
                c[k] = VecAdd(*position, VecFromFrame(*rotation, shape->vertices[face.corners[k]]));
        }
        if (!valid)
            continue;
        Vec3 n;
        ZDComputeTriangleNormal(&n, &c[0], &c[1], &c[2]);
        // Pass 0 takes corners 0, 1, 2 and pass 1 corners 0, 2, 3; both use the normal of the
        // first.
        for (int t = 0; t < (face.cornerCount == 4 ? 2 : 1); ++t) {
            const Vec3& b = c[1 + t];
            const Vec3& d = c[2 + t];
            Vec3 foot;
            float dist;
            // With radius 0.5, a foot at 0.3 gives a penetration of 0.2, and a later one at 0.4
            // gives 0.1 and is not kept. The deepest penetration is thus the nearest foot, and one
            // exactly at the radius counts as none.
            if (CollideSphereTriangleFace(&foot, &n, &dist, centre, radius, &c[0], &b, &d) &&
                radius - dist > hit->distance) {
                hit->point = foot;
                hit->normal = n;
                hit->distance = radius - dist;
            }
        }
    }
    return hit->distance > 0.0f ? 1 : 0;
}

// The physics node under body node `node` of the vehicle, -1 when the record
// names none.
static int32_t VehicleNode(const Vehicle& v, int32_t node)
{
    // Checked against both the vehicle's own count and the size of the array, so a count larger
    // than the array cannot lead to a read past its end.
    if (node < 0 || node >= v.physicsNodeCount || node >= VEHICLE_MAX_NODES)
        return -1;
    const int32_t p = v.physicsNodes[node];
    return p >= 0 && p < MAX_PHYSICS_NODES ? p : -1;
}

int CollideSphereVehicle(int vehicle, const Vec3* centre, float radius)
{
    VL_ASSERT_INDEX(vehicle, MAX_VEHICLES);
    const Vehicle& v = vehicles[vehicle];
    // Smallest x, y, z in entries 0 to 2 and largest in 3 to 5, compared directly with the
    // world-space centre.
    const float* box = v.bounds;
    if (centre->x + radius < box[0] || centre->y + radius < box[1] || centre->z + radius < box[2] ||
        centre->x - radius > box[3] || centre->y - radius > box[4] || centre->z - radius > box[5])
        return 0;
    // Reset only after the box test, so after a miss there traceHit still holds an earlier result;
    // the return value has to be checked first.
    traceHit.distance = SWEEP_NO_CONTACT;
    if (v.partCount <= 0)
        return 0;
    const int32_t faces = v.partCount < VEHICLE_MAX_PARTS ? v.partCount : VEHICLE_MAX_PARTS;
    for (int32_t k = 0; k < faces; ++k) {
        const VehiclePart& face = v.parts[k];
        if (v.type == VEHICLE_TRAIN && face.hitPoints <= 0)
            continue;
        if (face.cornerCount != 3 && face.cornerCount != 4)
            continue;
        // The corners are where the face's own physics nodes are this step
        // (blended towards a partner node where the face says so), the nodes
        // the weights below are computed for.
        int32_t node[4];
        Vec3 c[4];
        int valid = 1;
        for (int i = 0; i < face.cornerCount && valid; ++i) {
            node[i] = VehicleNode(v, face.corners[i]);
            valid = node[i] >= 0;
            if (!valid)
                break;
            c[i] = physicsNodes[node[i]].position;
            // A link that leads to no usable node is treated like no link: the corner stays at its
            // own node and the face remains in the test.
            const int32_t partner = face.cornerLinks[i] != -1 ? VehicleNode(v, face.cornerLinks[i]) : -1;
            // With the node at x 2, the partner at x 6 and a fraction of 0.25, the corner lies at
            // x 3.
            if (partner >= 0)
                c[i] = VecAdd(c[i], VecScale(VecSub(physicsNodes[partner].position, c[i]), face.cornerFractions[i]));
        }
        if (!valid)
            continue;
        static const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < (face.cornerCount == 4 ? 2 : 1); ++t) {
            const int* tri = triangles[t];
            Vec3 point, normal;
            float distance;
            // Computed for each triangle and not once per face, because the corners follow
            // separate nodes and a face of four need not stay flat. It also has to be set again
            // for each call, as CollideSphereTriangle may replace it with an edge normal.
            ZDComputeTriangleNormal(&normal, &c[tri[0]], &c[tri[1]], &c[tri[2]]);
            if (!CollideSphereTriangle(&point, &normal, &distance, centre, radius, &c[tri[0]], &c[tri[1]], &c[tri[2]]) ||
                !(distance < traceHit.distance))
                continue;
            traceHit.point = point;
            traceHit.normal = normal;
            traceHit.distance = distance;
            traceHit.vehicleFace = k;
            // Stored in the triangle's corner order, the same order in which the weights are
            // computed, so weight i belongs to node i. For a blended corner this names its own
            // node, not the partner.
            for (int i = 0; i < 3; ++i)
                traceHit.nodes[i] = node[tri[i]];
            ComputeBarycentric(traceHit.nodeWeights, &point, &c[tri[0]], &c[tri[1]], &c[tri[2]]);
        }
    }
    return traceHit.distance < SWEEP_NO_CONTACT ? 1 : 0;
}

int CollideSphereVehicleTypeMesh(int vehicle, const Vec3* centre, float radius)
{
    VL_ASSERT_INDEX(vehicle, MAX_VEHICLES);
    const Vehicle& v = vehicles[vehicle];
    const float* box = v.bounds;
    if (centre->x + radius < box[0] || centre->y + radius < box[1] || centre->z + radius < box[2] ||
        centre->x - radius > box[3] || centre->y - radius > box[4] || centre->z - radius > box[5])
        return 0;
    traceHit.distance = SWEEP_NO_CONTACT;
    // Comes after the reset, so a vehicle with a type out of range reads as no contact in traceHit
    // too.
    if (v.type < 0 || v.type >= VEHICLE_TYPE_COUNT)
        return 0;
    const VehicleType& type = vehicleTypes[v.type];
    static Vec3 placed[VEHICLE_MESH_MAX_POINTS];  // 12 KB; queries are not re-entrant
    const int32_t points = type.meshPointCount < 0 ? 0
                           : type.meshPointCount < VEHICLE_MESH_MAX_POINTS ? type.meshPointCount
                                                                           : VEHICLE_MESH_MAX_POINTS;
    // All points are placed once up front, since faces share them. Entries from points onward may
    // be left from an earlier call, which is why the corner check below compares with points.
    for (int32_t i = 0; i < points; ++i)
        placed[i] = VecAdd(v.position, VecFromFrame(v.rotation, type.meshPoints[i]));
    const int32_t faces = type.meshFaceCount < VEHICLE_MESH_MAX_FACES ? type.meshFaceCount : VEHICLE_MESH_MAX_FACES;
    for (int32_t k = 0; k < faces; ++k) {
        // The face's own corner count decides: the vehicle's node faces do
        // not run in step with the type's mesh faces, and there are fewer.
        const VehicleMeshFace& face = type.meshFaces[k];
        // Any count other than 4 is read as a triangle, where the node-face query skips such a
        // face.
        const int corners = face.cornerCount == 4 ? 4 : 3;
        int valid = 1;
        for (int i = 0; i < corners; ++i)
            valid &= face.corners[i] >= 0 && face.corners[i] < points;
        if (!valid)
            continue;
        static const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
        // One pass for three corners, two for four.
        for (int t = 0; t < corners - 2; ++t) {
            const int* tri = triangles[t];
            const Vec3& a = placed[face.corners[tri[0]]];
            const Vec3& b = placed[face.corners[tri[1]]];
            const Vec3& c = placed[face.corners[tri[2]]];
            Vec3 point, normal;
            float distance;
            ZDComputeTriangleNormal(&normal, &a, &b, &c);
            if (!CollideSphereTriangle(&point, &normal, &distance, centre, radius, &a, &b, &c) ||
                !(distance < traceHit.distance))
                continue;
            traceHit.point = point;
            traceHit.normal = normal;
            traceHit.distance = distance;
            // An index into the type's mesh faces here, whereas CollideSphereVehicle stores an
            // index into the vehicle's own parts; the reader must know which query filled it.
            traceHit.vehicleFace = k;
            // The mesh point index is reused as a body node index. A point without a matching node
            // gives -1 while its weight is still computed, so each entry needs checking before it
            // is used as an index.
            for (int i = 0; i < 3; ++i)
                traceHit.nodes[i] = VehicleNode(v, face.corners[tri[i]]);
            ComputeBarycentric(traceHit.nodeWeights, &point, &a, &b, &c);
        }
    }
    return traceHit.distance < SWEEP_NO_CONTACT ? 1 : 0;
}
