/*
 * Checks the code that turns plates, boxes, Bezier patches and packed composite codes into
 * polygons. The primitive builders append vertices and polygons to the global brickMeshStaging,
 * which the tests inspect directly; GetCompositeBlockType goes further and yields a finished entry
 * in blockTypes, cached by its code. Staging keeps growing from call to call, so a case that
 * builds more than once calls ResetStaging in between. Panel walls are read from the global
 * buildBlocks, which a case fills in before it asks for the type.
 */
#include "world_fixture.h"

#include <cmath>
#include <cstring>
#include <set>

#include "world/bezier_patch.h"
#include "world/block_shapes.h"
#include "world/build_block.h"

namespace {

// Projection code and material code of a staged polygon.
int32_t StagedCode(int i)
{
    // A polygon's material word holds the material code in bits 0 to 11 and the projection code in
    // bits 16 to 19.
    return (brickMeshStaging.polygonMaterials[i] >> 16) & 0xF;
}

int32_t StagedMaterial(int i)
{
    return brickMeshStaging.polygonMaterials[i] & 0xFFF;
}

Vec3 StagedCorner(int polygon, int k)
{
    // Goes through the corner index, since polygons store vertex numbers and not positions.
    return brickMeshStaging.vertexPositions[brickMeshStaging.polygonCorners[polygon][k]];
}

// Bounds of polygon i of type t.
void PolygonBounds(int32_t t, int i, Vec3* lo, Vec3* hi)
{
    // Reads the finished type, not the staging, so the type must have been built first. The bounds
    // start at corner 0 and grow over the other three.
    const BlockType& bt = blockTypes[t];
    *lo = *hi = bt.positions[bt.polygonCorners[i][0]];
    for (int k = 1; k < 4; ++k) {
        const Vec3& p = bt.positions[bt.polygonCorners[i][k]];
        lo->x = std::fmin(lo->x, p.x);
        lo->y = std::fmin(lo->y, p.y);
        lo->z = std::fmin(lo->z, p.z);
        hi->x = std::fmax(hi->x, p.x);
        hi->y = std::fmax(hi->y, p.y);
        hi->z = std::fmax(hi->z, p.z);
    }
}

class ShapesTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Without an empty cache, a code used by an earlier case would return its old id and build
        // nothing.
        ASSERT_EQ(ClearCompositeTypeCache(), 1);
        // Fixes the next free id, so the first composite type made in a case gets 720.
        blockTypeCount = 720;
        ResetStaging();
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Patch grid and plates
// ---------------------------------------------------------------------------

TEST_F(ShapesTest, PatchQuarterTurnsCycleTheCodes)
{
    // One quarter turn takes the side codes round 6, 1, 5, 2 and back to 6; 3, 4 and 0 stay as
    // they are. Two turns take 6 to 5, four bring it back, and zero or negative counts change
    // nothing.
    struct Case
    {
        int32_t n, code, result;
    } cases[] = {
        {1, 6, 1}, {1, 1, 5}, {1, 5, 2}, {1, 2, 6}, {2, 6, 5}, {4, 6, 6},
        {1, 3, 3}, {1, 4, 4}, {1, 0, 0}, {0, 6, 6}, {-1, 6, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RotatePatchQuarterTurns(c.n, c.code), c.result) << c.n << " " << c.code;
    patchPoints[0] = Vec3{0.25f, 0.5f, 0.125f};
    // The call also turns the shared patchPoints in place: (x, y, z) becomes (1 - z, y, x), so x =
    // 1 - 0.125 = 0.875 and z = 0.25.
    RotatePatchQuarterTurns(1, 0);
    EXPECT_FLOAT_EQ(patchPoints[0].x, 0.875f);
    EXPECT_FLOAT_EQ(patchPoints[0].y, 0.5f);
    EXPECT_FLOAT_EQ(patchPoints[0].z, 0.25f);
}

TEST_F(ShapesTest, CellPlatePositions)
{
    const Vec3 zero{0, 0, 0};
    AddCellPlate(2, &zero);
    ASSERT_EQ(brickMeshStaging.stagedPolygonCount, 1);
    // The plate for side 2 stands 1/16 inside the far x side, not on the cell border.
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(StagedCorner(0, k).x, 15.0f / 16.0f);
    EXPECT_EQ(brickMeshStaging.polygonMaterials[0], 2 | 1 << 16);
    EXPECT_EQ(brickMeshStaging.polygonFlags[0], 128);

    ResetStaging();
    const Vec3 at{3, 1, 2};
    AddCellPlate(0, &at);
    AddCellPlate(5, &at);
    EXPECT_FLOAT_EQ(StagedCorner(0, 0).y, 1.0f + 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(StagedCorner(0, 0).x, 3.0f);
    EXPECT_EQ(StagedCode(0), 4);
    // The top plate hangs 2/16 below the top of the cell, at 1 + 14/16, whereas the bottom plate
    // lies only 1/16 above the floor.
    EXPECT_FLOAT_EQ(StagedCorner(1, 0).y, 1.875f);
    EXPECT_EQ(StagedCode(1), 3);
    EXPECT_EQ(StagedMaterial(1), 5);
}

TEST_F(ShapesTest, BoxFacesTurnTheirMaterials)
{
    const Vec3 origin{0, 0, 0}, size{1, 1, 0.0625f};
    const int32_t M[6] = {0, 1, 2, 11, 4, 5};
    // The mask picks faces 3 (-z) and 4 (+x), so they become staged polygons 0 and 1. Side
    // materials turn with the box in two separate rings, 1 to 4 and 9 to 12, each wrapping at its
    // end.
    AddBlockBox(1, &origin, &size, (1 << 3) | (1 << 4), M);
    ASSERT_EQ(brickMeshStaging.stagedPolygonCount, 2);
    EXPECT_EQ(StagedMaterial(0), 12);  // 11 -> 12
    EXPECT_EQ(StagedCode(0), 2);       // -z (5) turned once -> +x (2)
    EXPECT_EQ(StagedMaterial(1), 1);   // 4 -> 1
    EXPECT_EQ(StagedCode(1), 6);       // +x (2) turned once -> +z (6)

    ResetStaging();
    const int32_t outer[6] = {9, 10, 12, 3, 6, 7};
    // Three turns forward equal one back: 10 becomes 9, 3 becomes 2, and 9 wraps round to 12.
    // Codes 6 and 7 are in neither ring and stay unchanged.
    AddBlockBox(3, &origin, &size, 0x3F, outer);
    EXPECT_EQ(StagedMaterial(0), 12);
    EXPECT_EQ(StagedMaterial(1), 9);
    EXPECT_EQ(StagedMaterial(2), 11);
    EXPECT_EQ(StagedMaterial(3), 2);
    EXPECT_EQ(StagedMaterial(4), 6);
    EXPECT_EQ(StagedMaterial(5), 7);
}

TEST_F(ShapesTest, CornerBoxDerivesNormalsAndCodes)
{
    Vec3 corners[8];
    for (int c = 0; c < 8; ++c)
        corners[c] = CUBE_CORNERS[c];
    AddCornerBox(corners, 9, 0x3F);
    ASSERT_EQ(brickMeshStaging.stagedPolygonCount, 6);
    // Four vertices per face rather than eight shared ones, because each face needs its own normal
    // at a corner.
    ASSERT_EQ(brickMeshStaging.stagedVertexCount, 24);
    // Projection codes in face order: bottom, +z, -x, -z, +x, top. The corners are those of the
    // unit cube, so the normals worked out from them must match the cube's own table.
    const int32_t expected[6] = {3, 6, 1, 5, 2, 4};
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(StagedCode(j), expected[j]) << j;
        EXPECT_EQ(StagedMaterial(j), 9);
        const Vec3 n = brickMeshStaging.vertexNormals[brickMeshStaging.polygonCorners[j][0]];
        EXPECT_FLOAT_EQ(n.x, CUBE_FACE_NORMALS[j].x);
        EXPECT_FLOAT_EQ(n.y, CUBE_FACE_NORMALS[j].y);
        EXPECT_FLOAT_EQ(n.z, CUBE_FACE_NORMALS[j].z);
    }
}

// ---------------------------------------------------------------------------
// Composite types
// ---------------------------------------------------------------------------

TEST_F(ShapesTest, CompositeTypesAreCachedByTheLow24Bits)
{
    const int32_t t = GetCompositeBlockType(0x11111);
    EXPECT_EQ(t, 720);
    EXPECT_EQ(blockTypeCount, 721);
    EXPECT_EQ(GetCompositeBlockType(0x11111), t);
    // Bits 24 and up are masked off before the lookup: 0x7F011111 becomes 0x011111.
    EXPECT_EQ(GetCompositeBlockType(0x7F011111), t);
    EXPECT_EQ(blockTypeCount, 721);

    // Code 0 asks for no walls and no floor, yet it still takes an id and is one cell wide, so
    // callers get a usable type.
    const int32_t empty = GetCompositeBlockType(0);
    EXPECT_EQ(empty, 721);
    EXPECT_EQ(blockTypes[empty].polygonCount, 0);
    EXPECT_EQ(blockTypes[empty].vertexCount, 0);
    EXPECT_EQ(blockTypes[empty].partCount, 0);
    EXPECT_EQ(blockTypes[empty].sizeX, 1);
}

TEST_F(ShapesTest, PlainWallsAndFloor)
{
    // Each of the four low hex digits describes one side, with 1 for a plain wall, and bit 16 adds
    // the floor.
    const int32_t t = GetCompositeBlockType(0x11111);
    const BlockType& bt = blockTypes[t];
    ASSERT_EQ(bt.polygonCount, 5);
    std::multiset<int32_t> wallMaterials;
    int floors = 0;
    for (int i = 0; i < bt.polygonCount; ++i) {
        EXPECT_EQ(bt.polygonFlags[i] & POLYGON_FLAG_PLATE, POLYGON_FLAG_PLATE) << i;
        Vec3 lo, hi;
        PolygonBounds(t, i, &lo, &hi);
        // Material 0 marks the floor. With a wall on each side it is trimmed by 1/16 all round, so
        // it ends where the wall plates stand.
        if (bt.polygonMaterials[i] == 0) {
            ++floors;
            EXPECT_FLOAT_EQ(lo.x, 1.0f / 16.0f);
            EXPECT_FLOAT_EQ(hi.x, 15.0f / 16.0f);
            EXPECT_FLOAT_EQ(lo.z, 1.0f / 16.0f);
            EXPECT_FLOAT_EQ(hi.z, 15.0f / 16.0f);
            EXPECT_FLOAT_EQ(lo.y, 1.0f / 16.0f);
        } else {
            wallMaterials.insert(bt.polygonMaterials[i]);
        }
    }
    EXPECT_EQ(floors, 1);
    // Each wall carries its side number plus 1. The multiset keeps duplicates, so a side built
    // twice would fail here.
    EXPECT_EQ(wallMaterials, (std::multiset<int32_t>{1, 2, 3, 4}));
}

TEST_F(ShapesTest, WallCornerStrips)
{
    const int32_t t = GetCompositeBlockType(0x10002);  // corner on side 0, floor
    const BlockType& bt = blockTypes[t];
    ASSERT_EQ(bt.polygonCount, 3);
    int seen = 0;
    for (int i = 0; i < bt.polygonCount; ++i) {
        Vec3 lo, hi;
        PolygonBounds(t, i, &lo, &hi);
        if (bt.polygonMaterials[i] == 0) {
            // The floor is not trimmed for a corner.
            EXPECT_FLOAT_EQ(lo.x, 0.0f);
            EXPECT_FLOAT_EQ(hi.z, 1.0f);
        } else if (bt.polygonMaterials[i] == 1) {
            // The two strips form a small post at the x = 0, z = 0 corner: this one faces along z,
            // the one with material 4 along x, each 1/16 wide.
            EXPECT_FLOAT_EQ(lo.z, 1.0f / 16.0f);
            EXPECT_FLOAT_EQ(hi.z, 1.0f / 16.0f);
            EXPECT_FLOAT_EQ(lo.x, 0.0f);
            EXPECT_FLOAT_EQ(hi.x, 1.0f / 16.0f);
            ++seen;
        } else {
            EXPECT_EQ(bt.polygonMaterials[i], 4);
            EXPECT_FLOAT_EQ(lo.x, 1.0f / 16.0f);
            EXPECT_FLOAT_EQ(hi.x, 1.0f / 16.0f);
            EXPECT_FLOAT_EQ(lo.z, 0.0f);
            EXPECT_FLOAT_EQ(hi.z, 1.0f / 16.0f);
            ++seen;
        }
    }
    // Both strips must turn up, since the checks inside the loop say nothing about a strip that is
    // absent.
    EXPECT_EQ(seen, 2);
}

TEST_F(ShapesTest, PanelKindsDecidePartsAndBackFaces)
{
    // The entry number is what the code carries from bit 18 up, so entry 2 is reached through 2 <<
    // 18.
    BuildBlock& g = buildBlocks[2];
    std::strcpy(g.name, "wall01");
    BuildBlockPanel& mirrored = g.panels[0];
    mirrored.kind = 1;
    mirrored.openingOffset = 0.1f;
    mirrored.openingWidth = 0.3f;
    mirrored.openingBottom = 0.0f;
    mirrored.openingHeight = 0.8f;
    mirrored.quadCount = 1;
    // The quad fills exactly the opening: offset 0.1, width 0.3, bottom 0, height 0.8. It should
    // yield the single part counted below.
    mirrored.quads[0] = PanelQuad{0, 0.1f, 0.3f, 0.0f, 0.8f};
    BuildBlockPanel& full = g.panels[1];
    full = mirrored;
    // Only the kind differs between the two panels, so any difference in the results comes from
    // it.
    full.kind = 0;

    const int32_t gBits = 2 << 18;
    // Kind 1 on side 0: opening from the far end, parts, no back faces.
    const int32_t side0 = GetCompositeBlockType(gBits | 3);
    EXPECT_EQ(blockTypes[side0].partCount, 1);
    // Kind 1 on side 2: no parts.
    const int32_t side2 = GetCompositeBlockType(gBits | 3 << 8);
    EXPECT_EQ(blockTypes[side2].partCount, 0);
    // Kind 0 gives parts on every side, and outer faces (material code 11
    // turned to 9 + ((k + 2) & 3)).
    for (int k = 0; k < 4; ++k) {
        const int32_t t = GetCompositeBlockType(gBits | 4 << (4 * k));
        EXPECT_EQ(blockTypes[t].partCount, 1) << k;
        int outer = 0;
        // The outer code follows the side: 11, 12, 9 and 10 for sides 0 to 3.
        for (int i = 0; i < blockTypes[t].polygonCount; ++i)
            if (blockTypes[t].polygonMaterials[i] == 9 + ((k + 2) & 3))
                ++outer;
        EXPECT_GT(outer, 0) << k;
    }
    // The kind-1 wall has no outer faces at all.
    for (int i = 0; i < blockTypes[side0].polygonCount; ++i)
        EXPECT_LT(blockTypes[side0].polygonMaterials[i], 9);

    // Side 0, kind 1: the part spans x from 1 - (0.3 + 0.1) = 0.6 to 0.9 at
    // depth 1/256; on side 2 the same panel would be measured from x = 0.
    const BlockTypePart& part = blockTypes[side0].parts[0];
    EXPECT_FLOAT_EQ(part.corners[0].x, 1.0f - (0.3f + 0.1f));
    EXPECT_FLOAT_EQ(part.corners[1].x, 1.0f - (0.3f + 0.1f) + 0.3f);
    EXPECT_FLOAT_EQ(part.corners[0].z, 1.0f / 256.0f);
    // Corner 0 is at the top of the quad: bottom 0 plus height 0.8.
    EXPECT_FLOAT_EQ(part.corners[0].y, 0.8f);
}

TEST_F(ShapesTest, OpeningRevealsUseMaterial6AndWallsTheirSideCode)
{
    BuildBlockPanel& p = buildBlocks[0].panels[0];
    p.kind = 0;
    p.openingOffset = 0.25f;
    p.openingWidth = 0.5f;
    p.openingBottom = 0.25f;
    p.openingHeight = 0.5f;
    // Side 1 with panel 0. The opening covers 0.25 to 0.75 both ways, which leaves wall to the
    // left, to the right, below and above it.
    const int32_t t = GetCompositeBlockType(3 << 4);  // side 1
    const BlockType& bt = blockTypes[t];
    int inner = 0, reveals = 0;
    for (int i = 0; i < bt.polygonCount; ++i) {
        if (bt.polygonMaterials[i] == 2)
            ++inner;
        if (bt.polygonMaterials[i] == 6)
            ++reveals;
    }
    EXPECT_EQ(inner, 4);    // four wall pieces, inner face each
    EXPECT_EQ(reveals, 4);  // the four faces lining the opening
}

TEST_F(ShapesTest, PanelCountsBeyondTheRecordAreClamped)
{
    BuildBlockPanel& p = buildBlocks[1].panels[2];
    p.kind = 0;
    // The counts come from a loaded record and bound loops over fixed arrays. Too many quads are
    // cut to the array size, and a negative box count adds no parts.
    p.quadCount = 1000;
    p.boxCount = -5;
    const int32_t t = GetCompositeBlockType(1 << 18 | 5);
    EXPECT_EQ(blockTypes[t].partCount, PANEL_MAX_QUADS);
}

// When every id is taken, no type is made, nothing is cached, and the answer
// cannot be mistaken for a type id once stored in a cell word.
TEST_F(ShapesTest, IdExhaustionReturnsNoType)
{
    blockTypeCount = MAX_BLOCK_TYPES;
    EXPECT_EQ(GetCompositeBlockType(0x12345), COMPOSITE_TYPE_NONE);
    // The failure must not be remembered, or the same code would still fail once an id is free;
    // the next lines free one and ask again.
    EXPECT_EQ(CachedCompositeType(0x12345), -1);
    EXPECT_EQ(blockTypeCount, MAX_BLOCK_TYPES);
    blockTypeCount = MAX_BLOCK_TYPES - 1;
    // The last id is usable; the request after it is refused again.
    EXPECT_EQ(GetCompositeBlockType(0x12345), MAX_BLOCK_TYPES - 1);
    EXPECT_EQ(GetCompositeBlockType(0x12346), COMPOSITE_TYPE_NONE);
}

// ---------------------------------------------------------------------------
// Bezier patches
// ---------------------------------------------------------------------------

namespace {

void FlatGrid(Vec3 points[16], float tex[16][2])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // A flat unit square at y = 0: rows advance along z and columns along x, evenly
            // spaced, with texture coordinates equal to the position. Expected values can be read
            // straight off the grid.
            points[4 * i + j] = Vec3{j / 3.0f, 0.0f, i / 3.0f};
            tex[4 * i + j][0] = j / 3.0f;
            tex[4 * i + j][1] = i / 3.0f;
        }
}

} // namespace

TEST_F(ShapesTest, FlatBilinearPatch)
{
    Vec3 points[16];
    float tex[16][2];
    FlatGrid(points, tex);
    // The arguments are segments and degree across the columns, then segments and degree across
    // the rows. Degree 1 runs from the first control point to the last, which is why x reaches 1
    // and not the 1/3 of column 1.
    AddBezierPatch(points, tex, 1, 1, 1, 1, 0x1234);
    const BrickMeshStaging& s = brickMeshStaging;
    ASSERT_EQ(s.stagedVertexCount, 4);
    ASSERT_EQ(s.stagedPolygonCount, 1);
    const float expectPos[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    const float expectTex[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(s.vertexPositions[v].x, expectPos[v][0]);
        EXPECT_FLOAT_EQ(s.vertexPositions[v].z, expectPos[v][2]);
        EXPECT_FLOAT_EQ(s.vertexTexCoords[v][0], expectTex[v][0]);
        EXPECT_FLOAT_EQ(s.vertexTexCoords[v][1], expectTex[v][1]);
        EXPECT_FLOAT_EQ(s.vertexNormals[v].y, 1.0f);
        EXPECT_FLOAT_EQ(s.vertexTangents[v].x, 1.0f);
    }
    EXPECT_EQ(s.polygonCorners[0][0], 0);
    EXPECT_EQ(s.polygonCorners[0][1], 1);
    // Vertices lie row by row, so the corners go 0, 1, 3, 2 to walk round the quad; 0, 1, 2, 3
    // would cross over itself.
    EXPECT_EQ(s.polygonCorners[0][2], 3);
    EXPECT_EQ(s.polygonCorners[0][3], 2);
    EXPECT_EQ(s.polygonMaterials[0], 0x1234);
    EXPECT_EQ(s.polygonFlags[0], 0);
}

TEST_F(ShapesTest, PatchQuadsShareNoVertex)
{
    Vec3 points[16];
    float tex[16][2];
    FlatGrid(points, tex);
    AddBezierPatch(points, tex, 3, 1, 2, 1, 0);
    const BrickMeshStaging& s = brickMeshStaging;
    // 3 x 2 segments give 6 quads of 4 vertices each, with nothing welded between neighbours.
    EXPECT_EQ(s.stagedVertexCount, 24);
    EXPECT_EQ(s.stagedPolygonCount, 6);
    std::set<int> used;
    for (int p = 0; p < 6; ++p)
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(used.insert(s.polygonCorners[p][k]).second);

    ResetStaging();
    // Zero segments one way still leaves vertices but no polygon, whereas a negative count stages
    // nothing at all.
    AddBezierPatch(points, tex, 3, 1, 0, 1, 0);
    EXPECT_EQ(brickMeshStaging.stagedVertexCount, 4);
    EXPECT_EQ(brickMeshStaging.stagedPolygonCount, 0);
    ResetStaging();
    AddBezierPatch(points, tex, 3, 1, -1, 1, 0);
    AddBezierPatch(points, tex, -1, 1, 2, 1, 0);
    EXPECT_EQ(brickMeshStaging.stagedVertexCount, 0);
    EXPECT_EQ(brickMeshStaging.stagedPolygonCount, 0);
}

TEST_F(ShapesTest, PatchDegreesAndDegenerateTangents)
{
    Vec3 points[16];
    float tex[16][2];
    FlatGrid(points, tex);
    // Degree 2 ignores row 2.
    AddBezierPatch(points, tex, 2, 1, 2, 2, 0);
    const Vec3 mid = brickMeshStaging.vertexPositions[4];
    ResetStaging();
    for (int j = 0; j < 4; ++j)
        points[8 + j].y = 5.0f;
    AddBezierPatch(points, tex, 2, 1, 2, 2, 0);
    EXPECT_EQ(brickMeshStaging.vertexPositions[4].y, mid.y);

    // All rows equal: the v tangent is zero, so is the normal.
    ResetStaging();
    for (int i = 1; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            points[4 * i + j] = points[j];
    AddBezierPatch(points, tex, 1, 1, 1, 1, 0);
    // With a zero tangent the cross product has no length, and dividing by it would give NaN.
    // Comparing with 0 catches that, since NaN equals nothing.
    EXPECT_EQ(brickMeshStaging.vertexNormals[0].x, 0.0f);
    EXPECT_EQ(brickMeshStaging.vertexNormals[0].y, 0.0f);
    EXPECT_EQ(brickMeshStaging.vertexNormals[0].z, 0.0f);

    // Degrees outside 1..3 are refused.
    ResetStaging();
    AddBezierPatch(points, tex, 1, 0, 1, 1, 0);
    AddBezierPatch(points, tex, 1, 1, 1, 4, 0);
    AddBezierPatch(points, tex, 1, -7, 1, 1, 0);
    EXPECT_EQ(brickMeshStaging.stagedVertexCount, 0);
    // A bad degree is not a lack of room, so the overflow flag must stay clear.
    EXPECT_EQ(brickMeshStaging.overflow, 0);
}

TEST_F(ShapesTest, PatchThatDoesNotFitIsRefusedWhole)
{
    Vec3 points[16];
    float tex[16][2];
    FlatGrid(points, tex);
    // 64 * 64 quads with 4 vertices each come to 16384, the full capacity, so even a single
    // further quad has to set the flag.
    AddBezierPatch(points, tex, 64, 1, 64, 1, 0);  // 16384 vertices: fits exactly
    EXPECT_EQ(brickMeshStaging.stagedVertexCount, 16384);
    EXPECT_EQ(brickMeshStaging.overflow, 0);
    AddBezierPatch(points, tex, 1, 1, 1, 1, 0);
    EXPECT_EQ(brickMeshStaging.stagedVertexCount, 16384);
    EXPECT_EQ(brickMeshStaging.overflow, 1);

    ResetStaging();
    // This needs 2^20 * 2^20 * 4 = 2^42 vertices, which wraps to 0 in 32 bits and would seem to
    // fit. The size check therefore needs wider arithmetic or limits on each count first.
    AddBezierPatch(points, tex, 1 << 20, 1, 1 << 20, 1, 0);
    AddBezierPatch(points, tex, 0x7FFFFFFF, 1, 0x7FFFFFFF, 1, 0);
    EXPECT_EQ(brickMeshStaging.stagedVertexCount, 0);
    EXPECT_EQ(brickMeshStaging.overflow, 1);
}
