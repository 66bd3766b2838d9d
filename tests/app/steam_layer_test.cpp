// The platform identity layer: a local identity by default, named by the
// "name=" setting or VELMORA_LOCAL_IDENTITY; not available with
// VELMORA_LOCAL_IDENTITY=off.
#include "app/steam_layer.h"
#include "foundation/platform.h"
#include "foundation/settings_values.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

std::vector<uint8_t> lastTicket;
int ticketCalls = 0;
int firstHandlerCalls = 0;

void StoreTicket(const uint8_t* ticket, uint32_t length)
{
    lastTicket.assign(ticket, ticket + length);
    ticketCalls++;
}

void FirstHandler(const uint8_t*, uint32_t) { firstHandlerCalls++; }

class SteamLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSteamLayer();
        std::snprintf(profileDir, sizeof profileDir, "%s", dir.path().c_str());
        unsetenv(LOCAL_IDENTITY_ENV);
        std::snprintf(playerName, sizeof playerName, "%s", "Agent 17");
        lastTicket.clear();
        ticketCalls = 0;
        firstHandlerCalls = 0;
    }
    void TearDown() override
    {
        unsetenv(LOCAL_IDENTITY_ENV);
        playerName[0] = 0;
        ResetSteamLayer();
    }
    TempDir dir;
};

TEST_F(SteamLayerTest, OnByDefaultWithTheNameSettingAndTheSameIdAsUnderAnotherName)
{
    SteamSession session = {};
    ASSERT_EQ(InitSteam(&session), 1);
    char name[STEAM_PERSONA_NAME_SIZE];
    ASSERT_EQ(GetSteamPersonaName(name), 1);
    EXPECT_STREQ(name, "Agent 17");
    uint64_t id = 0;
    ASSERT_EQ(GetSteamUserId(&id), 1);
    EXPECT_NE(id, 0u);
    RequestSteamAppTicket(StoreTicket);
    RunSteamCallbacks();
    EXPECT_EQ(ticketCalls, 1);
    EXPECT_EQ(lastTicket.size(), (size_t)LOCAL_TICKET_SIZE);

    // The environment's name wins over the setting; the id is the player's,
    // whatever the name.
    ResetSteamLayer();
    setenv(LOCAL_IDENTITY_ENV, "Tester", 1);
    ASSERT_EQ(InitSteam(&session), 1);
    ASSERT_EQ(GetSteamPersonaName(name), 1);
    EXPECT_STREQ(name, "Tester");
    uint64_t again = 0;
    ASSERT_EQ(GetSteamUserId(&again), 1);
    EXPECT_EQ(again, id);
}

TEST_F(SteamLayerTest, NotAvailableWhenTurnedOff)
{
    setenv(LOCAL_IDENTITY_ENV, LOCAL_IDENTITY_OFF, 1);
    SteamSession session = {};
    EXPECT_EQ(InitSteam(&session), 0);
    EXPECT_EQ(steamReady, 0);

    char name[STEAM_PERSONA_NAME_SIZE] = "unchanged";
    EXPECT_EQ(GetSteamPersonaName(name), 0);
    EXPECT_STREQ(name, "unchanged");
    uint64_t id = 77;
    EXPECT_EQ(GetSteamUserId(&id), 0);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(GetSteamFriendCount(STEAM_FRIEND_FLAGS_IMMEDIATE), 0);
    uint64_t sender = 5;
    uint8_t buffer[16];
    uint32_t size = 3;
    EXPECT_EQ(ReadSteamPacket(&sender, buffer, &size, sizeof buffer), 0);
    EXPECT_EQ(sender, 5u);
    SendSteamPacket(1, buffer, 4);
    RequestSteamAppTicket(StoreTicket);
    EXPECT_EQ(steamTicketHandler, nullptr);
    RunSteamCallbacks();
    EXPECT_EQ(ticketCalls, 0);
}

TEST_F(SteamLayerTest, LocalIdentityHasAStableIdAndATicket)
{
    setenv(LOCAL_IDENTITY_ENV, "Tester", 1);
    SteamSession session = {};
    ASSERT_EQ(InitSteam(&session), 1);
    EXPECT_EQ(steamSessionRef, &session);

    char name[STEAM_PERSONA_NAME_SIZE];
    ASSERT_EQ(GetSteamPersonaName(name), 1);
    EXPECT_STREQ(name, "Tester");
    uint64_t id = 0;
    ASSERT_EQ(GetSteamUserId(&id), 1);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetSteamFriendCount(STEAM_FRIEND_FLAGS_IMMEDIATE), 0);

    // The id is kept in the per-user folder, readable by its owner only.
    struct stat st;
    ASSERT_EQ(stat(dir.file(LOCAL_IDENTITY_FILE_NAME).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ShutdownSteam();
    EXPECT_EQ(steamReady, 0);
    ResetSteamLayer();
    ASSERT_EQ(InitSteam(&session), 1);
    uint64_t again = 0;
    GetSteamUserId(&again);
    EXPECT_EQ(again, id);

    // Two requests in a row: only the second handler is called, once.
    RequestSteamAppTicket(FirstHandler);
    RequestSteamAppTicket(StoreTicket);
    EXPECT_EQ(ticketCalls, 0);  // answers come inside the callbacks
    RunSteamCallbacks();
    RunSteamCallbacks();
    EXPECT_EQ(firstHandlerCalls, 0);
    EXPECT_EQ(ticketCalls, 1);
    ASSERT_EQ(lastTicket.size(), (size_t)LOCAL_TICKET_SIZE);
    uint8_t expected[LOCAL_TICKET_SIZE];
    MakeLocalTicket(id, expected);
    EXPECT_EQ(std::memcmp(lastTicket.data(), expected, LOCAL_TICKET_SIZE), 0);
    EXPECT_EQ(std::memcmp(expected, "VLLT", 4), 0);
    EXPECT_EQ(expected[4], (uint8_t)(id & 0xFF));
    EXPECT_EQ(expected[11], (uint8_t)(id >> 56));
}

TEST_F(SteamLayerTest, LongPersonaNameIsCutTo63Bytes)
{
    std::string longName(200, 'p');
    setenv(LOCAL_IDENTITY_ENV, longName.c_str(), 1);
    SteamSession session = {};
    ASSERT_EQ(InitSteam(&session), 1);
    char name[STEAM_PERSONA_NAME_SIZE + 8];
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(GetSteamPersonaName(name), 1);
    EXPECT_EQ(std::string(name), longName.substr(0, 63));
    EXPECT_EQ(name[64], 'x');  // nothing written past the 64 bytes
}

TEST_F(SteamLayerTest, FailedTicketLeavesThePreviousOne)
{
    uint8_t first[4] = {1, 2, 3, 4};
    steamTicketHandler = StoreTicket;
    OnSteamAppTicket(1, first, 4);
    EXPECT_EQ(steamTicketSize, 4u);
    uint8_t other[2] = {9, 9};
    OnSteamAppTicket(2, other, 2);
    EXPECT_EQ(steamTicketSize, 4u);
    EXPECT_EQ(steamTicket[0], 1);
    EXPECT_EQ(ticketCalls, 1);
    // An oversized answer is cut to the ticket buffer.
    std::vector<uint8_t> huge(STEAM_TICKET_CAPACITY + 100, 7);
    OnSteamAppTicket(1, huge.data(), (uint32_t)huge.size());
    EXPECT_EQ(steamTicketSize, (uint32_t)STEAM_TICKET_CAPACITY);
}

TEST_F(SteamLayerTest, HandlersFillTheSessionAndSessionsNeedTheExpectedPeer)
{
    SteamSession session = {};
    InitSteam(&session);
    OnSteamJoinRequested(1234);
    OnSteamLobbyCreated(99);
    EXPECT_EQ(session.pendingJoin, 1234u);
    EXPECT_EQ(session.lobbyId, 99u);
    EXPECT_EQ(OnSteamSessionRequest(555), 0);
    EXPECT_EQ(session.p2pPeer, 555u);
    steamExpectedPeer = 555;
    EXPECT_EQ(OnSteamSessionRequest(555), 1);
    EXPECT_EQ(OnSteamSessionRequest(556), 0);
}

TEST(SteamFriendCount, NeverMoreThanTheTable)
{
    EXPECT_EQ(ClampSteamFriendCount(0), 0);
    EXPECT_EQ(ClampSteamFriendCount(1024), 1024);
    EXPECT_EQ(ClampSteamFriendCount(5000), STEAM_FRIEND_CAPACITY);
    EXPECT_EQ(ClampSteamFriendCount(-3), 0);
}

} // namespace
