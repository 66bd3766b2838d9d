// Static discs (wheel rims) against triangles, triangle containers, cube and
// block cells, track pieces, one block map and the world.
//
// Index of sections:
//   [SECTION] One triangle
//   [SECTION] Containers and cells
//   [SECTION] Block maps and the world
#include "collision/disc_contacts.h"

#include <cmath>

#include "collision/map_cells.h"
#include "collision/sphere_sweeps.h"
#include "collision/trace.h"
#include "foundation/geometry.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "models/track_queries.h"
#include "world/block_types.h"
#include "world/terrain_query.h"
#include "world/track_store.h"

// Below this squared length (compared in double) the triangle's plane is
// taken as parallel to the disc's plane and only the edges are tested.
constexpr double DISC_PARALLEL_LIMIT = 1.0 / 65536.0;
// A track piece farther than this from the disc's centre on any axis is not
// examined.
constexpr float DISC_TRACK_PIECE_REACH = 64.0f;

// [SECTION] One triangle

int CollideDiscTriangle(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, const Vec3* axis,
                        float radius, const Vec3* a, const Vec3* b, const Vec3* c)
{
    // The normal parameter is read here as the face normal and may be overwritten below with an
    // edge contact's normal, so the copy u is what the face test relies on. Both u and v have to
    // be unit vectors, because the line formula below assumes it.
    const Vec3 P = *centre, v = *axis, u = *normal;
    *distance = radius;

    // Face: the line where the triangle's plane meets the disc's plane, and
    // its point nearest to the centre.
    const Vec3 n = VecCross(u, v);
    // For unit vectors this is the squared sine of the angle between the two planes' normals, so
    // the limit of 1/65536 stands for a sine of 1/256, about 0.22 degrees.
    const float nn = VecDot(n, n);
    // Nearly parallel planes meet in a line that is far away or undefined, and the divisions by nn
    // and its root would blow up. The edge loop then has to find the contact alone.
    if (!((double)nn < DISC_PARALLEL_LIMIT)) {
        // Solves for a point q0 with q0 . u = a . u and q0 . v = P . v, so it lies in both planes.
        // With u = (0,1,0), v = (1,0,0), a at height 0 and P = (2, 0.3, 5), n is (0,0,-1), w is
        // (0,2,0) and q0 is (2,0,0).
        const Vec3 w = VecSub(VecScale(u, VecDot(P, v)), VecScale(v, VecDot(*a, u)));
        const Vec3 q0 = VecScale(VecCross(n, w), 1.0f / nn);
        const Vec3 nHat = VecScale(n, 1.0f / std::sqrt(nn));
        // Slides q0 along the line to the foot of the perpendicular from P. In the same example
        // the slide is -5 along (0,0,-1), giving s = (2,0,5) at distance 0.3; a disc of radius 0.5
        // would be 0.2 deep.
        const Vec3 s = VecAdd(q0, VecScale(nHat, VecDot(VecSub(P, q0), nHat)));
        *point = s;
        const float d = VecLength(VecSub(P, s));
        // The three edge tests accept s only when it lies inside or on the border of the triangle,
        // judged by the side u points to. A normal of the opposite sense makes interior points
        // fail, which leaves only edge contacts. *point has been written by now even if this
        // fails, so it means nothing when 0 is returned.
        if (d < radius && VecDot(u, VecCross(VecSub(s, *a), VecSub(*b, *a))) >= 0.0f &&
            VecDot(u, VecCross(VecSub(s, *b), VecSub(*c, *b))) >= 0.0f &&
            VecDot(u, VecCross(VecSub(s, *c), VecSub(*a, *c))) >= 0.0f)
            *distance = d;
    }

    // Edges: where each edge crosses the disc's plane.
    const Vec3* edges[3][2] = {{a, b}, {b, c}, {c, a}};
    // Crossings lie on the same line as s, so after an accepted face contact none is nearer except
    // by rounding. The loop matters when s falls outside the triangle or the planes are nearly
    // parallel.
    for (const auto& edge : edges) {
        Vec3 e;
        float t;
        if (!ZDIntersectSegmentPlane(&e, &v, &t, edge[0], edge[1], &P))
            continue;
        // An edge contact pushes from the crossing towards the centre, within the disc's plane,
        // instead of along the face normal.
        const Vec3 away = VecSub(P, e);
        const float d = VecLength(away);
        if (d < *distance) {
            *point = e;
            ZDNormalizeVec3(normal, &away);
            *distance = d;
        }
    }
    // The distance started at the radius and is replaced only by smaller values, so a triangle
    // that just touches the rim counts as no contact.
    return *distance < radius ? 1 : 0;
}

// [SECTION] Containers and cells

struct DiscBest
{
    // Point and normal describe a contact only while the distance is below SWEEP_NO_CONTACT; until
    // then they hold whatever the struct was started with.
    Vec3 point;
    Vec3 normal;
    // Starts at SWEEP_NO_CONTACT and only shrinks as triangles are kept.
    float distance;
};

// One triangle with face normal u against the best so far.
static void DiscKeep(DiscBest* best, const Vec3& u, const Vec3& centre, const Vec3& axis, float radius, const Vec3& a,
                     const Vec3& b, const Vec3& c)
{
    // n goes in as the face normal and comes back as the contact's. The copy leaves the caller's u
    // intact, so both halves of a quad can be tested with it.
    Vec3 p, n = u;
    float d;
    // The comparison is strict, so of two equally near triangles the one tested first stays. This
    // makes the result depend on the order of the lists.
    if (CollideDiscTriangle(&p, &n, &d, &centre, &axis, radius, &a, &b, &c) && d < best->distance)
        *best = DiscBest{p, n, d};
}

// Takes the normal from the same corners in the same order as the test that follows, so normal and
// winding go together as the face test requires.
static void DiscKeepOwnNormal(DiscBest* best, const Vec3& centre, const Vec3& axis, float radius, const Vec3& a,
                              const Vec3& b, const Vec3& c)
{
    Vec3 u;
    ZDComputeTriangleNormal(&u, &a, &b, &c);
    DiscKeep(best, u, centre, axis, radius, a, b, c);
}

// Writes the distance in both cases but point and normal only on a contact, so a caller's earlier
// values survive a miss.
static int FinishDisc(const DiscBest& best, Vec3* point, Vec3* normal, float* distance)
{
    *distance = best.distance;
    if (best.distance >= SWEEP_NO_CONTACT)
        return 0;
    *point = best.point;
    *normal = best.normal;
    return 1;
}

// Touches only three fields of the record; its fraction and map index stay as the caller left
// them.
static int FinishDiscResult(const DiscBest& best, TraceHit* result)
{
    return FinishDisc(best, &result->point, &result->normal, &result->distance);
}

int CollideSphereTriangles(TraceHit* result, const TrackTriangleList* list, const Vec3* centre, const Vec3* axis,
                           float radius)
{
    // Set before the early return, so an empty list also reads as no contact.
    result->distance = SWEEP_NO_CONTACT;
    if (list->count < 1)
        return 0;
    DiscBest best{result->point, result->normal, SWEEP_NO_CONTACT};
    // A count beyond the list's capacity is cut to it without an assertion, and the surplus is
    // ignored.
    const int32_t count = list->count < TRACK_TRIANGLE_LIST_MAX ? list->count : TRACK_TRIANGLE_LIST_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const TrackTriangle& t = list->triangles[i];
        DiscKeepOwnNormal(&best, *centre, *axis, radius, t.corners[0], t.corners[1], t.corners[2]);
    }
    return FinishDiscResult(best, result);
}

int CollideDiscCollisionMesh(TraceHit* result, const CollisionPolygonList* mesh, const Vec3* centre,
                             const Vec3* axis, float radius)
{
    result->distance = SWEEP_NO_CONTACT;
    if (mesh->polygonCount < 1)
        return 0;
    DiscBest best{result->point, result->normal, SWEEP_NO_CONTACT};
    for (int32_t f = 0; f < mesh->polygonCount && f < COLLISION_LIST_MAX_POLYGONS; ++f) {
        const CollisionPolygon& poly = mesh->polygons[f];
        // Every corner count other than 4 is treated as a triangle of the first three corners.
        const int corners = poly.cornerCount == 4 ? 4 : 3;
        // For a triangle c[3] stays unset, so it may be read only under the corners == 4 test
        // below.
        Vec3 c[4];
        for (int k = 0; k < corners; ++k) {
            VL_ASSERT_INDEX(poly.corners[k], mesh->vertexCount);
            const CollisionVertex& v = mesh->vertices[poly.corners[k]];
            c[k] = Vec3{v.x, v.y, v.z};
        }
        // The one normal serves both halves, split along the diagonal from c[0] to c[2]. If the
        // quad is bent, the second half is tested against the plane of the first, and c[3] lies
        // off that plane.
        Vec3 u;
        ZDComputeTriangleNormal(&u, &c[0], &c[1], &c[2]);
        DiscKeep(&best, u, *centre, *axis, radius, c[0], c[1], c[2]);
        if (corners == 4)
            DiscKeep(&best, u, *centre, *axis, radius, c[0], c[2], c[3]);
    }
    return FinishDiscResult(best, result);
}

int CollideDiscCube(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, const Vec3* axis, float radius,
                    const int32_t cell[3], uint32_t cellValue, float cellSize)
{
    DiscBest best{{}, {}, SWEEP_NO_CONTACT};
    for (int f = 0; f < 6; ++f) {
        // Face f needs two bits, f and f + 6. For f = 2 these are 0x04 and 0x100, so a value with
        // 0x104 set has face 2 tested, while 0x04 alone does not.
        if (!(cellValue & (1u << f)) || !(cellValue & (0x40u << f)))
            continue;
        Vec3 q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = CellPoint(cell, CUBE_CORNERS[CUBE_FACE_CORNERS[f][k]], cellSize);
        // The normal comes from a table, so the corner order in CUBE_FACE_CORNERS has to agree
        // with CUBE_FACE_NORMALS, or the face test would reject interior points.
        DiscKeep(&best, CUBE_FACE_NORMALS[f], *centre, *axis, radius, q[0], q[1], q[2]);
        DiscKeep(&best, CUBE_FACE_NORMALS[f], *centre, *axis, radius, q[0], q[2], q[3]);
    }
    return FinishDisc(best, point, normal, distance);
}

int CollideDiscBlock(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, const Vec3* axis, float radius,
                     const int32_t cell[3], int32_t blockType, float cellSize)
{
    DiscBest best{{}, {}, SWEEP_NO_CONTACT};
    // The mask drops the other bits of a cell word, so both a bare type number and a whole block
    // cell value select the right type.
    const BlockType& bt = blockTypes[(uint32_t)blockType & CELL_BLOCK_TYPE_MASK];
    for (int32_t i = 0; i < bt.triangleCount; ++i) {
        Vec3 c[3];
        for (int k = 0; k < 3; ++k) {
            VL_ASSERT_INDEX(bt.triangleCorners[i][k], bt.vertexCount);
            c[k] = CellPoint(cell, bt.positions[bt.triangleCorners[i][k]], cellSize);
        }
        DiscKeepOwnNormal(&best, *centre, *axis, radius, c[0], c[1], c[2]);
    }
    for (int32_t i = 0; i < bt.polygonCount; ++i) {
        Vec3 c[4];
        for (int k = 0; k < 4; ++k) {
            VL_ASSERT_INDEX(bt.polygonCorners[i][k], bt.vertexCount);
            c[k] = CellPoint(cell, bt.positions[bt.polygonCorners[i][k]], cellSize);
        }
        // Unlike the mesh quads, each half gets a normal of its own, so both halves of a bent quad
        // are tested in their true planes.
        DiscKeepOwnNormal(&best, *centre, *axis, radius, c[0], c[1], c[2]);
        DiscKeepOwnNormal(&best, *centre, *axis, radius, c[0], c[2], c[3]);
    }
    return FinishDisc(best, point, normal, distance);
}

int CollideDiscTrackPieceGroup(Vec3* point, Vec3* normal, float* distance, const Vec3* centre, const Vec3* axis,
                               float radius, int piece, int group)
{
    VL_ASSERT(trackPieces != nullptr);
    VL_ASSERT_INDEX(piece, trackPieceCount);
    VL_ASSERT_INDEX(group, TRACK_PIECE_GROUPS);
    const TrackPiece& tp = trackPieces[piece];
    // Compares the two centres without adding the radius; a gap of exactly 64 is still examined.
    // This return leaves *distance unwritten, so a caller must check the return value before
    // reading it.
    if (std::fabs(centre->x - tp.centre.x) > DISC_TRACK_PIECE_REACH ||
        std::fabs(centre->z - tp.centre.z) > DISC_TRACK_PIECE_REACH ||
        std::fabs(centre->y - tp.centre.y) > DISC_TRACK_PIECE_REACH)
        return 0;
    *distance = SWEEP_NO_CONTACT;
    // The group is the half-open range from first to last, cut to the triangles present: start 10,
    // end 20 and 15 triangles give 10 to 14.
    const int32_t first = tp.groupStart[group];
    const int32_t last = tp.groupEnd[group] < tp.triangleCount ? tp.groupEnd[group] : tp.triangleCount;
    if (first >= last || first < 0)
        return 0;
    DiscBest best{{}, {}, SWEEP_NO_CONTACT};
    for (int32_t i = first; i < last; ++i) {
        Vec3 c[3];
        for (int k = 0; k < 3; ++k) {
            VL_ASSERT_INDEX(tp.triangles[i][k], tp.vertexCount);
            c[k] = tp.positions[tp.triangles[i][k]];
        }
        DiscKeepOwnNormal(&best, *centre, *axis, radius, c[0], c[1], c[2]);
    }
    return FinishDisc(best, point, normal, distance);
}

// [SECTION] Block maps and the world

int CollideDiscBlockMap(Vec3* point, Vec3* normal, float* distance, int map, const Vec3* centre, const Vec3* axis,
                        float radius)
{
    *distance = SWEEP_NO_CONTACT;
    VL_ASSERT_INDEX(map, MAX_BLOCK_MAPS);
    const BlockMap& bm = blockMaps[map];
    // A map without a chunk index has no cells to walk; the distance already reads as no contact.
    if (bm.chunkIndex == nullptr)
        return 0;
    const Vec3& c = *centre;
    // Culls in the world frame with the cube of half-size radius around the centre. The cube
    // encloses the disc whatever its axis, so no contact with geometry inside the map's box is
    // lost.
    if (c.x + radius < bm.boxMin.x || c.y + radius < bm.boxMin.y || c.z + radius < bm.boxMin.z ||
        c.x - radius > bm.boxMax.x || c.y - radius > bm.boxMax.y || c.z - radius > bm.boxMax.z)
        return 0;
    // The centre is converted as a position and the axis as a direction. The radius is used
    // unscaled in the local frame, so the conversion has to preserve lengths.
    const Vec3 L = MapLocalPoint(bm, c);
    const Vec3 A = MapLocalVector(bm, *axis);
    const float s = bm.cellSize;
    int32_t lo[3], hi[3];
    // The range covers the same enclosing cube in map axes, so it includes cells the flat disc
    // does not reach; the triangle tests sort those out.
    MapCellRange(bm, Vec3{L.x - radius, L.y - radius, L.z - radius}, Vec3{L.x + radius, L.y + radius, L.z + radius},
                 lo, hi);

    DiscBest best{{}, {}, SWEEP_NO_CONTACT};
    BlockMapCellWalk walk = StartBlockMapCellWalk(map, lo, hi);
    while (NextBlockMapCell(&walk)) {
        const int32_t b = walk.brick;
        const int32_t slot = walk.slot;
        const int32_t* cell = walk.cell;
        const int32_t x = cell[0], y = cell[1], z = cell[2];
        // These hold a result only when found is non-zero, which is why found is tested before d
        // below.
        Vec3 p, n;
        float d;
        int found = 0;
        int32_t origin[3];

        const CellValue w = bricks[b].cells[slot];
        if (CellKind(w) == CELL_KIND_CUBE) {
            found = CollideDiscCube(&p, &n, &d, &L, &A, radius, cell, w, s);
        } else if (CellKind(w) == CELL_KIND_BLOCK) {
            found = CollideDiscBlock(&p, &n, &d, &L, &A, radius, cell, (int32_t)(w & CELL_BLOCK_TYPE_MASK), s);
        } else if (CellKind(w) == CELL_KIND_EXTENSION) {
            // An extension cell belongs to a block rooted in another cell, so the block is placed
            // at the origin returned, not at this cell. Several cells may lead to the same block;
            // the strict comparison makes the repeated tests harmless. A value of 0 means there is
            // nothing to test.
            const CellValue o = ExtensionOriginBlock(map, x, y, z, w, 0, origin);
            found = o != 0 &&
                    CollideDiscBlock(&p, &n, &d, &L, &A, radius, origin, (int32_t)(o & CELL_BLOCK_TYPE_MASK), s);
        }
        if (found && d < best.distance)
            best = DiscBest{p, n, d};

        // Props: blocks only; a wheel rolls through prop cubes.
        const CellValue pv = bricks[b].props[slot];
        found = 0;
        if (CellKind(pv) == CELL_KIND_BLOCK) {
            found = CollideDiscBlock(&p, &n, &d, &L, &A, radius, cell, (int32_t)(pv & CELL_BLOCK_TYPE_MASK), s);
        } else if (CellKind(pv) == CELL_KIND_EXTENSION) {
            // The argument 1 asks for the origin in the prop layer, where the cell layer's lookup
            // above passes 0.
            const CellValue o = ExtensionOriginBlock(map, x, y, z, pv, 1, origin);
            found = o != 0 &&
                    CollideDiscBlock(&p, &n, &d, &L, &A, radius, origin, (int32_t)(o & CELL_BLOCK_TYPE_MASK), s);
        }
        if (found && d < best.distance)
            best = DiscBest{p, n, d};
    }
    // The best contact is still in the map's frame: the point goes back as a position and the
    // normal as a direction, while the distance needs no conversion.
    if (best.distance >= SWEEP_NO_CONTACT)
        return 0;
    *point = MapWorldPoint(bm, best.point);
    *normal = MapWorldVector(bm, best.normal);
    *distance = best.distance;
    return 1;
}

int CollideSphereWorld(const Vec3* centre, const Vec3* axis, float radius)
{
    // Results go into the shared traceHit, so a caller has to read them before the next query.
    // blockMap is not reset here and is meaningful only when 1 is returned.
    traceHit.fraction = 1.0f;
    traceHit.distance = SWEEP_NO_CONTACT;
    traceHit.fixtureShape = -1;
    traceHit.itemSetEntry = -1;

    const Vec3 boxMin = {centre->x - radius, centre->y - radius, centre->z - radius};
    const Vec3 boxMax = {centre->x + radius, centre->y + radius, centre->z + radius};
    // Kept out of the call's frame (about 60 KB); queries are not re-entrant.
    static CollisionPolygonList terrain;
    // The list is static and still holds the previous call's counts, so they are cleared before
    // the terrain is collected.
    terrain.vertexCount = 0;
    terrain.polygonCount = 0;
    terrain.extraCount = 0;
    CollectTerrainTriangles(&terrain, &boxMin, &boxMax);
    // A separate record, since the mesh test overwrites the distance it is given and traceHit must
    // change only when a contact is kept.
    TraceHit local{};
    if (CollideDiscCollisionMesh(&local, &terrain, centre, axis, radius) && local.distance < traceHit.distance) {
        // The disc does not move, so a contact is reported as lying at the very start of a trace.
        traceHit.fraction = 0.0f;
        traceHit.point = local.point;
        traceHit.normal = local.normal;
        traceHit.distance = local.distance;
        // The terrain is no map: a stale map index would name a block that
        // the wheel never touched.
        traceHit.blockMap = -1;
    }
    for (int map = 0; map < MAX_BLOCK_MAPS; ++map) {
        if (!blockMaps[map].inUse)
            continue;
        Vec3 p, n;
        float d;
        // The comparison is strict, so on a tie the terrain wins over a map, and a lower map index
        // over a higher one.
        if (CollideDiscBlockMap(&p, &n, &d, map, centre, axis, radius) && d < traceHit.distance) {
            traceHit.point = p;
            traceHit.normal = n;
            traceHit.distance = d;
            traceHit.fraction = 0.0f;
            traceHit.blockMap = map;
        }
    }
    return traceHit.distance < SWEEP_NO_CONTACT ? 1 : 0;
}
