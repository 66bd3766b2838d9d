// The records of the convex collision hulls: closed convex shapes in a body's
// own frame, built once at start-up and then only read.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_HULL_VERTICES = 512;
constexpr int MAX_HULL_FACES = 512;
constexpr int MAX_HULL_EDGES = 512;
constexpr int MAX_HULL_POINTS = 8;
constexpr int HULL_FACE_CORNERS = 4;

struct HullVertex
{
    float x, y, z;       // position in the hull's frame
    int32_t pointIndex;  // interior point paired with this vertex
};

// A hull face. (Named apart from the fixture shapes' HullFace of the block
// world, which is a different record.)
struct ConvexHullFace
{
    int32_t vertexCount;                  // 3 or 4
    int32_t indices[HULL_FACE_CORNERS];   // corners; the fourth is kept as given for a triangle
    Vec3 normal;                          // unit, outward: normalize((R - P) x (Q - P)) of the first three corners
};

struct HullEdge
{
    int32_t a, b;        // vertex indices, in the orientation first met
    int32_t pointIndex;  // interior point whose triangle with this edge the contact test uses
};

// A finished hull; its three arrays are owned by the record.
struct ConvexHull
{
    int32_t vertexCount;
    HullVertex* vertices;
    int32_t faceCount;
    ConvexHullFace* faces;
    int32_t edgeCount;
    HullEdge* edges;
    int32_t pointCount;              // interior points in use (1 for every hull built here)
    Vec3 points[MAX_HULL_POINTS];    // interior reference points
};
