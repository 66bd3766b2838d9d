// .tst files into the model builder.
#include "models/tst_models.h"

#include <cstdio>
#include <cstring>

#include "foundation/invariant.h"
#include "sim/convex_hulls.h"

#include "foundation/safe_file.h"
#include "models/model_builder.h"
#include "models/model_file_blocks.h"

namespace {

// One line for a refused .tst file: which part of it, and why.
void RefuseTst(const char* path, const char* what, const BinaryStream* s)
{
    // Without a stream the refusal concerns a limit rather than a read error, so the reason stands
    // alone. An over-long text is cut to fit the buffer.
    char why[WORLD_FILE_PROBLEM_SIZE];
    if (s)
        std::snprintf(why, sizeof why, "%s: %s", what, StreamProblem(s));
    else
        std::snprintf(why, sizeof why, "%s", what);
    LogFileRefusal("Model", path, why);
}

// Opens a .tst file; a file that is there but cannot be taken is told.
FILE* OpenTstFile(const char* path)
{
    const char* why = nullptr;
    FILE* file = OpenDataFile(path, TST_FILE_MAX_BYTES, &why);
    // A null file with no reason stays silent, and the loaders then return with the model
    // unchanged.
    if (!file && why)
        RefuseTst(path, why, nullptr);
    return file;
}

}  // namespace

void LoadTstModel(int vehicleType, int modelSlot, const char* path)
{
    // Reads just the file's first mesh block, splits its faces into triangles in the shared model
    // builder and lets FinishModel store the result in the slot. All refusals come before the
    // builder is touched, so a bad file leaves it as it was.
    FILE* file = OpenTstFile(path);
    if (file == nullptr)
        return;
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    const int read = SerializeMeshBlock(&s);
    std::fclose(file);
    const ModelFileWorkspace* w = &modelFileWorkspace;
    if (!read) {
        RefuseTst(path, "its mesh block", &s);
        return;
    }
    // Counts what the split below will produce: 10 quads and 4 triangles make 24. The two must
    // agree, since append does not check for room.
    int triangles = 0;
    for (int f = 0; f < w->faceCount; f++)
        triangles += w->faces[f].cornerCount == 4 ? 2 : 1;
    if (w->vertexCount > MAX_BUILDER_VERTICES || triangles > MAX_BUILDER_TRIANGLES) {
        RefuseTst(path, "it has more triangles than a model holds", nullptr);
        return;
    }

    ModelBuilder* b = &modelBuilder;
    // The same offset is added to y and z but not to x; VEHICLE_VAN2 keeps its coordinates as
    // read.
    const float lift = vehicleType == VEHICLE_VAN2 ? 0.0f : TST_MODEL_OFFSET;
    b->vertexCount = w->vertexCount;
    for (int i = 0; i < w->vertexCount; i++) {
        const Vec3& p = w->vertexPositions[i];
        b->positions[i] = {p.x, p.y + lift, p.z + lift};
    }
    b->triangleCount = 0;
    b->edgeCount = 0;
    // Adds one flat-shaded triangle whose three corners share a single texture coordinate, so the
    // colour does not vary across it.
    auto append = [b](int c0, int c1, int c2) {
        const int t = b->triangleCount++;
        b->triangles[t][0] = c0;
        b->triangles[t][1] = c1;
        b->triangles[t][2] = c2;
        b->shading[t] = SHADING_FLAT;
        // The whole body takes the car's colour column, like every vehicle model.
        for (int m = 0; m < 3; m++) {
            b->triangleUV[t][2 * m] = TEXTURE_MARKER_FIRST;
            b->triangleUV[t][2 * m + 1] = 0.0f;
        }
    };
    for (int f = 0; f < w->faceCount; f++) {
        const TstFace& face = w->faces[f];
        append(face.corners[0], face.corners[1], face.corners[2]);
        // A quad is cut along the diagonal from corner 0 to corner 2, giving (0, 1, 2) and (0, 2,
        // 3), which both keep the quad's winding.
        if (face.cornerCount == 4)
            append(face.corners[0], face.corners[2], face.corners[3]);
    }
    FinishModel(modelSlot, 1);
}

// ---------------------------------------------------------------------------
// Vehicle model replacement
// ---------------------------------------------------------------------------

namespace {

// What a .tst file gives a vehicle model, assembled whole before anything in
// the model changes, so that a file refused halfway changes nothing.
struct VehicleTstParts
{
    int32_t vertexCount;
    Vec3 vertices[VEHICLE_MODEL_MAX_VERTICES];
    int32_t polygonCount;
    VehicleModelPolygon polygons[VEHICLE_MODEL_MAX_POLYGONS];  // kind not used
    int32_t panelCount;
    VehiclePanel panels[VEHICLE_MODEL_MAX_PANELS];
    // The collision fields are filled for VEHICLE_VAN2 and by the hull variant. After any other
    // load they still hold an earlier file's data and must not be copied.
    int32_t collisionVertexCount;
    Vec3 collisionVertices[VEHICLE_MODEL_MAX_VERTICES];
    int32_t collisionFaceCount;
    VehicleMeshFace collisionFaces[VEHICLE_MODEL_MAX_FACES];
};

// One instance shared by both vehicle loaders. Each load overwrites it, so two loads must not run
// at the same time.
VehicleTstParts tstParts;

// The four corner slots of a workspace face; a triangle's unused fourth slot
// repeats its third corner, so that every stored index names a vertex.
void CopyFaceCorners(const TstFace& face, int32_t* corners)
{
    // A triangle 5, 8, 9 is stored as 5, 8, 9, 9. cornerCount still tells it from a quad.
    for (int c = 0; c < 4; c++)
        corners[c] = face.corners[c < face.cornerCount ? c : face.cornerCount - 1];
}

Vec3 Lifted(const Vec3& p, float lift)
{
    return Vec3{p.x, p.y + lift, p.z + lift};
}

// Reads every block of the file into tstParts; 0 (with the reason logged)
// when one is refused or does not fit the vehicle model's lists.
int ReadVehicleTstParts(BinaryStream* s, int vehicleType, const char* path)
{
    // The block order is fixed: mesh, point sets, then a collision mesh for VEHICLE_VAN2. The
    // blocks share one workspace, and the second mesh replaces the first there, so each block is
    // checked and copied out before the next is read.
    const ModelFileWorkspace* w = &modelFileWorkspace;
    VehicleTstParts* t = &tstParts;
    const float lift = vehicleType == VEHICLE_VAN2 ? 0.0f : TST_MODEL_OFFSET;

    if (!SerializeMeshBlock(s)) {
        RefuseTst(path, "its mesh block", s);
        return 0;
    }
    // Tested before the copy, because these limits are the sizes of the arrays in tstParts. A mesh
    // exactly at the limit is accepted.
    if (w->vertexCount > VEHICLE_MODEL_MAX_VERTICES || w->faceCount > VEHICLE_MODEL_MAX_POLYGONS) {
        RefuseTst(path, "its mesh is larger than a vehicle model holds", nullptr);
        return 0;
    }
    t->vertexCount = w->vertexCount;
    for (int i = 0; i < w->vertexCount; i++)
        t->vertices[i] = Lifted(w->vertexPositions[i], lift);
    t->polygonCount = w->faceCount;
    for (int f = 0; f < w->faceCount; f++) {
        t->polygons[f].cornerCount = w->faces[f].cornerCount;
        CopyFaceCorners(w->faces[f], t->polygons[f].corners);
    }

    if (!SerializePointSetBlock(s)) {
        RefuseTst(path, "its point-set block", s);
        return 0;
    }
    if (w->pointSetCount > VEHICLE_MODEL_MAX_PANELS) {
        RefuseTst(path, "it has more point sets than a vehicle model holds", nullptr);
        return 0;
    }
    t->panelCount = w->pointSetCount;
    for (int h = 0; h < w->pointSetCount; h++) {
        const TstPointSet& set = w->pointSets[h];
        // A pane of fewer than three points would take its corners from an
        // earlier set.
        if (set.pointCount < 3) {
            char why[64];
            std::snprintf(why, sizeof why, "its point set %d has fewer than three points", h);
            RefuseTst(path, why, nullptr);
            return 0;
        }
        VehiclePanel* panel = &t->panels[h];
        // The third point is put in the last corner first and a fourth point, if present, then
        // overwrites it. Points a, b, c thus give the pane a, b, c, c, and the order of these
        // steps matters.
        panel->corners[3] = set.points[2];
        for (int p = 0; p < set.pointCount; p++)
            panel->corners[p] = set.points[p];
        // The offset is applied once, after all four corners are set, so a repeated corner still
        // coincides with its twin.
        for (int p = 0; p < 4; p++)
            panel->corners[p] = Lifted(panel->corners[p], lift);
    }

    // For the other types reading ends here: anything further in the file is ignored and the model
    // keeps the collision mesh it had.
    if (vehicleType != VEHICLE_VAN2)
        return 1;
    if (!SerializeMeshBlock(s)) {
        RefuseTst(path, "its collision mesh block", s);
        return 0;
    }
    if (w->vertexCount > VEHICLE_MODEL_MAX_VERTICES || w->faceCount > VEHICLE_MODEL_MAX_FACES) {
        RefuseTst(path, "its collision mesh is larger than a vehicle model holds", nullptr);
        return 0;
    }
    t->collisionVertexCount = w->vertexCount;
    // Copied without Lifted: this point is reached just for VEHICLE_VAN2, whose offset is zero, so
    // both meshes stay in the same frame.
    for (int i = 0; i < w->vertexCount; i++)
        t->collisionVertices[i] = w->vertexPositions[i];
    t->collisionFaceCount = w->faceCount;
    for (int f = 0; f < w->faceCount; f++) {
        t->collisionFaces[f].cornerCount = w->faces[f].cornerCount;
        CopyFaceCorners(w->faces[f], t->collisionFaces[f].corners);
    }
    return 1;
}

}  // namespace

void LoadVehicleModelTst(int vehicleType, const char* path)
{
    // The type indexes vehicleModels below, so it is checked before the file is opened.
    VL_ASSERT_INDEX(vehicleType, VEHICLE_TYPE_COUNT);
    FILE* file = OpenTstFile(path);
    if (file == nullptr)
        return;
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    const int read = ReadVehicleTstParts(&s, vehicleType, path);
    std::fclose(file);
    // The vehicle model has not been touched yet, so a refusal at any block leaves the old one
    // complete.
    if (!read)
        return;

    const VehicleTstParts* t = &tstParts;
    VehicleModel* m = &vehicleModels[vehicleType];
    // From here nothing can fail. The counts were checked against the array sizes while reading,
    // and entries past a new count keep their old contents, so users must go by the counts.
    m->centredVertexCount = t->vertexCount;
    std::memcpy(m->centredVertices, t->vertices, sizeof(Vec3) * (size_t)t->vertexCount);
    m->polygonCount = t->polygonCount;
    for (int f = 0; f < t->polygonCount; f++) {
        // The polygon's kind and fifth corner are the model loader's and stay.
        m->polygons[f].cornerCount = t->polygons[f].cornerCount;
        std::memcpy(m->polygons[f].corners, t->polygons[f].corners, 4 * sizeof(int32_t));
    }
    m->panelCount = t->panelCount;
    std::memcpy(m->panels, t->panels, sizeof(VehiclePanel) * (size_t)t->panelCount);
    if (vehicleType != VEHICLE_VAN2)
        return;
    m->collisionVertexCount = t->collisionVertexCount;
    std::memcpy(m->collisionVertices, t->collisionVertices, sizeof(Vec3) * (size_t)t->collisionVertexCount);
    m->collisionFaceCount = t->collisionFaceCount;
    std::memcpy(m->collisionFaces, t->collisionFaces, sizeof(VehicleMeshFace) * (size_t)t->collisionFaceCount);
}

// ---------------------------------------------------------------------------
// The variant with bounds and a sub-body hull
// ---------------------------------------------------------------------------

namespace {

// The value the leading integer must have; a file that starts with anything else is refused.
constexpr int32_t TST_BOUNDS_HEADER = 2;
// The blocks read below give the sub-body's inertia and offset but no mass, so every hull loaded
// here gets this one.
constexpr float SUB_BODY_MASS = 100.0f;

Vec3 Less(const Vec3& p, const Vec3& origin)
{
    // Expresses p relative to origin: (5, 2, 1) less (1, 2, 3) is (4, 0, -2).
    return Vec3{p.x - origin.x, p.y - origin.y, p.z - origin.z};
}

// The hull mesh as read, relative to its own origin.
struct TstHullMesh
{
    // Corner indices in faces refer to these kept vertices, and a face that names a dropped one
    // causes the whole file to be refused.
    int32_t vertexCount;  // at most MAX_HULL_VERTICES kept
    Vec3 vertices[MAX_HULL_VERTICES];
    int32_t faceCount;
    int32_t faceCorners[TST_MAX_FACES];
    // The fourth slot of a triangle repeats its third corner; faceCorners holds the true number.
    int32_t faces[TST_MAX_FACES][4];
};

// Shared scratch like tstParts: filled by ReadTstWithHull and used up by its caller before the
// next load.
TstHullMesh tstHullMesh;

// Reads a header, bounds, the collision mesh, the drawn mesh, second bounds and the hull mesh, in
// that order. Here the collision mesh comes before the drawn one, the reverse of
// ReadVehicleTstParts. Results go to tstParts, tstHullMesh and the four output vectors, and no
// vehicle data changes.
int ReadTstWithHull(BinaryStream* s, const char* path, Vec3* origin1, Vec3* extent1, Vec3* origin2, Vec3* extent2)
{
    const ModelFileWorkspace* w = &modelFileWorkspace;
    VehicleTstParts* t = &tstParts;
    // The stream is passed on only when it holds an error, so that a size refusal is logged
    // without a read problem. Returning 0 lets each check leave the reader in one statement.
    auto refuse = [path, s](const char* what) {
        RefuseTst(path, what, s->error ? s : nullptr);
        return 0;
    };
    int32_t header = 0;
    StreamInt32(s, &header);
    if (s->error || header != TST_BOUNDS_HEADER)
        return refuse("it has no bounds header");
    // The origin and extent are copied out at once, since the second bounds block lands in the
    // same workspace fields.
    if (!SerializeBoundsBlock(s))
        return refuse("its first bounds block");
    *origin1 = w->boundsOrigin;
    *extent1 = w->boundsExtent;

    if (!SerializeMeshBlock(s))
        return refuse("its collision mesh block");
    if (w->vertexCount > VEHICLE_MODEL_MAX_VERTICES || w->faceCount > VEHICLE_MODEL_MAX_FACES)
        return refuse("its collision mesh is larger than a vehicle model holds");
    t->collisionVertexCount = w->vertexCount;
    // Both this mesh and the drawn mesh are taken relative to the first origin, which keeps them
    // aligned with each other.
    for (int i = 0; i < w->vertexCount; i++)
        t->collisionVertices[i] = Less(w->vertexPositions[i], *origin1);
    t->collisionFaceCount = w->faceCount;
    for (int f = 0; f < w->faceCount; f++) {
        t->collisionFaces[f].cornerCount = w->faces[f].cornerCount;
        CopyFaceCorners(w->faces[f], t->collisionFaces[f].corners);
    }

    if (!SerializeMeshBlock(s))
        return refuse("its mesh block");
    if (w->vertexCount > VEHICLE_MODEL_MAX_VERTICES || w->faceCount > VEHICLE_MODEL_MAX_POLYGONS)
        return refuse("its mesh is larger than a vehicle model holds");
    t->vertexCount = w->vertexCount;
    for (int i = 0; i < w->vertexCount; i++)
        t->vertices[i] = Less(w->vertexPositions[i], *origin1);
    t->polygonCount = w->faceCount;
    for (int f = 0; f < w->faceCount; f++) {
        t->polygons[f].cornerCount = w->faces[f].cornerCount;
        CopyFaceCorners(w->faces[f], t->polygons[f].corners);
    }

    if (!SerializeBoundsBlock(s))
        return refuse("its second bounds block");
    *origin2 = w->boundsOrigin;
    *extent2 = w->boundsExtent;

    if (!SerializeMeshBlock(s))
        return refuse("its hull mesh block");
    TstHullMesh* h = &tstHullMesh;
    // Surplus hull vertices are dropped rather than refused, unlike the vertices of the other two
    // meshes.
    h->vertexCount = w->vertexCount < MAX_HULL_VERTICES ? w->vertexCount : MAX_HULL_VERTICES;
    // The hull is relative to the second origin; the sub-body's offset later puts it back in place
    // against the body.
    for (int i = 0; i < h->vertexCount; i++)
        h->vertices[i] = Less(w->vertexPositions[i], *origin2);
    h->faceCount = w->faceCount;
    for (int f = 0; f < w->faceCount; f++) {
        h->faceCorners[f] = w->faces[f].cornerCount;
        CopyFaceCorners(w->faces[f], h->faces[f]);
        // A corner past the vertices the hull keeps would name no vertex.
        for (int j = 0; j < 4; j++)
            if (h->faces[f][j] >= h->vertexCount)
                return refuse("a hull face lies past the hull's vertices");
    }
    return 1;
}

}  // namespace

void LoadVehicleModelTstWithHull(int vehicleType, const char* path)
{
    VL_ASSERT_INDEX(vehicleType, VEHICLE_TYPE_COUNT);
    FILE* file = OpenTstFile(path);
    if (file == nullptr)
        return;
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    // These are set only as the blocks are read, so they may be used only after the reader has
    // returned 1.
    Vec3 origin1, extent1, origin2, extent2;
    const int read = ReadTstWithHull(&s, path, &origin1, &extent1, &origin2, &extent2);
    std::fclose(file);
    if (!read)
        return;

    const VehicleTstParts* t = &tstParts;
    VehicleType* type = &vehicleTypes[vehicleType];
    VehicleModel* m = &vehicleModels[vehicleType];
    // This form of the file has no point sets, so panels from an earlier load are discarded.
    m->panelCount = 0;
    // The extent of the first bounds block is used as the inertia as it stands, with no
    // calculation from the mesh.
    type->inertia = extent1;
    m->collisionVertexCount = t->collisionVertexCount;
    std::memcpy(m->collisionVertices, t->collisionVertices, sizeof(Vec3) * (size_t)t->collisionVertexCount);
    m->collisionFaceCount = t->collisionFaceCount;
    std::memcpy(m->collisionFaces, t->collisionFaces, sizeof(VehicleMeshFace) * (size_t)t->collisionFaceCount);
    m->centredVertexCount = t->vertexCount;
    std::memcpy(m->centredVertices, t->vertices, sizeof(Vec3) * (size_t)t->vertexCount);
    m->polygonCount = t->polygonCount;
    for (int f = 0; f < t->polygonCount; f++) {
        // Only the corner count and four corners are replaced; the polygon's other fields stay as
        // they were.
        m->polygons[f].cornerCount = t->polygons[f].cornerCount;
        std::memcpy(m->polygons[f].corners, t->polygons[f].corners, 4 * sizeof(int32_t));
    }

    VehicleSubBody* sub = &type->subBodies[0];
    sub->mass = SUB_BODY_MASS;
    sub->inertia = extent2;
    // Both origins are in the file's coordinates, so the difference leads from body to sub-body:
    // (1, 3, 5) less (1, 1, 2) gives (0, 2, 3).
    sub->offset = Less(origin2, origin1);
    const TstHullMesh* h = &tstHullMesh;
    // The hull passes through a shared builder, so it is emptied first. Vertices are added before
    // faces, in file order, because the faces name them by index.
    EmptyHullBuilder();
    for (int i = 0; i < h->vertexCount; i++)
        AddHullVertex(&h->vertices[i]);
    for (int f = 0; f < h->faceCount; f++)
        AddHullFace(h->faceCorners[f], h->faces[f]);
    // A model's hull is filled once; a second load replaces it whole.
    FreeHull(&m->subBodyHull);
    FinishHull(&m->subBodyHull);
    // Slot 0 is the one sub-body this loader fills, so a larger count from before is cut to 1.
    type->subBodyCount = 1;
}

int WriteTstFile(BinaryStream* s, int withCollisionMesh)
{
    // The same block functions serve reading and writing, and the order matches
    // ReadVehicleTstParts. The data come from the model file workspace, which the caller must fill
    // beforehand.
    int ok = SerializeMeshBlock(s) && SerializePointSetBlock(s);
    if (withCollisionMesh)
        ok = ok && SerializeMeshBlock(s);
    // A failed block stops the ones after it, and the stream's own error flag must be clear as
    // well for the result to be 1.
    return ok && !s->error;
}
