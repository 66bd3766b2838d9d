// A clean simulation for the vehicle physics tests: every table at its
// start-up state, this program hosting, and helpers that put a bare vehicle
// record (with bodies when a test needs them) into the table.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "collision/collision_reset.h"
#include "foundation/vec3_ops.h"
#include "items/items_reset.h"
#include "sim/game_events.h"
#include "sim/event_packing.h"
#include "sim/game_state.h"
#include "sim/rigid_body.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_physics.h"

constexpr float RPM_TO_SPEED = 6.2831855f / 3600.0f;  // revolutions per minute to radians per tick

inline Mat3 IdentityRotation()
{
    return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

class VehiclePhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSimState();
        ResetCollisionState();
        ResetItemsState();
        ResetVehicleTables();
        isHost = 1;
        vehicleSounds = {7, 8};
    }
    void TearDown() override
    {
        ResetVehicleTables();
        ResetSimState();
    }

    // Vehicle n in use with no bodies: a car of the given type.
    Vehicle* Bare(int n, int type, int vehicleClass)
    {
        Vehicle* v = &vehicles[n];
        std::memset(v, 0, sizeof(*v));
        v->inUse = 1;
        v->type = type;
        v->vehicleClass = vehicleClass;
        v->health = 100;
        v->lifetime = VEHICLE_LIFETIME_PERMANENT;
        v->bodyIndex = -1;
        v->rotorBody = -1;
        v->rotorLink = -1;
        v->frontBogieBody = v->rearBogieBody = -1;
        v->frontBogieLink = v->rearBogieLink = -1;
        v->linkBody = v->linkJoint = -1;
        v->aiDriver = -1;
        v->rotation = IdentityRotation();
        v->previousRotation = v->rotation;
        for (int k = 0; k < VEHICLE_MAX_LINKED; k++)
            v->linkedVehicles[k] = -1;
        v->engineInertia = 12.0f;
        v->clutchEngineFactor = 200.0f;
        v->torqueDivisor = 0.005f;
        return v;
    }

    static int Body(const Vec3& position, float mass, const float inertia[3])
    {
        const Mat3 r = IdentityRotation();
        const int b = CreateRigidBody(BODY_VEHICLE, &position, &r, nullptr, mass, inertia);
        EXPECT_GE(b, 0);
        return b;
    }

    // Vehicle n with a body of mass 1000 at the origin and wheelCount wheels
    // of mass 12 and radius 0.375 (a disc's moments) hung at their mounts.
    Vehicle* WithWheels(int n, int type, int wheelCount)
    {
        Vehicle* v = Bare(n, type, 1);
        const float bodyInertia[3] = {1000.0f, 1200.0f, 400.0f};
        v->bodyIndex = Body({0, 0, 0}, 1000.0f, bodyInertia);
        const float r = 0.375f;
        const float disc[3] = {0.5f * r * r, 0.25f * r * r + 1.0f / 192.0f, 0.25f * r * r + 1.0f / 192.0f};
        v->wheelCount = wheelCount;
        for (int w = 0; w < wheelCount; w++) {
            VehicleWheel* wheel = &v->wheels[w];
            wheel->restPosition = {w % 2 == 0 ? -0.75f : 0.75f, -0.25f, w < 2 ? -1.25f : 1.25f};
            wheel->mass = 12.0f;
            wheel->radius = r;
            wheel->contactMargin = WHEEL_CONTACT_MARGIN;
            wheel->tuneA = 0.25f;
            wheel->tuneB = 0.5f;
            wheel->tuneC = 0.25f;
            wheel->bodyIndex = Body(wheel->restPosition, 12.0f, disc);
        }
        v->drivenWheelCount = 2;
        v->drivenWheels[0] = 2;
        v->drivenWheels[1] = 3;
        v->enginePower = 213.0f;
        return v;
    }

    // The newest event in the ring.
    static const GameEvent& LastEvent()
    {
        return gameEvents[(gameEventWrite + GAME_EVENT_RING_SIZE - 1) & GAME_EVENT_INDEX_MASK];
    }
};

inline void ExpectVecNear(const Vec3& a, const Vec3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
