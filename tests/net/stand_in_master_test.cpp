// The client's login and a server listing against the stand-in master on
// loopback, with the client's clock scripted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "foundation/clock.h"
#include "foundation/settings_values.h"
#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/master_server.h"
#include "net/net_reset.h"
#include "net_test_support.h"
#include "stand_in_master.h"

namespace {

// Runs the client's login, the server list and join tokens over real loopback sockets, with client
// and master in one thread. The master answers only when a test steps it, so each exchange goes in
// order: the client sends, the test waits until master.fd is readable, then StepStandInMaster
// handles the packet. The fixture opens this shared master afresh for each of its tests and resets
// the global network state before and after. The last test opens two masters of its own and checks
// only the address rule, sending nothing.
StandInMaster master;
const uint8_t LOCAL_TICKET[12] = {'V', 'L', 'L', 'T', 0x21, 0x43, 0x65, 0x87, 0x09, 0, 0, 0};

// Stores the ticket within the call itself, so the login never waits on an outside service.
void RequestLocalTicket()
{
    StoreAppTicket(LOCAL_TICKET, sizeof LOCAL_TICKET);
}

class StandInMasterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetNetState();
        vl_UseScriptedClock(10000);
        gamePort = 0;
        // Port 0 lets the system pick a free port, which is why masterPort is copied from
        // master.port only after this succeeds.
        ASSERT_EQ(OpenStandInMaster(&master, 0), 0);
        ASSERT_EQ(OpenClientSocket(1), 0);
        // Selects the socket slot that sends go through; it must match the slot opened above,
        // whose socket Frame waits on.
        currentConnection = 1;
        masterAddress = LOOPBACK;
        masterPort = master.port;
        std::snprintf(playerName, sizeof playerName, "Local");
    }
    void TearDown() override
    {
        CloseStandInMaster(&master);
        ResetNetState();
        vl_ResetClock();
    }
    // One client frame: the login step, then the master answers what came.
    static void Frame()
    {
        UpdateMasterLogin();
        // The waits take real time that the scripted clock does not see. A frame in which the
        // client sent nothing leaves the master unstepped.
        if (WaitReadable(master.fd, 200))
            StepStandInMaster(&master);
        // Gives the reply time to arrive for the next frame's login step; the result is ignored
        // because a frame may bring no answer.
        WaitReadable(clientSockets[1], 200);
        vl_AdvanceScriptedClock(16);
    }
};

TEST_F(StandInMasterTest, LocalIdentityLogsIn)
{
    appTicketRequest = RequestLocalTicket;
    // Backdated one past the resend interval so the first frame is already due to send; 20 frames
    // of 16 ms move the clock only 320 ms.
    loginTimer = vl_GetTicks() - LOGIN_RESEND_MS - 1;
    for (int frame = 0; frame < 20 && loginState != LOGIN_DONE; frame++)
        Frame();
    EXPECT_EQ(loginState, LOGIN_DONE);
    EXPECT_EQ(accountId, 1000);
    EXPECT_EQ(phoneNumber, 5550000);
    EXPECT_NE(accountKey, 0);
}

TEST_F(StandInMasterTest, RefusedTicketEndsTheLogin)
{
    master.refuseTickets = 1;
    appTicketRequest = RequestLocalTicket;
    loginTimer = vl_GetTicks() - LOGIN_RESEND_MS - 1;
    // Stops at any change of state, so a login that wrongly succeeds also ends the loop and fails
    // the check below.
    for (int frame = 0; frame < 20 && loginState == LOGIN_NEEDS_KEY; frame++)
        Frame();
    EXPECT_EQ(loginState, LOGIN_REFUSED);
    EXPECT_EQ(accountKey, 0);
}

// A game server's heartbeat puts it on the list that a client then receives.
TEST_F(StandInMasterTest, HeartbeatListsTheServer)
{
    // A second slot plays the game server, so its port differs from the client's.
    ASSERT_EQ(OpenClientSocket(3), 0);
    currentConnection = 3;
    BeginMessage(MSG_MASTER_LISTING);
    SendPacket(LOOPBACK, master.port, 0);
    ASSERT_TRUE(WaitReadable(master.fd));
    StepStandInMaster(&master);
    ASSERT_EQ(master.serverCount, 1);
    const uint16_t serverPortSeen = master.servers[0].port;

    // Back to the client's slot before asking, so the list comes to the client's socket and not
    // the server's.
    currentConnection = 1;
    BeginMessage(MSG_MASTER_SERVER_LIST);
    SendPacket(LOOPBACK, master.port, 0);
    ASSERT_TRUE(WaitReadable(master.fd));
    StepStandInMaster(&master);
    ASSERT_GT(ReceivePacketWaiting(), 0);
    EXPECT_EQ(senderPort, master.port);
    uint8_t type = 0;
    // Starts at -1 so that the expected 0 can only come from the message.
    int32_t total = 0, first = -1;
    uint32_t address = 0;
    uint16_t port = 0;
    ReadBytes(&type, 1, 1);
    ReadBytes(&total, 4, 1);
    ReadBytes(&first, 4, 1);
    ReadBytes(&address, 4, 1);
    ReadBytes(&port, 2, 1);
    EXPECT_FALSE(MessageReadFailed());
    EXPECT_EQ(type, 'J');
    EXPECT_EQ(total, 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(address, LOOPBACK);
    EXPECT_EQ(port, serverPortSeen);
}

// A logged-in player asks for a token for a server the master does not list
// (a host reached without the list): the server hears of the player first,
// then the player gets the same token. A wrong key gets nothing anywhere.
TEST_F(StandInMasterTest, JoinTokenForAnUnlistedServerReachesBothEnds)
{
    appTicketRequest = RequestLocalTicket;
    loginTimer = vl_GetTicks() - LOGIN_RESEND_MS - 1;
    for (int frame = 0; frame < 20 && loginState != LOGIN_DONE; frame++)
        Frame();
    ASSERT_EQ(loginState, LOGIN_DONE);
    uint16_t serverPort = 0;
    const int server = OpenRawSocket(&serverPort);
    ASSERT_GE(server, 0);
    ASSERT_EQ(master.serverCount, 0);

    // A failed ASSERT in here leaves only the lambda, not the test.
    const auto askToken = [&](int32_t key) {
        BeginMessage(MSG_MASTER_JOIN_TOKEN);
        const uint32_t address = LOOPBACK;
        WriteBytes(&accountId, 4, 1);
        WriteBytes(&key, 4, 1);
        WriteBytes(&address, 4, 1);
        WriteBytes(&serverPort, 2, 1);
        SendPacket(LOOPBACK, master.port, 0);
        ASSERT_TRUE(WaitReadable(master.fd));
        StepStandInMaster(&master);
    };

    // Flipping one bit guarantees a key other than the issued one. This goes first, while both
    // sockets are still empty, so silence proves that nothing was sent.
    askToken(accountKey ^ 0x100);
    uint8_t buffer[256];
    EXPECT_FALSE(WaitReadable(server, 100));
    EXPECT_FALSE(WaitReadable(clientSockets[1], 100));

    askToken(accountKey);
    ASSERT_EQ(ReceiveRaw(server, buffer, sizeof buffer), STAND_IN_AUTHORISATION_SIZE);
    EXPECT_EQ(buffer[4], MSG_MASTER_JOIN_TICKET);
    int32_t ticketAccount = 0, ticketPhone = 0, ticketToken = 0;
    std::memcpy(&ticketAccount, buffer + 5, 4);
    std::memcpy(&ticketPhone, buffer + 9, 4);
    std::memcpy(&ticketToken, buffer + 21, 4);
    EXPECT_EQ(ticketAccount, accountId);
    EXPECT_EQ(ticketPhone, phoneNumber);
    // The token request carries no name, so the master must have kept it from the login.
    EXPECT_STREQ((const char*)buffer + 25, "Local");

    ASSERT_GT(ReceivePacketWaiting(), 0);
    EXPECT_EQ(senderPort, master.port);
    uint8_t type = 0;
    int32_t token = 0;
    ReadBytes(&type, 1, 1);
    ReadBytes(&token, 4, 1);
    EXPECT_FALSE(MessageReadFailed());
    EXPECT_EQ(type, MSG_MASTER_JOIN_TOKEN);
    EXPECT_EQ(token, ticketToken);
    // Both token variables start at 0, so equality alone would also accept two zero tokens.
    EXPECT_NE(token, 0);
    close(server);
}

// Whom the master names as a server (and so sends a join authorisation
// to): loopback only, and in the LAN mode also the private and link-local
// networks, never a host on the internet.
TEST(StandInMasterServers, TokensOnlyForLoopbackAndInTheLanModeLanAddresses)
{
    static StandInMaster loopback, lan;
    ASSERT_EQ(OpenStandInMaster(&loopback, 0), 0);
    ASSERT_EQ(OpenStandInMasterForLan(&lan, 0), 0);
    EXPECT_EQ(loopback.lan, 0);
    EXPECT_EQ(lan.lan, 1);
    struct Case {
        uint32_t address;
        bool loopbackMaster, lanMaster;
    };
    const Case cases[] = {
        {0x7F000001u, true, true},    // 127.0.0.1
        {0x7F0000FEu, true, true},    // 127.0.0.254
        {0x0A000005u, false, true},   // 10.0.0.5
        {0xAC100001u, false, true},   // 172.16.0.1
        {0xAC1FFFFEu, false, true},   // 172.31.255.254
        {0xAC0FFFFFu, false, false},  // 172.15.255.255
        {0xAC200000u, false, false},  // 172.32.0.0
        {0xC0A80117u, false, true},   // 192.168.1.23
        {0xC0A90117u, false, false},  // 192.169.1.23
        {0xA9FE0102u, false, true},   // 169.254.1.2
        {0x08080808u, false, false},  // 8.8.8.8
        {0x00000000u, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StandInServerAllowed(&loopback, c.address), c.loopbackMaster) << std::hex << c.address;
        EXPECT_EQ(StandInServerAllowed(&lan, c.address), c.lanMaster) << std::hex << c.address;
    }
    CloseStandInMaster(&loopback);
    CloseStandInMaster(&lan);
}

}  // namespace
