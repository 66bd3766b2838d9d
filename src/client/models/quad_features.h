// Detailing one quad of the model builder: a ring of eight vertices with a
// centre set into it, and a recipe that sets three small features (two
// rings and one recessed block) into a quad. Both record, for every vertex
// they make, a VertexBinding: which group the vertex moves with and its
// offset from that group's origin.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_VERTEX_BINDINGS = 8192;
constexpr int32_t BINDING_GROUP_BASE = 3;
constexpr int32_t BINDING_GROUP_FIRST_FEATURE = 16;

struct VertexBinding
{
    int32_t group;      // 16 or 17: the first or second feature; 3 the others
    int32_t baseGroup;  // 3 for feature vertices; not written for the others
    int32_t unused[2];
    Vec3 bindOffset;    // offset from the group's origin
};

// One record per builder vertex (vertices from 8192 on get none).
extern VertexBinding vertexBindings[MAX_VERTEX_BINDINGS];

// Sets an eight-vertex ring and its centre (group 16 + feature) into quad q,
// 1/64 above it: 12 border triangles, 8 fan triangles (shading flat), then
// quad q is removed and the last quad takes its number.
void AddQuadRing(int quad, int feature);

// Covers quad q with three features and the triangles and quads around
// them: 34 vertices, 52 triangles and 8 quads more in all. Quad q stays in
// place as the strip above the two rings.
void AddQuadFeatures(int quad);

// Clears the binding table.
void ResetVertexBindings();
