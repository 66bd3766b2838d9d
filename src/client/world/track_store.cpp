// The track-piece table and grid, and the finishing step every track builder
// ends with.
#include "world/track_store.h"

#include <cstring>

#include "foundation/invariant.h"
#include "world/world_memory.h"

// Owns the lazily mapped piece table and the grid that lists piece numbers by map square. A
// builder first secures the table through EnsureTrackPieces, writes a record, and then has
// FinishTrackPiece compute its bounds and normals and enter it in the grid. Grid cells hold
// indices into the table, so the two are only valid together and are reset together.
TrackPiece* trackPieces;
int32_t trackPieceCount;
TrackGridCell trackGrid[TRACK_GRID_SIZE][TRACK_GRID_SIZE];

// About 61 KB times 4096 records, roughly 250 MB; mapping and unmapping must use the same size.
static constexpr size_t TRACK_TABLE_BYTES = sizeof(TrackPiece) * MAX_TRACK_PIECES;
// Box start values: any vertex a track can have lies inside them.
static constexpr float TRACK_BOX_START = 16777216.0f;

int EnsureTrackPieces()
{
    // A failed mapping leaves the pointer null, so the next call tries again.
    if (!trackPieces)
        trackPieces = static_cast<TrackPiece*>(MapZeroedMemory(TRACK_TABLE_BYTES));
    return trackPieces != nullptr;
}

// The grid square of a coordinate, truncated toward zero; values that cannot
// be a square are pulled to just outside the grid so the caller's range test
// drops them.
static int TrackGridIndex(float v)
{
    // Written as a negated comparison so that a NaN also ends up here. Values between -64 and 0
    // pass and truncate to square 0; 130 gives square 2.
    if (!(v > -TRACK_GRID_SQUARE))
        return -1;
    if (!(v < TRACK_GRID_SQUARE * TRACK_GRID_SIZE))
        return TRACK_GRID_SIZE;
    return (int)(v / TRACK_GRID_SQUARE);
}

// Call it once per piece: n is appended to the cells without a check whether it is already there.
void FinishTrackPiece(int n)
{
    VL_ASSERT(trackPieces != nullptr);
    VL_ASSERT_INDEX(n, MAX_TRACK_PIECES);
    TrackPiece* piece = &trackPieces[n];
    VL_ASSERT(piece->vertexCount >= 0 && piece->vertexCount <= TRACK_PIECE_MAX_VERTICES);
    VL_ASSERT(piece->triangleCount >= 0 && piece->triangleCount <= TRACK_PIECE_MAX_TRIANGLES);

    // Inverted start values let the first vertex set both ends. A piece without vertices keeps
    // them, giving rows 64 to -1, so it is filed nowhere.
    for (int k = 0; k < 3; k++) {
        piece->box[k] = TRACK_BOX_START;
        piece->box[3 + k] = -TRACK_BOX_START;
    }
    for (int v = 0; v < piece->vertexCount; v++) {
        const float c[3] = {piece->positions[v].x, piece->positions[v].y, piece->positions[v].z};
        for (int k = 0; k < 3; k++) {
            if (c[k] < piece->box[k])
                piece->box[k] = c[k];
            if (c[k] > piece->box[3 + k])
                piece->box[3 + k] = c[k];
        }
    }

    for (int t = 0; t < piece->triangleCount; t++) {
        const int32_t* tri = piece->triangles[t];
        // The indices are checked before they are used to reach into positions.
        for (int k = 0; k < 3; k++)
            VL_ASSERT_INDEX(tri[k], piece->vertexCount);
        const Vec3* p = &piece->positions[tri[0]];
        const Vec3* q = &piece->positions[tri[1]];
        const Vec3* r = &piece->positions[tri[2]];
        // normalise((r - p) x (q - p))
        ZDComputeTriangleNormal(&piece->faceNormals[t], p, q, r);
        float* box = piece->triangleBoxes[t];
        const Vec3* corners[3] = {p, q, r};
        box[0] = box[3] = p->x;
        box[1] = box[4] = p->y;
        box[2] = box[5] = p->z;
        for (int k = 1; k < 3; k++) {
            const float c[3] = {corners[k]->x, corners[k]->y, corners[k]->z};
            for (int a = 0; a < 3; a++) {
                if (c[a] < box[a])
                    box[a] = c[a];
                if (c[a] > box[3 + a])
                    box[3 + a] = c[a];
            }
        }
    }

    // Rows come from z and columns from x; height plays no part. The clamped results also keep the
    // loops within -1 to 64, however large the box is.
    const int row0 = TrackGridIndex(piece->box[2]);
    const int row1 = TrackGridIndex(piece->box[5]);
    const int column0 = TrackGridIndex(piece->box[0]);
    const int column1 = TrackGridIndex(piece->box[3]);
    for (int row = row0; row <= row1; row++) {
        if (row < 0 || row >= TRACK_GRID_SIZE)
            continue;
        for (int column = column0; column <= column1; column++) {
            if (column < 0 || column >= TRACK_GRID_SIZE)
                continue;
            TrackGridCell* cell = &trackGrid[row][column];
            if (cell->count < TRACK_GRID_CELL_PIECES)
                cell->pieces[cell->count++] = n;
        }
    }
}

void ResetTrackPieces()
{
    UnmapZeroedMemory(trackPieces, TRACK_TABLE_BYTES);
    // A null pointer makes the next EnsureTrackPieces map a new table; the grid is cleared because
    // its numbers referred to the old one.
    trackPieces = nullptr;
    trackPieceCount = 0;
    std::memset(trackGrid, 0, sizeof(trackGrid));
}
