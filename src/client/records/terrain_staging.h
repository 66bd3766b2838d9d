// The staging array that the terrain's tile meshes are built into before the
// renderer uploads them (also the coarse tile meshes' staging).
#pragma once

constexpr int TERRAIN_MAX_ROW_VERTICES = 131;
constexpr int TERRAIN_MAX_MESH_VERTICES = TERRAIN_MAX_ROW_VERTICES * TERRAIN_MAX_ROW_VERTICES;

extern float terrainVertexStaging[TERRAIN_MAX_MESH_VERTICES * 6];  // also the coarse tile meshes' staging
