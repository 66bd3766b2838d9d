// Traffic cars that take a physical vehicle while a player is near: the
// vehicle appears, is driven through its control inputs and is let go.
#include <gtest/gtest.h>

#include "foundation/vec3_ops.h"
#include "sim/player.h"
#include "vehicle_fixture.h"
#include "vehicles/ai_driver.h"
#include "vehicles/traffic.h"
#include "world/street_graph.h"

namespace {

class TrafficVehicleTest : public CodeBuiltVehicleTest {
protected:
    int car = -1;

    void SetUp() override
    {
        CodeBuiltVehicleTest::SetUp();
        ResetStreetGraph();
        car = aiDriverCount++;
        AIDriver* d = &aiDrivers[car];
        *d = AIDriver{};
        d->vehicleType = 1;
        d->position = Vec3{10, 30, 20};
        d->humanIndex = -1;
        d->vehicleIndex = -1;
        d->street = -1;
        d->crossing = -1;
        d->streetUnder = -1;
        d->frontOffset = TRAFFIC_FRONT_OFFSET;
        d->rearOffset = TRAFFIC_REAR_OFFSET;
        d->probeDistance = TRAFFIC_WHEELBASE;
        d->state = DRIVER_DRIVING;
        d->targetSpeed = 0.2f;
        d->rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        players[0].inUse = 1;
        humans[0].inUse = 1;
        humans[0].playerIndex = 0;
        humans[0].health = 100;
    }
    void TearDown() override
    {
        ResetStreetGraph();
        CodeBuiltVehicleTest::TearDown();
    }

    static void WalkerAt(float distance) { humans[0].bones[BONE_PELVIS].position = Vec3{10 + distance, 30, 20}; }
};

TEST_F(TrafficVehicleTest, AVehicleAppearsNearAPlayerAndIsLetGoBeyondTheMargin)
{
    WalkerAt(50.0f);
    ASSERT_EQ(UpdateTraffic(), 0);
    const int v = aiDrivers[car].vehicleIndex;
    ASSERT_NE(v, -1);
    EXPECT_EQ(vehicles[v].aiDriver, car);
    EXPECT_EQ(vehicles[v].type, 1);
    // The vehicle stands 1.5 ahead of the reference point (forward is -row 2)
    // less the type's origin shift; following it gives the same point back.
    const Vec3 shift = vehicleTypes[1].originShift;
    EXPECT_NEAR(vehicles[v].position.x, 10.0f - shift.x, 1e-4f);
    EXPECT_NEAR(vehicles[v].position.z, 20.0f - 1.5f - shift.z, 1e-4f);
    UpdateTraffic();
    EXPECT_NEAR(aiDrivers[car].position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(aiDrivers[car].position.z, 20.0f, 1e-4f);
    // Driven through the automatic plane, drive lever, full throttle for 0.2.
    EXPECT_FLOAT_EQ(vehicles[v].shiftPlane, 2.0f);
    EXPECT_FLOAT_EQ(vehicles[v].shiftLever, -1.0f);
    EXPECT_EQ(vehicles[v].controlFlags, 0);
    EXPECT_FLOAT_EQ(vehicles[v].throttle, 1.0f);

    struct Case {
        float target;
        float steer;
        int stuck;
        float throttle, lever, steerOut;
    };
    const Case cases[] = {
        {0.1f, 0.0f, 0, 0.8f, -1.0f, 0.0f},          // 8 x 0.1
        {0.1f, 0.25f, 0, 0.8f / 1.25f, -1.0f, 0.25f},
        {0.04f, 0.0f, 0, -1.0f, -1.0f, 0.0f},        // below 0.05: full brake
        {0.2f, 0.3f, 200, 1.0f, 1.0f, 0.0f},         // backing out of a jam
        {0.2f, 0.3f, 290, -1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        aiDrivers[car].targetSpeed = c.target;
        aiDrivers[car].steer = c.steer;
        aiDrivers[car].stuckTicks = c.stuck;
        vehicles[v].velocity = Vec3{0, 0, 0};
        UpdateTraffic();
        EXPECT_NEAR(vehicles[v].throttle, c.throttle, 1e-6f) << c.target << " " << c.stuck;
        EXPECT_FLOAT_EQ(vehicles[v].shiftLever, c.lever);
        EXPECT_FLOAT_EQ(vehicles[v].steer, c.steerOut);
    }
    // Going faster than wanted brakes twice as hard: 8 x (0.1 - 0.15) x 2.
    aiDrivers[car].targetSpeed = 0.1f;
    aiDrivers[car].stuckTicks = 0;
    aiDrivers[car].steer = 0.0f;
    vehicles[v].velocity = VecScale(Mat3Row(vehicles[v].rotation, 2), -0.15f);
    UpdateTraffic();
    EXPECT_NEAR(vehicles[v].throttle, -0.8f, 1e-5f);

    // Between 96 and 100 the vehicle stays; beyond 100 it is given up.
    WalkerAt(98.0f);
    UpdateTraffic();
    EXPECT_EQ(vehicles[v].lifetime, VEHICLE_LIFETIME_PERMANENT);
    WalkerAt(101.0f);
    aiDrivers[car].botDriven = 1;
    UpdateTraffic();
    EXPECT_EQ(vehicles[v].lifetime, VEHICLE_LIFETIME_PERMANENT);  // a bot's car is kept
    aiDrivers[car].botDriven = 0;
    UpdateTraffic();
    EXPECT_EQ(vehicles[v].lifetime, 0);
}

TEST_F(TrafficVehicleTest, AGoneVehicleNoLongerRepresentsTheCar)
{
    WalkerAt(50.0f);
    UpdateTraffic();
    const int v = aiDrivers[car].vehicleIndex;
    ASSERT_NE(v, -1);
    vehicles[v].inUse = 0;
    WalkerAt(300.0f);
    UpdateTraffic();
    EXPECT_EQ(aiDrivers[car].vehicleIndex, -1);
}

} // namespace
