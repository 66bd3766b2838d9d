// Item meshes.
#include "models/item_meshes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "draw/gl.h"
#include "foundation/invariant.h"
#include "foundation/safe_file.h"
#include "gpu/texture_table.h"
#include "models/model_builder.h"
#include "models/model_file_blocks.h"
#include "models/startup_textures.h"

// "data/item/<fileName>" for a plain file name only.
static int ItemPath(char* path, size_t size, const char* fileName)
{
    if (fileName == nullptr || !IsSafeFileName(fileName)) {
        LogWorldFileProblem("item: refused the file name \"%.64s\"", fileName ? fileName : "");
        return 0;
    }
    const int n = std::snprintf(path, size, "data/item/%s", fileName);
    // snprintf returns the length it wanted to write, so a path that was cut short counts as a
    // failure too. With the callers' 128 bytes and the 10 characters of "data/item/", a name of up
    // to 117 characters fits.
    return n > 0 && (size_t)n < size;
}

ItemMeshFile itemMeshes[MAX_ITEM_MESHES];
int32_t itemMeshCount;

// A picture name from a mesh file is used only as a plain .png name in the
// mesh's own folder.
static bool IsPictureName(const char* name)
{
    // The length test refuses a bare ".png", and the comparison is case-sensitive, so "a.PNG" is
    // refused as well.
    const size_t length = std::strlen(name);
    return IsSafeFileName(name) && length > 4 && std::strcmp(name + length - 4, ".png") == 0;
}

// The largest item mesh file: version, picture name, every list at its
// capacity.
constexpr int64_t ITEM_MESH_FILE_MAX_BYTES =
    4 + ITEM_MESH_NAME_SIZE + 4 + (int64_t)MAX_BUILDER_VERTICES * 20 + 4 + (int64_t)MAX_FINISHED_TRIANGLES * 12;

// The same calls serve both directions, so their order is the file layout. A reader allocates each
// array once its count has been accepted. On failure the arrays stay in the mesh, and the caller
// has to free them.
int StreamItemMeshFile(BinaryStream* s, ItemMeshFile* mesh)
{
    StreamName(s, mesh->textureName, ITEM_MESH_NAME_SIZE);
    if (!s->writing && !IsPictureName(mesh->textureName))
        FailStream(s);
    const int32_t vertices = StreamCount(s, &mesh->vertexCount, MAX_BUILDER_VERTICES, 20);
    if (!s->writing && !s->error) {
        // An empty list still gets one element, so the pointer is not null and the assertion below
        // fails only when memory has run out.
        mesh->positions = (Vec3*)std::calloc((size_t)(vertices > 0 ? vertices : 1), sizeof(Vec3));
        mesh->uvs = (float*)std::calloc((size_t)(vertices > 0 ? vertices : 1), 2 * sizeof(float));
        VL_ASSERT(mesh->positions != nullptr && mesh->uvs != nullptr);
    }
    for (int i = 0; i < vertices; i++) {
        StreamVec3(s, &mesh->positions[i]);
        StreamFloat32(s, &mesh->uvs[2 * i]);
        StreamFloat32(s, &mesh->uvs[2 * i + 1]);
    }
    const int32_t triangles = StreamCount(s, &mesh->triangleCount, MAX_FINISHED_TRIANGLES, 12);
    if (!s->writing && !s->error) {
        mesh->triangles = (int32_t*)std::calloc((size_t)(triangles > 0 ? triangles : 1), 3 * sizeof(int32_t));
        VL_ASSERT(mesh->triangles != nullptr);
    }
    if (!s->error)
        StreamInt32Array(s, mesh->triangles, 3LL * triangles);
    // BuildItemMeshModel uses these indices to look up vertices without another check. With 4
    // vertices, 0 to 3 pass and 4 fails the stream.
    for (int i = 0; i < 3 * triangles && !s->error; i++)
        if (mesh->triangles[i] < 0 || mesh->triangles[i] >= mesh->vertexCount)
            FailStream(s);
    return !s->error;
}

static void FreeItemMeshFile(ItemMeshFile* m)
{
    std::free(m->positions);
    std::free(m->uvs);
    std::free(m->triangles);
    // Clearing the pointers lets the record be freed again or filled anew.
    std::memset(m, 0, sizeof *m);
}

void LoadItemMesh(int n, const char* fileName)
{
    VL_ASSERT_INDEX(n, MAX_ITEM_MESHES);
    char path[128];
    if (!ItemPath(path, sizeof path, fileName))
        return;
    const char* why = nullptr;
    FILE* file = OpenDataFile(path, ITEM_MESH_FILE_MAX_BYTES, &why);
    if (file == nullptr) {
        if (why)
            LogFileRefusal("Item mesh", path, why);
        return;
    }
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    const int32_t version = ReadStreamInt32(&s);
    if (s.error || version != ITEM_MESH_FILE_VERSION) {
        std::fclose(file);
        LogFileRefusal("Item mesh", path, s.error ? StreamProblem(&s) : "it is of another version");
        return;
    }
    // Zeroed so that FreeItemMeshFile can release it even if the reader stopped before allocating
    // anything, since freeing null does nothing.
    ItemMeshFile fresh = {};
    const int ok = StreamItemMeshFile(&s, &fresh);
    std::fclose(file);
    if (!ok) {
        FreeItemMeshFile(&fresh);
        LogFileRefusal("Item mesh", path, StreamProblem(&s));
        return;
    }
    // The old arrays must go before the assignment overwrites their pointers. After it the table
    // owns the new arrays, so fresh is not freed.
    FreeItemMeshFile(&itemMeshes[n]);
    itemMeshes[n] = fresh;
    char picture[128];
    std::snprintf(picture, sizeof picture, "data/item/%s", fresh.textureName);
    LoadTextureFileAlpha(itemMeshTextures[n], picture, 0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, 0);
}

// The callback SaveItemMesh hands to SaveStreamedRecord. It puts the version word in front of the
// body, where LoadItemMesh reads it before calling StreamItemMeshFile.
static int WriteItemMeshFile(BinaryStream* s, void* record)
{
    WriteStreamInt32(s, ITEM_MESH_FILE_VERSION);
    return StreamItemMeshFile(s, (ItemMeshFile*)record);
}

int SaveItemMesh(int n, const char* fileName, int overwrite)
{
    VL_ASSERT_INDEX(n, MAX_ITEM_MESHES);
    char path[128];
    if (!ItemPath(path, sizeof path, fileName))
        return 0;
    if (!overwrite && ZDIsRegularFile(path))
        return 0;
    return SaveStreamedRecord(path, WriteItemMeshFile, &itemMeshes[n]);
}

// Overwrites whatever the shared modelBuilder held, then has FinishModel make the slot from it.
// The table's mesh is only read.
void BuildItemMeshModel(int mesh, int slot)
{
    VL_ASSERT_INDEX(mesh, MAX_ITEM_MESHES);
    const ItemMeshFile& m = itemMeshes[mesh];
    ModelBuilder* b = &modelBuilder;
    b->triangleCount = 0;
    b->edgeCount = 0;
    b->vertexCount = m.vertexCount;
    for (int i = 0; i < m.vertexCount; i++) {
        b->positions[i] = m.positions[i];
        b->vertexUV[i][0] = m.uvs[2 * i];
        b->vertexUV[i][1] = m.uvs[2 * i + 1];
    }
    b->triangleCount = m.triangleCount;
    for (int t = 0; t < m.triangleCount; t++) {
        b->shading[t] = SHADING_FLAT;
        for (int k = 0; k < 3; k++) {
            const int v = m.triangles[3 * t + k];
            b->triangles[t][k] = v;
            // The builder also keeps uv per triangle corner, as three u, v pairs in a row: corner
            // 1 fills entries 2 and 3.
            b->triangleUV[t][2 * k] = b->vertexUV[v][0];
            b->triangleUV[t][2 * k + 1] = b->vertexUV[v][1];
        }
    }
    FinishModel(slot, 1);
}

void ResetItemMeshes()
{
    for (ItemMeshFile& m : itemMeshes)
        FreeItemMeshFile(&m);
    itemMeshCount = 0;
}
