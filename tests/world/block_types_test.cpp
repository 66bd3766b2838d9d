/*
 * Checks how staged geometry becomes a block type, through the shared brickMeshStaging. A test
 * empties it with ResetStaging, adds vertices, polygons or parts, and then either has
 * FinishBlockType copy the result into blockTypes[id] or has RotateBlockMeshQuarterTurn turn the
 * staged data in place. Staged data survives a finish, so a build that skips the reset would start
 * with the previous geometry. The projection code and cube table tests at the middle and end need
 * neither the staging nor the fixture.
 */
#include "world_fixture.h"

namespace {

// Packs a material word from its three fields. Nothing is masked, so a value too wide for its
// field would run into the next one.
int32_t Word(int32_t code, int32_t projection, int32_t turns = 0)
{
    return code | turns << MATERIAL_TURNS_SHIFT | projection << MATERIAL_PROJECTION_SHIFT;
}

} // namespace

TEST_F(WorldTest, QuadOnTheTopPlaneIsFacePolygonOfFace4)
{
    ResetStaging();
    StageTestQuad({0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, 0);
    SetBlockTypeSize(1, 1, 1, 1);
    FinishBlockType(1);
    const BlockType& bt = blockTypes[1];
    EXPECT_EQ(bt.polygonCount, 1);
    EXPECT_EQ(bt.facePolygonCount, 1);
    EXPECT_EQ(bt.polygonFaces[0], 4);
    // A face polygon clears the bit of its own index in the mask of its face. Polygon 0 lies on
    // face 4, so that mask loses bit 0 and the other five stay full.
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(bt.faceClearMasks[f], f == 4 ? 0xFFFFFFFEu : 0xFFFFFFFFu) << f;
    EXPECT_EQ(bt.vertexCount, 4);
    EXPECT_EQ(bt.triangleCount, 0);
}

// The face polygon is found last, at index 2, and trades places with the free one at index 0.
// Materials 1, 2, 3 therefore become 3, 2, 1: free polygons do not keep their staged order.
TEST_F(WorldTest, FacePolygonsMoveToTheFront)
{
    ResetStaging();
    StageTestQuad({0.2f, 0.5f, 0}, {0.8f, 0.5f, 0.2f}, {0.8f, 0.5f, 0.8f}, {0.2f, 0.5f, 0.5f}, 1);  // free A
    StageTestQuad({0, 0.3f, 0.1f}, {1, 0.3f, 0.1f}, {1, 0.4f, 0.9f}, {0, 0.4f, 0.9f}, 2);         // free B
    StageTestQuad({0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}, 3);                                  // on y = 0
    FinishBlockType(2);
    const BlockType& bt = blockTypes[2];
    EXPECT_EQ(bt.facePolygonCount, 1);
    EXPECT_EQ(bt.polygonMaterials[0], 3);
    EXPECT_EQ(bt.polygonFaces[0], 1);
    EXPECT_EQ(bt.polygonMaterials[1], 2);
    EXPECT_EQ(bt.polygonMaterials[2], 1);  // the first free quad moved to index 2
    // The mask bit follows the index after the move, bit 0, not the staged index 2.
    EXPECT_EQ(bt.faceClearMasks[1], 0xFFFFFFFEu);
    // The staging keeps the new order for a turned copy.
    EXPECT_EQ(brickMeshStaging.polygonMaterials[0], 3);
}

TEST_F(WorldTest, FaceDetectionEdgeCases)
{
    // In a type two cells wide, x = 2 is no face plane.
    ResetStaging();
    StageTestQuad({2, 1, 0}, {2, 1, 1}, {2, 0, 1}, {2, 0, 0}, 0);
    SetBlockTypeSize(3, 2, 1, 1);
    FinishBlockType(3);
    EXPECT_EQ(blockTypes[3].facePolygonCount, 0);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(blockTypes[3].faceClearMasks[f], 0xFFFFFFFFu);

    // A polygon collapsed onto (0, 0, 0) fits faces 0, 1 and 2: the highest wins.
    ResetStaging();
    StageTestQuad({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0);
    FinishBlockType(4);
    EXPECT_EQ(blockTypes[4].polygonFaces[0], 2);

    // The 33rd face polygon shares bit 0 with the first.
    ResetStaging();
    // Polygons 0 to 31 already clear the 32 bits of the mask; polygon 32 wraps round to bit 0 and
    // must leave the mask at 0.
    for (int i = 0; i < 33; ++i)
        StageTestQuad({0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, i);
    FinishBlockType(5);
    EXPECT_EQ(blockTypes[5].facePolygonCount, 33);
    EXPECT_EQ(blockTypes[5].faceClearMasks[4], 0u);
}

TEST_F(WorldTest, PlanarProjectionSetsTextureCoordinatesAndCutsTheMaterialWord)
{
    struct Case
    {
        int32_t projection;
        Vec3 corner;
        float u, v;
        // Compared with the masked flag bit itself, which works because the planar flag has the
        // value 1.
        int32_t planarFlag;
    } cases[] = {
        {4, {0.25f, 1, 0.75f}, 0.25f, 0.25f, 1},
        {1, {0, 0.5f, 0.25f}, 0.25f, 0.5f, 0},
        {2, {1, 0.5f, 0.25f}, 0.75f, 0.5f, 0},
        {3, {0.25f, 0, 0.75f}, 0.25f, 0.75f, 0},
        {5, {0.25f, 0.5f, 0}, 0.75f, 0.5f, 0},
        {6, {0.25f, 0.5f, 1}, 0.25f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        ResetStaging();
        const Vec3 zero{0, 0, 0};
        // The staged coordinates 9, 9 match no expected value, so a projection that failed to
        // overwrite them would show.
        const int v0 = StageVertex(&c.corner, &zero, &zero, 9, 9);
        StagePolygon(v0, v0, v0, v0, Word(7, c.projection, 2), 0);
        FinishBlockType(6);
        const BlockType& bt = blockTypes[6];
        EXPECT_FLOAT_EQ(bt.texCoords[0][0], c.u) << c.projection;
        EXPECT_FLOAT_EQ(bt.texCoords[0][1], c.v) << c.projection;
        EXPECT_EQ(bt.polygonFlags[0] & POLYGON_FLAG_PLANAR, c.planarFlag) << c.projection;
        // The finished type keeps just the code; the two turns and the projection staged with it
        // are gone.
        EXPECT_EQ(bt.polygonMaterials[0], 7);
    }
    // Code 0 keeps the staged coordinates.
    ResetStaging();
    const Vec3 p{0.5f, 0.5f, 0.5f}, zero{0, 0, 0};
    const int v0 = StageVertex(&p, &zero, &zero, 0.125f, 0.375f);
    StagePolygon(v0, v0, v0, v0, Word(4, 0), 0);
    FinishBlockType(7);
    EXPECT_FLOAT_EQ(blockTypes[7].texCoords[0][0], 0.125f);
    EXPECT_FLOAT_EQ(blockTypes[7].texCoords[0][1], 0.375f);
}

// A component must lie above 0.707f to choose its code. 0.70700002f rounds to the same float as
// 0.707f and so still falls through to 5, the result when nothing matches, as for the zero normal.
// With y and z both at 0.7071 the y code wins.
TEST(BlockTypeProjection, CodeFromNormal)
{
    struct Case
    {
        Vec3 n;
        int code;
    } cases[] = {
        {{0, 1, 0}, 4},       {{0, -1, 0}, 3},  {{1, 0, 0}, 2},   {{-1, 0, 0}, 1},
        {{0, 0, 1}, 6},       {{0, 0, -1}, 5},  {{0, 0, 0}, 5},   {{0.707f, 0.707f, 0}, 5},
        {{0, 0.70700002f, 0}, 5}, {{0, 0.7071f, 0.7071f}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectionCodeForNormal(&c.n), c.code) << c.n.x << " " << c.n.y << " " << c.n.z;
}

// The turn maps x to sizeZ - z and z to x, using the size before the turn: (0.5, 0, 0) in a type 3
// deep lands on (3, 0, 0.5). Normals and tangents turn without the offset, so tangent (0, 0, 1)
// becomes x = -1.
TEST_F(WorldTest, QuarterTurnMovesVerticesAndSetsTheSize)
{
    ResetStaging();
    const Vec3 p{0.5f, 0, 0}, n{1, 0, 0}, t{0, 0, 1};
    StageVertex(&p, &n, &t, 0, 0);
    const int32_t size[3] = {2, 1, 3};
    RotateBlockMeshQuarterTurn(9, size);
    EXPECT_EQ(blockTypes[9].sizeX, 3);
    EXPECT_EQ(blockTypes[9].sizeY, 1);
    EXPECT_EQ(blockTypes[9].sizeZ, 2);
    const BrickMeshStaging& s = brickMeshStaging;
    EXPECT_FLOAT_EQ(s.vertexPositions[0].x, 3.0f);
    EXPECT_FLOAT_EQ(s.vertexPositions[0].y, 0.0f);
    EXPECT_FLOAT_EQ(s.vertexPositions[0].z, 0.5f);
    EXPECT_FLOAT_EQ(s.vertexNormals[0].x, 0.0f);
    EXPECT_FLOAT_EQ(s.vertexNormals[0].z, 1.0f);
    EXPECT_FLOAT_EQ(s.vertexTangents[0].x, -1.0f);
}

// Wall codes 1 to 4 step round in a ring, 4 going back to 1, while their projections run 6, 1, 5,
// 2 and back to 6. Projections 3 and 4 stay as they are and add one texture turn modulo 4, so 3
// turns become 0.
TEST_F(WorldTest, MaterialWordsTurnWithTheGeometry)
{
    struct Case
    {
        int32_t before;
        int32_t after;
    } cases[] = {
        {Word(1, 6), Word(2, 1)},
        {Word(2, 1), Word(3, 5)},
        {Word(3, 5), Word(4, 2)},
        {Word(4, 2), Word(1, 6)},
        {Word(11, 6), Word(11, 1)},     // outer wall codes are not turned here
        {Word(5, 4, 3), Word(5, 4, 0)}, // floors count their texture turns
        {Word(0, 3, 1) | 0xC000, Word(0, 3, 2)},
        {Word(3, 0) | (int32_t)0xFFF00000, 4},  // code 0: the top half is dropped
        {Word(9, 0), 9},
        {Word(2, 7), Word(2, 7)},        // no plane: left alone
    };
    for (const Case& c : cases) {
        ResetStaging();
        // No vertex is staged, so corner 0 does not exist. That does no harm while the type is not
        // finished, since FinishBlockType is where corners are checked.
        StagePolygon(0, 0, 0, 0, c.before, 0);
        const int32_t size[3] = {1, 1, 1};
        RotateBlockMeshQuarterTurn(10, size);
        EXPECT_EQ(brickMeshStaging.polygonMaterials[0], c.after) << std::hex << c.before;
    }
}

TEST_F(WorldTest, FourQuarterTurnsRestoreAWall)
{
    ResetStaging();
    StageTestQuad({0, 1, 0.0625f}, {1, 1, 0.0625f}, {1, 0, 0.0625f}, {0, 0, 0.0625f}, Word(1, 6));
    StageTestQuad({0, 0.0625f, 0}, {1, 0.0625f, 0}, {1, 0.0625f, 1}, {0, 0.0625f, 1}, Word(0, 4));
    Vec3 before[8];
    for (int i = 0; i < 8; ++i)
        before[i] = brickMeshStaging.vertexPositions[i];
    // One size serves the four turns because x and z are equal; a 2 by 3 type would need them
    // swapped after each turn.
    const int32_t size[3] = {1, 1, 1};
    int32_t floorTurns[4];
    for (int turn = 0; turn < 4; ++turn) {
        RotateBlockMeshQuarterTurn(11, size);
        // The floor quad is still polygon 1 here, as turning does not reorder polygons the way
        // finishing does. Its turn count sits in bits 12 and 13.
        floorTurns[turn] = (brickMeshStaging.polygonMaterials[1] >> 12) & 3;
    }
    EXPECT_EQ(brickMeshStaging.polygonMaterials[0], Word(1, 6));
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(brickMeshStaging.vertexPositions[i].x, before[i].x) << i;
        EXPECT_FLOAT_EQ(brickMeshStaging.vertexPositions[i].z, before[i].z) << i;
    }
    EXPECT_EQ(floorTurns[0], 1);
    EXPECT_EQ(floorTurns[1], 2);
    EXPECT_EQ(floorTurns[2], 3);
    EXPECT_EQ(floorTurns[3], 0);
}

TEST_F(WorldTest, FinishingTwiceReplacesTheArraysAndPartsAreCopied)
{
    ResetStaging();
    StageTestQuad({0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, 0);
    StageTestQuad({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, 0);
    const Vec3 corners[4] = {{0, 1, 0.5f}, {1, 1, 0.5f}, {1, 0, 0.5f}, {0, 0, 0.5f}};
    StagePart(corners);
    FinishBlockType(12);
    EXPECT_EQ(blockTypes[12].polygonCount, 2);
    EXPECT_EQ(blockTypes[12].partCount, 1);
    EXPECT_FLOAT_EQ(blockTypes[12].parts[0].corners[1].x, 1.0f);

    // The reset has to drop the staged part too, or the second build would carry it along.
    ResetStaging();
    StageTestQuad({0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, 0);
    FinishBlockType(12);
    EXPECT_EQ(blockTypes[12].polygonCount, 1);
    EXPECT_EQ(blockTypes[12].vertexCount, 4);
    EXPECT_EQ(blockTypes[12].partCount, 0);
    EXPECT_EQ(blockTypes[12].parts, nullptr);
}

TEST_F(WorldTest, OverflowingStagingGivesAnEmptyType)
{
    ResetStaging();
    // Gives type 13 six polygons first, so the zeros expected below show that a failed finish
    // removes old geometry.
    BuildUnitCubeType(13);
    ASSERT_EQ(blockTypes[13].polygonCount, 6);
    ResetStaging();
    const Vec3 zero{0, 0, 0};
    for (int i = 0; i < STAGING_MAX_VERTICES; ++i)
        ASSERT_EQ(StageVertex(&zero, &zero, &zero, 0, 0), i);
    EXPECT_EQ(brickMeshStaging.overflow, 0);
    // A refused vertex returns -1 and raises the overflow flag, while the count stays at the
    // limit.
    EXPECT_EQ(StageVertex(&zero, &zero, &zero, 0, 0), -1);
    EXPECT_EQ(brickMeshStaging.overflow, 1);
    EXPECT_EQ(brickMeshStaging.stagedVertexCount, STAGING_MAX_VERTICES);
    // Corners 0 to 3 exist, so it is the overflow alone that empties the type.
    StagePolygon(0, 1, 2, 3, 0, 0);
    FinishBlockType(13);
    EXPECT_EQ(blockTypes[13].polygonCount, 0);
    EXPECT_EQ(blockTypes[13].vertexCount, 0);
    EXPECT_EQ(blockTypes[13].facePolygonCount, 0);

    // Polygons and parts are capped the same way.
    ResetStaging();
    for (int i = 0; i < STAGING_MAX_POLYGONS; ++i)
        StagePolygon(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(StagePolygon(0, 0, 0, 0, 0, 0), -1);
    ResetStaging();
    const Vec3 c[4] = {};
    for (int i = 0; i < STAGING_MAX_PARTS; ++i)
        StagePart(c);
    EXPECT_EQ(StagePart(c), -1);
    EXPECT_EQ(brickMeshStaging.stagedPartCount, STAGING_MAX_PARTS);
}

TEST_F(WorldTest, CornerOutsideTheVerticesGivesAnEmptyType)
{
    ResetStaging();
    StageTestQuad({0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, 0);
    // Corner 9 is beyond the four staged vertices. One such polygon empties the whole type,
    // including the good quad before it.
    StagePolygon(0, 1, 2, 9, 0, 0);
    FinishBlockType(14);
    EXPECT_EQ(blockTypes[14].polygonCount, 0);
    // Ids just outside the table at either end; the calls merely have to return.
    FinishBlockType(-1);
    FinishBlockType(MAX_BLOCK_TYPES);
}

TEST(BlockStaging, CubeTablesWindOutwards)
{
    for (int f = 0; f < 6; ++f) {
        const Vec3& p0 = CUBE_CORNERS[CUBE_FACE_CORNERS[f][0]];
        const Vec3& p1 = CUBE_CORNERS[CUBE_FACE_CORNERS[f][1]];
        const Vec3& p2 = CUBE_CORNERS[CUBE_FACE_CORNERS[f][2]];
        // The cross product takes the diagonal p2 - p0 first and the edge p1 - p0 second. For (0,
        // 1, 0), (1, 1, 0), (1, 1, 1) that is (1, 0, 1) x (1, 0, 0) = (0, 1, 0), pointing up and
        // out of the top. Swapping the two would flip the sign.
        const Vec3 a{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        const Vec3 b{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        const Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        EXPECT_EQ(n.x, CUBE_FACE_NORMALS[f].x) << f;
        EXPECT_EQ(n.y, CUBE_FACE_NORMALS[f].y) << f;
        EXPECT_EQ(n.z, CUBE_FACE_NORMALS[f].z) << f;
    }
}
