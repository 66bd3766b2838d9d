// The session's call table and the client's view source: what the start-up
// installs is what a test's reset puts back.
#include <gtest/gtest.h>

#include "net/client_messages.h"
#include "net/session.h"

namespace {

// Checks that installing a call table and view source also makes them the state that a later reset
// restores. The fixture first resets, then keeps copies of the live table and view. A test may
// install its own, and the teardown installs the copies again.
void StopA() {}
void StopB() {}
uint64_t UserA() { return 0x1234567890abcdefull; }

class SessionCallsInstallTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetSessionCalls();
        real = sessionCalls;
        realView = clientViewSource;
    }
    // A plain reset would not do here: it would bring back whatever the test installed last.
    void TearDown() override { InstallSessionCalls(&real, &realView); }
    SessionCalls real{};
    ClientViewSource realView{};
};

} // namespace

TEST_F(SessionCallsInstallTest, TheResetPutsBackTheInstalledEntriesAndViewSource)
{
    const Vec3 camera{3.5f, -2.25f, 11.0f};
    const int32_t followed = 7;
    SessionCalls installed = real;
    installed.stopAllVoices = StopA;
    installed.platformUserId = UserA;
    const ClientViewSource view{&camera, &followed};
    InstallSessionCalls(&installed, &view);
    EXPECT_EQ(sessionCalls.stopAllVoices, StopA);
    EXPECT_EQ(clientViewSource.cameraPosition, &camera);

    // These writes go straight to the live table and view, past the install, so the reset has to
    // undo them.
    sessionCalls.stopAllVoices = StopB;
    sessionCalls.resetClientView = nullptr;
    clientViewSource = ClientViewSource{nullptr, nullptr};
    ResetSessionCalls();
    EXPECT_EQ(sessionCalls.stopAllVoices, StopA);
    EXPECT_EQ(sessionCalls.resetClientView, real.resetClientView);
    EXPECT_EQ(sessionCalls.platformUserId(), 0x1234567890abcdefull);
    EXPECT_EQ(clientViewSource.cameraPosition, &camera);
    EXPECT_EQ(clientViewSource.followedHuman, &followed);
}

TEST_F(SessionCallsInstallTest, EveryTestStartsFromTheFilledTableAndTheAppsCamera)
{
    EXPECT_NE(real.resetClientView, nullptr);
    EXPECT_NE(real.setVersusMoveDelay, nullptr);
    EXPECT_NE(realView.cameraPosition, nullptr);
    EXPECT_NE(realView.followedHuman, nullptr);
}
