// The shared model builder and the model table.
//
// Every object mesh (items, props, vehicles, trees, heads and hair, loaded
// model files) is assembled in the one global ModelBuilder and then baked by
// FinishModel into a numbered ModelSlot: face normals, the neighbour across
// each edge, flat corner vertices of 8 floats (position, u, v, normal), the
// texture markers of the head, hair and phone models, the 6-index adjacency
// list of the shadow-volume pass, and an upload into the slot's GL buffer
// pair (through the seam of gpu_upload.h, so that builders run in tests
// without a GL context).
//
// Building a model: set the counters you use to 0, append geometry (directly
// or through mesh_primitives.h), write triangleUV and shading of every
// triangle (and vertexNormals where the shading words read them), then call
// FinishModel once. The builder is never reset by anyone else.
//
// Shading word of a triangle: -2 flat (face normal), -1 smooth (each corner's
// own vertex normal), 0..2 the vertex normal of that corner for all three.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_BUILDER_VERTICES = 16384;
constexpr int MAX_BUILDER_TRIANGLES = 16384;
constexpr int MAX_BUILDER_QUADS = 16384;
constexpr int MAX_BUILDER_POLYGONS = 16384;
constexpr int MAX_BUILDER_EDGES = 4096;
// Every builder triangle can be finished: the corner area has room for all
// of them (a smaller area would let a large file model write past it).
constexpr int MAX_FINISHED_TRIANGLES = MAX_BUILDER_TRIANGLES;
constexpr int MAX_MODELS = 1024;
constexpr int MODEL_FLOATS_PER_VERTEX = 8;  // position, u, v, normal
constexpr int MODEL_ADJACENCY_WORDS = 6;    // per triangle
constexpr int MAX_MODEL_PARTS = 64;
constexpr int MODEL_BUFFER_PAIR_BASE = 4;   // slot n uses buffer pair 4 + n

constexpr int32_t SHADING_FLAT = -2;
constexpr int32_t SHADING_SMOOTH = -1;

// The texture u values the object program replaces by the drawn instance's
// first, second and third texture offsets.
constexpr float TEXTURE_MARKER_FIRST = 16.5f;
constexpr float TEXTURE_MARKER_SECOND = 17.5f;
constexpr float TEXTURE_MARKER_THIRD = 18.5f;

struct ModelBuilder
{
    int32_t vertexCount;
    int32_t floatsPerVertex;                                  // 8 after FinishModel
    Vec3 positions[MAX_BUILDER_VERTICES];
    float vertexUV[MAX_BUILDER_VERTICES][2];                  // recipes' own use
    Vec3 vertexNormals[MAX_BUILDER_VERTICES];                 // read for shading -1 and 0..2
    float corners[MAX_FINISHED_TRIANGLES * 3 * MODEL_FLOATS_PER_VERTEX];  // FinishModel output
    int32_t triangleCount;
    int32_t triangles[MAX_BUILDER_TRIANGLES][3];              // vertex indices, then corner numbers
    int32_t polygonCount;
    int32_t polygons[MAX_BUILDER_POLYGONS][5];                // corner count, up to 4 vertex indices
    Vec3 faceNormals[MAX_BUILDER_TRIANGLES];
    Vec3 cornerNormals[MAX_BUILDER_TRIANGLES][3];             // vehicle mesh builders only
    float triangleUV[MAX_BUILDER_TRIANGLES][6];               // u, v of corners 0, 1, 2
    int32_t sourceTriangles[MAX_BUILDER_TRIANGLES][3];        // vertex indices kept by FinishModel
    int32_t edgeNeighbours[MAX_BUILDER_TRIANGLES][3];         // triangle across edge k, -1 none
    int32_t shading[MAX_BUILDER_TRIANGLES];
    int32_t adjacency[MAX_BUILDER_TRIANGLES][MODEL_ADJACENCY_WORDS];
    int32_t quadCount;
    int32_t quads[MAX_BUILDER_QUADS][4];
    float quadUV[MAX_BUILDER_QUADS][8];
    int32_t edgeCount;
    int32_t edges[MAX_BUILDER_EDGES][2];                      // vertex index pairs, carried unchanged
};

// One part quad of a vehicle model: four corners and the body face it
// belongs to.
struct ModelPart
{
    Vec3 corners[4];
    int32_t faceIndex;
};

struct ModelSlot
{
    int32_t vertexCount;      // the builder's vertexCount when finished
    int32_t floatsPerVertex;  // 8
    float* vertices;          // triangleCount * 3 corner vertices (owned)
    int32_t triangleCount;
    int32_t* indices;         // 3 per triangle (owned)
    int32_t* sourceTriangles; // 3 per triangle: builder vertex indices (owned)
    float* faceNormals;       // 3 per triangle (owned)
    int32_t* edgeNeighbours;  // 3 per triangle, -1 none (owned)
    int32_t adjacencyCount;   // 6-index primitives the shadow pass draws
    int32_t* adjacency;       // 6 per triangle: the element buffer (owned)
    int32_t edgeCount;
    int32_t* edges;           // 2 per edge (owned)
    int32_t sourceModel;      // posed copies: the model they copy
    Vec3 centre;              // vehicle models: mean point
    int32_t partCount;
    ModelPart parts[MAX_MODEL_PARTS];
};

extern ModelBuilder modelBuilder;
extern ModelSlot modelSlots[MAX_MODELS];
extern int32_t modelBufferIndex[MAX_MODELS];  // buffer pair of each slot

// Bakes the builder into model slot `slot` (0..1023) and uploads it; flat
// non-zero gives every corner its face normal. The builder must hold a
// consistent model (indices below vertexCount, shading words -2..2): a
// recipe or a validated file, never raw outside data.
void FinishModel(int slot, int flat);

// Copies the builder's arrays as they are into slot `slot` and uploads them
// (indices copied from the builder's triangles).
void StoreModelSlot(int slot);

// Sets every counter of the builder to 0 (a recipe may do it by hand).
void ClearModelBuilder();

// Frees every slot's arrays, clears the builder and the slots, and sets the
// buffer-pair table to 4 + n.
void ResetModelTables();
