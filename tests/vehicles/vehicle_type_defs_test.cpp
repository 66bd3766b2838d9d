// The built-in vehicle type definitions against their fixed values.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "vehicles/vehicle_type_defs.h"

namespace {

// Looks up built-in definitions by type number through GetBuiltInVehicleType and compares their
// fields with literal tables, so a value changed in the definitions has to be changed here as
// well. The first test walks types 0 to 16 and stops if a lookup returns null. The second goes on
// to wheels, mesh file paths and seats, and dereferences its lookups directly, relying on those
// types being defined. The last checks VEHICLE_DEFINE_ORDER, which is a plain table and needs no
// lookup. Floats are compared exactly, without a tolerance.
TEST(VehicleTypeDefs, EveryTypeHasItsNameClassPriceMassEngineAndModel)
{
    struct Case {
        int type;
        const char* name;
        int32_t vehicleClass;
        int32_t hasModelFile;
        int32_t price;
        float mass;
        float engineFactor;
        const char* model;
        int32_t seats;
    };
    // Row 14 is the empty definition: its lookup still returns a record, with an empty name and
    // zeros, unlike -1 and 17, which return null. A model name does not identify a type, since 4,
    // 5 and 16 all use turbo5.
    const Case cases[] = {
        {0, "Town Car", 1, 1, 1000, 1000.0f, 0.875f, "park5", 4},
        {1, "Town Car 2", 1, 0, 1000, 1000.0f, 1.0f, nullptr, 4},
        {2, "Metro", 1, 0, 100, 600.0f, 0.4375f, nullptr, 2},
        {3, "Limo", 1, 0, 100, 1500.0f, 1.0f, nullptr, 4},
        {4, "Turbo", 1, 1, 20000, 800.0f, 1.125f, "turbo5", 2},
        {5, "Turbo S", 1, 1, 40000, 750.0f, 1.5f, "turbo5", 2},
        {6, "Beamer", 1, 1, 10000, 900.0f, 1.25f, "beamer2", 4},
        {7, "Van", 1, 1, 3000, 2100.0f, 1.0f, "van4", 6},
        {8, "Van2", 1, 1, 3000, 2100.0f, 1.0f, "van4", 6},
        {9, "Minivan", 1, 1, 100, 1200.0f, 1.0f, "minivan2", 6},
        {10, "Truck", 1, 0, 1000, 9000.0f, 1.0f, nullptr, 2},
        {11, "Trailer", 0, 0, 1000, 9000.0f, 0.0f, nullptr, 0},
        {12, "Helicopter", 2, 1, 1000000, 1000.0f, 0.0f, "park5", 4},
        {13, "Train", 0, 1, 1000, 320000.0f, 0.0f, "train04", 0},
        {14, "", 0, 0, 0, 0.0f, 0.0f, nullptr, 0},
        {15, "Hatchback", 1, 1, 2000, 800.0f, 0.875f, "golf5", 4},
        {16, "Test", 1, 1, 20000, 800.0f, 1.0f, "turbo5", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const BuiltInVehicleType* t = GetBuiltInVehicleType(c.type);
        // A null record ends the test here, because the lines below dereference it.
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, c.name);
        EXPECT_EQ(t->vehicleClass, c.vehicleClass);
        EXPECT_EQ(t->hasModelFile, c.hasModelFile);
        EXPECT_EQ(t->price, c.price);
        EXPECT_EQ(t->mass, c.mass);
        EXPECT_EQ(t->engineFactor, c.engineFactor);
        // Presence is compared first, so a model name that only one side has fails here; the text
        // is compared only when both have one.
        EXPECT_EQ(t->modelName == nullptr, c.model == nullptr);
        if (c.model && t->modelName) {
            EXPECT_STREQ(t->modelName, c.model);
        }
        EXPECT_EQ(t->seatCount, c.seats);
        // The comparison yields 0 or 1, so the flag must be exactly 1 with a model name and 0
        // without: type 12 has 1 and park5, type 10 has 0 and null.
        EXPECT_EQ(t->hasModelFile, t->modelName != nullptr);
    }
    EXPECT_EQ(GetBuiltInVehicleType(-1), nullptr);
    EXPECT_EQ(GetBuiltInVehicleType(17), nullptr);  // the pickup record has no definition
}

TEST(VehicleTypeDefs, WheelValuesMeshFilesAndSeats)
{
    struct Case {
        int type;
        float radius, wheelMass;
        int32_t tag;
        float heightOffset, tuneC;
    };
    // The helicopter, type 12, has wheel values in its definition although its built body ends up
    // with no wheels.
    const Case cases[] = {{0, 0.375f, 12.0f, 0, -0.0625f, 0.5f},    {4, 0.3125f, 12.0f, 2, 0.0f, 0.75f},
                          {5, 0.3125f, 12.0f, 2, 0.0f, 0.75f},      {6, 0.3125f, 12.0f, 2, -0.03125f, 0.625f},
                          {7, 0.375f, 20.0f, 0, -0.03125f, 0.625f}, {15, 0.3125f, 10.0f, 2, -0.03125f, 0.625f},
                          {12, 0.375f, 12.0f, 0, -0.03125f, 0.625f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const BuiltInVehicleType* t = GetBuiltInVehicleType(c.type);
        EXPECT_EQ(t->wheelRadius, c.radius);
        EXPECT_EQ(t->wheelMass, c.wheelMass);
        EXPECT_EQ(t->wheelTag, c.tag);
        EXPECT_EQ(t->wheelHeightOffset, c.heightOffset);
        EXPECT_EQ(t->wheelTuneC, c.tuneC);
    }
    // Types 7 and 8 share the van4 model, but only 8 names a mesh file.
    EXPECT_STREQ(GetBuiltInVehicleType(8)->tstPath, "data/van.tst");
    EXPECT_STREQ(GetBuiltInVehicleType(12)->tstPath, "data/helitest.tst");
    EXPECT_EQ(GetBuiltInVehicleType(7)->tstPath, nullptr);

    // Seat 0 is the driver's, on the left; the sports bodies seat the
    // passenger 0.25 further back; the van's last row is at z 1.875.
    const BuiltInVehicleType* turbo = GetBuiltInVehicleType(4);
    EXPECT_EQ(turbo->seats[0].x, -0.375f);
    // Checking the difference leaves the driver's own z open.
    EXPECT_EQ(turbo->seats[1].z - turbo->seats[0].z, 0.25f);
    EXPECT_EQ(GetBuiltInVehicleType(8)->seats[5].z, 1.875f);
    EXPECT_EQ(GetBuiltInVehicleType(9)->seats[3].z, 0.4375f);
    EXPECT_EQ(GetBuiltInVehicleType(10)->seats[1].y, 0.125f);
    EXPECT_EQ(GetBuiltInVehicleType(12)->seats[0].z, -0.875f);
    EXPECT_EQ(GetBuiltInVehicleType(3)->seats[2].z, 2.0f);
}

TEST(VehicleTypeDefs, DefinitionOrderCoversEveryTypeButHelicopterTrainAndTheEmptyOne)
{
    // The array takes its size from the constant: a smaller count would not compile, and a larger
    // one would leave trailing zeros that the checks below reject.
    const int32_t expected[VEHICLE_DEFINE_ORDER_COUNT] = {0, 1, 2, 3, 16, 15, 4, 5, 7, 8, 9, 6, 10, 11};
    std::set<int32_t> seen;
    for (int i = 0; i < VEHICLE_DEFINE_ORDER_COUNT; i++) {
        EXPECT_EQ(VEHICLE_DEFINE_ORDER[i], expected[i]);
        seen.insert(VEHICLE_DEFINE_ORDER[i]);
    }
    // A repeated type would make the set smaller than the table; 17 types less the three left out
    // gives 14 entries.
    EXPECT_EQ(seen.size(), (size_t)VEHICLE_DEFINE_ORDER_COUNT);
    EXPECT_EQ(seen.count(VEHICLE_HELICOPTER) + seen.count(VEHICLE_TRAIN) + seen.count(14), 0u);
}

}  // namespace
