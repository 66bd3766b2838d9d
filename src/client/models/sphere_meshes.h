// Seven unit-sphere meshes of rising detail with their own GL buffers, drawn
// by the renderer's static mesh drawing (debug and editor spheres). Level r
// has 8 * 4^r triangles and 8 * 4^r - 2 vertices: an octahedron split 1:4
// per level, each triangle with its own three edge midpoints.
#pragma once

#include <cstdint>

constexpr int SPHERE_MESH_LEVELS = 7;

struct SphereMesh
{
    uint32_t vertexBuffer;   // GL buffer name: 3 floats per vertex
    uint32_t elementBuffer;  // GL buffer name: 3 uint32 per triangle
    int32_t vertexCount;
    float* vertices;         // owned
    int32_t triangleCount;
    int32_t* triangles;      // owned
};

extern SphereMesh sphereMeshes[SPHERE_MESH_LEVELS];

// Builds the vertex and triangle arrays of all seven levels (no GL).
void BuildSphereMeshGeometry();

// Builds the arrays and gives each level two fresh GL buffers filled with
// them (GL context current).
void BuildSphereMeshes();

// Frees the arrays and clears the records (GL names are forgotten).
void ResetSphereMeshes();
