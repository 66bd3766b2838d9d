// Reading, writing and post-processing of the vehicle model files.
#include "vehicles/vehicle_model_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/invariant.h"
#include "foundation/safe_file.h"
#include "foundation/vec3_ops.h"
#include "world/binary_io.h"
#include "sim/physics_helpers.h"

namespace {

// The record a file is read into before it is accepted: a refused file
// never reaches the type's record half-read.
VehicleModel stagingModel;

// Refuses the whole stream instead of correcting the index. Nothing is returned, so the calling
// loops test s->error to stop.
void CheckIndex(BinaryStream* s, int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        FailStream(s);
}

void CheckCorners(BinaryStream* s, int32_t corners, int32_t least, int32_t most)
{
    if (corners < least || corners > most)
        FailStream(s);
}

void StreamParts(BinaryStream* s, VehicleModel* m, int32_t version)
{
    // The fewest bytes one part can take, with no corners: 4 in versions 0 and 1, 4 + 16 = 20 in
    // version 2 for the four nodes, and 24 from version 3 with the kind.
    const int64_t leastBytes = (version >= 3 ? 8 : 4) + (version >= 2 ? 16 : 0);
    const int32_t parts = StreamCount(s, &m->partCount, MAX_VEHICLE_MODEL_PARTS, leastBytes);
    for (int p = 0; p < parts && !s->error; p++) {
        VehicleModelPart* part = &m->parts[p];
        if (version >= 3)
            StreamInt32(s, &part->kind);
        StreamInt32(s, &part->cornerCount);
        CheckCorners(s, part->cornerCount, 0, MODEL_PART_MAX_CORNERS);
        // The error test comes before the first access, so a corner count that was just refused
        // never indexes the arrays.
        for (int c = 0; c < part->cornerCount && !s->error; c++) {
            StreamInt32(s, &part->points[c]);
            // Checked against the point count, and the nodes below against the vertex count, so
            // both lists must come before the parts in the file.
            CheckIndex(s, part->points[c], m->pointCount);
            if (version >= 2)
                for (int k = 0; k < 4; k++)
                    StreamFloat32(s, &part->weights[c][k]);
        }
        // Files before version 2 hold neither weights nor nodes; PrepareVehicleModelPart works
        // them out after loading.
        if (version >= 2)
            for (int k = 0; k < 4 && !s->error; k++) {
                StreamInt32(s, &part->nodes[k]);
                CheckIndex(s, part->nodes[k], m->vertexCount);
            }
    }
}

}  // namespace

// The order of the calls is the file's layout, so moving one changes the format. Indices are
// checked as they pass against counts already streamed: links and polygons against the vertices,
// parts against the points and vertices. Returns 1 only when nothing failed.
int StreamVehicleModelFile(BinaryStream* s, VehicleModel* m, int32_t* version)
{
    StreamInt32(s, version);
    // The version decides which fields follow, so it has to be accepted before anything else is
    // streamed.
    if (*version < 0 || *version > VEHICLE_MODEL_FILE_MAX_VERSION)
        FailStream(s);
    if (s->error)
        return 0;
    if (*version >= 5)
        StreamVec3(s, &m->origin);

    // The last argument is the least size of one entry: 12 bytes of position and 4 of tag here,
    // three integers for a link.
    const int32_t vertices = StreamCount(s, &m->vertexCount, MAX_MODEL_VERTICES, 16);
    for (int i = 0; i < vertices; i++) {
        StreamVec3(s, &m->vertices[i].position);
        StreamInt32(s, &m->vertices[i].tag);
    }

    const int32_t links = StreamCount(s, &m->linkCount, MAX_MODEL_LINKS, 12);
    for (int i = 0; i < links && !s->error; i++) {
        ModelLink* link = &m->links[i];
        StreamInt32(s, &link->tag);
        StreamInt32(s, &link->vertexA);
        StreamInt32(s, &link->vertexB);
        CheckIndex(s, link->vertexA, m->vertexCount);
        CheckIndex(s, link->vertexB, m->vertexCount);
    }

    // A polygon takes at least 16 bytes, its corner count and three corners; a fourth corner adds
    // 4 more.
    const int32_t polygons = StreamCount(s, &m->polygonCount, VEHICLE_MODEL_MAX_POLYGONS, 16);
    for (int p = 0; p < polygons && !s->error; p++) {
        VehicleModelPolygon* poly = &m->polygons[p];
        StreamInt32(s, &poly->cornerCount);
        CheckCorners(s, poly->cornerCount, 3, 4);
        for (int c = 0; c < poly->cornerCount && !s->error; c++) {
            StreamInt32(s, &poly->corners[c]);
            CheckIndex(s, poly->corners[c], m->vertexCount);
        }
    }

    const int32_t points = StreamCount(s, &m->pointCount, MAX_MODEL_POINTS, 12);
    for (int i = 0; i < points; i++)
        StreamVec3(s, &m->points[i]);

    StreamParts(s, m, *version);

    // A panel may have no corners, so its count alone, 4 bytes, is the least it can take.
    const int32_t panels = StreamCount(s, &m->panelCount, VEHICLE_MODEL_MAX_PANELS, 4);
    for (int p = 0; p < panels && !s->error; p++) {
        StreamInt32(s, &m->panelCornerCounts[p]);
        CheckCorners(s, m->panelCornerCounts[p], 0, 4);
        for (int c = 0; c < m->panelCornerCounts[p] && !s->error; c++)
            StreamVec3(s, &m->panels[p].corners[c]);
    }

    // Two 4-byte tags around a 12-byte position make the 20 bytes.
    const int32_t wheels = StreamCount(s, &m->wheelPointCount, MAX_MODEL_WHEEL_POINTS, 20);
    for (int i = 0; i < wheels; i++) {
        StreamInt32(s, &m->wheelPoints[i].tagA);
        StreamVec3(s, &m->wheelPoints[i].position);
        StreamInt32(s, &m->wheelPoints[i].tagB);
    }
    return !s->error;
}

namespace {

// Moves the accepted file lists of the staging record into the type's.
void AcceptStagedModel(VehicleModel* m, int32_t version)
{
    // Copies only the entries in use, whose counts were bounded while streaming. The centred
    // vertices and the collision mesh are not in the file; PostProcessVehicleModel must run next
    // to derive them from these lists.
    const VehicleModel& f = stagingModel;
    m->loaded = 1;
    m->version = version;
    if (version >= 5)
        m->origin = f.origin;
    m->vertexCount = f.vertexCount;
    std::memcpy(m->vertices, f.vertices, sizeof(ModelVertex) * (size_t)f.vertexCount);
    m->linkCount = f.linkCount;
    std::memcpy(m->links, f.links, sizeof(ModelLink) * (size_t)f.linkCount);
    m->polygonCount = f.polygonCount;
    std::memcpy(m->polygons, f.polygons, sizeof(VehicleModelPolygon) * (size_t)f.polygonCount);
    m->pointCount = f.pointCount;
    std::memcpy(m->points, f.points, sizeof(Vec3) * (size_t)f.pointCount);
    m->partCount = f.partCount;
    std::memcpy(m->parts, f.parts, sizeof(VehicleModelPart) * (size_t)f.partCount);
    m->panelCount = f.panelCount;
    std::memcpy(m->panels, f.panels, sizeof(VehiclePanel) * (size_t)f.panelCount);
    std::memcpy(m->panelCornerCounts, f.panelCornerCounts, sizeof(int32_t) * (size_t)f.panelCount);
    m->wheelPointCount = f.wheelPointCount;
    std::memcpy(m->wheelPoints, f.wheelPoints, sizeof(ModelWheelPoint) * (size_t)f.wheelPointCount);
}

// Four-vertex combinations times bound parts that a version 0 or 1 file
// may ask the binding search for (about two seconds of start-up); the
// search is exhaustive, so a larger file would stall the start-up for
// minutes or hours.
constexpr int64_t VEHICLE_MODEL_BINDING_BUDGET = int64_t(1) << 22;

// Counts the sets of four vertices, n(n-1)(n-2)(n-3)/24, times the parts that need a search. With
// 100 vertices that is 3,921,225, so one part fits the budget of 4,194,304 and two do not. The
// 64-bit type matters: at 300 vertices the product before the division already passes 32 bits.
int64_t BindingWork(const VehicleModel& m)
{
    const int64_t n = m.vertexCount;
    const int64_t combinations = n < 4 ? 0 : n * (n - 1) * (n - 2) * (n - 3) / 24;
    int64_t parts = 0;
    // Parts with fewer than three corners cost nothing, as PrepareVehicleModelPart returns at once
    // for them.
    for (int p = 0; p < m.partCount; p++)
        parts += m.parts[p].cornerCount >= 3;
    return combinations * parts;
}

int ReadStaged(BinaryStream* s, int32_t* version)
{
    // Clears what the last file left, so fields that an older version does not hold, such as a
    // part's kind or weights, read as 0.
    std::memset(&stagingModel, 0, sizeof(stagingModel));
    *version = 0;
    if (!StreamVehicleModelFile(s, &stagingModel, version))
        return 0;
    // From version 2 the file brings its own nodes and weights, so no search is run and the limit
    // does not apply.
    if (*version <= 1 && BindingWork(stagingModel) > VEHICLE_MODEL_BINDING_BUDGET) {
        // The caller's refusal line gives this reason.
        s->problem = "binding its parts to its vertices would take too long";
        s->error = 1;
        return 0;
    }
    return 1;
}

// The vertex mean, summed in vertex order in single precision and scaled by
// the single-precision 1/n; a model without vertices has its mean at 0.
Vec3 VertexMean(const VehicleModel& m)
{
    if (m.vertexCount <= 0)
        return Vec3{0.0f, 0.0f, 0.0f};
    Vec3 sum = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < m.vertexCount; i++)
        VecAddTo(&sum, m.vertices[i].position);
    const float inverse = 1.0f / (float)m.vertexCount;
    return Vec3{sum.x * inverse, sum.y * inverse, sum.z * inverse};
}

// Subtracts by, so passing the mean or the origin moves that point to zero. Only the corners each
// panel really has are touched.
void MovePanels(VehicleModel* m, const Vec3& by)
{
    for (int p = 0; p < m->panelCount; p++)
        for (int c = 0; c < m->panelCornerCounts[p]; c++)
            VecSubFrom(&m->panels[p].corners[c], by);
}

// An edge has no direction: 2-5 and 5-2 count as the same, so the side shared by two quads is
// stored once. When the table is full, further edges are dropped and the mesh keeps those it has.
void OfferEdge(VehicleModel* m, int32_t a, int32_t b)
{
    for (int e = 0; e < m->collisionEdgeCount; e++) {
        const int32_t* have = m->collisionEdges[e];
        if ((have[0] == a && have[1] == b) || (have[0] == b && have[1] == a))
            return;
    }
    if (m->collisionEdgeCount >= MAX_MODEL_EDGES)
        return;
    m->collisionEdges[m->collisionEdgeCount][0] = a;
    m->collisionEdges[m->collisionEdgeCount][1] = b;
    m->collisionEdgeCount++;
}

}  // namespace

// Derives the collision vertices, edges, faces and normals from the centred vertices and polygons,
// so both must be final before the call. It rebuilds everything from the start and may be
// repeated.
void BuildVehicleCollisionMesh(VehicleModel* m)
{
    m->collisionVertexCount = m->centredVertexCount;
    std::memcpy(m->collisionVertices, m->centredVertices, sizeof(Vec3) * (size_t)m->centredVertexCount);
    m->collisionEdgeCount = 0;
    for (int p = 0; p < m->polygonCount; p++) {
        const VehicleModelPolygon& poly = m->polygons[p];
        // Only quads give edges. A triangle still gets a face and a normal below, but its sides
        // appear only where a quad shares them.
        if (poly.cornerCount != 4)
            continue;
        // The & 3 wraps the last corner to the first, giving the sides 0-1, 1-2, 2-3 and 3-0.
        for (int c = 0; c < 4; c++)
            OfferEdge(m, poly.corners[c], poly.corners[(c + 1) & 3]);
    }
    m->collisionFaceCount = m->polygonCount;
    for (int p = 0; p < m->polygonCount; p++) {
        const VehicleModelPolygon& poly = m->polygons[p];
        VehicleMeshFace* face = &m->collisionFaces[p];
        face->cornerCount = poly.cornerCount;
        // All four slots are copied even for a triangle; cornerCount tells how many of them count.
        for (int c = 0; c < 4; c++)
            face->corners[c] = poly.corners[c];
        Vec3 normal = {0.0f, 0.0f, 0.0f};
        int valid = 1;
        // The normal uses the first three corners alone, so only those are checked. A face with a
        // bad corner keeps a zero normal.
        for (int c = 0; c < 3; c++)
            valid &= poly.corners[c] >= 0 && poly.corners[c] < m->collisionVertexCount;
        if (valid) {
            const Vec3& p0 = m->collisionVertices[poly.corners[0]];
            const Vec3& p1 = m->collisionVertices[poly.corners[1]];
            const Vec3& p2 = m->collisionVertices[poly.corners[2]];
            // The order of the factors sets which way the normal points: corners (0,0,0), (1,0,0),
            // (0,0,1) give (0,1,0). Swapping them would turn every face over.
            const Vec3 cross = VecCross(VecSub(p2, p0), VecSub(p1, p0));
            ZDNormalizeVec3(&normal, &cross);
        }
        m->collisionNormals[p] = normal;
    }
}


// Binds a part to four model vertices by trying every set of four. The set kept is the one whose
// largest absolute weight, over all the part's corners, is smallest, so no corner depends on
// strongly stretched weights. The cost grows with the fourth power of the vertex count, which
// ReadStaged limits beforehand. The result is always 0; the nodes and weights are written into the
// part.
int PrepareVehicleModelPart(int type, int part)
{
    VL_ASSERT_INDEX(type, VEHICLE_TYPE_COUNT);
    VehicleModel* m = &vehicleModels[type];
    VL_ASSERT_INDEX(part, m->partCount);
    VehicleModelPart* p = &m->parts[part];
    const int corners = p->cornerCount;
    if (corners <= 2)
        return 0;
    VL_ASSERT(corners <= MODEL_PART_MAX_CORNERS);
    Vec3 q[MODEL_PART_MAX_CORNERS];
    for (int k = 0; k < corners; k++) {
        VL_ASSERT_INDEX(p->points[k], m->pointCount);
        q[k] = m->points[p->points[k]];
    }
    float best = 65536.0f;
    // If every set is refused, these zeros stand and all four nodes are vertex 0, just as for a
    // model with too few vertices.
    int32_t chosen[4] = {0, 0, 0, 0};
    const int n = m->vertexCount;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            for (int k = j + 1; k < n; k++)
                for (int l = k + 1; l < n; l++) {
                    const Vec3 tetra[4] = {m->vertices[i].position, m->vertices[j].position, m->vertices[k].position,
                                           m->vertices[l].position};
                    const Vec3 cross = VecCross(VecSub(tetra[2], tetra[0]), VecSub(tetra[1], tetra[0]));
                    Vec3 normal;
                    ZDNormalizeVec3(&normal, &cross);
                    // The fourth vertex must stand at least 0.25 units from the plane of the first
                    // three, on the side of the normal. This drops flat sets, which give no usable
                    // weights, and also sets on the far side.
                    if (VecDot(VecSub(tetra[3], tetra[0]), normal) < 0.25f)
                        continue;
                    float score = 0.0f;
                    for (int c = 0; c < corners; c++) {
                        float w[4];
                        ComputePointSetWeights(w, 4, tetra, &q[c]);
                        // One bad corner is enough to spoil a set: weights of 0.7, 0.2, 0.2 and
                        // -0.1 score 0.7, while a single weight of 1.4 makes the whole set score
                        // 1.4.
                        for (float x : w)
                            score = std::fmax(score, std::fabs(x));
                    }
                    // The strict comparison keeps the first of two equal sets, so the result
                    // depends on the vertex order in the file.
                    if (score < best) {
                        best = score;
                        chosen[0] = i;
                        chosen[1] = j;
                        chosen[2] = k;
                        chosen[3] = l;
                    }
                }
    // With fewer than four vertices every node stays vertex 0; the weights
    // of four equal points are all 0 (no tetrahedron), never NaN.
    Vec3 tetra[4];
    for (int k = 0; k < 4; k++) {
        p->nodes[k] = chosen[k];
        tetra[k] = n > 0 ? m->vertices[chosen[k]].position : Vec3{0.0f, 0.0f, 0.0f};
    }
    // The weights from the search were thrown away with each set, so they are worked out again for
    // the chosen nodes.
    for (int c = 0; c < corners; c++)
        ComputePointSetWeights(p->weights[c], 4, tetra, &q[c]);
    return 0;
}

// Brings the lists of an accepted file to a common centre, in a way that depends on its version,
// and then builds the collision mesh. A type whose record is still clear passes through with every
// count at 0 and ends with an empty mesh.
void PostProcessVehicleModel(int type, int32_t version)
{
    VL_ASSERT_INDEX(type, VEHICLE_TYPE_COUNT);
    VehicleModel* m = &vehicleModels[type];
    const int n = m->vertexCount;
    VL_ASSERT(n >= 0 && n <= MAX_MODEL_VERTICES);
    // Versions 0 and 1 have points and panels moved by the vertex mean. The parts come last
    // because the binding reads the moved points.
    if (version <= 1) {
        const Vec3 mean = VertexMean(*m);
        for (int i = 0; i < m->pointCount; i++)
            VecSubFrom(&m->points[i], mean);
        MovePanels(m, mean);
        for (int p = 0; p < m->partCount; p++)
            PrepareVehicleModelPart(type, p);
    }
    m->centredVertexCount = n;
    // Up to version 4 only the centred copy is shifted; the vertices keep the file's coordinates.
    // Versions 2 to 4 leave the points and panels alone as well.
    if (version <= 4) {
        const Vec3 mean = VertexMean(*m);
        for (int i = 0; i < n; i++)
            m->centredVertices[i] = VecSub(m->vertices[i].position, mean);
    } else {
        // From version 5 the file names its own origin, and the vertices, points, panels and wheel
        // points all move by it in place. Here the centred vertices equal the vertices.
        const Vec3 origin = m->origin;
        for (int i = 0; i < n; i++) {
            VecSubFrom(&m->vertices[i].position, origin);
            m->centredVertices[i] = m->vertices[i].position;
        }
        for (int i = 0; i < m->pointCount; i++)
            VecSubFrom(&m->points[i], origin);
        MovePanels(m, origin);
        for (int i = 0; i < m->wheelPointCount; i++)
            VecSubFrom(&m->wheelPoints[i].position, origin);
    }
    // Runs last, since it copies the centred vertices filled in just above.
    BuildVehicleCollisionMesh(m);
}

int LoadVehicleModelFromMemory(int type, const void* data, int64_t size)
{
    VL_ASSERT_INDEX(type, VEHICLE_TYPE_COUNT);
    BinaryStream s;
    BeginMemoryReader(&s, data, size);
    int32_t version = 0;
    // Reads into the staging record, so a refusal leaves the type's own lists as they were. The
    // function still goes on to the post-processing and returns 0.
    const int ok = ReadStaged(&s, &version);
    if (ok)
        AcceptStagedModel(&vehicleModels[type], version);
    else
        vl_debug_log("Vehicle model of type %d refused: %s", type, StreamProblem(&s));
    PostProcessVehicleModel(type, ok ? version : 0);
    return ok;
}

int LoadVehicleModel(int type, const char* name)
{
    VL_ASSERT_INDEX(type, VEHICLE_TYPE_COUNT);
    int ok = 0;
    int32_t version = 0;
    // The name becomes part of a path, so it is checked before the path is built; a null name
    // takes the same branch.
    if (!name || !IsSafeFileName(name)) {
        vl_debug_log("vehicle model of type %d not loaded: the model name is not a plain file name", type);
    } else {
        // The folder, the extension and the closing zero take 10 of the 64 bytes, leaving 54 for
        // the name; snprintf cuts anything longer.
        char path[64];
        std::snprintf(path, sizeof(path), "data/%s.wkv", name);
        // Tells two failures apart: with no file, a reason set here means it was refused, and null
        // means it is missing.
        const char* why = nullptr;
        if (FILE* file = OpenDataFile(path, VEHICLE_MODEL_FILE_MAX_BYTES, &why)) {
            BinaryStream s;
            BeginFileReader(&s, file, -1);
            ok = ReadStaged(&s, &version);
            // Closed before the result is looked at, so the accepted and the refused path both
            // leave no file open. The stream keeps its reason for the log line.
            std::fclose(file);
            if (ok)
                AcceptStagedModel(&vehicleModels[type], version);
            else
                LogFileRefusal("Vehicle model", path, StreamProblem(&s));
        } else if (why) {
            LogFileRefusal("Vehicle model", path, why);
        } else {
            vl_debug_log("vehicle model %s missing", path);
        }
    }
    // Reached on every path, including a bad name or a missing file, so the type's derived lists
    // are always built. Version 0 stands in when nothing was accepted.
    PostProcessVehicleModel(type, ok ? version : 0);
    return ok;
}
