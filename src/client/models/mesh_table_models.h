// Mesh-table files made into drawable models, coloured through one shared
// palette: a triangle with a material takes the texture column of its
// colour; any other triangle keeps its stored texture coordinates, mapped
// onto the texture from v = 0.25 up.
#pragma once

#include <cstdint>

#include "models/model_file_blocks.h"

constexpr int MATERIAL_PALETTE_CAPACITY = 65537;  // appends while count <= 65536

struct MaterialPalette
{
    int32_t count;
    MeshMaterial entries[MATERIAL_PALETTE_CAPACITY];  // attribute 0 is never written
};

extern MaterialPalette materialPalette;

// The palette index of a material's colour and attributes 1 and 2, added
// when new (0 once the palette is full).
int32_t FindPaletteEntry(const MeshMaterial* material);

// Builds model slot `slot` from the mesh-table block of path, finished flat.
// A missing or refused file leaves the slot untouched (a refusal logs one
// line). A material number outside the file's materials counts as none.
void LoadMeshTableModel(int slot, const char* path);

// Empty palette.
void ResetMaterialPalette();
