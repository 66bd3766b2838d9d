#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "rules/map_choice.h"
#include "world/test_track.h"
#include "world/track_builders.h"
#include "world/track_store.h"

namespace {

class TrackTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll()
    {
        ResetTrackPieces();
        ResetTestTrack();
        ResetMapChoice();
    }
};

void ExpectNear(const Vec3& v, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The centre-line point of sample s of a curve piece: the middle of its two
// channel floor vertices.
Vec3 CurveSample(const TrackPiece& p, int s)
{
    const Vec3& a = p.positions[4 * s + 1];
    const Vec3& b = p.positions[4 * s + 2];
    return Vec3{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

// ---------------------------------------------------------------------------
// Track pieces
// ---------------------------------------------------------------------------

TEST_F(TrackTest, StraightCurvePiece)
{
    const Vec3 p0{0, 0, 0}, p1{28, 0, 0}, t{1, 0, 0};
    ASSERT_EQ(BuildCurveTrackPiece(0, &p0, &p1, &t, &t, 1.435f), 0);
    EXPECT_EQ(trackPieceCount, 1);
    const TrackPiece& p = trackPieces[0];
    EXPECT_EQ(p.vertexCount, 128);
    EXPECT_EQ(p.triangleCount, 210);
    EXPECT_EQ(p.speedFactor, 1.0f);
    ExpectNear(p.centre, 14, 0, 0);
    const float channel[4][3] = {{0, 0.5f, -0.7175f}, {0, 0, -0.7175f}, {0, 0, 0.7175f}, {0, 0.5f, 0.7175f}};
    const float embankment[4][3] = {{0, 0, -6}, {0, 0, 2}, {0, -2, 1}, {0, -2, -5}};
    for (int k = 0; k < 4; k++) {
        ExpectNear(p.positions[k], channel[k][0], channel[k][1], channel[k][2]);
        ExpectNear(p.positions[60 + k], 28, channel[k][1], channel[k][2]);
        ExpectNear(p.positions[64 + k], embankment[k][0], embankment[k][1], embankment[k][2]);
        ExpectNear(p.positions[124 + k], 28, embankment[k][1], embankment[k][2]);
    }
    for (int s = 1; s < 16; s++)
        EXPECT_NEAR(p.positions[4 * s].x - p.positions[4 * (s - 1)].x, 28.0f / 15.0f, 1e-3f);
    const int starts[4] = {0, 30, 90, 0}, ends[4] = {30, 90, 210, 0};
    for (int g = 0; g < 4; g++) {
        EXPECT_EQ(p.groupStart[g], starts[g]);
        EXPECT_EQ(p.groupEnd[g], ends[g]);
    }
    // The floor and the embankment top face up.
    EXPECT_NEAR(p.faceNormals[0].y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.faceNormals[90].y, 1.0f, 1e-6f);
    // The walls face into the channel: the -side wall toward +z.
    EXPECT_NEAR(p.faceNormals[30].z, 1.0f, 1e-6f);
    // Finishing: box and grid.
    EXPECT_EQ(p.box[0], 0.0f);
    EXPECT_EQ(p.box[3], 28.0f);
    EXPECT_EQ(p.box[1], -2.0f);
    EXPECT_EQ(p.box[5], 2.0f);
    EXPECT_EQ(trackGrid[0][0].count, 1);  // z -6..2 reaches row 0 only (truncation toward zero)
    EXPECT_EQ(trackGrid[0][0].pieces[0], 0);
    EXPECT_EQ(trackGrid[0][1].count, 0);
}

TEST_F(TrackTest, SpeedFactorIsTheFourthPowerOfTheTangentsDot)
{
    const Vec3 p0{100, 0, 100}, p1{130, 0, 110};
    const Vec3 t0{1, 0, 0}, t1{0.92387953f, 0, 0.38268343f};  // turned by pi/8
    BuildCurveTrackPiece(0, &p0, &p1, &t0, &t1, 1.435f);
    EXPECT_NEAR(trackPieces[0].speedFactor, 0.72855f, 1e-5f);
    const Vec3 sloped{1, -0.0546875f, 0};
    BuildCurveTrackPiece(0, &p0, &p1, &sloped, &sloped, 1.435f);
    EXPECT_NEAR(trackPieces[1].speedFactor, 1.01201f, 1e-5f);
}

TEST_F(TrackTest, DegenerateCurvePieces)
{
    // Both ends at one point: only the side offsets separate the vertices.
    const Vec3 p{5, 1, 5}, t{0, 0, 1};
    BuildCurveTrackPiece(0, &p, &p, &t, &t, 2.0f);
    const TrackPiece& a = trackPieces[0];
    for (int s = 0; s < 16; s++)
        ExpectNear(CurveSample(a, s), 5, 1, 5);
    // A vertical tangent has no side: the channel collapses onto its line.
    const Vec3 q0{0, 0, 0}, q1{0, 10, 0}, up{0, 1, 0};
    BuildCurveTrackPiece(0, &q0, &q1, &up, &up, 2.0f);
    const TrackPiece& b = trackPieces[1];
    ExpectNear(b.positions[1], 0, 0, 0);
    ExpectNear(b.positions[2], 0, 0, 0);
    ExpectNear(b.positions[0], 0, 0.5f, 0);
    ExpectNear(b.positions[66], 0, -2, 0);
}

TEST_F(TrackTest, FlatSquareQuadPiece)
{
    const Vec3 corners[4] = {{0, 5, 0}, {32, 5, 0}, {32, 5, 64}, {0, 5, 64}};
    BuildQuadTrackPiece(1, corners, 0, 0);
    const TrackPiece& q = trackPieces[0];
    EXPECT_EQ(q.kind, 1);
    EXPECT_EQ(q.vertexCount, 289);
    EXPECT_EQ(q.triangleCount, 512);
    ExpectNear(q.centre, 16, 5, 32);
    for (int i = 0; i < 17; i++) {
        for (int j = 0; j < 17; j++) {
            const Vec3& v = q.positions[17 * i + j];
            EXPECT_NEAR(v.y, (j == 0 || j == 16) ? 23.0f : 5.0f, 1e-4f);
            EXPECT_NEAR(v.x, 2.0f * (float)j, 1e-3f);
            EXPECT_NEAR(v.z, 4.0f * (float)i, 1e-3f);
        }
    }
    EXPECT_EQ(q.triangles[0][0], 0);
    EXPECT_EQ(q.triangles[0][1], 1);
    EXPECT_EQ(q.triangles[0][2], 18);
    EXPECT_EQ(q.triangles[1][2], 17);
    const int starts[4] = {0, 0, 0, 0}, ends[4] = {0, 0, 512, 0};
    for (int g = 0; g < 4; g++) {
        EXPECT_EQ(q.groupStart[g], starts[g]);
        EXPECT_EQ(q.groupEnd[g], ends[g]);
    }
}

TEST_F(TrackTest, QuadSlopesLiftTheInnerRowsAlongTheEdgeNormals)
{
    // A start slope raises control row 1 by a third of it; the patch's
    // middle rises with it, the start edge itself stays.
    const Vec3 corners[4] = {{0, 0, 0}, {30, 0, 0}, {30, 0, 30}, {0, 0, 30}};
    BuildQuadTrackPiece(1, corners, 0.0f, 9.0f);
    const TrackPiece& q = trackPieces[0];
    EXPECT_NEAR(q.positions[8].y, 0.0f, 1e-4f);
    EXPECT_GT(q.positions[17 * 4 + 8].y, 0.5f);
    // A start edge without horizontal length: row 1 stays over row 0.
    const Vec3 pinched[4] = {{10, 0, 0}, {10, 0, 0}, {30, 0, 30}, {0, 0, 30}};
    BuildQuadTrackPiece(1, pinched, 0.0f, 0.0f);
    const TrackPiece& r = trackPieces[1];
    for (int j = 1; j < 16; j++)
        EXPECT_NEAR(r.positions[j].x, 10.0f, 1e-3f);
}

// A quadrilateral with no two sides alike, its start edge and sides askew
// to the axes, its corners at four heights and slopes that differ at its two
// ends: the sides' lengths, the edge normals and the slopes each land on
// their own rows and columns of the patch.
TEST_F(TrackTest, AGeneralQuadPieceFollowsItsOwnSidesNormalsAndSlopes)
{
    const Vec3 corners[4] = {{100, 4, 50}, {112, 6, 47}, {118, 9, 75}, {97, 7, 70}};
    BuildQuadTrackPiece(1, corners, 3.0f, -1.5f);
    const TrackPiece& q = trackPieces[0];
    ASSERT_EQ(q.vertexCount, 289);
    ExpectNear(q.centre, 106.75f, 6.5f, 60.5f);
    struct Sample
    {
        int i, j;
        Vec3 want;
    };
    const Sample samples[] = {
        {0, 7, {105.25f, 4.875f, 48.6875f}},  // on the start edge
        {16, 9, {108.8125f, 8.125f, 72.8125f}},  // on the end edge
        {3, 5, {104.5699f, 4.6305f, 53.2481f}},
        {8, 8, {108.1979f, 5.9375f, 60.4919f}},
        {13, 11, {112.0691f, 7.6840f, 68.6733f}},
        {1, 15, {111.7094f, 5.8153f, 48.8942f}},
        {15, 2, {99.9356f, 7.0460f, 69.3278f}},
        {6, 0, {100.1810f, 23.0f, 57.4730f}},
        {10, 16, {117.6835f, 23.0f, 64.5017f}},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(std::to_string(s.i) + "," + std::to_string(s.j));
        ExpectNear(q.positions[17 * s.i + s.j], s.want.x, s.want.y, s.want.z, 2e-3f);
    }
}

TEST_F(TrackTest, FinishFilesEachPieceInTheGridSquaresOfItsBox)
{
    ASSERT_EQ(EnsureTrackPieces(), 1);
    TrackPiece& p = trackPieces[0];
    p.vertexCount = 2;
    p.positions[0] = Vec3{60, 0, 130};
    p.positions[1] = Vec3{200, 5, 140};
    p.triangleCount = 0;
    FinishTrackPiece(0);
    // Columns 0..3, row 2.
    for (int c = 0; c <= 3; c++)
        EXPECT_EQ(trackGrid[2][c].count, 1) << c;
    EXPECT_EQ(trackGrid[2][4].count, 0);
    EXPECT_EQ(trackGrid[1][0].count, 0);
    // A square holds at most 8 pieces; the 9th is left out.
    for (int n = 1; n <= 8; n++)
        FinishTrackPiece(0);
    EXPECT_EQ(trackGrid[2][0].count, 8);
    // Outside the grid, and boxes that reach past it, file nothing outside.
    p.positions[0] = Vec3{-500, 0, -500};
    p.positions[1] = Vec3{-100, 0, -100};
    FinishTrackPiece(0);
    p.positions[0] = Vec3{4050, 0, 4050};
    p.positions[1] = Vec3{1e9f, 0, 1e9f};
    FinishTrackPiece(0);
    EXPECT_EQ(trackGrid[63][63].count, 1);
    EXPECT_EQ(trackGrid[62][62].count, 0);
}

TEST_F(TrackTest, FullTableTakesNoMorePieces)
{
    ASSERT_EQ(EnsureTrackPieces(), 1);
    trackPieceCount = MAX_TRACK_PIECES;
    const Vec3 p0{0, 0, 0}, p1{28, 0, 0}, t{1, 0, 0};
    EXPECT_EQ(BuildCurveTrackPiece(0, &p0, &p1, &t, &t, 1.435f), -1);
    const Vec3 corners[4] = {{0, 5, 0}, {32, 5, 0}, {32, 5, 64}, {0, 5, 64}};
    BuildQuadTrackPiece(1, corners, 0, 0);
    EXPECT_EQ(trackPieceCount, MAX_TRACK_PIECES);
}

// ---------------------------------------------------------------------------
// Test course
// ---------------------------------------------------------------------------

class TestCourse : public TrackTest {
protected:
    void SetUp() override
    {
        TrackTest::SetUp();
        std::strcpy(mapName, "test2");
        BuildTestTrack();
    }
};

TEST_F(TestCourse, PiecesLinksAndStops)
{
    EXPECT_EQ(trackPieceCount, 126);
    ASSERT_EQ(trackCheckpointCount, 5);
    EXPECT_EQ(trackPieces[103].nextPiece, 0);
    EXPECT_EQ(trackPieces[0].prevPiece, 103);
    for (int n = 1; n < 104; n++) {
        EXPECT_EQ(trackPieces[n].prevPiece, n - 1);
        EXPECT_EQ(trackPieces[n - 1].nextPiece, n);
    }
    ExpectNear(CurveSample(trackPieces[0], 0), 2480, 36.0625f, 1021.25f);
    ExpectNear(CurveSample(trackPieces[103], 15), 2480, 36.0625f, 1021.25f, 2e-3f);
    const float stops[5][4] = {{2452, 36.0625f, 1021.25f, 4.712389f},
                               {1360, 36.0625f, 1021.25f, 4.712389f},
                               {1360, 36.0625f, 2050.75f, 1.5707964f},
                               {2480, 36.0625f, 2050.75f, 1.5707964f},
                               {2930.75f, 23.8125f, 1536, 0.0f}};
    for (int k = 0; k < 5; k++) {
        EXPECT_NEAR(trackCheckpoints[k].x, stops[k][0], 2e-3f) << k;
        EXPECT_NEAR(trackCheckpoints[k].y, stops[k][1], 2e-3f) << k;
        EXPECT_NEAR(trackCheckpoints[k].z, stops[k][2], 2e-3f) << k;
        EXPECT_EQ(trackCheckpoints[k].heading, stops[k][3]) << k;
    }
}

TEST_F(TestCourse, BendAndSlopeGeometry)
{
    const TrackPiece& bend = trackPieces[24];
    ExpectNear(CurveSample(bend, 0), 1136, 36.0625f, 1021.25f, 2e-3f);
    ExpectNear(CurveSample(bend, 15), 1092.087f, 36.0625f, 1029.985f, 2e-3f);
    const Vec3 a = CurveSample(bend, 0), b = CurveSample(bend, 15);
    EXPECT_NEAR(std::hypot(b.x - a.x, b.z - a.z), 44.773f, 2e-3f);  // 2R sin(pi/16)
    ExpectNear(CurveSample(trackPieces[27], 15), 1021.25f, 36.0625f, 1136, 2e-3f);
    ExpectNear(CurveSample(trackPieces[72], 0), 2592, 34.53125f, 2050.75f, 2e-3f);
    ExpectNear(CurveSample(trackPieces[72], 15), 2648, 31.46875f, 2050.75f, 2e-3f);
    EXPECT_NEAR(CurveSample(trackPieces[71], 0).y - CurveSample(trackPieces[71], 15).y, 1.53125f, 1e-3f);
}

TEST_F(TestCourse, SpeedFactorsAroundABend)
{
    const float before[2] = {0.93214f, 0.86428f};                       // pieces 22, 23
    const float after[5] = {0.86428f, 0.93214f, 0.96607f, 0.98303f, 0.99152f};  // pieces 28..32
    EXPECT_NEAR(trackPieces[22].speedFactor, before[0], 1e-5f);
    EXPECT_NEAR(trackPieces[23].speedFactor, before[1], 1e-5f);
    for (int n = 24; n <= 27; n++)
        EXPECT_NEAR(trackPieces[n].speedFactor, 0.72855f, 1e-5f) << n;
    for (int k = 0; k < 5; k++)
        EXPECT_NEAR(trackPieces[28 + k].speedFactor, after[k], 1e-5f) << 28 + k;
    EXPECT_NEAR(trackPieces[10].speedFactor, 1.0f, 1e-5f);
    // The sloped pieces (1.01201 alone) end at 1, except 74, which is the
    // second piece before the bend at 76.
    EXPECT_NEAR(trackPieces[72].speedFactor, 1.0f, 1e-6f);
    EXPECT_NEAR(trackPieces[73].speedFactor, 1.0f, 1e-6f);
    EXPECT_NEAR(trackPieces[74].speedFactor, 0.93214f, 1e-5f);
    EXPECT_NEAR(trackPieces[75].speedFactor, 0.86428f, 1e-5f);
}

TEST_F(TestCourse, QuadLoop)
{
    // Tile k is piece 104 + k; its far corners 2 and 3 are the vertices of
    // the patch's last row (their height is forced to 23).
    auto farCorner2 = [](int tile) { return trackPieces[104 + tile].positions[17 * 16 + 16]; };
    auto farCorner3 = [](int tile) { return trackPieces[104 + tile].positions[17 * 16]; };
    EXPECT_NEAR(farCorner2(1).x, 3107.81f, 1e-2f);
    EXPECT_NEAR(farCorner2(1).z, 1295.81f, 1e-2f);
    EXPECT_NEAR(farCorner3(1).x, 3085.18f, 1e-2f);
    EXPECT_NEAR(farCorner3(1).z, 1318.44f, 1e-2f);
    // Corner 3 of tile 1 is raised to 40.0625: the last row's middle rises.
    EXPECT_GT(trackPieces[105].positions[17 * 16 + 4].y, 30.0f);
    // Tile 20's far edge lies at 28.0625.
    EXPECT_NEAR(trackPieces[124].positions[17 * 16 + 8].y, 28.0625f, 1e-3f);
    EXPECT_NEAR(farCorner2(21).z, 1203.49f, 1e-2f);
    EXPECT_NEAR(farCorner3(21).z, 1203.49f, 1e-2f);
    // No grid square receives more than three pieces.
    for (int r = 0; r < TRACK_GRID_SIZE; r++)
        for (int c = 0; c < TRACK_GRID_SIZE; c++)
            EXPECT_LE(trackGrid[r][c].count, 3) << r << ", " << c;
}

TEST_F(TrackTest, OtherMapsGetNoQuadLoopAndARebuildStartsOver)
{
    std::strcpy(mapName, "test");
    BuildTestTrack();
    EXPECT_EQ(trackPieceCount, 104);
    BuildTestTrack();
    EXPECT_EQ(trackPieceCount, 104);
    EXPECT_EQ(trackCheckpointCount, 5);
    int filed = 0;
    for (int r = 0; r < TRACK_GRID_SIZE; r++)
        for (int c = 0; c < TRACK_GRID_SIZE; c++)
            filed += trackGrid[r][c].count;
    std::strcpy(mapName, "test2");
    BuildTestTrack();
    int filedWithLoop = 0;
    for (int r = 0; r < TRACK_GRID_SIZE; r++)
        for (int c = 0; c < TRACK_GRID_SIZE; c++)
            filedWithLoop += trackGrid[r][c].count;
    EXPECT_GT(filedWithLoop, filed);
    EXPECT_EQ(trackPieceCount, 126);
}

}  // namespace
