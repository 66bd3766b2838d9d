// Vehicle creation and the trains of the test track.
#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_type_defs.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/test_track.h"

void IgnoreVehicleCreation(int) {}

// Starting at a function that does nothing means vl_CreateVehicle can call the hook without
// testing for null; whoever replaces it must not store null.
VehicleCreationHook vehicleCreationHook = IgnoreVehicleCreation;

namespace {

constexpr float ENGINE_POWER_PER_FACTOR = 213.0f;
constexpr float ENGINE_INERTIA = 12.0f;
constexpr float CLUTCH_ENGINE_FACTOR = 200.0f;
constexpr float TORQUE_DIVISOR = 0.005f;
constexpr int32_t PART_HIT_POINTS = 8;
constexpr int32_t WHEEL_HIT_POINTS = 8;
constexpr float WHEEL_CONTACT_MARGIN = 0.125f;

constexpr float ROTOR_HEIGHT = 1.5f;
constexpr float ROTOR_MASS = 160.0f;
constexpr float BOGIE_MASS = 80000.0f;
constexpr float TRAIN_STOP_LIFT = 2.0f;

// Bodies and joints made so far by one creation, released again when a
// later one cannot be made.
struct Made
{
    // The train needs the most room: its main body, the wheels and two bogies take at most
    // VEHICLE_MAX_WHEELS + 3 slots. MakeBody does not check the limit, so a type with more helper
    // bodies needs a larger array.
    int bodies[VEHICLE_MAX_WHEELS + 4];
    int bodyCount;
    // A train's two point joints and two rotation links fill all four slots; another hung body
    // would need more.
    int joints[4];
    int jointCount;
};

// Records a body only when it was really made and hands the index on unchanged, so callers test
// for a negative result and ReleaseMade sees valid indices alone.
int MakeBody(Made* made, int kind, const Vec3& position, const Mat3* rotation, const Vec3* velocity, float mass,
             const float inertia[3])
{
    const int b = CreateRigidBody(kind, &position, rotation, velocity, mass, inertia);
    if (b >= 0)
        made->bodies[made->bodyCount++] = b;
    return b;
}

// Takes the result of a joint call already made and records it if valid. A negative index passes
// straight through, which lets HangBody feed in -1 for a link it did not try.
int MakeJoint(Made* made, int joint)
{
    if (joint >= 0)
        made->joints[made->jointCount++] = joint;
    return joint;
}

void ReleaseMade(const Made& made)
{
    // Joints go first, while the bodies they connect are still marked in use; the bodies are then
    // freed by clearing their flag.
    for (int j = 0; j < made.jointCount; j++)
        DeleteJoint(made.joints[j]);
    for (int b = 0; b < made.bodyCount; b++)
        rigidBodies[made.bodies[b]].inUse = 0;
}

// The body and point joint plus rotation link of a helper body (rotor or
// bogie) hung from the vehicle body at anchor; 0 when any is missing.
int HangBody(Made* made, int vehicleBody, const Vec3& point, const Vec3& anchor, const Mat3* rotation,
             const Vec3* velocity, float mass, const float inertia[3], int32_t* bodyOut, int32_t* jointOut,
             int32_t* linkOut)
{
    const int b = MakeBody(made, BODY_VEHICLE, point, rotation, velocity, mass, inertia);
    if (b < 0)
        return 0;
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    // The anchor is in the vehicle body's axes, and the zero vector puts the other end at the
    // helper body's own centre.
    const int joint = MakeJoint(made, JoinBodies(vehicleBody, b, &anchor, &zero));
    // Without the point joint the link is not attempted. Whatever was made stays recorded in made,
    // and the caller's failure path releases it.
    const int link = MakeJoint(made, joint >= 0 ? LinkBodyRotations(vehicleBody, b) : -1);
    *bodyOut = b;
    *jointOut = joint;
    *linkOut = link;
    return joint >= 0 && link >= 0;
}

// Carries a body-axes offset into the world by the rotation.
Vec3 Turned(const Vec3& offset, const Mat3& rotation)
{
    return VecFromFrame(rotation, offset);
}

// Builds the main body, then the wheels, then the rotor or bogies, and stops with 0 at the first
// failure. It releases nothing itself: vl_CreateVehicle does that from made. The joint and body
// indices in v must already be -1, since parts that do not apply are left untouched.
int FillBodies(Vehicle* v, Made* made, const VehicleType& t, const Vec3& position, const Mat3& rotation,
               const Vec3* velocity)
{
    const VehicleTypeBody& body = t.body;
    // The rigid body sits at the mass centre, not at the vehicle's origin, so the type's offset is
    // turned into the world and added. Wheels, rotor and bogies are all placed from this centre.
    const Vec3 centre = VecAdd(position, Turned(body.massCentre, rotation));
    const float inertia[3] = {body.inertia.x, body.inertia.y, body.inertia.z};
    v->bodyIndex = MakeBody(made, BODY_VEHICLE, centre, &rotation, velocity, t.mass, inertia);
    if (v->bodyIndex < 0)
        return 0;

    // The record has room for VEHICLE_MAX_WHEELS wheels, so a larger count from the type is cut
    // rather than written past the end.
    v->wheelCount = body.wheelCount < VEHICLE_MAX_WHEELS ? body.wheelCount : VEHICLE_MAX_WHEELS;
    for (int w = 0; w < v->wheelCount; w++) {
        const VehicleTypeWheel& tw = body.wheels[w];
        VehicleWheel* wheel = &v->wheels[w];
        wheel->kind = tw.kind;
        wheel->tag = tw.tag;
        wheel->nodeA = tw.nodeA;
        wheel->nodeB = tw.nodeB;
        wheel->weightA = tw.weightA;
        wheel->weightB = tw.weightB;
        wheel->restPosition = tw.restPosition;
        wheel->mass = tw.mass;
        wheel->radius = tw.radius;
        wheel->inverseSpinInertia = tw.inverseSpinInertia;
        wheel->heightOffset = tw.heightOffset;
        wheel->tuneA = tw.tuneA;
        wheel->tuneB = tw.tuneB;
        wheel->tuneC = tw.tuneC;
        wheel->hitPoints = WHEEL_HIT_POINTS;
        wheel->contactMargin = WHEEL_CONTACT_MARGIN;
        wheel->position = VecAdd(centre, Turned(tw.restPosition, rotation));
        // A solid wheel of width 0.25; the constant is 1/192 in single
        // precision, added in double.
        const double r2 = (double)tw.radius * (double)tw.radius;
        // The first axis is the axle. For radius 0.5, r2 is 0.25, so the axle value is 0.125 and
        // each side value 0.0625 + 0.0052 = 0.0677. Mass is not included here and goes to MakeBody
        // separately.
        const float side = (float)(0.25 * r2 + (double)(1.0f / 192.0f));
        const float wheelInertia[3] = {(float)(0.5 * r2), side, side};
        wheel->bodyIndex = MakeBody(made, BODY_VEHICLE_PART, wheel->position, &rotation, velocity, tw.mass, wheelInertia);
        if (wheel->bodyIndex < 0)
            return 0;
    }

    if (v->type == VEHICLE_HELICOPTER) {
        // Row 1 of the rotation is the body's up axis in the world. The rotor starts 1.5 units up
        // that axis, exactly where the anchor below lies, so the joint begins with no gap to
        // close.
        const Vec3 point = VecAdd(centre, VecScale(Mat3Row(rotation, 1), ROTOR_HEIGHT));
        // The wheel formula with radius 4 and the spin about y: 0.5 * 16 = 8 on that axis and 0.25
        // * 16 + 1/192 = 4.0052 on the other two.
        const float rotorInertia[3] = {4.0052085f, 8.0f, 4.0052085f};
        const Vec3 anchor = {0.0f, ROTOR_HEIGHT, 0.0f};
        const int ok = HangBody(made, v->bodyIndex, point, anchor, &rotation, velocity, ROTOR_MASS, rotorInertia,
                                &v->rotorBody, &v->rotorJoint, &v->rotorLink);
        // Tests the body rather than ok, because HangBody stores the index even when the joint or
        // link failed; a body that was never made leaves it at -1.
        if (v->rotorBody >= 0) {
            RigidBody* rotor = &rigidBodies[v->rotorBody];
            rotor->coefficients[0] = 4.0f;
            rotor->coefficients[1] = 0.125f;
            rotor->coefficients[2] = 4.0f;
        }
        if (!ok)
            return 0;
    }
    if (v->type == VEHICLE_TRAIN) {
        const float bogieInertia[3] = {0.9375f, 1.5f, 0.9375f};
        const Vec3 up = Mat3Row(rotation, 1);
        const Vec3 along = Mat3Row(rotation, 2);
        // One unit down and six back along row 2, the body's z axis, which is the same point as
        // the anchor (0, -1, -6). The front bogie therefore starts at its anchor.
        const Vec3 front = VecSub(VecSub(centre, up), VecScale(along, 6.0f));
        if (!HangBody(made, v->bodyIndex, front, Vec3{0.0f, -1.0f, -6.0f}, &rotation, velocity, BOGIE_MASS,
                      bogieInertia, &v->frontBogieBody, &v->frontBogieJoint, &v->frontBogieLink))
            return 0;
        // A quarter unit below its anchor, into which the joint pulls it.
        const Vec3 rear = VecAdd(VecSub(centre, VecScale(up, 1.25f)), VecScale(along, 6.0f));
        if (!HangBody(made, v->bodyIndex, rear, Vec3{0.0f, -1.0f, 6.0f}, &rotation, velocity, BOGIE_MASS, bogieInertia,
                      &v->rearBogieBody, &v->rearBogieJoint, &v->rearBogieLink))
            return 0;
    }
    return 1;
}

}  // namespace

int vl_CreateVehicle(int type, const Vec3* position, const Vec3* velocity, const Mat3* rotation, int spawnKind)
{
    if (!IsVehicleTypeUsable(type)) {
        vl_debug_log("vehicle type %d cannot be created: it has no definition", type);
        return -1;
    }
    int n = -1;
    // Takes the lowest free index, so the slot of a deleted vehicle is soon used again and an
    // index alone does not identify a vehicle over time.
    for (int i = 0; i < MAX_VEHICLES; i++) {
        if (!vehicles[i].inUse) {
            n = i;
            break;
        }
    }
    if (n < 0)
        return -1;

    const VehicleType& t = vehicleTypes[type];
    Vehicle* v = &vehicles[n];
    // Wipes what the slot's last vehicle left, inUse included. Zero is a valid index in the body,
    // joint and player fields, which is why those are set to -1 afterwards and before FillBodies
    // can fail.
    std::memset(v, 0, sizeof(*v));
    v->type = type;
    v->health = 100;
    v->engineVoice = -1;
    v->lifetime = VEHICLE_LIFETIME_PERMANENT;
    v->aiDriver = -1;
    v->driverPlayer = -1;
    v->ownerPlayer = -1;
    v->controlFlags = 4;
    v->vehicleClass = t.vehicleClass;
    v->spawnKind = spawnKind;
    v->position = *position;
    v->previousPosition = *position;
    v->rotation = *rotation;
    v->previousRotation = *rotation;
    // A null velocity leaves the zeros from the clearing above, and FillBodies hands the same null
    // on to the body creation.
    if (velocity) {
        v->velocity = *velocity;
        v->previousVelocity = *velocity;
    }
    // The type's factor scales a fixed base, so a factor of 2 gives 426.
    v->enginePower = t.engineFactor * ENGINE_POWER_PER_FACTOR;
    v->engineInertia = ENGINE_INERTIA;
    v->clutchEngineFactor = CLUTCH_ENGINE_FACTOR;
    v->torqueDivisor = TORQUE_DIVISOR;
    // No body, joint or link yet.
    v->bodyIndex = v->rotorBody = v->rotorJoint = v->rotorLink = -1;
    v->frontBogieBody = v->frontBogieJoint = v->frontBogieLink = -1;
    v->rearBogieBody = v->rearBogieJoint = v->rearBogieLink = -1;
    v->linkBody = v->linkJoint = -1;
    v->trackPiece = -1;
    v->latestSample.tick = -1;
    v->previousSample.tick = -1;

    // Copy the rotation once: the caller's matrix may be a row of a record
    // that the body creation does not touch, but it is only read.
    const Mat3 turn = *rotation;
    Made made = {};
    // On failure the bodies and joints are released before the record is wiped. The slot was never
    // marked in use, so the next creation can take it again.
    if (!FillBodies(v, &made, t, *position, turn, velocity)) {
        // Out of rigid bodies or joints: nothing of the vehicle stays.
        ReleaseMade(made);
        std::memset(v, 0, sizeof(*v));
        vl_debug_log("vehicle of type %d not created: the body or joint table is full", type);
        return -1;
    }

    const VehicleTypeBody& body = t.body;
    // Counts from the type are cut to the record's arrays here and for the seats below; entries
    // beyond the limit are dropped.
    v->partCount = body.partCount < VEHICLE_MAX_PARTS ? body.partCount : VEHICLE_MAX_PARTS;
    for (int p = 0; p < v->partCount; p++) {
        const VehicleTypePart& tp = body.parts[p];
        VehiclePart* part = &v->parts[p];
        part->cornerCount = tp.cornerCount;
        for (int c = 0; c < 4; c++) {
            part->corners[c] = tp.corners[c];
            part->cornerLinks[c] = tp.cornerLinks[c];
            part->cornerFractions[c] = tp.cornerFractions[c];
        }
        part->toughness = tp.toughness;
        part->breakable = tp.breakable;
        part->hitPoints = PART_HIT_POINTS;
    }
    v->wheelSpanX = body.wheelSpanX;
    v->wheelSpanZ = body.wheelSpanZ;

    v->drivenWheelCount = 2;
    // The hatchback is driven through wheels 0 and 1, every other type through wheels 2 and 3.
    v->drivenWheels[0] = type == VEHICLE_HATCHBACK ? 0 : 2;
    v->drivenWheels[1] = type == VEHICLE_HATCHBACK ? 1 : 3;
    v->seatCount = t.seatCount < VEHICLE_MAX_SEATS ? t.seatCount : VEHICLE_MAX_SEATS;
    for (int s = 0; s < v->seatCount; s++)
        v->seats[s] = t.seats[s];
    // Zero would name vehicle 0 as linked, so each slot must hold -1 to mean none.
    for (int k = 0; k < VEHICLE_MAX_LINKED; k++)
        v->linkedVehicles[k] = -1;
    // Set only once the record is complete. NoteVehicleInUse, the creation event and the hook come
    // after it, so they find a finished vehicle in a slot that counts as taken.
    v->inUse = 1;
    NoteVehicleInUse(n);

    PostVehicleCreatedEvent(n, type, spawnKind);
    vehicleCreationHook(n);
    return n;
}

int SpawnTrains()
{
    const Vec3 up = {0.0f, 1.0f, 0.0f};
    const int count = trackCheckpointCount < MAX_TRACK_CHECKPOINTS ? trackCheckpointCount : MAX_TRACK_CHECKPOINTS;
    for (int i = 0; i < count; i++) {
        const TrackCheckpoint& c = trackCheckpoints[i];
        const Vec3 position = {c.x, c.y + TRAIN_STOP_LIFT, c.z};
        // Begins as the identity and is then turned about the up axis by the checkpoint's heading.
        Mat3 rotation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        ZDRotateAndNormalizeMat3(&rotation, &up, c.heading);
        const int v = vl_CreateVehicle(VEHICLE_TRAIN, &position, nullptr, &rotation, 1);
        // A checkpoint whose train could not be made is passed over and the loop goes on.
        // trainStop is the checkpoint number, which need not match the vehicle index.
        if (v != -1)
            vehicles[v].trainStop = i;
    }
    return 0;
}
