// The simulation core's call table: what the start-up installs is what a
// test's reset puts back, entry by entry.
#include <gtest/gtest.h>

#include "sim/sim_calls.h"

namespace {

void AdvanceA() {}
void AdvanceB() {}
float PriceA(int corporation) { return 1.5f + (float)corporation; }
float PriceB(int corporation) { return -7.25f * (float)corporation; }

class SimCallsInstallTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetSimCalls();
        real = simCalls;
    }
    void TearDown() override { InstallSimCalls(&real); }
    SimCalls real{};
};

} // namespace

TEST_F(SimCallsInstallTest, TheResetPutsBackTheInstalledEntriesNotTheOnesATestSet)
{
    SimCalls installed = real;
    installed.advanceVehiclePartStates = AdvanceA;
    installed.corporationSharePrice = PriceA;
    InstallSimCalls(&installed);
    EXPECT_EQ(simCalls.advanceVehiclePartStates, AdvanceA);
    EXPECT_EQ(simCalls.corporationSharePrice, PriceA);

    simCalls.advanceVehiclePartStates = AdvanceB;
    simCalls.corporationSharePrice = PriceB;
    simCalls.invalidateTerrainPatches = nullptr;
    ResetSimCalls();
    EXPECT_EQ(simCalls.advanceVehiclePartStates, AdvanceA);
    EXPECT_EQ(simCalls.corporationSharePrice, PriceA);
    EXPECT_EQ(simCalls.invalidateTerrainPatches, real.invalidateTerrainPatches);
    EXPECT_EQ(simCalls.corporationSharePrice(3), 4.5f);
}

TEST_F(SimCallsInstallTest, EveryTestStartsFromTheFilledTable)
{
    // The tests' main fills the tables as the program's start-up does.
    EXPECT_NE(real.invalidateTerrainPatches, nullptr);
    EXPECT_NE(real.sweepSphereMesh, nullptr);
    EXPECT_NE(real.updateProximityVoice, nullptr);
}
