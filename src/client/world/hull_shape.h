// Box-built collision shapes of the fixtures that stand in city cells
// (traffic lights, doors) and of the ray test's moving objects: each shape a
// list of points and quad faces in its own frame, made of axis-aligned boxes.
// A fixture cell names its shape in the low 7 bits of its value.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_HULL_SHAPES = 128;
constexpr int HULL_MAX_POINTS = 256;
constexpr int HULL_MAX_FACES = 256;
constexpr int HULL_FACE_MAX_CORNERS = 5;
constexpr int HULL_BOX_POINTS = 8;
constexpr int HULL_BOX_FACES = 6;

// Shapes built at start-up.
constexpr int HULL_SHAPE_TRAFFIC_LIGHT = 1;
constexpr int HULL_SHAPE_PLATE = 4;
constexpr int HULL_SHAPE_DOOR = 6;

struct HullFace
{
    int32_t cornerCount;                       // 4 for every box face
    int32_t corners[HULL_FACE_MAX_CORNERS];    // indices into the shape's points
};

struct HullShape
{
    float bound;  // half the edge of the cube around the origin tested first
    int32_t pointCount;
    Vec3 points[HULL_MAX_POINTS];
    int32_t faceCount;
    HullFace faces[HULL_MAX_FACES];
    Vec3 referencePoint;  // turned with a fixture's quarter turns by the mesher
};

// The unit cube's corners and its six faces as corner numbers, every face
// turning the same way ((second - first) x (third - first) points inward).
extern const Vec3 boxCorners[HULL_BOX_POINTS];
extern const int32_t boxFaces[HULL_BOX_FACES][4];

extern HullShape hullShapes[MAX_HULL_SHAPES];

// Appends the box centre +- size / 2 to shape hull: 8 points numbered as the
// corner table after the shape's current points, and 6 faces. The callers
// are fixed tables: a shape outside 0..127 or a 33rd box breaks an invariant.
void AddBoxToHull(int hull, float centreX, float centreY, float centreZ, float sizeX, float sizeY, float sizeZ);

// Builds the start-up shapes: 6 (door panel), 1 (traffic light, with its
// reference point) and 4 (thin plate), with their bounds.
void BuildStartupHullShapes();

// Every shape empty (start-up state).
void ResetHullShapes();
