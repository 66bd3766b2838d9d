// Builds the vehicle type table once at start-up.
#include "vehicles/vehicle_type_setup.h"

#include <cmath>
#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "models/tst_models.h"
#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_model_file.h"
#include "vehicles/vehicle_type_body.h"
#include "vehicles/vehicle_type_defs.h"

namespace {

void SetScalars(VehicleType* t, const char* name, int32_t vehicleClass, int32_t price, float mass, float engineFactor)
{
    std::strncpy(t->name, name, VEHICLE_TYPE_NAME_SIZE - 1);
    t->name[VEHICLE_TYPE_NAME_SIZE - 1] = '\0';
    t->vehicleClass = vehicleClass;
    t->price = price;
    t->mass = mass;
    t->engineFactor = engineFactor;
}

void AppendSeats(VehicleType* t, const BuiltInVehicleType& def)
{
    for (int s = 0; s < def.seatCount && t->seatCount < VEHICLE_TYPE_MAX_SEAT_COUNT; s++)
        t->seats[t->seatCount++] = def.seats[s];
}

// The mass model for a body built in code too, so that its rigid body can
// turn and its wheels hang at their own places (the plain table would leave
// zero inertia and every wheel under the body centre).
void WeighCodeBuiltBody(VehicleTypeBody* body)
{
    if (!ComputeVehicleTypeMassModel(body, 0))
        return;
    for (int w = 0; w < body->wheelCount; w++)
        body->wheels[w].restPosition = body->wheels[w].mountOffset;
}

// A body built in code for type t: its own for types 1, 2, 3, 10 and 11;
// the lattice of Town Car 2 for any other (a model-based type whose model is
// missing or refused, and the pickup). Returns 1 when it has nodes.
int BuildCodeBody(VehicleType* t, int type)
{
    t->body = VehicleTypeBody{};
    int built = 0;
    if (type == VEHICLE_TRUCK)
        built = BuildTruckBody(&t->body);
    else if (type == VEHICLE_TRAILER)
        built = BuildTrailerBody(&t->body);
    else if (type >= VEHICLE_TOWN_CAR_2 && type <= VEHICLE_LIMO)
        built = BuildCarLatticeBody(&t->body, type);
    else
        built = BuildCarLatticeBody(&t->body, VEHICLE_TOWN_CAR_2);
    if (!built)
        return 0;
    WeighCodeBuiltBody(&t->body);
    t->hasModelFile = 0;
    return 1;
}

// Recipe of a model-based car type: model, the van's mesh file, the body
// from the model (or the code-built fallback), seats, finish.
void DefineModelType(int type)
{
    const BuiltInVehicleType& def = *GetBuiltInVehicleType(type);
    VehicleType* t = &vehicleTypes[type];
    SetScalars(t, def.name, def.vehicleClass, def.price, def.mass, def.engineFactor);
    t->hasModelFile = 1;
    LoadVehicleModel(type, def.modelName);
    if (def.tstPath)
        LoadVehicleModelTst(type, def.tstPath);
    if (!BuildVehicleTypeBody(&t->body, &vehicleModels[type], type, def.wheelRadius, def.wheelMass, def.wheelTag)) {
        vl_debug_log("vehicle type %d (%s): no usable model \"%s\", built in code instead", type, def.name,
                     def.modelName);
        BuildCodeBody(t, type);
    }
    AppendSeats(t, def);
    FinishVehicleType(type);
}

void DefineCodeType(int type)
{
    const BuiltInVehicleType& def = *GetBuiltInVehicleType(type);
    VehicleType* t = &vehicleTypes[type];
    SetScalars(t, def.name, def.vehicleClass, def.price, def.mass, def.engineFactor);
    BuildCodeBody(t, type);
    AppendSeats(t, def);
    FinishVehicleType(type);
}

void DefineHelicopter()
{
    const BuiltInVehicleType& def = *GetBuiltInVehicleType(VEHICLE_HELICOPTER);
    VehicleType* t = &vehicleTypes[VEHICLE_HELICOPTER];
    VehicleModel* m = &vehicleModels[VEHICLE_HELICOPTER];
    SetScalars(t, def.name, def.vehicleClass, def.price, def.mass, def.engineFactor);
    t->hasModelFile = 1;
    LoadVehicleModel(VEHICLE_HELICOPTER, def.modelName);
    // The car model gives the body but neither its wheels nor its panels.
    t->body.wheelCount = 0;
    m->wheelPointCount = 0;
    m->panelCount = 0;
    LoadVehicleModelTst(VEHICLE_HELICOPTER, def.tstPath);
    if (!BuildVehicleTypeBody(&t->body, m, VEHICLE_HELICOPTER, def.wheelRadius, def.wheelMass, def.wheelTag)) {
        vl_debug_log("vehicle type %d (%s): no usable model \"%s\", built in code instead", VEHICLE_HELICOPTER,
                     def.name, def.modelName);
        BuildCodeBody(t, VEHICLE_HELICOPTER);
        t->body.wheelCount = 0;  // still no wheels
    }
    AppendSeats(t, def);
    FinishVehicleType(VEHICLE_HELICOPTER);
}

// The train keeps its builder's node weights and gets no finish; without a
// usable model it gets the code-built fallback, finished like the others.
void DefineTrain()
{
    const BuiltInVehicleType& def = *GetBuiltInVehicleType(VEHICLE_TRAIN);
    VehicleType* t = &vehicleTypes[VEHICLE_TRAIN];
    SetScalars(t, def.name, def.vehicleClass, def.price, def.mass, def.engineFactor);
    t->hasModelFile = 1;
    LoadVehicleModel(VEHICLE_TRAIN, def.modelName);
    if (BuildVehicleTypeGeometry(&t->body, &vehicleModels[VEHICLE_TRAIN], VEHICLE_TRAIN, def.wheelRadius,
                                 def.wheelMass, def.wheelTag)) {
        t->defined = 1;
        return;
    }
    t->body = VehicleTypeBody{};
    BuildCodeBody(t, VEHICLE_TRAIN);
    FinishVehicleType(VEHICLE_TRAIN);
}

// The pickup: a car with the lattice body of Town Car 2 and its two front
// seats.
void DefinePickup()
{
    VehicleType* t = &vehicleTypes[VEHICLE_PICKUP];
    SetScalars(t, "Pickup", 1, 1000, 1000.0f, 1.0f);
    BuildCodeBody(t, VEHICLE_PICKUP);
    const BuiltInVehicleType& car = *GetBuiltInVehicleType(VEHICLE_TOWN_CAR_2);
    for (int s = 0; s < 2; s++)
        t->seats[t->seatCount++] = car.seats[s];
    FinishVehicleType(VEHICLE_PICKUP);
}

// The drawn body of a type built in code, in the form the mesh builders
// read: one point per node, the plain parts as quads, the window panes as
// part quads with their corners drawn toward their link nodes, and the
// edges as point pairs.
void FillDrawnBody(VehicleType* t)
{
    const VehicleTypeBody& body = t->body;
    t->nodeCount = body.nodeCount < VEHICLE_BODY_MAX_NODES ? body.nodeCount : VEHICLE_BODY_MAX_NODES;
    t->pointCount = t->nodeCount;
    for (int i = 0; i < t->nodeCount; i++) {
        t->nodes[i] = VehicleBodyNode{0, body.nodes[i].position, 0};
        t->points[i] = VehicleBodyPoint{{i, i, i, i}, {1.0f, 0.0f, 0.0f, 0.0f}};
    }
    t->faceCount = 0;
    for (int p = 0; p < body.partCount && t->faceCount < VEHICLE_BODY_MAX_FACES; p++) {
        const VehicleTypePart& part = body.parts[p];
        VehicleBodyFace* f = &t->faces[t->faceCount++];
        *f = VehicleBodyFace{};
        f->kind = part.cornerCount == 3 ? VEHICLE_FACE_TRIANGLE : VEHICLE_FACE_QUAD;
        for (int c = 0; c < 4; c++) {
            f->corners[c] = part.corners[c];
            f->lerpTargets[c] = part.breakable == 1 ? part.cornerLinks[c] : -1;
            f->lerpFactors[c] = part.breakable == 1 && part.cornerLinks[c] != -1 ? part.cornerFractions[c] : 0.0f;
        }
        f->partFlag = part.breakable == 1 ? VEHICLE_FACE_PART : 0;
    }
    t->edgeCount = 0;
    for (int e = 0; e < body.edgeCount && t->edgeCount < VEHICLE_BODY_MAX_EDGES; e++) {
        t->edges[t->edgeCount][0] = body.edges[e].nodeA;
        t->edges[t->edgeCount][1] = body.edges[e].nodeB;
        t->edgeCount++;
    }
}

// A face of a code-built body turned so that its normal (the hull probes'
// and traces' convention: (c2 - c0) x (c1 - c0)) points away from the body's
// middle, which is the origin of the centred points.
void TurnFaceOutward(VehicleModelPolygon* face, const Vec3* points)
{
    const int n = face->cornerCount;
    Vec3 middle = {0.0f, 0.0f, 0.0f};
    for (int c = 0; c < n; c++)
        VecAddTo(&middle, points[face->corners[c]]);
    const Vec3& p0 = points[face->corners[0]];
    Vec3 normal = VecCross(VecSub(points[face->corners[2]], p0), VecSub(points[face->corners[1]], p0));
    if (n == 4 && VecDot(normal, normal) == 0.0f)
        normal = VecCross(VecSub(points[face->corners[3]], p0), VecSub(points[face->corners[2]], p0));
    if (VecDot(normal, middle) >= 0.0f)
        return;
    // Reverse the ring, keeping corner 0.
    for (int lo = 1, hi = n - 1; lo < hi; lo++, hi--) {
        const int32_t k = face->corners[lo];
        face->corners[lo] = face->corners[hi];
        face->corners[hi] = k;
    }
}

// A type built in code has no model, yet the hull probes, the vehicle pairs,
// the traces and the human and item contacts all read the type's model
// record. Its body nodes about their mean (the vehicle's origin) become the
// record's points and its solid parts the faces, so that such a car meets
// walls, cars, people and items as a model-based one does.
void FillCodeBuiltCollision(int type)
{
    const VehicleTypeBody& body = vehicleTypes[type].body;
    const VehicleType& t = vehicleTypes[type];
    VehicleModel* m = &vehicleModels[type];
    const int n = body.nodeCount < VEHICLE_TYPE_MAX_NODES ? body.nodeCount : VEHICLE_TYPE_MAX_NODES;
    m->centredVertexCount = n;
    for (int i = 0; i < n; i++)
        m->centredVertices[i] = VecSub(body.nodes[i].position, body.centroid);
    m->polygonCount = 0;
    for (int f = 0; f < t.collisionFaceCount && m->polygonCount < VEHICLE_MODEL_MAX_POLYGONS; f++) {
        const VehicleTypeHullFace& face = t.collisionFaces[f];
        if (face.cornerCount != 3 && face.cornerCount != 4)
            continue;
        int valid = 1;
        for (int c = 0; c < face.cornerCount; c++)
            valid &= face.corners[c] >= 0 && face.corners[c] < n;
        if (!valid)
            continue;
        VehicleModelPolygon* poly = &m->polygons[m->polygonCount++];
        *poly = VehicleModelPolygon{};
        poly->cornerCount = face.cornerCount;
        for (int c = 0; c < face.cornerCount; c++)
            poly->corners[c] = face.corners[c];
        TurnFaceOutward(poly, m->centredVertices);
    }
    // No panes of a model: the window parts stay with the body's own parts.
    m->panelCount = 0;
    BuildVehicleCollisionMesh(m);
}

}  // namespace

void FinishVehicleType(int type)
{
    VL_ASSERT_INDEX(type, VEHICLE_TYPE_COUNT);
    VehicleType* t = &vehicleTypes[type];
    VehicleTypeBody* body = &t->body;
    const int n = body->nodeCount;
    if (n <= 0)
        return;
    float total = 0.0f;
    for (int i = 0; i < n; i++)
        total += body->nodes[i].mass;
    if (total > 0.0f)
        for (int i = 0; i < n; i++)
            body->nodes[i].mass /= total;
    FinishVehicleTypeBody(body, type);
    t->originShift = body->centroid;

    // Bounding radius about the mean of the hull nodes.
    const int k = body->hullNodeCount >= 1 && body->hullNodeCount <= n ? body->hullNodeCount : n;
    Vec3 mean = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < k; i++)
        mean = {mean.x + body->nodes[i].position.x, mean.y + body->nodes[i].position.y,
                mean.z + body->nodes[i].position.z};
    mean = {mean.x / (float)k, mean.y / (float)k, mean.z / (float)k};
    float farthest = 0.0f;
    for (int i = 0; i < n; i++) {
        const Vec3& p = body->nodes[i].position;
        const float dx = p.x - mean.x, dy = p.y - mean.y, dz = p.z - mean.z;
        farthest = std::fmax(farthest, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    t->boundingRadius = 1.125f * farthest;

    t->collisionFaceCount = 0;
    for (int p = 0; p < body->partCount; p++) {
        if (body->parts[p].breakable == 1)
            continue;
        VehicleTypeHullFace* f = &t->collisionFaces[t->collisionFaceCount++];
        f->cornerCount = body->parts[p].cornerCount;
        for (int c = 0; c < 4; c++)
            f->corners[c] = body->parts[p].corners[c];
    }
    if (type == VEHICLE_TOWN_CAR && n > 13)
        t->collisionFaces[t->collisionFaceCount++] = VehicleTypeHullFace{4, {10, 11, 13, 12}};
    if (!t->hasModelFile) {
        FillDrawnBody(t);
        FillCodeBuiltCollision(type);
    }
    t->defined = 1;
}

void DefineVehicleTypes()
{
    for (int k = 0; k < VEHICLE_DEFINE_ORDER_COUNT; k++) {
        const int type = VEHICLE_DEFINE_ORDER[k];
        if (GetBuiltInVehicleType(type)->hasModelFile)
            DefineModelType(type);
        else
            DefineCodeType(type);
    }
}

void vl_SetupVehicleTypes()
{
    DefineVehicleTypes();
    DefineHelicopter();
    DefineTrain();
    DefinePickup();
}

int IsVehicleTypeUsable(int t)
{
    if (t < 0 || t >= VEHICLE_TYPE_COUNT)
        return 0;
    const VehicleType& type = vehicleTypes[t];
    return type.defined && type.mass > 0.0f && type.body.nodeCount > 0;
}
