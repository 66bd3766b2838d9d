// Track-piece builders: the swept curve piece of the train course and the
// bicubic quad piece of the quad loop.
#include "world/track_builders.h"

#include <cmath>

#include "foundation/debug_console.h"
#include "foundation/vec3_ops.h"
#include "world/track_store.h"

// Turns a few control points into finished meshes in the shared track table, either by sweeping a
// fixed cross-section along a cubic curve or by sampling a bicubic patch. Both builders take the
// record at trackPieceCount, reset its counters, append vertices and then triangles, and mark
// triangle ranges as groups. FinishTrackPiece derives boxes, normals and grid entries from that
// data, so it has to run after the last append. Advancing the count comes last, and only that
// makes the record taken.
static const Vec3 UP = {0.0f, 1.0f, 0.0f};
static constexpr float ONE_THIRD = 0.33333334f;
static constexpr float CURVE_SAMPLE_STEP = 0.06666667f;  // 1/15, grown by addition
static constexpr float QUAD_SAMPLE_STEP = 0.0625f;       // 1/16

// Curve section: the channel's wall height, the embankment's offsets along
// the side vector and its depth.
static constexpr float CHANNEL_WALL_HEIGHT = 0.5f;
static constexpr float EMBANKMENT_DEPTH = 2.0f;

// The next record for a builder, or -1 (logged once) when the table is full
// or cannot be had.
static int TakeTrackPiece()
{
    // The count is tested first, so a full table causes no mapping attempt. Nothing is reserved
    // here: the same number comes back until a builder advances trackPieceCount.
    if (trackPieceCount >= MAX_TRACK_PIECES || !EnsureTrackPieces()) {
        vl_debug_log("track: no room for another track piece");
        return -1;
    }
    return trackPieceCount;
}

static void AddVertex(TrackPiece* piece, const Vec3& v)
{
    piece->positions[piece->vertexCount++] = v;
}

// Corner order decides where the face normal points: FinishTrackPiece uses (c - a) x (b - a), so
// swapping two corners flips the face.
static void AddTriangle(TrackPiece* piece, int32_t a, int32_t b, int32_t c)
{
    int32_t* t = piece->triangles[piece->triangleCount++];
    t[0] = a;
    t[1] = b;
    t[2] = c;
}

static void SetGroup(TrackPiece* piece, int group, int32_t start, int32_t end)
{
    piece->groupStart[group] = start;
    piece->groupEnd[group] = end;
}

// ---------------------------------------------------------------------------
// Curve piece
// ---------------------------------------------------------------------------

int BuildCurveTrackPiece(int kind, const Vec3* p0, const Vec3* p1, const Vec3* t0, const Vec3* t1, float width)
{
    const int n = TakeTrackPiece();
    if (n < 0)
        return -1;
    TrackPiece* piece = &trackPieces[n];
    piece->kind = kind;
    piece->vertexCount = 0;
    piece->triangleCount = 0;
    piece->centre = VecScale(VecAdd(*p0, *p1), 0.5f);
    const float d = VecDot(*t0, *t1);
    // With unit tangents d is the cosine of the turn: a straight piece gets 1, a 45-degree turn
    // 0.25, a 90-degree turn 0.
    piece->speedFactor = d * d * d * d;

    const float length = VecLength(VecSub(*p1, *p0));
    // With unit tangents along a straight chord the inner control points fall on its thirds, so
    // equal steps of t cover equal distances: 10 and 20 on a chord of 30.
    const Vec3 c1 = VecAdd(*p0, VecScale(*t0, length * ONE_THIRD));
    const Vec3 c2 = VecSub(*p1, VecScale(*t1, length * ONE_THIRD));

    Vec3 points[CURVE_PIECE_SAMPLES];
    Vec3 sides[CURVE_PIECE_SAMPLES];
    float t = 0.0f;
    for (int s = 0; s < CURVE_PIECE_SAMPLES; s++, t += CURVE_SAMPLE_STEP) {
        // The end points are copied because t is a sum of rounded steps and need not reach exactly
        // 1; pieces given the same end point then meet without a gap in the centre line.
        if (s == 0) {
            points[s] = *p0;
        } else if (s == CURVE_PIECE_SAMPLES - 1) {
            points[s] = *p1;
        } else {
            const float u = 1.0f - t;
            Vec3 k = VecScale(*p0, u * u * u);
            k = VecAdd(k, VecScale(c1, 3.0f * u * u * t));
            k = VecAdd(k, VecScale(c2, 3.0f * u * t * t));
            points[s] = VecAdd(k, VecScale(*p1, t * t * t));
        }
        // The direction blends the two tangents (not the curve's derivative);
        // the side vector stays horizontal.
        const Vec3 direction = VecNormalized(VecAdd(VecScale(*t0, 1.0f - t), VecScale(*t1, t)));
        // direction x UP is (-z, 0, x), so travel toward +z has its side vector toward -x. Unit
        // length keeps the width and the embankment offsets in world units on slopes too.
        sides[s] = VecNormalized(VecCross(direction, UP));
    }

    const float half = width / 2.0f;
    const Vec3 wall = {0.0f, CHANNEL_WALL_HEIGHT, 0.0f};
    // Order per sample: -side wall top, -side floor, +side floor, +side wall top. The triangle
    // loops depend on it, with sample s starting at vertex 4 * s.
    for (int s = 0; s < CURVE_PIECE_SAMPLES; s++) {
        const Vec3 k = points[s];
        const Vec3 offset = VecScale(sides[s], half);
        AddVertex(piece, VecAdd(VecSub(k, offset), wall));
        AddVertex(piece, VecSub(k, offset));
        AddVertex(piece, VecAdd(k, offset));
        AddVertex(piece, VecAdd(VecAdd(k, offset), wall));
    }
    // The embankment: 8 wide at the centre line's height, 6 wide two lower,
    // centred two units toward -side.
    const Vec3 down = {0.0f, EMBANKMENT_DEPTH, 0.0f};
    // A second vertex block with its own order per sample: top -side, top +side, bottom +side,
    // bottom -side.
    for (int s = 0; s < CURVE_PIECE_SAMPLES; s++) {
        const Vec3 k = points[s];
        const Vec3 side = sides[s];
        AddVertex(piece, VecSub(k, VecScale(side, 6.0f)));
        AddVertex(piece, VecAdd(k, VecScale(side, 2.0f)));
        AddVertex(piece, VecSub(VecAdd(k, side), down));
        AddVertex(piece, VecSub(VecSub(k, VecScale(side, 5.0f)), down));
    }

    constexpr int SPANS = CURVE_PIECE_SAMPLES - 1;
    // The channel takes vertices 0 to 63, so the embankment runs from 64 to 127.
    constexpr int EMBANKMENT_FIRST = 4 * CURVE_PIECE_SAMPLES;
    int32_t start = piece->triangleCount;
    // Two triangles per span, wound so that the floor's normals point up.
    for (int s = 0; s < SPANS; s++) {  // the floor between the walls
        const int32_t a = 4 * s, b = a + 4;
        AddTriangle(piece, a + 1, b + 1, b + 2);
        AddTriangle(piece, a + 1, b + 2, a + 2);
    }
    SetGroup(piece, 0, start, piece->triangleCount);
    start = piece->triangleCount;
    // The winding turns both walls' normals toward the inside of the channel.
    for (int s = 0; s < SPANS; s++) {  // the two walls
        const int32_t a = 4 * s, b = a + 4;
        AddTriangle(piece, a, b, b + 1);
        AddTriangle(piece, a, b + 1, a + 1);
        AddTriangle(piece, a + 2, b + 2, b + 3);
        AddTriangle(piece, a + 2, b + 3, a + 3);
    }
    SetGroup(piece, 1, start, piece->triangleCount);
    start = piece->triangleCount;
    // Normals point outward here, and the two ends of the sweep stay open. With 30 floor and 60
    // wall triangles, these 120 make up the 210 of the piece.
    for (int s = 0; s < SPANS; s++) {  // top, -side slope, +side slope, bottom
        const int32_t a = EMBANKMENT_FIRST + 4 * s, b = a + 4;
        AddTriangle(piece, a, b, b + 1);
        AddTriangle(piece, a, b + 1, a + 1);
        AddTriangle(piece, a + 3, b + 3, b);
        AddTriangle(piece, a + 3, b, a);
        AddTriangle(piece, a + 1, b + 1, b + 2);
        AddTriangle(piece, a + 1, b + 2, a + 2);
        AddTriangle(piece, a + 2, b + 2, b + 3);
        AddTriangle(piece, a + 2, b + 3, a + 3);
    }
    SetGroup(piece, 2, start, piece->triangleCount);
    SetGroup(piece, 3, 0, 0);

    FinishTrackPiece(n);
    trackPieceCount = n + 1;
    return n;
}

// ---------------------------------------------------------------------------
// Quad piece
// ---------------------------------------------------------------------------

static Vec3 Third(const Vec3& p, const Vec3& q)
{
    // Called both ways round it gives the two inner control points of a straight edge: 3 and 6 for
    // ends at 0 and 9.
    return VecAdd(p, VecScale(VecSub(q, p), ONE_THIRD));
}

// The normal (x, z) of the horizontal edge from..to, turned a quarter
// toward the inside of a quadrilateral listed in outline order; (0, 0) for an
// edge without horizontal length.
static void EdgeNormal(float out[2], const Vec3& from, const Vec3& to)
{
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float l = std::sqrt(dx * dx + dz * dz);
    if (l == 0.0f) {
        out[0] = out[1] = 0.0f;
        return;
    }
    // An edge from (0, 0) to (4, 0) in (x, z) gives (0, 1), which is inward when the outline
    // continues toward +z.
    out[0] = (from.z - to.z) / l;
    out[1] = (to.x - from.x) / l;
}

static float HorizontalLength(const Vec3& a, const Vec3& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

static void BernsteinWeights(float w[4], float t)
{
    const float u = 1.0f - t;
    w[0] = u * u * u;
    w[1] = 3.0f * u * u * t;
    w[2] = 3.0f * u * t * t;
    w[3] = t * t * t;
}

void BuildQuadTrackPiece(int kind, const Vec3 corners[4], float endSlope, float startSlope)
{
    const int n = TakeTrackPiece();
    if (n < 0)
        return;
    TrackPiece* piece = &trackPieces[n];
    const Vec3& p0 = corners[0];
    const Vec3& p1 = corners[1];
    const Vec3& p2 = corners[2];
    const Vec3& p3 = corners[3];
    piece->kind = kind;
    piece->vertexCount = 0;
    piece->triangleCount = 0;
    piece->centre = VecScale(VecAdd(VecAdd(VecAdd(p0, p1), p2), p3), 0.25f);

    float nA[2], nB[2];
    EdgeNormal(nA, p0, p1);
    EdgeNormal(nB, p2, p3);
    const float a = HorizontalLength(p0, p3) * ONE_THIRD;
    const float b = HorizontalLength(p1, p2) * ONE_THIRD;

    // Rows run from the start edge (0) to the end edge (3), columns from the p0-p3 side to the
    // p1-p2 side.
    Vec3 grid[4][4];
    grid[0][0] = p0;
    grid[0][1] = Third(p0, p1);
    grid[0][2] = Third(p1, p0);
    grid[0][3] = p1;
    grid[3][0] = p3;
    grid[3][1] = Third(p3, p2);
    grid[3][2] = Third(p2, p3);
    grid[3][3] = p2;
    // A cubic Bezier leaves its first point at three times the step to the second, so the division
    // by 3 makes startSlope the height change per unit of u, with u spanning the whole patch. A
    // startSlope of 6 lifts this row by 2.
    const Vec3 a0 = {p0.x + nA[0] * a, p0.y + startSlope / 3.0f, p0.z + nA[1] * a};
    const Vec3 a3 = {p1.x + nA[0] * b, p1.y + startSlope / 3.0f, p1.z + nA[1] * b};
    grid[1][0] = a0;
    grid[1][1] = Third(a0, a3);
    grid[1][2] = Third(a3, a0);
    grid[1][3] = a3;
    // The slope is subtracted because row 2 lies before the end edge: the surface still has to
    // climb to row 3.
    const Vec3 b0 = {p3.x + nB[0] * a, p3.y - endSlope / 3.0f, p3.z + nB[1] * a};
    const Vec3 b3 = {p2.x + nB[0] * b, p2.y - endSlope / 3.0f, p2.z + nB[1] * b};
    grid[2][0] = b0;
    grid[2][1] = Third(b0, b3);
    grid[2][2] = Third(b3, b0);
    grid[2][3] = b3;

    float u = 0.0f;
    // 1/16 is exact in binary, so u and v reach exactly 1 at index 16 and the last samples need no
    // special case.
    for (int i = 0; i < QUAD_PIECE_SIDE; i++, u += QUAD_SAMPLE_STEP) {
        float wu[4];
        BernsteinWeights(wu, u);
        // Evaluated in two stages: u reduces each grid column to one point, then v runs a cubic
        // through those four points.
        Vec3 column[4];
        for (int k = 0; k < 4; k++) {
            Vec3 q = VecScale(grid[0][k], wu[0]);
            for (int r = 1; r < 4; r++)
                q = VecAdd(q, VecScale(grid[r][k], wu[r]));
            column[k] = q;
        }
        float v = 0.0f;
        for (int j = 0; j < QUAD_PIECE_SIDE; j++, v += QUAD_SAMPLE_STEP) {
            float wv[4];
            BernsteinWeights(wv, v);
            Vec3 p = VecScale(column[0], wv[0]);
            for (int k = 1; k < 4; k++)
                p = VecAdd(p, VecScale(column[k], wv[k]));
            // The corner vertices are included, so the heights given in corners act only through
            // the inner columns.
            if (j == 0 || j == QUAD_PIECE_SIDE - 1)
                p.y = QUAD_PIECE_SIDE_HEIGHT;
            AddVertex(piece, p);
        }
    }
    for (int i = 0; i < QUAD_PIECE_SIDE - 1; i++) {
        for (int j = 0; j < QUAD_PIECE_SIDE - 1; j++) {
            // Vertices are numbered row by row: i = 1, j = 2 gives c = 19 and the triangles 19,
            // 20, 37 and 19, 37, 36.
            const int32_t c = QUAD_PIECE_SIDE * i + j;
            AddTriangle(piece, c, c + 1, c + QUAD_PIECE_SIDE + 1);
            AddTriangle(piece, c, c + QUAD_PIECE_SIDE + 1, c + QUAD_PIECE_SIDE);
        }
    }
    SetGroup(piece, 0, 0, 0);
    SetGroup(piece, 1, 0, 0);
    SetGroup(piece, 2, 0, piece->triangleCount);
    SetGroup(piece, 3, 0, 0);

    FinishTrackPiece(n);
    trackPieceCount = n + 1;
}
