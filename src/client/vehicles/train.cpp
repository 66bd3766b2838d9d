// Trains on the test course: a carriage and two bogies tied by link joints.
// The bogies' wheel points rest on the rail triangles of the track pieces
// under the train; the drive holds the train at the cruising speed that the
// pieces allow, ramps it down toward the next stop, lets it stand there for
// 900 ticks and then heads for the stop after it. Part 3 of the model
// carries a mark while the train stands.
#include <cmath>

#include "collision/trace.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "models/track_queries.h"
#include "sim/game_events.h"
#include "sim/joint.h"
#include "sim/query_primitives.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_physics.h"
#include "world/test_track.h"
#include "world/track_store.h"

namespace {

constexpr float LINK_AXIS_SCALE = 1.0f / 16.0f;
constexpr int MAX_TRAIN_PIECES = 64;
constexpr int32_t TRACK_PIECE_RAILS = 0;  // only this kind carries trains
constexpr int RAIL_GROUPS = 2;            // groups 0 and 1 are the rail surfaces
constexpr float WHEEL_HALF_GAUGE = 0.7175f;
constexpr float WHEEL_ALONG = 1.0f;
constexpr float WHEEL_DEPTH = 0.5f;
constexpr float TRAIN_CONTACT_SCALE = 1.0f / 8.0f;
constexpr float ENGINE_SOUND_PER_SPEED = 7200.0f;
constexpr float DRIVE_GAIN = 1.0f / 900.0f;
constexpr float DRIVE_ERROR_SCALE = 8.0f;
constexpr float DRIVE_BRAKE_LIMIT = -0.875f;
constexpr float DRIVE_ACCELERATE_LIMIT = 0.75f;
constexpr float WHEEL_POINTS[4][2] = {
    {-WHEEL_HALF_GAUGE, -WHEEL_ALONG}, {WHEEL_HALF_GAUGE, -WHEEL_ALONG}, {WHEEL_HALF_GAUGE, WHEEL_ALONG},
    {-WHEEL_HALF_GAUGE, WHEEL_ALONG}};

// Scratch of the one train being handled (main thread only): the rail
// triangles of one piece and their unit normals, worked out once for the
// piece's eight wheel traces rather than once a trace.
TrackTriangleList railTriangles;
Vec3 railNormals[TRACK_TRIANGLE_LIST_MAX];

int BogieBody(const Vehicle& v, int k)
{
    return k == 0 ? v.frontBogieBody : v.rearBogieBody;
}

int BogieLink(const Vehicle& v, int k)
{
    return k == 0 ? v.frontBogieLink : v.rearBogieLink;
}

bool IsTrackPiece(int piece)
{
    return trackPieces != nullptr && piece >= 0 && piece < MAX_TRACK_PIECES;
}

// Grid cell of a coordinate, truncated toward zero as the grid files them.
int GridCell(float coordinate)
{
    return (int)(coordinate / TRACK_GRID_SQUARE);
}

// Pieces filed under the train's box, rows of z outer and x inner; a piece
// filed in two cells is listed twice.
int ListPiecesUnder(const Vehicle& v, int32_t* list)
{
    int count = 0;
    const int x0 = GridCell(v.bounds[0]), x1 = GridCell(v.bounds[3]);
    const int z0 = GridCell(v.bounds[2]), z1 = GridCell(v.bounds[5]);
    for (int z = z0; z <= z1; z++) {
        if (z < 0 || z >= TRACK_GRID_SIZE)
            continue;
        for (int x = x0; x <= x1; x++) {
            if (x < 0 || x >= TRACK_GRID_SIZE)
                continue;
            const TrackGridCell& cell = trackGrid[z][x];
            const int filed = cell.count < TRACK_GRID_CELL_PIECES ? cell.count : TRACK_GRID_CELL_PIECES;
            for (int i = 0; i < filed && count < MAX_TRAIN_PIECES; i++)
                list[count++] = cell.pieces[i];
        }
    }
    return count;
}

bool OverlapsOnXZ(const float box[6], const float bounds[6])
{
    return box[0] <= bounds[3] && box[3] >= bounds[0] && box[2] <= bounds[5] && box[5] >= bounds[2];
}

void AimBogieLinks(const Vehicle& v)
{
    const Vec3 carriageUp = Mat3Row(rigidBodies[v.bodyIndex].rotation, 1);
    for (int k = 0; k < 2; k++) {
        const int body = BogieBody(v, k);
        const int link = BogieLink(v, k);
        if (!IsRigidBodyInUse(body) || link < 0 || link >= MAX_JOINTS || !joints[link].inUse)
            continue;
        const Vec3 bogieUp = Mat3Row(rigidBodies[body].rotation, 1);
        JointRow* row = &jointRows[link];
        row->direction = VecScale(VecCross(bogieUp, carriageUp), LINK_AXIS_SCALE);
        row->axisDriveOn = 1;
        row->axisDrive = Mat3Row(v.rotation, 1);
    }
}

int RailTriangleCount()
{
    return railTriangles.count < TRACK_TRIANGLE_LIST_MAX ? railTriangles.count : TRACK_TRIANGLE_LIST_MAX;
}

void ComputeRailNormals()
{
    const int count = RailTriangleCount();
    for (int i = 0; i < count; i++) {
        const TrackTriangle& tri = railTriangles.triangles[i];
        ZDComputeTriangleNormal(&railNormals[i], &tri.corners[0], &tri.corners[1], &tri.corners[2]);
    }
}

// The segment against the rail triangles, with their normals from
// ComputeRailNormals: hits only from the front, and a later triangle
// replaces the hit only when strictly nearer.
int TraceRails(SegmentHit* hit, const Vec3* p0, const Vec3* p1)
{
    hit->fraction = TRACE_NO_HIT;
    const int count = RailTriangleCount();
    for (int i = 0; i < count; i++) {
        const TrackTriangle& tri = railTriangles.triangles[i];
        Vec3 q;
        float t;
        if (SegmentHitsTriangle(&q, &railNormals[i], &t, p0, p1, &tri.corners[0], &tri.corners[1], &tri.corners[2]) &&
            t < hit->fraction) {
            hit->point = q;
            hit->normal = railNormals[i];
            hit->fraction = t;
        }
    }
    return hit->fraction < TRACE_NO_HIT ? 1 : 0;
}

void RestBogiesOn(Vehicle* v, int piece)
{
    for (int k = 0; k < 2; k++) {
        const int body = BogieBody(*v, k);
        if (!IsRigidBodyInUse(body))
            continue;
        const RigidBody& bogie = rigidBodies[body];
        const Vec3 p = bogie.position;
        const Vec3 r0 = Mat3Row(bogie.rotation, 0);
        const Vec3 r1 = Mat3Row(bogie.rotation, 1);
        const Vec3 r2 = Mat3Row(bogie.rotation, 2);
        for (const auto& point : WHEEL_POINTS) {
            const Vec3 E = VecSub(VecAdd(VecAdd(p, VecScale(r0, point[0])), VecScale(r2, point[1])),
                                  VecScale(r1, WHEEL_DEPTH));
            SegmentHit hit;
            if (!TraceRails(&hit, &p, &E))
                continue;
            const Vec3 arm = VecSub(E, p);
            const float depth = VecDot(VecSub(hit.point, E), hit.normal);
            AddWorldContact(body, &arm, &hit.normal, depth, 0.0f, TRAIN_CONTACT_SCALE, TRAIN_CONTACT_SCALE);
            v->trackPiece = piece;
        }
    }
}

float SpeedFactorOf(int piece, float fallback)
{
    return IsTrackPiece(piece) ? trackPieces[piece].speedFactor : fallback;
}

// Cruise, lowered by the slowest of the current piece and its neighbours.
float CruiseTarget(const Vehicle& v)
{
    if (v.trackPiece == -1 || !IsTrackPiece(v.trackPiece))
        return TRAIN_CRUISE_SPEED;
    const TrackPiece& piece = trackPieces[v.trackPiece];
    float e = piece.speedFactor;
    e = std::fmin(e, SpeedFactorOf(piece.prevPiece, e));
    e = std::fmin(e, SpeedFactorOf(piece.nextPiece, e));
    return TRAIN_CRUISE_SPEED * e * e;
}

bool HasStop(const Vehicle& v)
{
    return trackCheckpointCount > 0 && v.trainStop >= 0 && v.trainStop < trackCheckpointCount &&
           v.trainStop < MAX_TRACK_CHECKPOINTS;
}

// Offset from the train's stop, or false when it has none.
bool StopOffset(const Vehicle& v, Vec3* offset)
{
    if (!HasStop(v))
        return false;
    const TrackCheckpoint& s = trackCheckpoints[v.trainStop];
    *offset = VecSub(v.position, Vec3{s.x, s.y, s.z});
    return true;
}

bool NearStop(const Vec3& offset)
{
    return VecDot(offset, offset) < TRAIN_STOP_RANGE_SQUARED;
}

float StopTarget(const Vehicle& v, const Vec3& offset)
{
    float d = VecDot(offset, Mat3Row(v.rotation, 2));
    if (d < TRAIN_STOP_NEAR)
        d = 0.0f;
    return d * TRAIN_STOP_SLOPE;
}

} // namespace

int UpdateTrain(int n)
{
    VL_ASSERT_INDEX(n, MAX_VEHICLES);
    Vehicle* v = &vehicles[n];
    if (!IsRigidBodyInUse(v->bodyIndex))
        return 0;
    AimBogieLinks(*v);
    if (trackPieces == nullptr)
        return 0;

    int32_t pieces[MAX_TRAIN_PIECES];
    const int count = ListPiecesUnder(*v, pieces);
    for (int i = 0; i < count; i++) {
        const int piece = pieces[i];
        if (!IsTrackPiece(piece))
            continue;
        const TrackPiece& track = trackPieces[piece];
        if (track.kind != TRACK_PIECE_RAILS || !OverlapsOnXZ(track.box, v->bounds))
            continue;
        railTriangles.count = 0;
        for (int group = 0; group < RAIL_GROUPS; group++)
            GatherTrackTriangles(&railTriangles, piece, group);
        ComputeRailNormals();
        RestBogiesOn(v, piece);
    }
    return 0;
}

float TrainTargetSpeed(int n)
{
    VL_ASSERT_INDEX(n, MAX_VEHICLES);
    const Vehicle& v = vehicles[n];
    Vec3 offset;
    if (StopOffset(v, &offset) && NearStop(offset))
        return StopTarget(v, offset);
    return CruiseTarget(v);
}

void StepTrainDrive(int n)
{
    VL_ASSERT_INDEX(n, MAX_VEHICLES);
    Vehicle* v = &vehicles[n];
    const float f = VecDot(v->velocity, Mat3Row(v->rotation, 2));  // running speeds are negative
    v->engineRevs = (int)(ENGINE_SOUND_PER_SPEED * std::fabs(f));

    int32_t* mark = &v->partBroken[TRAIN_MARK_PART];
    if (f > -TRAIN_MARK_SPEED && *mark == 0) {
        PostVehicleEvent(n, VEHICLE_CHANGE_PART_BROKEN, TRAIN_MARK_PART, &v->position, &v->velocity);
        *mark = 1;
    } else if (f <= -TRAIN_MARK_SPEED && *mark != 0) {
        PostVehicleEvent(n, VEHICLE_CHANGE_PART_FLAG_CLEAR, TRAIN_MARK_PART, &v->position, &v->velocity);
        *mark = 0;
    }

    const float target = TrainTargetSpeed(n);
    Vec3 offset;
    if (StopOffset(*v, &offset) && NearStop(offset)) {
        if (f > -TRAIN_STANDING_SPEED && f < TRAIN_STANDING_SPEED) {
            v->stopWait += 1;
            if (v->stopWait >= TRAIN_STOP_WAIT) {
                v->trainStop = v->trainStop + 1 < trackCheckpointCount ? v->trainStop + 1 : 0;
                v->stopWait = 0;
            }
        } else {
            v->stopWait = 0;
        }
    }

    float error = (f + target) * DRIVE_ERROR_SCALE;
    error = error < DRIVE_BRAKE_LIMIT ? DRIVE_BRAKE_LIMIT : (error > DRIVE_ACCELERATE_LIMIT ? DRIVE_ACCELERATE_LIMIT : error);
    const float a = -DRIVE_GAIN * error;
    if (IsRigidBodyInUse(v->bodyIndex)) {
        RigidBody* carriage = &rigidBodies[v->bodyIndex];
        VecAddTo(&carriage->velocity, VecScale(Mat3Row(carriage->rotation, 2), a));
    }
}
