// FinishModel: the shared builder baked into a model slot.
//
// [SECTION] Tables
// [SECTION] Neighbour search
// [SECTION] Texture markers
// [SECTION] Finish and store
#include "models/model_builder.h"

#include <cstdlib>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "models/gpu_upload.h"
#include "models/model_slots.h"

// [SECTION] Tables

ModelBuilder modelBuilder;
ModelSlot modelSlots[MAX_MODELS];
int32_t modelBufferIndex[MAX_MODELS];

static void AssignModelBufferPairs()
{
    for (int n = 0; n < MAX_MODELS; n++)
        modelBufferIndex[n] = MODEL_BUFFER_PAIR_BASE + n;
}

// Slot n uses pair 4 + n from process start, as the start-up loader fixes it.
static const int modelPairsAssigned = (AssignModelBufferPairs(), 1);

void ClearModelBuilder()
{
    modelBuilder.vertexCount = 0;
    modelBuilder.triangleCount = 0;
    modelBuilder.polygonCount = 0;
    modelBuilder.quadCount = 0;
    modelBuilder.edgeCount = 0;
}

static void FreeSlotArrays(ModelSlot* s)
{
    std::free(s->vertices);
    std::free(s->indices);
    std::free(s->sourceTriangles);
    std::free(s->faceNormals);
    std::free(s->edgeNeighbours);
    std::free(s->adjacency);
    std::free(s->edges);
}

void ResetModelTables()
{
    for (int n = 0; n < MAX_MODELS; n++)
        FreeSlotArrays(&modelSlots[n]);
    ZDClearTable(modelSlots, sizeof modelSlots);
    ZDClearTable(&modelBuilder, sizeof modelBuilder);
    AssignModelBufferPairs();
    AssignModelSlotNumbers();
}

// [SECTION] Neighbour search

static bool SamePosition(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Pairs every edge with the first edge in scan order (lowest i, lowest j,
// then j's edges 0, 1, 2) that runs between the same two positions the
// other way. The adjacency words 2k + 1 receive, for now, the corner of the
// other triangle opposite the shared edge. The shadow volumes depend on this
// exact pairing, tie-break included.
static void FindEdgeNeighbours(ModelBuilder* b)
{
    const int T = b->triangleCount;
    for (int t = 0; t < T; t++)
        for (int k = 0; k < 3; k++)
            b->edgeNeighbours[t][k] = -1;

    for (int i = 0; i + 1 < T; i++) {
        const int* ti = b->triangles[i];
        for (int j = i + 1; j < T; j++) {
            const int* tj = b->triangles[j];
            for (int k = 0; k < 3; k++) {
                if (b->edgeNeighbours[i][k] != -1)
                    continue;
                const Vec3& a0 = b->positions[ti[k]];
                const Vec3& a1 = b->positions[ti[(k + 1) % 3]];
                for (int m = 0; m < 3; m++) {
                    if (b->edgeNeighbours[j][m] != -1)
                        continue;
                    if (!SamePosition(a0, b->positions[tj[(m + 1) % 3]]) || !SamePosition(a1, b->positions[tj[m]]))
                        continue;
                    b->edgeNeighbours[i][k] = j;
                    b->edgeNeighbours[j][m] = i;
                    b->adjacency[i][2 * k + 1] = (m + 2) % 3;
                    b->adjacency[j][2 * m + 1] = (k + 2) % 3;
                    break;
                }
            }
        }
    }
}

// [SECTION] Texture markers

static bool InRange(int slot, const int32_t* table, int last)
{
    return slot >= table[0] && slot <= table[last];
}

// Head and hair models: skin, hair and eye texels take their column from the
// drawn human (the four rules in this order, each on the corner as the
// previous rule left it).
static void MarkHeadCorner(float* corner)
{
    float& u = corner[3];
    const float v = corner[4];
    if (v >= 0.9375f && v < 1.0f)
        u = TEXTURE_MARKER_FIRST;
    if (v >= 0.8125f && v < 0.875f && u < 0.5f)
        u = TEXTURE_MARKER_FIRST;
    if (v >= 0.75f && v < 0.8125f)
        u = TEXTURE_MARKER_SECOND;
    if (v >= 0.875f && v < 0.9375f && u < 0.5f)
        u = TEXTURE_MARKER_THIRD;
}

// The cell phone's screen texel follows the drawn phone.
static void MarkPhoneCorner(float* corner)
{
    const float v = corner[4];
    if (v >= 0.875f && v < 0.9375f && corner[3] < 0.0625f)
        corner[3] = TEXTURE_MARKER_FIRST;
}

// [SECTION] Finish and store

template <typename T>
static T* ReplaceArray(T* old, int64_t count, const T* source)
{
    std::free(old);
    // One element at least, so an empty model still owns (empty) arrays.
    T* fresh = (T*)std::malloc(sizeof(T) * (size_t)(count > 0 ? count : 1));
    VL_ASSERT(fresh != nullptr);
    if (source != nullptr && count > 0)
        std::memcpy(fresh, source, sizeof(T) * (size_t)count);
    return fresh;
}

// Copies the builder into the slot and uploads it; indices from `indices`
// (3 per triangle) or 0, 1, 2, ... when null.
static void CopyBuilderToSlot(int slot, const int32_t* indices)
{
    const ModelBuilder* b = &modelBuilder;
    ModelSlot* s = &modelSlots[slot];
    const int T = b->triangleCount;
    const int64_t vertexFloats = (int64_t)T * 3 * b->floatsPerVertex;
    VL_ASSERT(vertexFloats <= (int64_t)(sizeof b->corners / sizeof(float)));
    VL_ASSERT(b->edgeCount >= 0 && b->edgeCount <= MAX_BUILDER_EDGES);

    s->vertexCount = b->vertexCount;
    s->floatsPerVertex = b->floatsPerVertex;
    s->vertices = ReplaceArray(s->vertices, vertexFloats, b->corners);
    s->triangleCount = T;
    s->adjacencyCount = T;
    s->indices = ReplaceArray(s->indices, 3LL * T, indices);
    if (indices == nullptr)
        for (int i = 0; i < 3 * T; i++)
            s->indices[i] = i;
    s->sourceTriangles = ReplaceArray(s->sourceTriangles, 3LL * T, &b->sourceTriangles[0][0]);
    s->faceNormals = ReplaceArray(s->faceNormals, 3LL * T, &b->faceNormals[0].x);
    s->edgeNeighbours = ReplaceArray(s->edgeNeighbours, 3LL * T, &b->edgeNeighbours[0][0]);
    s->adjacency = ReplaceArray(s->adjacency, 6LL * T, &b->adjacency[0][0]);
    s->edgeCount = b->edgeCount;
    s->edges = ReplaceArray(s->edges, 2LL * b->edgeCount, &b->edges[0][0]);

    UploadModelBuffers(modelBufferIndex[slot], s->vertices, vertexFloats * 4, s->adjacency, 24LL * T);
}

void FinishModel(int slot, int flat)
{
    VL_ASSERT_INDEX(slot, MAX_MODELS);
    ModelBuilder* b = &modelBuilder;
    const int T = b->triangleCount;
    VL_ASSERT(T >= 0 && T <= MAX_FINISHED_TRIANGLES);
    VL_ASSERT(b->vertexCount >= 0 && b->vertexCount <= MAX_BUILDER_VERTICES);
    for (int t = 0; t < T; t++)
        for (int m = 0; m < 3; m++)
            VL_ASSERT_INDEX(b->triangles[t][m], b->vertexCount);

    for (int t = 0; t < T; t++) {
        const Vec3& p0 = b->positions[b->triangles[t][0]];
        const Vec3& p1 = b->positions[b->triangles[t][1]];
        const Vec3& p2 = b->positions[b->triangles[t][2]];
        const Vec3 a = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        const Vec3 c = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        const Vec3 n = {c.y * a.z - c.z * a.y, c.z * a.x - c.x * a.z, c.x * a.y - c.y * a.x};
        ZDNormalizeVec3(&b->faceNormals[t], &n);
    }

    FindEdgeNeighbours(b);
    b->floatsPerVertex = MODEL_FLOATS_PER_VERTEX;

    const bool head = InRange(slot, headModels, MODEL_TABLE_HEADS - 1) || InRange(slot, hairModels, MODEL_TABLE_HAIR - 1);
    const bool phone = slot == itemModels[ITEM_MODEL_CELL_PHONE];
    for (int t = 0; t < T; t++) {
        const int shade = b->shading[t];
        const bool faceNormal = flat != 0 || shade == SHADING_FLAT;
        if (!faceNormal)
            VL_ASSERT(shade >= SHADING_SMOOTH && shade <= 2);
        for (int m = 0; m < 3; m++) {
            float* corner = &b->corners[(3 * t + m) * MODEL_FLOATS_PER_VERTEX];
            const Vec3& p = b->positions[b->triangles[t][m]];
            Vec3 normal = b->faceNormals[t];
            if (!faceNormal)
                normal = b->vertexNormals[b->triangles[t][shade == SHADING_SMOOTH ? m : shade]];
            corner[0] = p.x;
            corner[1] = p.y;
            corner[2] = p.z;
            corner[3] = b->triangleUV[t][2 * m];
            corner[4] = b->triangleUV[t][2 * m + 1];
            corner[5] = normal.x;
            corner[6] = normal.y;
            corner[7] = normal.z;
        }
        for (int m = 0; m < 3; m++) {
            float* corner = &b->corners[(3 * t + m) * MODEL_FLOATS_PER_VERTEX];
            if (head)
                MarkHeadCorner(corner);
            if (phone)
                MarkPhoneCorner(corner);
        }
    }

    std::memcpy(b->sourceTriangles, b->triangles, sizeof(int32_t) * 3 * (size_t)T);
    for (int t = 0; t < T; t++)
        for (int m = 0; m < 3; m++)
            b->triangles[t][m] = 3 * t + m;

    for (int t = 0; t < T; t++) {
        int32_t across[3];
        for (int k = 0; k < 3; k++) {
            const int other = b->edgeNeighbours[t][k];
            across[k] = other != -1 ? 3 * other + b->adjacency[t][2 * k + 1] : 3 * t + k;
        }
        for (int k = 0; k < 3; k++) {
            b->adjacency[t][2 * k] = 3 * t + k;
            b->adjacency[t][2 * k + 1] = across[k];
        }
    }

    CopyBuilderToSlot(slot, nullptr);
}

void StoreModelSlot(int slot)
{
    VL_ASSERT_INDEX(slot, MAX_MODELS);
    VL_ASSERT(modelBuilder.triangleCount >= 0 && modelBuilder.triangleCount <= MAX_FINISHED_TRIANGLES);
    CopyBuilderToSlot(slot, &modelBuilder.triangles[0][0]);
}
