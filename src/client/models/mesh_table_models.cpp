// Mesh-table files into models.
#include "models/mesh_table_models.h"

#include <cstdio>
#include <cstring>

#include "foundation/safe_file.h"
#include "models/model_builder.h"

// Turns a mesh-table file into a finished model: the file is read into the shared workspace,
// copied into the shared builder and baked into a slot. Materials pass through one palette that
// keeps growing over successive loads, so a colour keeps its index until the palette is reset.
// Workspace and builder are both overwritten, so a load must not run in the middle of another
// recipe.
MaterialPalette materialPalette;

constexpr float PALETTE_FIRST_COLUMN = 0.015625f;
constexpr float PALETTE_COLUMN_STEP = 0.03125f;
constexpr int32_t PALETTE_COLUMNS_MASK = 15;

int32_t FindPaletteEntry(const MeshMaterial* m)
{
    MaterialPalette* p = &materialPalette;
    for (int32_t i = 0; i < p->count; i++) {
        const MeshMaterial& e = p->entries[i];
        // Exact float comparison, so colours that differ in the last bit get separate entries;
        // attribute 0 takes no part.
        if (e.colour[0] == m->colour[0] && e.colour[1] == m->colour[1] && e.colour[2] == m->colour[2] &&
            e.attributes[1] == m->attributes[1] && e.attributes[2] == m->attributes[2])
            return i;
    }
    if (p->count >= MATERIAL_PALETTE_CAPACITY)
        return 0;
    MeshMaterial& e = p->entries[p->count];
    std::memcpy(e.colour, m->colour, sizeof e.colour);
    e.attributes[1] = m->attributes[1];
    e.attributes[2] = m->attributes[2];
    return p->count++;
}

void LoadMeshTableModel(int slot, const char* path)
{
    const char* why = nullptr;
    FILE* file = OpenDataFile(path, MESH_TABLE_BLOCK_MAX_BYTES, &why);
    if (file == nullptr) {
        if (why)
            LogFileRefusal("Model", path, why);
        return;
    }
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    const int read = SerializeMeshTables(&s);
    std::fclose(file);
    const ModelFileWorkspace* w = &modelFileWorkspace;
    if (!read) {
        LogFileRefusal("Model", path, StreamProblem(&s));
        return;
    }
    ModelBuilder* b = &modelBuilder;
    b->vertexCount = w->pointCount;
    for (int i = 0; i < w->pointCount; i++)
        b->positions[i] = w->points[i];
    b->triangleCount = 0;
    // FinishModel copies edges by this count, so one left by an earlier recipe would end up in
    // this model.
    b->edgeCount = 0;
    for (int t = 0; t < w->triangleCount; t++) {
        const int i = b->triangleCount++;
        std::memcpy(b->triangles[i], w->triangles[t], sizeof b->triangles[i]);
        b->shading[i] = SHADING_FLAT;
        const int32_t m = w->triangleMaterials[t];
        if (m >= 0 && m < w->materialCount) {
            const int32_t index = FindPaletteEntry(&w->materials[m]);
            // Only the low four bits choose the column, so index 18 shares column 2: u = 0.015625
            // + 2 * 0.03125 = 0.078125.
            const float u = PALETTE_FIRST_COLUMN + (float)(index & PALETTE_COLUMNS_MASK) * PALETTE_COLUMN_STEP;
            for (int k = 0; k < 3; k++) {
                b->triangleUV[i][2 * k] = u;
                b->triangleUV[i][2 * k + 1] = 1.0f;
            }
        } else {
            for (int k = 0; k < 3; k++) {
                b->triangleUV[i][2 * k] = w->triangleUV[t][2 * k];
                // Stored v 0 becomes 0.25, 0.5 becomes 0.625 and 1 stays 1.
                b->triangleUV[i][2 * k + 1] = 0.25f + 0.75f * w->triangleUV[t][2 * k + 1];
            }
        }
    }
    FinishModel(slot, 1);
}

void ResetMaterialPalette()
{
    materialPalette.count = 0;
}
