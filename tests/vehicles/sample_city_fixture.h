// The city generation fixture entered into the sample data set, with the
// sample map chosen for a host and the vehicle tables empty: the tests that
// generate the whole sample city and then run what stands on it (traffic,
// the level generation's sequence). Tear-down goes back to the start folder.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "../world/city_fixture.h"
#include "vehicles/vehicle.h"

class SampleCityTest : public CityGenerationTest {
protected:
    void SetUp() override
    {
        CityGenerationTest::SetUp();
        ResetVehicleTables();
        const char* data = std::getenv("VELMORA_DATA_DIR");
        ASSERT_NE(data, nullptr);
        ASSERT_NE(getcwd(startFolder, sizeof(startFolder)), nullptr);
        ASSERT_EQ(chdir(data), 0);
        entered = true;
        std::snprintf(mapName, sizeof(mapName), "%s", "sample");
        isRoundMap = 0;
        isHost = 1;
    }
    void TearDown() override
    {
        if (entered) {
            EXPECT_EQ(chdir(startFolder), 0);
        }
        ResetVehicleTables();
        CityGenerationTest::TearDown();
    }

    char startFolder[4096] = {};
    bool entered = false;
};
