// The test2 map's fixed train course: 104 curve pieces round a rectangle
// with curved corners, chained into a loop with speed factors, five train
// stops, and a separate loop of 22 quad tiles east of it. Built from
// constants at every game reset on test2 (after the level is generated or
// kept); nothing is read from the map's files.
#pragma once

#include <cstdint>

constexpr int MAX_TRACK_CHECKPOINTS = 16;
constexpr int TEST_TRACK_CURVE_PIECES = 104;
constexpr int TEST_QUAD_LOOP_TILES = 22;
constexpr float TEST_TRACK_WIDTH = 1.435f;
constexpr float TEST_TRACK_RADIUS = 114.75f;

// A train stop: a point on the course centre line and the heading a train
// stands at there.
struct TrackCheckpoint
{
    float x, y, z;
    float heading;  // radians
    float spare;    // never written or read
};

extern TrackCheckpoint trackCheckpoints[MAX_TRACK_CHECKPOINTS];
extern int32_t trackCheckpointCount;

// Clears the track grid and counts, builds the course, its links and speed
// factors, and then the quad loop when mapName is "test2".
void BuildTestTrack();

// The 22 quad tiles east of the course.
void BuildTestQuadLoop();

// No stops (start-up state; tests).
void ResetTestTrack();
