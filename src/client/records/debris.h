// Debris: shell casings and chips that tumble, bounce and are baked into one
// of two static vertex lists, which the renderer draws.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_DEBRIS = 16384;
constexpr int SETTLED_CASING_VERTICES = 65536;
constexpr int SETTLED_CHIP_VERTICES = 32768;
// A piece bakes only while its list keeps this much room (a model of at
// most 170 triangles; a larger model is refused whole).
constexpr int SETTLED_LIST_SLACK = 512;
constexpr int DEBRIS_VERTEX_FLOATS = 8;   // position, texture coordinates, normal

enum DebrisKind
{
    DEBRIS_CASING = 0,
    DEBRIS_CHIP = 1,
    DEBRIS_KIND_COUNT = 2,
};

struct Debris
{
    int32_t kind;
    int32_t active;            // 1 while simulated; 0 after it settled
    Vec3 position;
    Vec3 velocity;
    Mat3 rotation;             // rows = the model's axes
    Vec3 spin;                 // axis times angle per tick
    float gravity;
    float damping;
};

// One settled list: the renderer uploads it again whenever vertexCount
// differs from handedOverCount, then sets handedOverCount.
struct SettledVertexList
{
    int32_t vertexCount;
    int32_t handedOverCount;
    int32_t capacity;
    float (*vertices)[DEBRIS_VERTEX_FLOATS];
};

// The triangles a kind bakes: 8-float vertices and 3 indices per triangle.
// Set by the asset loader; an empty model bakes nothing.
struct DebrisModel
{
    int32_t vertexCount;
    const float* vertices;
    int32_t triangleCount;
    const int32_t* indices;
};

// Append-only until the reset: records 0 .. debrisCount - 1 were made.
extern Debris debris[MAX_DEBRIS];
extern int32_t debrisCount;
extern SettledVertexList settledCasingVertices;
extern SettledVertexList settledChipVertices;
extern DebrisModel debrisShapes[DEBRIS_KIND_COUNT];
// The sound slot of a casing hitting the ground; -1 none.
extern int32_t casingSoundSlot;
