// The test2 map's train course and quad loop, built from constants.
#include "world/test_track.h"

#include <cmath>
#include <cstring>

#include "foundation/vec3_ops.h"
#include "records/map_choice.h"
#include "world/track_builders.h"
#include "world/track_store.h"

TrackCheckpoint trackCheckpoints[MAX_TRACK_CHECKPOINTS];
int32_t trackCheckpointCount;

static const Vec3 UP = {0.0f, 1.0f, 0.0f};
static constexpr float BEND_STEP = -0.39269909f;  // -pi/8 per bend piece
static constexpr float DOWN_SLOPE = -0.0546875f;
static constexpr float UP_SLOPE = 0.0546875f;
static constexpr float FIRST_PIECE_LENGTH = 56.0f;
static constexpr float STRAIGHT_HALF = 28.0f;
static constexpr float LONG_STRAIGHT_HALF = 28.571428f;  // the sides with the bends' extra length
static constexpr float HEADING_WEST = 4.712389f;
static constexpr float HEADING_EAST = 1.5707964f;
static constexpr float HEADING_NORTH = 0.0f;

static void AddCheckpoint(const Vec3& p, float heading)
{
    if (trackCheckpointCount >= MAX_TRACK_CHECKPOINTS)
        return;
    TrackCheckpoint* c = &trackCheckpoints[trackCheckpointCount++];
    c->x = p.x;
    c->y = p.y;
    c->z = p.z;
    c->heading = heading;
}

static float HalfLength(int n)
{
    if ((n >= 24 && n <= 41) || (n >= 76 && n <= 93))
        return LONG_STRAIGHT_HALF;
    return STRAIGHT_HALF;
}

// The turn and slope changes of piece n, at most one each; other pieces keep
// the running values.
static void ApplyCourseChanges(int n, float* turn, float* slope)
{
    switch (n) {
    case 24: case 42: case 76: case 94:
        *turn = BEND_STEP;
        break;
    case 28: case 46: case 80: case 98:
        *turn = 0.0f;
        break;
    case 71:
        *slope = DOWN_SLOPE;
        break;
    case 75: case 103:
        *slope = 0.0f;
        break;
    case 99:
        *slope = UP_SLOPE;
        break;
    default:
        break;
    }
}

// The stop at the start of piece n, if there is one: its heading.
static int StopHeading(int n, float* heading)
{
    switch (n) {
    case 20: *heading = HEADING_WEST; return 1;
    case 50: *heading = HEADING_EAST; return 1;
    case 70: *heading = HEADING_EAST; return 1;
    case 87: *heading = HEADING_NORTH; return 1;
    default: return 0;
    }
}

// V x up, the horizontal perpendicular that points to the right of V.
static Vec3 RightOf(const Vec3& v)
{
    return Vec3{-v.z, 0.0f, v.x};
}

// Each piece's factor becomes at most the mean of 1 and each neighbour's, in
// place, so a factor recovers halfway to 1 per piece after a bend.
static void SmoothSpeedFactors()
{
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < trackPieceCount; i++) {
            TrackPiece* piece = &trackPieces[i];
            const float before = (trackPieces[piece->prevPiece].speedFactor + 1.0f) / 2.0f;
            const float after = (trackPieces[piece->nextPiece].speedFactor + 1.0f) / 2.0f;
            float f = piece->speedFactor;
            if (before < f)
                f = before;
            if (after < f)
                f = after;
            piece->speedFactor = f;
        }
    }
}

void BuildTestTrack()
{
    std::memset(trackGrid, 0, sizeof(trackGrid));
    trackPieceCount = 0;
    trackCheckpointCount = 0;
    if (!EnsureTrackPieces())
        return;

    Vec3 p = {2480.0f, 36.0625f, 1021.25f};
    Vec3 d = {-1.0f, 0.0f, 0.0f};
    float turn = 0.0f;
    float slope = 0.0f;

    Vec3 e = VecAdd(p, VecScale(d, FIRST_PIECE_LENGTH));
    int previous = BuildCurveTrackPiece(TRACK_PIECE_CURVE, &p, &e, &d, &d, TEST_TRACK_WIDTH);
    AddCheckpoint(VecScale(VecAdd(p, e), 0.5f), HEADING_WEST);
    p = e;

    for (int n = 1; n < TEST_TRACK_CURVE_PIECES; n++) {
        const float half = HalfLength(n);
        ApplyCourseChanges(n, &turn, &slope);
        Vec3 next = d;
        ZDRotateVec3(&next, &UP, turn);
        next.y = slope;
        float heading;
        if (StopHeading(n, &heading))
            AddCheckpoint(p, heading);
        if (turn == 0.0f) {
            e = VecAdd(p, VecScale(VecAdd(d, next), half));
        } else {
            // On the circle of the bend radius that touches d at p.
            const Vec3 r0 = VecScale(RightOf(d), TEST_TRACK_RADIUS);
            const Vec3 r1 = VecScale(RightOf(next), TEST_TRACK_RADIUS);
            e = turn < 0.0f ? VecAdd(VecSub(p, r0), r1) : VecSub(VecAdd(p, r0), r1);
            e.y = p.y;
        }
        const int m = BuildCurveTrackPiece(TRACK_PIECE_CURVE, &p, &e, &d, &next, TEST_TRACK_WIDTH);
        if (m < 0 || previous < 0)
            return;
        trackPieces[m].prevPiece = previous;
        trackPieces[previous].nextPiece = m;
        previous = m;
        p = e;
        d = next;
    }
    trackPieces[previous].nextPiece = 0;
    trackPieces[0].prevPiece = previous;
    SmoothSpeedFactors();

    if (std::strcmp(mapName, "test2") == 0)
        BuildTestQuadLoop();
}

// The quad loop's heading change at step k, in steps of pi/4: five, two,
// four and one, a full turn in all.
static int QuadTurn(int k)
{
    if (k <= 4)
        return 1;
    if (k == 5 || k == 6)
        return -1;
    if ((k >= 10 && k <= 13) || k == 17)
        return 1;
    return 0;
}

void BuildTestQuadLoop()
{
    constexpr float QUARTER_PI = 0.78539819f;
    constexpr float TILE_LENGTH = 64.0f;
    constexpr float TILE_HALF_WIDTH = 16.0f;
    Vec3 corners[4] = {
        {3056.0f, 24.0625f, 1184.0f},
        {3088.0f, 24.0625f, 1184.0f},
        {3088.0f, 24.0625f, 1248.0f},
        {3056.0f, 24.0625f, 1248.0f},
    };
    BuildQuadTrackPiece(TRACK_PIECE_QUAD, corners, 0.0f, 0.0f);
    Vec3 m = VecScale(VecAdd(corners[3], corners[2]), 0.5f);
    float h = 0.0f;
    for (int k = 0; k <= 20; k++) {
        const float before = h;
        h += (float)QuadTurn(k) * QUARTER_PI;
        corners[0] = corners[3];
        corners[1] = corners[2];
        const float mean = (before + h) / 2.0f;
        m.x += TILE_LENGTH * std::sin(mean);
        m.z += TILE_LENGTH * std::cos(mean);
        float y2 = m.y, y3 = m.y;
        // Inside a bend the outer corner is raised.
        if (k <= 3 || (k >= 10 && k <= 12))
            y3 = m.y + 16.0f;
        else if (k == 5)
            y2 = m.y + 16.0f;
        else if (k == 17)
            y3 = m.y + 8.0f;
        else if (k == 19)
            y2 = y3 = m.y + 4.0f;
        corners[2] = Vec3{m.x + TILE_HALF_WIDTH * std::cos(h), y2, m.z - TILE_HALF_WIDTH * std::sin(h)};
        corners[3] = Vec3{m.x - TILE_HALF_WIDTH * std::cos(h), y3, m.z + TILE_HALF_WIDTH * std::sin(h)};
        BuildQuadTrackPiece(TRACK_PIECE_QUAD, corners, 0.0f, 0.0f);
    }
}

void ResetTestTrack()
{
    std::memset(trackCheckpoints, 0, sizeof(trackCheckpoints));
    trackCheckpointCount = 0;
}
