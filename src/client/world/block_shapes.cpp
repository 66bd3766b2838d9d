// Shape builders and composite block types.
//
// Sections:
//   PATCH GRID    quarter turns of the grid, staging a quad
//   PLATES        cell plates, trimmed floors and ceilings
//   BOXES         axis-aligned boxes and eight-corner solids
//   PANELS        wall pieces, trim boxes and breakable quads of build blocks
//   COMPOSITES    GetCompositeBlockType and its cache
#include "world/block_shapes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/kept_tables.h"
#include "foundation/vec3_ops.h"
#include "world/bezier_patch.h"
#include "world/block_staging.h"
#include "world/block_types.h"
#include "world/build_block.h"

// Builds cell-sized shapes as quads in the shared mesh staging area and turns composite keys into
// finished block types. Most builders lay a quad out for one wall direction, write its corners
// into the shared patchPoints grid, turn it by quarter turns and stage it with a word joining
// material and projection code; panel parts and corner boxes bypass the grid.
// GetCompositeBlockType answers from the cache or, for a new key, claims the next type id, resets
// staging, runs the builders and finishes the type. Grid and staging are globals, so each quad
// must be set, turned and staged before the next, and two builds must not overlap.
Vec3 patchPoints[16];
float patchTexCoords[16][2];
// Indexed by the masked key. An entry holds the type id plus one, so 0 means not made yet and id 0
// can still be cached. Null until ClearCompositeTypeCache first takes the table.
int32_t* compositeTypeCache;

// The keys filled since the last clear, so that a clear writes those entries
// and not the whole 64 MB. Each filled key made a type id, so there are at
// most MAX_BLOCK_TYPES.
static int32_t filledCompositeKeys[MAX_BLOCK_TYPES];
static int32_t filledCompositeKeyCount;
// Set when more keys were filled than the list holds (the type ids were
// handed out again without a clear): the next clear writes the whole cache.
static int32_t filledCompositeKeysLost;

static const float SIXTEENTH = 1.0f / 16.0f;

// Projection code of each box face (faces numbered as the cube face bits).
static const int32_t BOX_FACE_CODES[6] = {
    PROJECTION_DOWN, PROJECTION_POS_Z, PROJECTION_NEG_X, PROJECTION_NEG_Z, PROJECTION_POS_X, PROJECTION_UP,
};

// ===========================================================================
// PATCH GRID
// ===========================================================================

static int32_t TurnProjectionCode(int32_t code)
{
    // Follows TurnPoint: a +Z direction becomes -X, then -Z, then +X, then +Z again. Up and down
    // lie along the turning axis and fall through unchanged.
    switch (code) {
    case PROJECTION_POS_Z: return PROJECTION_NEG_X;
    case PROJECTION_NEG_X: return PROJECTION_NEG_Z;
    case PROJECTION_NEG_Z: return PROJECTION_POS_X;
    case PROJECTION_POS_X: return PROJECTION_POS_Z;
    default: return code;
    }
}

static Vec3 TurnPoint(Vec3 p)
{
    // A quarter turn about the vertical line through the cell centre (0.5, 0.5), so points in the
    // unit cell stay in it. A wall at z = 1/16 moves to x = 15/16, then z = 15/16, then x = 1/16.
    return Vec3{1.0f - p.z, p.y, p.x};
}

int32_t RotatePatchQuarterTurns(int32_t n, int32_t code)
{
    // Points and code turn in step; turning one without the other would project the texture along
    // the wrong axis. A count of 0 or less leaves both as they were.
    for (int32_t i = 0; i < n; ++i) {
        for (int j = 0; j < 16; ++j)
            patchPoints[j] = TurnPoint(patchPoints[j]);
        code = TurnProjectionCode(code);
    }
    return code;
}

static void SetPatchCorners(const Vec3* q0, const Vec3* q1, const Vec3* q2, const Vec3* q3)
{
    // The grid is 4 by 4, so its corners are 0, 3, 15 and 12 when walked round the edge. Swapping
    // the last two would cross the quad. The twelve other points keep whatever an earlier shape
    // left there.
    patchPoints[0] = *q0;
    patchPoints[3] = *q1;
    patchPoints[15] = *q2;
    patchPoints[12] = *q3;
}

static void StageCurrentPatchQuad(int32_t word)
{
    AddBezierPatch(patchPoints, patchTexCoords, 1, 1, 1, 1, word);
}

void StagePatchQuad(const Vec3* q0, const Vec3* q1, const Vec3* q2, const Vec3* q3, int32_t word)
{
    SetPatchCorners(q0, q1, q2, q3);
    StageCurrentPatchQuad(word);
}

static void OffsetPatchCorners(const Vec3* position)
{
    // The offset must come after any turns, because TurnPoint turns about the centre of the unit
    // cell at the origin; moving the corners first would swing the quad to another place.
    static const int CORNERS[4] = {0, 3, 15, 12};
    for (int c : CORNERS)
        patchPoints[c] = VecAdd(patchPoints[c], *position);
}

// Marks the polygon just staged as a plate (when one was staged).
static void FlagLastPolygonAsPlate(int32_t countBefore)
{
    BrickMeshStaging& s = brickMeshStaging;
    // Without the count check, a quad that added no polygon would put the plate flag on the last
    // polygon of an earlier shape.
    if (s.stagedPolygonCount > countBefore && s.stagedPolygonCount > 0)
        s.polygonFlags[s.stagedPolygonCount - 1] = POLYGON_FLAG_PLATE;
}

// ===========================================================================
// PLATES
// ===========================================================================

static void StagePlate(int32_t p, int32_t code, const Vec3* position)
{
    OffsetPatchCorners(position);
    const int32_t before = brickMeshStaging.stagedPolygonCount;
    // The low bits carry the material, here the plate number itself, and the projection code sits
    // above them.
    StageCurrentPatchQuad(p | code << MATERIAL_PROJECTION_SHIFT);
    FlagLastPolygonAsPlate(before);
}

void AddCellPlate(int32_t p, const Vec3* position)
{
    int32_t code;
    if (p == PLATE_FLOOR) {
        const Vec3 q0{0, SIXTEENTH, 0}, q1{1, SIXTEENTH, 0}, q2{1, SIXTEENTH, 1}, q3{0, SIXTEENTH, 1};
        SetPatchCorners(&q0, &q1, &q2, &q3);
        code = PROJECTION_UP;
    } else if (p == PLATE_CEILING) {
        const float y = 7.0f / 8.0f;
        const Vec3 q0{0, y, 1}, q1{1, y, 1}, q2{1, y, 0}, q3{0, y, 0};
        SetPatchCorners(&q0, &q1, &q2, &q3);
        code = PROJECTION_DOWN;
    } else {
        const Vec3 q0{0, 1, SIXTEENTH}, q1{1, 1, SIXTEENTH}, q2{1, 0, SIXTEENTH}, q3{0, 0, SIXTEENTH};
        SetPatchCorners(&q0, &q1, &q2, &q3);
        // Wall plates 1 to 4 are one +Z-facing plate at z = 1/16 given 0 to 3 turns. Plate 4 gets
        // three turns and ends at x = 1/16 facing +X.
        code = RotatePatchQuarterTurns(p - 1, PROJECTION_POS_Z);
    }
    StagePlate(p, code, position);
}

void AddTrimmedCellPlate(int32_t p, const Vec3* position, int32_t trim)
{
    // Walls ignore the trim; it shortens just floors and ceilings.
    if (p != PLATE_FLOOR && p != PLATE_CEILING) {
        AddCellPlate(p, position);
        return;
    }
    // Each trim bit pulls one edge in by 1/16, to where the wall plate on that side stands: 2 for
    // low z, 4 for high x, 8 for high z, 16 for low x. This is the order the walls take under 0 to
    // 3 turns, and GetCompositeBlockType builds the bits to match.
    const float x0 = (trim & 16) ? SIXTEENTH : 0.0f;
    const float x1 = (trim & 4) ? 15.0f / 16.0f : 1.0f;
    const float z0 = (trim & 2) ? SIXTEENTH : 0.0f;
    const float z1 = (trim & 8) ? 15.0f / 16.0f : 1.0f;
    int32_t code;
    if (p == PLATE_FLOOR) {
        const Vec3 q0{x0, SIXTEENTH, z0}, q1{x1, SIXTEENTH, z0}, q2{x1, SIXTEENTH, z1}, q3{x0, SIXTEENTH, z1};
        SetPatchCorners(&q0, &q1, &q2, &q3);
        code = PROJECTION_UP;
    } else {
        const float y = 7.0f / 8.0f;
        const Vec3 q0{x0, y, z1}, q1{x1, y, z1}, q2{x1, y, z0}, q3{x0, y, z0};
        SetPatchCorners(&q0, &q1, &q2, &q3);
        code = PROJECTION_DOWN;
    }
    StagePlate(p, code, position);
}

// ===========================================================================
// BOXES
// ===========================================================================

// Wall material codes 1..4 and outer wall codes 9..12 turn with the box.
static int32_t TurnBoxMaterial(int32_t m, int32_t turns)
{
    // Steps round within a group of four and wraps. Code 4 turned once gives (4 & 3) + 1 = 1; code
    // 11 turned twice gives (12 & 3) + 9 = 9. Other codes do not depend on direction and are kept.
    if (m >= 1 && m <= 4)
        return ((m + turns - 1) & 3) + 1;
    if (m >= 9 && m <= 12)
        return ((m + turns - 1) & 3) + 9;
    return m;
}

void AddBlockBox(int32_t turns, const Vec3* origin, const Vec3* size, int32_t faceMask, const int32_t faceMaterials[6])
{
    for (int j = 0; j < 6; ++j) {
        if (!(faceMask & (1 << j)))
            continue;
        Vec3 q[4];
        for (int k = 0; k < 4; ++k) {
            const Vec3& c = CUBE_CORNERS[CUBE_FACE_CORNERS[j][k]];
            // Origin and size describe the box before turning, so callers lay out every wall as if
            // it were wall 0 and let the turns place it.
            q[k] = Vec3{origin->x + size->x * c.x, origin->y + size->y * c.y, origin->z + size->z * c.z};
        }
        SetPatchCorners(&q[0], &q[1], &q[2], &q[3]);
        const int32_t code = RotatePatchQuarterTurns(turns, BOX_FACE_CODES[j]);
        const int32_t m = TurnBoxMaterial(faceMaterials[j], turns);
        StageCurrentPatchQuad(m | code << MATERIAL_PROJECTION_SHIFT);
    }
}

// The texture u direction of a planar projection code.
static Vec3 ProjectionTangent(int32_t code)
{
    // These are the +X direction carried through the same quarter turns as the projection codes.
    // Up and down share +X with the +Z case.
    switch (code) {
    case PROJECTION_NEG_X: return Vec3{0, 0, 1};
    case PROJECTION_POS_X: return Vec3{0, 0, -1};
    case PROJECTION_NEG_Z: return Vec3{-1, 0, 0};
    default: return Vec3{1, 0, 0};
    }
}

void AddCornerBox(const Vec3 corners[8], int32_t material, int32_t faceMask)
{
    for (int j = 0; j < 6; ++j) {
        if (!(faceMask & (1 << j)))
            continue;
        const Vec3 c0 = corners[CUBE_FACE_CORNERS[j][0]];
        const Vec3 c1 = corners[CUBE_FACE_CORNERS[j][1]];
        const Vec3 c2 = corners[CUBE_FACE_CORNERS[j][2]];
        const Vec3 c3 = corners[CUBE_FACE_CORNERS[j][3]];
        // The order of the factors makes the normal follow the corner winding: (0,1,0), (1,1,0),
        // (1,0,0) gives (0,0,1). Corners passed in mirrored order would turn the normals inward.
        const Vec3 n = VecNormalized(VecCross(VecSub(c2, c0), VecSub(c1, c0)));
        const int32_t code = ProjectionCodeForNormal(&n);
        const Vec3 tangent = ProjectionTangent(code);
        // Room for the whole face is checked before its first vertex, so no face is left half
        // staged. Faces staged earlier stay, and the overflow flag records that the box is
        // incomplete.
        if (!StagingHasRoom(4, 1)) {
            brickMeshStaging.overflow = 1;
            return;
        }
        const int v0 = StageVertex(&c0, &n, &tangent, 0.0f, 0.0f);
        const int v1 = StageVertex(&c1, &n, &tangent, 0.0f, 0.0f);
        const int v2 = StageVertex(&c2, &n, &tangent, 0.0f, 0.0f);
        const int v3 = StageVertex(&c3, &n, &tangent, 0.0f, 0.0f);
        StagePolygon(v0, v1, v2, v3, material | code << MATERIAL_PROJECTION_SHIFT, 0);
    }
}

// ===========================================================================
// PANELS
// ===========================================================================

// The panel, or null when the build block or panel number is out of range.
static const BuildBlockPanel* FindPanel(int32_t g, int32_t panel)
{
    // The unsigned casts turn negative numbers into huge ones, so one comparison per index rejects
    // both ends of the range.
    if ((uint32_t)g >= (uint32_t)MAX_BUILD_BLOCKS || (uint32_t)panel >= (uint32_t)BUILD_BLOCK_PANELS)
        return nullptr;
    return &buildBlocks[g].panels[panel];
}

static int32_t ClampCount(int32_t count, int32_t capacity)
{
    // Keeps a stored count from walking past the panel's fixed arrays; a negative count yields no
    // entries.
    if (count < 0)
        return 0;
    return count > capacity ? capacity : count;
}

void AddPanelWalls(int32_t k, int32_t g, int32_t panel)
{
    const BuildBlockPanel* P = FindPanel(g, panel);
    if (!P)
        return;
    const int mirrored = P->kind == PANEL_KIND_MIRRORED && k > 1;
    // Offsets are measured from the high x side unless mirrored. With width 0.5 and offset 0.125
    // the opening spans 0.375 to 0.875. For a mirrored kind on walls 2 and 3 it spans 0.125 to
    // 0.625, which the half turn brings back to 0.375 to 0.875, in line with the opening in the
    // opposite wall.
    const float x0 = mirrored ? P->openingOffset : 1.0f - (P->openingWidth + P->openingOffset);
    const float w = P->openingWidth;
    const float b = P->openingBottom;
    const float h = P->openingHeight;
    // Mirrored panels are staged without a face on their z = 0 side; other kinds get one with
    // material 11, which turns among the outer wall codes.
    const int32_t backFace = P->kind == PANEL_KIND_MIRRORED ? 0 : (1 << 3);

    int32_t M[6] = {0, 1, 2, 11, 4, 5};
    const Vec3 zero{0, 0, 0};
    // Up to four slabs surround the opening: the two side pieces at full height, the bottom and
    // top ones at full width. Each has its front face, the optional back face and the face toward
    // the opening, which takes material 6. A piece without extent is skipped, so an opening that
    // reaches an edge gets no slab there.
    if (x0 > 0.0f) {
        M[4] = 6;
        const Vec3 size{x0, 1, SIXTEENTH};
        AddBlockBox(k, &zero, &size, (1 << 1) | (1 << 4) | backFace, M);
    }
    if (x0 + w < 1.0f) {
        M[2] = 6;
        const Vec3 origin{x0 + w, 0, 0};
        const Vec3 size{1.0f - (x0 + w), 1, SIXTEENTH};
        AddBlockBox(k, &origin, &size, (1 << 1) | (1 << 2) | backFace, M);
    }
    if (b > 0.0f) {
        M[5] = 6;
        const Vec3 size{1, b, SIXTEENTH};
        AddBlockBox(k, &zero, &size, (1 << 1) | (1 << 5) | backFace, M);
    }
    if (b + h < 1.0f) {
        M[0] = 6;
        const Vec3 origin{0, b + h, 0};
        const Vec3 size{1, 1.0f - (b + h), SIXTEENTH};
        AddBlockBox(k, &origin, &size, (1 << 0) | (1 << 1) | backFace, M);
    }

    const int32_t boxCount = ClampCount(P->boxCount, PANEL_MAX_BOXES);
    for (int32_t i = 0; i < boxCount; ++i) {
        const PanelBox& B = P->boxes[i];
        const float bx = mirrored ? B.offset : 1.0f - (B.width + B.offset);
        float z0, depth;
        // The type sets how deep the box sits: type 0 fills the wall thickness, type 1 runs from z
        // = -1/16 to 1/8, type 2 from -1/16 to 1/4, and the rest form a thin sheet from 1/128 to
        // 3/128. M is not reset between boxes, so type 0 uses the materials left by the slabs and
        // boxes before it; reordering boxes can change their look.
        switch (B.type) {
        case 0:
            z0 = 0.0f;
            depth = SIXTEENTH;
            break;
        case 1:
            z0 = -SIXTEENTH;
            depth = 3.0f / 16.0f;
            for (int f = 0; f < 6; ++f)
                M[f] = 6;
            break;
        case 2:
            z0 = -SIXTEENTH;
            depth = 5.0f / 16.0f;
            for (int f = 0; f < 6; ++f)
                M[f] = 6;
            break;
        default:
            z0 = 1.0f / 128.0f;
            depth = 1.0f / 64.0f;
            for (int f = 0; f < 6; ++f)
                M[f] = 7;
            break;
        }
        const Vec3 origin{bx, B.bottom, z0};
        const Vec3 size{B.width, B.height, depth};
        AddBlockBox(k, &origin, &size, 0x3F, M);
    }
}

void AddPanelParts(int32_t k, int32_t g, int32_t panel)
{
    const BuildBlockPanel* P = FindPanel(g, panel);
    if (!P)
        return;
    const int mirrored = P->kind == PANEL_KIND_MIRRORED && k > 1;
    // The quads lie just in front of the wall's z = 0 plane, at a quarter of the usual distance
    // for mirrored panels.
    const float d = P->kind == PANEL_KIND_MIRRORED ? 1.0f / 256.0f : 1.0f / 64.0f;
    const int32_t quadCount = ClampCount(P->quadCount, PANEL_MAX_QUADS);
    for (int32_t i = 0; i < quadCount; ++i) {
        const PanelQuad& Q = P->quads[i];
        const float x0 = mirrored ? Q.offset : 1.0f - (Q.width + Q.offset);
        const float x1 = x0 + Q.width;
        const float y0 = Q.bottom;
        const float y1 = Q.bottom + Q.height;
        // These corners are turned in a local array, so the patch grid is not touched.
        Vec3 corners[4] = {{x0, y1, d}, {x1, y1, d}, {x1, y0, d}, {x0, y0, d}};
        for (int c = 0; c < 4; ++c)
            for (int32_t turn = 0; turn < k; ++turn)
                corners[c] = TurnPoint(corners[c]);
        StagePart(corners);
    }
}

void AddWallCornerStrips(int32_t k, float a, float b)
{
    // The strips are the two visible sides of a post, a wide and b deep, in the cell corner at x =
    // 0, z = 0 before turning.
    const Vec3 a0{0, 1, b}, a1{a, 1, b}, a2{a, 0, b}, a3{0, 0, b};
    SetPatchCorners(&a0, &a1, &a2, &a3);
    int32_t code = RotatePatchQuarterTurns(k, PROJECTION_POS_Z);
    StageCurrentPatchQuad((k + 1) | code << MATERIAL_PROJECTION_SHIFT);

    const Vec3 b0{a, 1, b}, b1{a, 1, 0}, b2{a, 0, 0}, b3{a, 0, b};
    SetPatchCorners(&b0, &b1, &b2, &b3);
    code = RotatePatchQuarterTurns(k, PROJECTION_POS_X);
    // The second strip faces the way of the previous wall in turning order and takes that wall's
    // material: for k = 0, (-1 & 3) + 1 = 4, matching plate 4, which also faces +X.
    StageCurrentPatchQuad((((k - 1) & 3) + 1) | code << MATERIAL_PROJECTION_SHIFT);
}

// ===========================================================================
// COMPOSITES
// ===========================================================================

int ClearCompositeTypeCache()
{
    // The first call takes the table instead of clearing it. Nothing here writes a fresh table, so
    // it has to arrive zero-filled for its entries to read as not made.
    if (!compositeTypeCache) {
        compositeTypeCache = static_cast<int32_t*>(ZDTakeTable((size_t)COMPOSITE_CACHE_SIZE * sizeof(int32_t)));
        filledCompositeKeyCount = 0;
        filledCompositeKeysLost = 0;
        if (!compositeTypeCache) {
            std::fprintf(stderr, "world: cannot allocate the composite type cache\n");
            return 0;
        }
        return 1;
    }
    if (filledCompositeKeysLost)
        std::memset(compositeTypeCache, 0, sizeof(int32_t) * (size_t)COMPOSITE_CACHE_SIZE);
    else
        for (int32_t k = 0; k < filledCompositeKeyCount; ++k)
            compositeTypeCache[filledCompositeKeys[k]] = 0;
    filledCompositeKeyCount = 0;
    filledCompositeKeysLost = 0;
    return 1;
}

int32_t CachedCompositeType(int32_t key)
{
    // Looks up without building: -1 covers both a missing cache and a key not made yet.
    return compositeTypeCache ? compositeTypeCache[key & COMPOSITE_KEY_MASK] - 1 : -1;
}

int32_t GetCompositeBlockType(int32_t key)
{
    key &= COMPOSITE_KEY_MASK;
    if (!compositeTypeCache && !ClearCompositeTypeCache())
        return COMPOSITE_TYPE_NONE;
    if (compositeTypeCache[key] != 0)
        return compositeTypeCache[key] - 1;

    // All ids in use: no type is made and nothing is cached. Handing out the
    // count (65536) would read as type 0 with a broken-part bit once stored
    // in a cell word.
    if (blockTypeCount < 0 || blockTypeCount > 0xFFFF) {
        // The flag is not cleared by ResetBlockShapes, so the message appears once per run.
        static int reported = 0;
        if (!reported) {
            std::fprintf(stderr, "world: all %d block type ids are in use; composite types are not made\n",
                         MAX_BLOCK_TYPES);
            reported = 1;
        }
        return COMPOSITE_TYPE_NONE;
    }
    // The id is claimed and cached before any geometry is staged, so later requests for this key
    // return it without building again.
    const int32_t t = blockTypeCount;
    compositeTypeCache[key] = t + 1;
    if (filledCompositeKeyCount < MAX_BLOCK_TYPES)
        filledCompositeKeys[filledCompositeKeyCount++] = key;
    else
        filledCompositeKeysLost = 1;
    blockTypeCount = t + 1;

    int32_t part[4];
    // Each wall has four bits: 0 for nothing, 1 a plain plate, 2 corner strips, and 3 or more a
    // panel numbered from 3, so the value 5 means panel 2 of build block g.
    for (int k = 0; k < 4; ++k)
        part[k] = (key >> (4 * k)) & 15;
    const int floor = (key & COMPOSITE_FLOOR) != 0;
    const int ceiling = (key & COMPOSITE_CEILING) != 0;
    const int32_t g = (key >> COMPOSITE_BUILD_BLOCK_SHIFT) & 15;

    ResetStaging();

    for (int k = 0; k < 4; ++k) {
        if (part[k] < 3)
            continue;
        const BuildBlockPanel* P = FindPanel(g, part[k] - 3);
        // Walls 0 and 1 stage the parts of any valid panel; walls 2 and 3 do so just for the full
        // kind.
        if (k < 2 || (P && P->kind == PANEL_KIND_FULL))
            AddPanelParts(k, g, part[k] - 3);
    }

    // Plates and panels push the floor and ceiling edges in; corner strips do not. Parts {1, 2, 0,
    // 5} give 2 + 16 = 18, so both plates start at 1/16 in x and z.
    int32_t trim = 0;
    for (int k = 0; k < 4; ++k)
        if (part[k] != 0 && part[k] != 2)
            trim += 2 << k;

    const Vec3 zero{0, 0, 0};
    if (floor)
        AddTrimmedCellPlate(PLATE_FLOOR, &zero, trim);
    if (ceiling)
        AddTrimmedCellPlate(PLATE_CEILING, &zero, trim);

    for (int k = 0; k < 4; ++k) {
        if (part[k] == 1)
            AddCellPlate(k + 1, &zero);
        else if (part[k] >= 3)
            AddPanelWalls(k, g, part[k] - 3);
        else if (part[k] == 2)
            AddWallCornerStrips(k, SIXTEENTH, SIXTEENTH);
    }

    SetBlockTypeSize(t, 1, 1, 1);
    FinishBlockType(t);
    return t;
}

void ResetBlockShapes()
{
    // Cached ids go with the table; the next clear or composite request takes a new one. The key
    // list must be emptied too, since its entries refer to the table given back.
    ZDGiveBackTable(compositeTypeCache);
    compositeTypeCache = nullptr;
    filledCompositeKeyCount = 0;
    filledCompositeKeysLost = 0;
    std::memset(patchPoints, 0, sizeof(patchPoints));
    std::memset(patchTexCoords, 0, sizeof(patchTexCoords));
}
