// Track meshes: the table of track pieces that the test course is built
// into, and the grid that files each piece under the 64 x 64-unit squares its
// box covers. The collision queries, the train physics and the track drawing
// read them.
//
// The table (4096 records of about 61 KB) lives in memory mapped on first
// use, so a process without a track costs nothing for it.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_TRACK_PIECES = 4096;
constexpr int TRACK_PIECE_MAX_VERTICES = 1024;
constexpr int TRACK_PIECE_MAX_TRIANGLES = 1024;
constexpr int TRACK_PIECE_GROUPS = 4;
constexpr int TRACK_GRID_SIZE = 64;        // squares per side
constexpr float TRACK_GRID_SQUARE = 64.0f; // units per square
constexpr int TRACK_GRID_CELL_PIECES = 8;

constexpr int32_t TRACK_PIECE_CURVE = 0;   // a walled channel on an embankment, drawn
constexpr int32_t TRACK_PIECE_QUAD = 1;    // a surface patch, drawn with the road surface of city texture 1

struct TrackPiece
{
    int32_t kind;
    Vec3 centre;
    int32_t vertexCount;
    Vec3 positions[TRACK_PIECE_MAX_VERTICES];
    int32_t triangleCount;
    int32_t groupStart[TRACK_PIECE_GROUPS];  // triangle range [start, end) of each group
    int32_t groupEnd[TRACK_PIECE_GROUPS];
    int32_t triangles[TRACK_PIECE_MAX_TRIANGLES][3];
    Vec3 faceNormals[TRACK_PIECE_MAX_TRIANGLES];
    float triangleBoxes[TRACK_PIECE_MAX_TRIANGLES][6];  // min x, y, z, max x, y, z
    int32_t prevPiece;
    int32_t nextPiece;
    float box[6];  // min x, y, z, max x, y, z over the vertices
    float speedFactor;
};

struct TrackGridCell
{
    int32_t count;
    int32_t pieces[TRACK_GRID_CELL_PIECES];
};

// The table; null until EnsureTrackPieces has run.
extern TrackPiece* trackPieces;
extern int32_t trackPieceCount;
extern TrackGridCell trackGrid[TRACK_GRID_SIZE][TRACK_GRID_SIZE];  // [row (z)][column (x)]

// Maps the table when it isn't yet; 1 when it exists.
int EnsureTrackPieces();

// Derives piece n's box, face normals and triangle boxes from its vertices
// and triangles, and files n in every grid square its box covers (a square
// already holding 8 pieces stays as it is). trackPieceCount is left alone.
void FinishTrackPiece(int n);

// Empty grid, no pieces, table unmapped (start-up state; tests).
void ResetTrackPieces();
