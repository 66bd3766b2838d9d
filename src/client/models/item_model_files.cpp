// Item model files (.it3, .itm).
#include "models/item_model_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "foundation/safe_file.h"
#include "models/model_builder.h"
#include "models/model_file_blocks.h"
#include "models/model_slots.h"
#include "models/ring_models.h"
#include "records/item.h"

// Streams .it3 and .itm item files into fixed workspaces, copies the accepted data into an item
// type, and makes finished models from that type. Each load overwrites the workspace of its
// format, so the type gets arrays of its own; the hulls of an .it3 file pass through
// modelFileWorkspace. Loading has to come before BuildItemTypeModel, which reads the type's drawn
// mesh into the shared modelBuilder. loadedTypes records which types were given arrays here, and
// ResetItemModelFiles frees the meshes of those types alone.
It3Workspace it3Workspace;
ItmFile itmFile;
// Six floats per triangle, a u, v pair for each corner, filled by LoadItemModelIt3. An .it3 file
// gives uv per polygon corner, so one vertex can have different coordinates in two polygons, which
// the per-vertex uvs cannot hold.
float* itemModelTriangleUV[256];
// Types whose drawn mesh or hulls these readers allocated.
static bool loadedTypes[MAX_ITEM_TYPES];

// Corners 0 to 3 run round one face of the box and 4 to 7 round the opposite one, with corner i
// joined to corner i + 4.
static const int32_t HULL_BOX_EDGES[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                              {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};

// A mismatch leaves the stream's error unset and only notes a problem text, so callers must go by
// the return value. A problem noted earlier is kept.
static int VersionWord(BinaryStream* s, int32_t version)
{
    if (s->writing) {
        WriteStreamInt32(s, version);
        return 1;
    }
    const int32_t found = ReadStreamInt32(s);
    if (!s->error && found != version && !s->problem)
        s->problem = "it is of another version";
    return found == version && !s->error;
}

// Reports through the stream's error instead of a return value, so callers test s->error after or
// between elements. The count is exclusive: with 8 vertices, index 7 passes and 8 fails.
static void CheckIndex(BinaryStream* s, int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        FailStream(s);
}

int SerializeIt3Mesh(int block, BinaryStream* s)
{
    VL_ASSERT(block == 0 || block == 1);
    It3MeshBlock* m = &it3Workspace.meshes[block];
    if (!VersionWord(s, IT3_MESH_VERSION))
        return 0;
    const int32_t vertices = StreamCount(s, &m->vertexCount, IT3_MAX_VERTICES, 12);
    for (int i = 0; i < vertices; i++)
        StreamVec3(s, &m->positions[i]);
    // The last argument is the size of a triangle, the smallest polygon: 4 bytes of corner count
    // and three corners of 12 (index, u, v), 40 in all. A quad takes 52.
    const int32_t polygons = StreamCount(s, &m->polygonCount, IT3_MAX_POLYGONS, 4 + 3 * 12);
    for (int p = 0; p < polygons && !s->error; p++) {
        It3Polygon* poly = &m->polygons[p];
        StreamInt32(s, &poly->cornerCount);
        // Tested before the corner loop, which uses this count as its bound.
        if (poly->cornerCount < 3 || poly->cornerCount > 4) {
            FailStream(s);
            break;
        }
        for (int c = 0; c < poly->cornerCount; c++) {
            StreamInt32(s, &poly->corners[c]);
            StreamFloat32(s, &poly->cornerUV[c][0]);
            StreamFloat32(s, &poly->cornerUV[c][1]);
            CheckIndex(s, poly->corners[c], m->vertexCount);
        }
    }
    if (s->error) {
        // A failed read leaves an empty block rather than half a mesh. A failed write leaves the
        // data being saved as it was.
        if (!s->writing)
            m->vertexCount = m->polygonCount = 0;
        return 0;
    }
    return 1;
}

// Narrows what SerializeHullBlock accepts to what LoadItemModelIt3 can use: it copies each face's
// indices into an item hull face and needs three of them for the normal.
int SerializeIt3Hulls(BinaryStream* s)
{
    if (!SerializeHullBlock(s))
        return 0;
    // Item hull faces hold 3 or 4 corners; the normal takes the first three.
    ModelFileWorkspace* w = &modelFileWorkspace;
    for (int h = 0; h < w->hullCount; h++)
        for (int f = 0; f < w->hulls[h].faceCount; f++) {
            const int32_t n = w->hulls[h].faces[f].indexCount;
            if (n < 3 || n > ITEM_HULL_FACE_MAX_INDICES) {
                FailStream(s);
                if (!s->writing)
                    w->hullPointCount = w->hullCount = 0;
                return 0;
            }
        }
    return 1;
}

// The order is version, tag 0, mesh block, tag 1, hull block. Before each tag is streamed the
// variable holds the expected value, so a writer puts it out unchanged, while a reader replaces it
// and the comparison then tests what the file held.
int StreamIt3File(BinaryStream* s)
{
    if (!VersionWord(s, IT3_FILE_VERSION))
        return 0;
    int32_t tag = 0;
    StreamInt32(s, &tag);
    if (tag != 0 && !s->problem)
        s->problem = "its mesh block has the wrong tag";
    if (tag != 0 || !SerializeIt3Mesh(0, s))
        return 0;
    tag = 1;
    StreamInt32(s, &tag);
    if (tag != 1 && !s->problem)
        s->problem = "its hull block has the wrong tag";
    if (tag != 1 || !SerializeIt3Hulls(s))
        return 0;
    return !s->error;
}

// Points and vertices stay in the file's own coordinates here; LoadItemTypeItm subtracts the
// origin later. As with the .it3 mesh, a failed read empties the lists.
int StreamItmFile(BinaryStream* s)
{
    ItmFile* f = &itmFile;
    int32_t version = 1;
    StreamInt32(s, &version);  // not compared
    StreamVec3(s, &f->origin);
    StreamVec3(s, &f->inverseInertia);
    const int32_t points = StreamCount(s, &f->pointCount, ITM_MAX_POINTS, 16);
    for (int i = 0; i < points; i++) {
        StreamInt32(s, &f->points[i].kind);
        StreamVec3(s, &f->points[i].point);
    }
    const int32_t vertices = StreamCount(s, &f->vertexCount, ITM_MAX_VERTICES, 20);
    for (int i = 0; i < vertices; i++) {
        StreamVec3(s, &f->positions[i]);
        StreamFloat32(s, &f->uvs[i][0]);
        StreamFloat32(s, &f->uvs[i][1]);
    }
    const int32_t polygons = StreamCount(s, &f->polygonCount, ITM_MAX_POLYGONS, 16);
    for (int p = 0; p < polygons && !s->error; p++) {
        // Entry 0 of a polygon is its corner count and the vertex indices follow from entry 1, so
        // a quad is stored as {4, a, b, c, d}.
        StreamInt32(s, &f->polygons[p][0]);
        const int32_t corners = f->polygons[p][0];
        if (corners < 3 || corners > 4) {
            FailStream(s);
            break;
        }
        for (int c = 0; c < corners; c++) {
            StreamInt32(s, &f->polygons[p][1 + c]);
            CheckIndex(s, f->polygons[p][1 + c], f->vertexCount);
        }
    }
    if (s->error) {
        if (!s->writing)
            f->pointCount = f->vertexCount = f->polygonCount = 0;
        return 0;
    }
    return 1;
}

// Frees the old array and returns a zeroed one without carrying anything over, so the old contents
// must no longer be needed. The old pointer must be null or come from the C heap. A count of 0
// still gives one element, so the result is not null.
template <typename T>
static T* NewArray(T* old, int64_t count)
{
    std::free(old);
    T* fresh = (T*)std::calloc((size_t)(count > 0 ? count : 1), sizeof(T));
    VL_ASSERT(fresh != nullptr);
    return fresh;
}

// Streams the whole file into its workspace before returning. A non-null result means the contents
// were accepted, and the caller then has to close the file. On null, nothing is left open and the
// workspace must not be used.
static FILE* OpenItemFile(const char* path, int64_t maxBytes, int (*stream)(BinaryStream*))
{
    const char* why = nullptr;
    FILE* file = OpenDataFile(path, maxBytes, &why);
    if (file == nullptr) {
        if (why)
            LogFileRefusal("Item model", path, why);
        return nullptr;
    }
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    if (!stream(&s)) {
        std::fclose(file);
        LogFileRefusal("Item model", path, StreamProblem(&s));
        return nullptr;
    }
    return file;
}

// Goes through every part rather than the first partCount. Unused parts hold null pointers because
// the record is zeroed afterwards, and freeing null does nothing.
static void FreeItemMesh(ItemMesh* m)
{
    std::free(m->vertices);
    for (ItemMeshPart& part : m->parts) {
        std::free(part.indices);
        std::free(part.faces);
        std::free(part.edges);
    }
    std::memset(m, 0, sizeof *m);
}

// Touches the type only after the file has been accepted. The mesh block becomes the drawn mesh
// and the hull block becomes the collision mesh.
void LoadItemModelIt3(int type, const char* path)
{
    VL_ASSERT_INDEX(type, MAX_ITEM_TYPES);
    FILE* file = OpenItemFile(path, IT3_FILE_MAX_BYTES, StreamIt3File);
    if (file == nullptr)
        return;
    std::fclose(file);
    loadedTypes[type] = true;
    ItemType* t = &itemTypes[type];
    const It3MeshBlock& m = it3Workspace.meshes[0];

    ItemRenderMesh* r = &t->renderMesh;
    r->vertexCount = m.vertexCount;
    r->positions = NewArray(r->positions, m.vertexCount);
    r->uvs = NewArray(r->uvs, 2LL * m.vertexCount);  // vertices carry no texture coordinates
    std::memcpy(r->positions, m.positions, sizeof(Vec3) * (size_t)m.vertexCount);
    // Polygons become (c0, c1, c2) and, for quads, also (c0, c2, c3).
    int triangles = 0;
    // Counted first so that the arrays can be allocated at their exact size. Two triangles and a
    // quad give 4 triangles, hence 12 indices and 24 uv floats.
    for (int p = 0; p < m.polygonCount; p++)
        triangles += m.polygons[p].cornerCount == 4 ? 2 : 1;
    r->faceCount = triangles;
    r->faces = NewArray(r->faces, 3LL * triangles);
    itemModelTriangleUV[type] = NewArray(itemModelTriangleUV[type], 6LL * triangles);
    int out = 0;
    for (int p = 0; p < m.polygonCount; p++) {
        const It3Polygon& poly = m.polygons[p];
        static const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
        // out numbers the finished triangles across all polygons. Corner 1 of triangle 2 goes to
        // faces[7], and its uv to entries 14 and 15.
        for (int h = 0; h < (poly.cornerCount == 4 ? 2 : 1); h++, out++)
            for (int k = 0; k < 3; k++) {
                const int c = halves[h][k];
                r->faces[3 * out + k] = poly.corners[c];
                itemModelTriangleUV[type][6 * out + 2 * k] = poly.cornerUV[c][0];
                itemModelTriangleUV[type][6 * out + 2 * k + 1] = poly.cornerUV[c][1];
            }
    }

    const ModelFileWorkspace* w = &modelFileWorkspace;
    ItemMesh* hulls = &t->collisionMesh;
    // Besides freeing the old hulls this nulls their pointers, so the NewArray calls below have
    // nothing left to free twice and no parts of a larger earlier load remain.
    FreeItemMesh(hulls);
    hulls->vertexCount = w->hullPointCount;
    hulls->vertices = NewArray(hulls->vertices, w->hullPointCount);
    std::memcpy(hulls->vertices, w->hullPoints, sizeof(Vec3) * (size_t)w->hullPointCount);
    hulls->partCount = w->hullCount;
    for (int h = 0; h < w->hullCount; h++) {
        const TstHull& in = w->hulls[h];
        ItemMeshPart* part = &hulls->parts[h];
        part->centre = in.position;
        part->indexCount = in.indexCount;
        part->indices = NewArray(part->indices, in.indexCount);
        std::memcpy(part->indices, in.indices, sizeof(int32_t) * (size_t)in.indexCount);
        part->faceCount = in.faceCount;
        part->faces = NewArray(part->faces, in.faceCount);
        for (int f = 0; f < in.faceCount; f++) {
            ItemMeshFace* face = &part->faces[f];
            face->cornerCount = in.faces[f].indexCount;
            std::memcpy(face->corners, in.faces[f].indices, sizeof(int32_t) * (size_t)face->cornerCount);
            // The hull points must already be copied, because face corners index the type's own
            // vertex array.
            const Vec3& p0 = hulls->vertices[face->corners[0]];
            const Vec3& p1 = hulls->vertices[face->corners[1]];
            const Vec3& p2 = hulls->vertices[face->corners[2]];
            const Vec3 e1 = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, e2 = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
            // This is e2 x e1, not e1 x e2, so the normal's sign depends on the corner order.
            // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,-1).
            const Vec3 n = {e2.y * e1.z - e2.z * e1.y, e2.z * e1.x - e2.x * e1.z, e2.x * e1.y - e2.y * e1.x};
            ZDNormalizeVec3(&face->normal, &n);
        }
        // Every hull gets the box's 12 edges; the collision code walks only
        // corners a hull has.
        part->edgeCount = 12;
        part->edges = NewArray(part->edges, 12);
        for (int e = 0; e < 12; e++) {
            part->edges[e].a = HULL_BOX_EDGES[e][0];
            part->edges[e].b = HULL_BOX_EDGES[e][1];
        }
    }
}

// Replaces the drawn mesh, centre, inertia and points of the type. The collision mesh is left as
// it was, since an .itm file holds no hulls.
void LoadItemTypeItm(int type, const char* path)
{
    VL_ASSERT_INDEX(type, MAX_ITEM_TYPES);
    FILE* file = OpenItemFile(path, ITM_FILE_MAX_BYTES, StreamItmFile);
    if (file == nullptr)
        return;
    std::fclose(file);
    loadedTypes[type] = true;
    ItemType* t = &itemTypes[type];
    const ItmFile* f = &itmFile;
    t->fileCentre = f->origin;
    t->fileInertia = f->inverseInertia;
    ItemRenderMesh* r = &t->renderMesh;
    r->vertexCount = f->vertexCount;
    r->positions = NewArray(r->positions, f->vertexCount);
    r->uvs = NewArray(r->uvs, 2LL * f->vertexCount);
    bool tooLarge = false;
    for (int i = 0; i < f->vertexCount; i++) {
        // Moves the model so that the file's origin becomes zero. With origin (0,1,0), a vertex at
        // (0,1.5,0) is stored as (0,0.5,0).
        const Vec3 p = {f->positions[i].x - f->origin.x, f->positions[i].y - f->origin.y, f->positions[i].z - f->origin.z};
        r->positions[i] = p;
        r->uvs[2 * i] = f->uvs[i][0];
        r->uvs[2 * i + 1] = f->uvs[i][1];
        // Compares the squared distance, which needs no square root because the radius is 1. A
        // vertex at (0.6,0.9,0) gives 1.17 and is too far, while a distance of exactly 1 still
        // passes.
        if (p.x * p.x + p.y * p.y + p.z * p.z > 1.0f)
            tooLarge = true;
    }
    // A model beyond the unit sphere about its origin keeps no triangles.
    const int polygons = tooLarge ? 0 : f->polygonCount;
    int triangles = 0;
    for (int p = 0; p < polygons; p++)
        triangles += f->polygons[p][0] == 4 ? 2 : 1;
    r->faceCount = triangles;
    r->faces = NewArray(r->faces, 3LL * triangles);
    int out = 0;
    for (int p = 0; p < polygons; p++) {
        const int32_t* c = &f->polygons[p][1];
        // The second row counts only for a quad; the loop below copies just the first row for a
        // triangle.
        const int tris[2][3] = {{c[0], c[1], c[2]}, {c[0], c[2], c[3]}};
        for (int h = 0; h < (f->polygons[p][0] == 4 ? 2 : 1); h++, out++)
            std::memcpy(&r->faces[3 * out], tris[h], 3 * sizeof(int32_t));
    }
    t->filePointCount = f->pointCount;
    for (int i = 0; i < f->pointCount; i++) {
        const Vec3 p = {f->points[i].point.x - f->origin.x, f->points[i].point.y - f->origin.y,
                        f->points[i].point.z - f->origin.z};
        t->filePoints[i].id = f->points[i].kind;
        t->filePoints[i].point = p;
        // Kinds 0, 1 and 2 are also copied to named fields. If a kind occurs twice the later point
        // wins, and if it is absent the type keeps its earlier value. Other kinds are found only
        // in filePoints.
        if (f->points[i].kind == 0)
            t->muzzle = p;
        else if (f->points[i].kind == 1)
            t->holdOffsets[0] = p;
        else if (f->points[i].kind == 2)
            t->holdOffsets[1] = p;
    }
}

// The corner uv arrays are freed for every type, the meshes only for marked ones, so meshes these
// functions did not allocate are left alone. Clearing the mark keeps a second call from freeing
// them again.
void ResetItemModelFiles()
{
    for (int type = 0; type < MAX_ITEM_TYPES; type++) {
        std::free(itemModelTriangleUV[type]);
        itemModelTriangleUV[type] = nullptr;
        if (!loadedTypes[type])
            continue;
        ItemRenderMesh* r = &itemTypes[type].renderMesh;
        std::free(r->positions);
        std::free(r->uvs);
        std::free(r->faces);
        std::memset(r, 0, sizeof *r);
        FreeItemMesh(&itemTypes[type].collisionMesh);
        loadedTypes[type] = false;
    }
    std::memset(&it3Workspace, 0, sizeof it3Workspace);
    ZDClearTable(&itmFile, sizeof itmFile);
}

// [SECTION] Item models into model slots

void BuildItemTypeModel(int type, int slot)
{
    VL_ASSERT_INDEX(type, MAX_ITEM_TYPES);
    const ItemRenderMesh& r = itemTypes[type].renderMesh;
    ModelBuilder* b = &modelBuilder;
    // Checked before the copy, because the loops below write into the builder without testing its
    // capacity.
    VL_ASSERT(r.vertexCount <= MAX_BUILDER_VERTICES && r.faceCount <= MAX_FINISHED_TRIANGLES);
    b->triangleCount = 0;
    b->edgeCount = 0;
    // Scales only the builder's copy, so the type's drawn mesh keeps its size: a coordinate of 0.4
    // becomes 0.6 for the watermelon.
    const float scale = type == ITEM_WATERMELON ? 1.5f : 1.0f;
    b->vertexCount = r.vertexCount;
    for (int i = 0; i < r.vertexCount; i++) {
        b->positions[i] = {r.positions[i].x * scale, r.positions[i].y * scale, r.positions[i].z * scale};
        b->vertexUV[i][0] = r.uvs[2 * i];
        b->vertexUV[i][1] = r.uvs[2 * i + 1];
    }
    // Chosen by the slot being filled, not by the type. Without a corner uv array for the type,
    // these two slots fall back to the vertex uv.
    const bool screenUV = (slot == itemModels[ITEM_COMPUTER] || slot == itemModels[ITEM_ARCADE]) &&
                          itemModelTriangleUV[type] != nullptr;
    const bool cubeWall = slot == itemModels[ITEM_CUBEWALL];
    b->triangleCount = r.faceCount;
    for (int t = 0; t < r.faceCount; t++) {
        b->shading[t] = SHADING_FLAT;
        for (int k = 0; k < 3; k++) {
            const int v = r.faces[3 * t + k];
            b->triangles[t][k] = v;
            // Here w is the second texture coordinate, since v already names the vertex index.
            float u = b->vertexUV[v][0], w = b->vertexUV[v][1];
            if (screenUV) {
                u = itemModelTriangleUV[type][6 * t + 2 * k];
                w = itemModelTriangleUV[type][6 * t + 2 * k + 1];
            } else if (cubeWall) {
                // All corners share one coordinate, so the whole model takes its colour from a
                // single spot of the picture.
                u = 0.09375f;
                w = 0.90625f;
            }
            b->triangleUV[t][2 * k] = u;
            b->triangleUV[t][2 * k + 1] = w;
        }
    }
    FinishModel(slot, 1);
}

// BuildPrismMesh leaves its result in the shared modelBuilder, and this copies it out as a
// collision mesh of one part. The copy has to be finished before anything else is built there.
void BuildItemPrismMesh(int type, float radius1, float radius2, float height)
{
    VL_ASSERT_INDEX(type, MAX_ITEM_TYPES);
    BuildPrismMesh(type, radius1, radius2, height);
    const ModelBuilder* b = &modelBuilder;
    loadedTypes[type] = true;
    ItemMesh* hull = &itemTypes[type].collisionMesh;
    FreeItemMesh(hull);
    hull->vertexCount = b->vertexCount;
    hull->vertices = NewArray(hull->vertices, b->vertexCount);
    std::memcpy(hull->vertices, b->positions, sizeof(Vec3) * (size_t)b->vertexCount);
    ItemMeshPart* part = &hull->parts[0];
    part->centre = {0.0f, 0.0f, 0.0f};
    part->indexCount = b->vertexCount;
    part->indices = NewArray(part->indices, b->vertexCount);
    // With a single part, its corner list is simply every vertex in order: 0, 1, 2 and so on.
    for (int i = 0; i < b->vertexCount; i++)
        part->indices[i] = i;
    part->faceCount = b->polygonCount;
    part->faces = NewArray(part->faces, b->polygonCount);
    for (int p = 0; p < b->polygonCount; p++) {
        ItemMeshFace* face = &part->faces[p];
        face->cornerCount = b->polygons[p][0];
        // Copies four entries whatever the count, so users of the face must go by cornerCount.
        std::memcpy(face->corners, &b->polygons[p][1], 4 * sizeof(int32_t));
        const Vec3& p0 = hull->vertices[face->corners[0]];
        const Vec3& p1 = hull->vertices[face->corners[1]];
        const Vec3& p2 = hull->vertices[face->corners[2]];
        const Vec3 e1 = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, e2 = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        // The same e2 x e1 order as in LoadItemModelIt3, so equal corner orders give equal normal
        // directions in both kinds of hull.
        const Vec3 n = {e2.y * e1.z - e2.z * e1.y, e2.z * e1.x - e2.x * e1.z, e2.x * e1.y - e2.y * e1.x};
        ZDNormalizeVec3(&face->normal, &n);
    }
    // The edges come from the builder here, not from the fixed box table, so their number follows
    // the prism's shape.
    part->edgeCount = b->edgeCount;
    part->edges = NewArray(part->edges, b->edgeCount);
    for (int e = 0; e < b->edgeCount; e++) {
        part->edges[e].a = b->edges[e][0];
        part->edges[e].b = b->edges[e][1];
    }
    hull->partCount = 1;
}
