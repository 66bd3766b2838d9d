// Shared set-up of the vehicle tests: every table the vehicle code touches
// cleared, and the type table built in a chosen folder (an empty one gives
// the code-built bodies only; the sample data folder gives the model-based
// types their models).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "humans/human.h"
#include "items/item.h"
#include "sim/game_state.h"
#include "sim/sim_reset.h"
#include "support/temp_dir.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/land.h"
#include "world/test_track.h"
#include "world/world_memory.h"

inline void ClearVehicleWorld()
{
    ResetSimState();
    ResetHumanTables();
    ResetItemTables();
    ResetVehicleTables();
    ResetTestTrack();
    vehicleCreationHook = IgnoreVehicleCreation;
}

// Builds the type table with dir as the current folder.
inline void SetUpVehicleTypesIn(const std::string& dir)
{
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    vl_SetupVehicleTypes();
    ASSERT_EQ(chdir(previous), 0);
}

// The sample data folder (the program's run folder).
inline std::string SampleDataFolder()
{
    const char* dir = std::getenv("VELMORA_DATA_DIR");
    return dir ? dir : "";
}

// Tables cleared and the types built from the sample data.
class SampleVehicleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearVehicleWorld();
        ASSERT_FALSE(SampleDataFolder().empty());
        SetUpVehicleTypesIn(SampleDataFolder());
    }
    void TearDown() override { ClearVehicleWorld(); }
};

// Tables cleared and the types built without any data: every type has a
// body built in code.
class CodeBuiltVehicleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearVehicleWorld();
        TempDir empty;
        SetUpVehicleTypesIn(empty.path());
    }
    void TearDown() override { ClearVehicleWorld(); }
};

// Code-built types driven on the host on land everywhere, in a running
// round: the world memory the physics step needs is made.
class CodeBuiltDrivingTest : public CodeBuiltVehicleTest {
protected:
    void SetUp() override
    {
        CodeBuiltVehicleTest::SetUp();
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
        isHost = 1;
        roundState = 2;
    }
    void TearDown() override
    {
        ResetWorldMemory();
        CodeBuiltVehicleTest::TearDown();
    }
};
