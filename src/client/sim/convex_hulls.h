// Convex hulls: closed convex collision shapes in a body's own frame, built
// once at start-up through the one global builder and then never changed.
// Every vertex and edge names an interior reference point of its hull; the
// hull contact test draws a segment from that point to the vertex, and a
// triangle from that point to the edge.
//
// Building, always in this order: ResetHullBuilder (or EmptyHullBuilder),
// AddHullVertex per vertex, AddHullFace per face, FinishHull.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/convex_hull.h"

// The one scratch hull of the builder, lists held in place.
struct HullBuilder
{
    int32_t vertexCount;
    HullVertex vertices[MAX_HULL_VERTICES];
    int32_t faceCount;
    ConvexHullFace faces[MAX_HULL_FACES];
    int32_t edgeCount;
    HullEdge edges[MAX_HULL_EDGES];
    int32_t pointCount;
    Vec3 points[MAX_HULL_POINTS];
};

extern HullBuilder hullBuilder;

// Empties the builder: no vertices, faces or edges; one interior point at
// the origin.
void EmptyHullBuilder();

// The builder back to its start-up state (empty, as EmptyHullBuilder).
void ResetHullBuilder();

// Appends a vertex with interior point 0; dropped (returns -1) when the
// builder holds MAX_HULL_VERTICES. Returns the vertex index.
int AddHullVertex(const Vec3* position);

// Adds a face of count corners (3 or 4; four index words are always read)
// and its edges not yet stored. A 513th face is dropped with its edges; an
// edge offered when 512 are stored is dropped while its face is kept.
// Corner indices must name stored vertices (a caller's invariant).
void AddHullFace(int count, const int32_t indices[HULL_FACE_CORNERS]);

// Copies the builder into the record with three heap arrays (also for empty
// lists); the builder is left as it was. Returns 0 when an allocation fails,
// leaving the record empty, else 1.
int FinishHull(ConvexHull* hull);

// Frees the record's arrays and empties it (hulls are normally kept for the
// life of the process; tests and reloads free them).
void FreeHull(ConvexHull* hull);
