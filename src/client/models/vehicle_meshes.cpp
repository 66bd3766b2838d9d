// The drawn models of the vehicle types.
#include "models/vehicle_meshes.h"

#include "foundation/debug_console.h"
#include "foundation/invariant.h"
#include "foundation/math.h"
#include "models/mesh_primitives.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/tst_models.h"
#include "records/vehicle_model.h"
#include "records/vehicle_type_names.h"

namespace {

// Builds vehicle models in the one shared modelBuilder and finishes each into a model slot with
// FinishModel. A source is a body definition, a loaded face mesh or a convex hull. Its counts and
// indices are checked first, so a refused source returns before the builder or the slot is
// written. The accepted one is then appended as vertices and triangles, with any edges and part
// quads added before the finish. Since the builder keeps its contents between models, each path
// resets the counts it relies on. BuildVehicleTypeModels picks the path for each type.
constexpr float PART_QUAD_PULL = 0.975f;
constexpr float UPWARD_FACE_Y = 0.9f;

// One texture coordinate for a whole triangle: with all three corners equal, nothing varies across
// its surface.
struct TextureSpot
{
    float u, v;
};

constexpr TextureSpot SPOT_COLOUR = {TEXTURE_MARKER_FIRST, 0.0f};
constexpr TextureSpot SPOT_BACK = {0.0f, 1.0f};
constexpr TextureSpot SPOT_MODEL_KIND_2 = {0.09375f, 0.09375f};
constexpr TextureSpot SPOT_TRAFFIC_PART = {0.75f, 1.0f};
constexpr TextureSpot SPOT_UPWARD = {0.75f, 0.0f};
constexpr TextureSpot SPOT_TYPE_1_BOXES = {1.0f, 0.0f};

// triangleUV holds six floats per triangle, u at even and v at odd places, so corner 2 is written
// to entries 4 and 5.
void SetSpot(int t, TextureSpot spot)
{
    for (int m = 0; m < 3; m++) {
        modelBuilder.triangleUV[t][2 * m] = spot.u;
        modelBuilder.triangleUV[t][2 * m + 1] = spot.v;
    }
}

// Stores the corner indices as given, so callers must have checked them against the vertices they
// append. Returns the new triangle's index. Each per-triangle entry is written because the arrays
// still hold values from earlier models.
int AppendTriangle(int a, int b, int c, TextureSpot spot)
{
    ModelBuilder* mb = &modelBuilder;
    const int t = mb->triangleCount++;
    mb->triangles[t][0] = a;
    mb->triangles[t][1] = b;
    mb->triangles[t][2] = c;
    mb->shading[t] = SHADING_SMOOTH;
    SetSpot(t, spot);
    return t;
}

// The eight nodes of the framed shell by vehicle type; null for types
// without one.
const int32_t* ShellCorners(int vehicleType)
{
    static const int32_t cars[8] = {10, 11, 13, 12, 16, 17, 19, 18};
    static const int32_t vans[8] = {8, 9, 11, 10, 12, 13, 15, 14};
    static const int32_t bus[8] = {12, 13, 15, 14, 16, 17, 19, 18};
    // The range tests rely on the order of the vehicle type constants; a type inserted between the
    // two ends would take on that shell.
    if ((vehicleType >= VEHICLE_TOWN_CAR && vehicleType <= VEHICLE_BEAMER) || vehicleType == VEHICLE_HELICOPTER)
        return cars;
    if (vehicleType >= VEHICLE_VAN && vehicleType <= VEHICLE_MINIVAN)
        return vans;
    if (vehicleType == VEHICLE_TRUCK)
        return bus;
    return nullptr;
}

// 1 when every index of the body definition names a node or point it has,
// and its model fits the builder and the slot's part list.
int BodyDefinitionFits(const VehicleType& t, int vehicleType)
{
    auto refuse = [vehicleType](const char* why) {
        vl_debug_log("vehicle type %d: body model not built: %s", vehicleType, why);
        return 0;
    };
    // A count of 0 passes here; BeginBodyModel turns such types away before calling, without a log
    // line.
    if (t.nodeCount < 0 || t.nodeCount > VEHICLE_BODY_MAX_NODES)
        return refuse("node count");
    // pointCount includes the nodes: points below nodeCount are the nodes themselves, and the rest
    // are weighted points. It can therefore never be the smaller of the two.
    if (t.pointCount < t.nodeCount || t.pointCount > VEHICLE_BODY_MAX_POINTS)
        return refuse("point count");
    if (t.faceCount < 0 || t.faceCount > VEHICLE_BODY_MAX_FACES)
        return refuse("face count");
    // The edges must fit both the definition's own list and the builder they are copied into.
    if (t.edgeCount < 0 || t.edgeCount > VEHICLE_BODY_MAX_EDGES || t.edgeCount > MAX_BUILDER_EDGES)
        return refuse("edge count");
    for (int k = t.nodeCount; k < t.pointCount; k++)
        for (int j = 0; j < 4; j++)
            if (t.points[k].nodes[j] < 0 || t.points[k].nodes[j] >= t.nodeCount)
                return refuse("a weighted point names a missing node");
    int parts = 0;
    for (int f = 0; f < t.faceCount; f++) {
        const VehicleBodyFace& face = t.faces[f];
        if (face.kind != VEHICLE_FACE_TRIANGLE && face.kind != VEHICLE_FACE_QUAD)
            continue;
        // The kind value doubles as the corner count, which is why it bounds this loop.
        for (int j = 0; j < face.kind; j++) {
            if (face.corners[j] < 0 || face.corners[j] >= t.pointCount)
                return refuse("a face names a missing point");
            // A target of -1 means the corner stays where it is, so -1 is the one negative value
            // let through.
            if (face.lerpTargets[j] < -1 || face.lerpTargets[j] >= t.pointCount)
                return refuse("a part corner is drawn toward a missing point");
        }
        // Same condition as the loop in BuildVehicleBodyModel that fills the slot's part list.
        // That loop does not check for room, so the two conditions must stay alike.
        if (face.kind == VEHICLE_FACE_QUAD && face.partFlag == VEHICLE_FACE_PART)
            parts++;
    }
    if (parts > MAX_MODEL_PARTS)
        return refuse("more part quads than a model holds");
    for (int e = 0; e < t.edgeCount; e++)
        for (int j = 0; j < 2; j++)
            if (t.edges[e][j] < 0 || t.edges[e][j] >= t.pointCount)
                return refuse("an edge names a missing point");
    // The largest shell index decides how many points are needed: 19 for cars and the bus shell,
    // so at least 20 points, and 15 for vans, so at least 16.
    if (const int32_t* shell = ShellCorners(vehicleType))
        for (int j = 0; j < 8; j++)
            if (shell[j] >= t.pointCount)
                return refuse("the shell names a missing node");
    return 1;
}

// Steps shared by both body models: the centre, one builder vertex per
// point, and the body's triangles (part quads handled per model by
// quadSpot: a null spot leaves them out). Returns 0 when nothing is to be
// built.
int BeginBodyModel(int slot, int vehicleType, const TextureSpot* partSpot, int backOfLastQuad)
{
    VL_ASSERT_INDEX(slot, MAX_MODELS);
    VL_ASSERT_INDEX(vehicleType, VEHICLE_TYPE_COUNT);
    const VehicleType& t = vehicleTypes[vehicleType];
    // Testing for zero nodes first keeps types without a body silent and keeps the mean below from
    // dividing by zero.
    if (t.nodeCount == 0 || !BodyDefinitionFits(t, vehicleType))
        return 0;

    // Only nodes count toward the centre; weighted points are left out, so adding one does not
    // shift the model.
    Vec3 sum = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < t.nodeCount; k++) {
        sum.x += t.nodes[k].position.x;
        sum.y += t.nodes[k].position.y;
        sum.z += t.nodes[k].position.z;
    }
    const float n = (float)t.nodeCount;
    const Vec3 centre = {sum.x / n, sum.y / n, sum.z / n};
    ModelBuilder* b = &modelBuilder;
    b->vertexCount = 0;
    b->triangleCount = 0;
    b->edgeCount = 0;
    modelSlots[slot].centre = centre;

    // Nodes go in first and weighted points after them, in order, so builder vertex k is body
    // point k. Faces, edges and lerp targets use their point numbers as vertex indices on the
    // strength of this.
    for (int k = 0; k < t.nodeCount; k++) {
        const Vec3& p = t.nodes[k].position;
        b->positions[b->vertexCount++] = {p.x - centre.x, p.y - centre.y, p.z - centre.z};
    }
    // A weighted point is the sum of four nodes times their weights: weights 0.5, 0.5, 0, 0 give
    // the midpoint of the first two. The weights are not normalised here, and the centre is
    // subtracted only after the sum.
    for (int k = t.nodeCount; k < t.pointCount; k++) {
        const VehicleBodyPoint& w = t.points[k];
        Vec3 p = {0.0f, 0.0f, 0.0f};
        for (int j = 0; j < 4; j++) {
            const Vec3& node = t.nodes[w.nodes[j]].position;
            p.x += w.weights[j] * node.x;
            p.y += w.weights[j] * node.y;
            p.z += w.weights[j] * node.z;
        }
        b->positions[b->vertexCount++] = {p.x - centre.x, p.y - centre.y, p.z - centre.z};
    }

    // Triangles take the car colour whatever their part flag; only quads can be parts.
    for (int f = 0; f < t.faceCount; f++) {
        const VehicleBodyFace& face = t.faces[f];
        if (face.kind == VEHICLE_FACE_TRIANGLE)
            AppendTriangle(face.corners[0], face.corners[1], face.corners[2], SPOT_COLOUR);
    }
    // Only cars, vans and the helicopter show the inside of their last quad.
    const int backFace = backOfLastQuad && (vehicleType < VEHICLE_TRUCK || vehicleType == VEHICLE_HELICOPTER);
    for (int f = 0; f < t.faceCount; f++) {
        const VehicleBodyFace& face = t.faces[f];
        if (face.kind != VEHICLE_FACE_QUAD)
            continue;
        TextureSpot spot = SPOT_COLOUR;
        if (face.partFlag == VEHICLE_FACE_PART) {
            // Skipping here also skips the back face below, so a last quad that is a part gets no
            // back when partSpot is null.
            if (partSpot == nullptr)
                continue;
            spot = *partSpot;
        }
        const int32_t* c = face.corners;
        AppendTriangle(c[0], c[1], c[2], spot);
        AppendTriangle(c[0], c[2], c[3], spot);
        // The last face of the whole list is meant, so a list ending in a triangle gets no back.
        // The back swaps two corners of each half to reverse the winding: quad 10, 11, 12, 13 adds
        // (10, 12, 11) and (10, 13, 12).
        if (backFace && f == t.faceCount - 1) {
            AppendTriangle(c[0], c[2], c[1], SPOT_BACK);
            AppendTriangle(c[0], c[3], c[2], SPOT_BACK);
        }
    }
    return 1;
}

// The bumper and plate boxes of the second town car, then the finish (steps shared by
// both body models after their own).
void EndBodyModel(int vehicleType)
{
    if (vehicleType == VEHICLE_TOWN_CAR_2) {
        // Remembers where the boxes begin, so that only their triangles are given the new spot and
        // the body keeps its own.
        const int first = modelBuilder.triangleCount;
        const Vec3 bumper = {0.0f, -0.5f, -3.0625f};
        const Vec3 plate = {0.0f, -0.125f, -3.0625f};
        AddBox(&bumper, 1.03125f, 0.125f, 0.0625f);
        AddBox(&plate, 0.375f, 0.3125f, 0.03125f);
        for (int t = first; t < modelBuilder.triangleCount; t++)
            SetSpot(t, SPOT_TYPE_1_BOXES);
    }
}

// A face list of a VehicleModel that the builder can take: counts inside
// the lists and the builder, corners 3 or 4 naming vertices it has.
int ModelMeshFits(const VehicleModel& m, int vehicleType, int withPanels)
{
    auto refuse = [vehicleType](const char* why) {
        vl_debug_log("vehicle type %d: model mesh not built: %s", vehicleType, why);
        return 0;
    };
    if (m.centredVertexCount < 0 || m.centredVertexCount > VEHICLE_MODEL_MAX_VERTICES)
        return refuse("vertex count");
    if (m.polygonCount < 0 || m.polygonCount > VEHICLE_MODEL_MAX_POLYGONS)
        return refuse("face count");
    // Panels are checked only when the caller is going to read them.
    if (withPanels && (m.panelCount < 0 || m.panelCount > VEHICLE_MODEL_MAX_PANELS))
        return refuse("panel count");
    for (int f = 0; f < m.polygonCount; f++) {
        const VehicleModelPolygon& face = m.polygons[f];
        if (face.cornerCount != 3 && face.cornerCount != 4)
            return refuse("a face is neither a triangle nor a quad");
        for (int j = 0; j < face.cornerCount; j++)
            if (face.corners[j] < 0 || face.corners[j] >= m.centredVertexCount)
                return refuse("a face names a missing vertex");
    }
    return 1;
}

// Restarts the vertex and triangle counts but leaves edgeCount alone, so each caller clears it
// before finishing. The vertices are already centred and are copied unchanged. With byKind 0 the
// face kinds are ignored and every face takes the car colour.
void AppendModelMesh(const VehicleModel& m, int byKind)
{
    ModelBuilder* b = &modelBuilder;
    b->vertexCount = 0;
    b->triangleCount = 0;
    for (int i = 0; i < m.centredVertexCount; i++)
        b->positions[b->vertexCount++] = m.centredVertices[i];
    for (int f = 0; f < m.polygonCount; f++) {
        const VehicleModelPolygon& face = m.polygons[f];
        TextureSpot spot = SPOT_COLOUR;
        if (byKind && face.kind == 1)
            spot = SPOT_BACK;
        else if (byKind && face.kind == 2)
            spot = SPOT_MODEL_KIND_2;
        const int32_t* c = face.corners;
        AppendTriangle(c[0], c[1], c[2], spot);
        if (face.cornerCount == 4)
            AppendTriangle(c[0], c[2], c[3], spot);
    }
}

}  // namespace

// The shell and boxes are appended after the body points, so point numbers remain valid vertex
// indices throughout. The part quads are worked out from the builder's positions and must be
// stored while those still hold this body.
void BuildVehicleBodyModel(int slot, int vehicleType)
{
    if (!BeginBodyModel(slot, vehicleType, nullptr, 1))
        return;
    const VehicleType& t = vehicleTypes[vehicleType];
    ModelBuilder* b = &modelBuilder;
    if (const int32_t* shell = ShellCorners(vehicleType))
        AddHexahedron(shell);
    b->edgeCount = t.edgeCount;
    for (int e = 0; e < t.edgeCount; e++) {
        b->edges[e][0] = t.edges[e][0];
        b->edges[e][1] = t.edges[e][1];
    }
    // Recolours the train's triangles by the direction they face, so it has to run once they are
    // all in the builder.
    if (vehicleType == VEHICLE_TRAIN) {
        for (int tri = 0; tri < b->triangleCount; tri++) {
            Vec3 normal;
            ZDComputeTriangleNormal(&normal, &b->positions[b->triangles[tri][0]], &b->positions[b->triangles[tri][1]],
                                    &b->positions[b->triangles[tri][2]]);
            if (normal.y > UPWARD_FACE_Y)
                SetSpot(tri, SPOT_UPWARD);
        }
    }
    EndBodyModel(vehicleType);

    ModelSlot* s = &modelSlots[slot];
    // Cleared first, so that rebuilding a slot replaces its parts instead of adding to them.
    s->partCount = 0;
    for (int f = 0; f < t.faceCount; f++) {
        const VehicleBodyFace& face = t.faces[f];
        if (face.kind != VEHICLE_FACE_QUAD || face.partFlag != VEHICLE_FACE_PART)
            continue;
        ModelPart* part = &s->parts[s->partCount++];
        for (int j = 0; j < 4; j++) {
            Vec3 q = b->positions[face.corners[j]];
            if (face.lerpTargets[j] != -1) {
                const Vec3& target = b->positions[face.lerpTargets[j]];
                const float k = face.lerpFactors[j];
                // Moves the corner by the fraction k of the way to its target: from x 2 toward 4
                // with k 0.25 gives 2.5, which the pull below then turns into 2.4375.
                q = {q.x + (target.x - q.x) * k, q.y + (target.y - q.y) * k, q.z + (target.z - q.z) * k};
            }
            // Pulled toward the centre so that the part's particles start
            // inside the body; the train's parts are flush.
            if (vehicleType != VEHICLE_TRAIN)
                q = {PART_QUAD_PULL * q.x, PART_QUAD_PULL * q.y, PART_QUAD_PULL * q.z};
            part->corners[j] = q;
        }
        // Links the part to its face in the type's list, which differs from its place among the
        // parts: part quads at faces 3 and 7 become parts 0 and 1 with faceIndex 3 and 7.
        part->faceIndex = f;
    }
    FinishModel(slot, 1);
}

// Passing a part spot is what gets the part quads drawn here. The edge count stays at the 0 set by
// BeginBodyModel.
void BuildTrafficBodyModel(int slot, int vehicleType)
{
    if (!BeginBodyModel(slot, vehicleType, &SPOT_TRAFFIC_PART, 0))
        return;
    EndBodyModel(vehicleType);
    modelSlots[slot].partCount = 0;
    FinishModel(slot, 1);
}

void BuildVehicleModelMesh(int slot, int vehicleType)
{
    VL_ASSERT_INDEX(slot, MAX_MODELS);
    VL_ASSERT_INDEX(vehicleType, VEHICLE_TYPE_COUNT);
    const VehicleModel& m = vehicleModels[vehicleType];
    // Tells a traffic slot by its number alone, which holds as long as trafficModelSlots is one
    // ascending run with no other slots in between.
    const int trafficSlot = slot >= trafficModelSlots[0] && slot <= trafficModelSlots[MODEL_TABLE_VEHICLE_TYPES - 1];
    if (!ModelMeshFits(m, vehicleType, trafficSlot))
        return;
    AppendModelMesh(m, 1);
    ModelBuilder* b = &modelBuilder;
    if (trafficSlot) {
        // The window panes, drawn from outside only in the traffic model
        // (the vehicle model's glass is drawn with the transparent faces).
        for (int h = 0; h < m.panelCount; h++) {
            // Each panel gets four vertices of its own: with 100 vertices present it adds 100 to
            // 103 and the triangles (100, 101, 102) and (100, 102, 103).
            const int v = b->vertexCount;
            for (int j = 0; j < 4; j++)
                b->positions[b->vertexCount++] = m.panels[h].corners[j];
            AppendTriangle(v, v + 1, v + 2, SPOT_TRAFFIC_PART);
            AppendTriangle(v, v + 2, v + 3, SPOT_TRAFFIC_PART);
        }
    }
    // AppendModelMesh does not reset the edges, so those of a body model built earlier would
    // otherwise end up in this slot.
    b->edgeCount = 0;
    modelSlots[slot].partCount = 0;
    FinishModel(slot, 1);
}

// Takes the type first and the slot second, the reverse of the other vehicle builders; both are
// int, so swapped arguments still compile.
void BuildMeshModelFromVehicleModel(int vehicleType, int slot)
{
    VL_ASSERT_INDEX(slot, MAX_MODELS);
    VL_ASSERT_INDEX(vehicleType, VEHICLE_TYPE_COUNT);
    const VehicleModel& m = vehicleModels[vehicleType];
    if (!ModelMeshFits(m, vehicleType, 0))
        return;
    AppendModelMesh(m, 0);
    // No edges of an earlier model are carried into this slot.
    modelBuilder.edgeCount = 0;
    FinishModel(slot, 1);
}

void BuildHullModel(const ConvexHull* hull, int slot)
{
    VL_ASSERT_INDEX(slot, MAX_MODELS);
    // Doubling the face count allows for the worst case, in which every face is a quad and splits
    // in two.
    if (hull->vertexCount < 0 || hull->vertexCount > MAX_BUILDER_VERTICES || hull->faceCount < 0 ||
        2 * hull->faceCount > MAX_BUILDER_TRIANGLES) {
        vl_debug_log("hull model %d not built: the hull is larger than a model holds", slot);
        return;
    }
    for (int f = 0; f < hull->faceCount; f++) {
        const ConvexHullFace& face = hull->faces[f];
        // Any count other than 4 is treated as a triangle of the first three indices, matching the
        // split below.
        const int corners = face.vertexCount == 4 ? 4 : 3;
        for (int j = 0; j < corners; j++)
            if (face.indices[j] < 0 || face.indices[j] >= hull->vertexCount) {
                vl_debug_log("hull model %d not built: a face names a missing vertex", slot);
                return;
            }
    }
    ModelBuilder* b = &modelBuilder;
    b->vertexCount = 0;
    b->triangleCount = 0;
    for (int i = 0; i < hull->vertexCount; i++)
        b->positions[b->vertexCount++] = {hull->vertices[i].x, hull->vertices[i].y, hull->vertices[i].z};
    for (int f = 0; f < hull->faceCount; f++) {
        const int32_t* c = hull->faces[f].indices;
        AppendTriangle(c[0], c[1], c[2], SPOT_COLOUR);
        if (hull->faces[f].vertexCount == 4)
            AppendTriangle(c[0], c[2], c[3], SPOT_COLOUR);
    }
    // No edges of an earlier model are carried into this slot.
    b->edgeCount = 0;
    FinishModel(slot, 1);
}

// Reads the type and model records, so they must be filled before this runs. The types named here
// are tested ahead of hasModelFile, so that flag has no say for them.
void BuildVehicleTypeModels()
{
    for (int t = 0; t < VEHICLE_TYPE_COUNT; t++) {
        if (t == VEHICLE_HELICOPTER) {
            LoadTstModel(t, vehicleModelSlots[t], "data/helitest.tst");
            LoadTstModel(t, trafficModelSlots[t], "data/helitest.tst");
        } else if (t == VEHICLE_VAN2) {
            LoadTstModel(t, vehicleModelSlots[t], "data/van.tst");
            LoadTstModel(t, trafficModelSlots[t], "data/van.tst");
        } else if (t == VEHICLE_PICKUP) {
            // Record 17 has no type set-up: its models come from its model
            // record alone.
            BuildMeshModelFromVehicleModel(t, vehicleModelSlots[t]);
            BuildMeshModelFromVehicleModel(t, trafficModelSlots[t]);
            // The hull goes to the record's first part model, apart from the two body slots.
            BuildHullModel(&vehicleModels[t].subBodyHull, vehiclePartModels[t][0]);
        } else if (vehicleTypes[t].hasModelFile) {
            BuildVehicleModelMesh(vehicleModelSlots[t], t);
            BuildVehicleModelMesh(trafficModelSlots[t], t);
        } else {
            BuildVehicleBodyModel(vehicleModelSlots[t], t);
            BuildTrafficBodyModel(trafficModelSlots[t], t);
        }
    }
}
