// The socket of a game hosted from the menu: bound to the game port, so the
// LAN query and the joiners, which name that port, reach it; when another
// program has the port, an unbound socket again, the port named in the log
// and in the line for the screen; after the game the port is free again.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/debug_console.h"
#include "foundation/settings_values.h"
#include "net/datagram_transport.h"
#include "net/listen_server.h"
#include "net/net_reset.h"
#include "net_test_support.h"
#include "support/free_ports.h"
#include "support/temp_dir.h"

namespace {


// A socket that holds port on every address, as another program would; -1
// when the port could not be had.
int HoldPort(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons((uint16_t)port);
    if (fd >= 0 && bind(fd, (const sockaddr*)&local, sizeof local) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

std::string ProblemLine()
{
    char text[LISTEN_SERVER_PROBLEM_SIZE];
    HostPortProblemText(text, sizeof text);
    return text;
}

class HostSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetNetState();
        log = dir.file("host.log");
        vl_debug_log_name = log.c_str();
        vl_debug_to_stderr = 0;
        vl_debug_console_start();
        ASSERT_EQ(OpenClientSocket(1), 0);
        currentConnection = 1;
    }
    void TearDown() override
    {
        vl_debug_console_stop(0);
        vl_debug_reset();
        ResetNetState();
    }
    TempDir dir;
    std::string log;
};

TEST_F(HostSocketTest, TheHostListensOnTheGamePortAndFreesItAfterTheGame)
{
    // A port free a moment ago, from the kernel: another run of the tests
    // on this machine takes others.
    const uint16_t port = FreeUdpPort();
    ASSERT_NE(port, 0);
    gamePort = port;
    ASSERT_EQ(BindHostSocket(), 1);
    EXPECT_EQ(hostPortTaken, 0);
    EXPECT_EQ(ProblemLine(), "");
    EXPECT_EQ(socketPort, port);
    EXPECT_EQ(clientSocketOpen[1], 1);

    // A datagram to the game port reaches the host's socket.
    uint16_t senderPort = 0;
    const int sender = OpenRawSocket(&senderPort);
    ASSERT_GE(sender, 0);
    SendRaw(sender, port, "7DFPx", 5);
    EXPECT_TRUE(WaitReadable(clientSockets[1], 2000));
    EXPECT_EQ(HoldPort(port), -1) << "the host holds the port";

    ReleaseHostSocket();
    EXPECT_EQ(clientSocketOpen[1], 1) << "an unbound socket serves the menus again";
    const int again = HoldPort(port);
    EXPECT_GE(again, 0) << "the port is free after the game";
    if (again >= 0)
        close(again);
    close(sender);
    EXPECT_NE(ReadWholeFile(log).find("Hosting on UDP port " + std::to_string(port)), std::string::npos)
        << ReadWholeFile(log);
}

TEST_F(HostSocketTest, ATakenPortIsSaidAndTheGameGoesOnUnreachable)
{
    const uint16_t port = FreeUdpPort();
    const int other = HoldPort(port);
    ASSERT_GE(other, 0);
    gamePort = port;
    EXPECT_EQ(BindHostSocket(), 0);
    EXPECT_EQ(hostPortTaken, port);
    const std::string taken = "Port " + std::to_string(port) + " is taken: other players cannot join this game";
    EXPECT_EQ(ProblemLine(), taken);
    // The socket is open (unbound), so the master and the browser still work.
    ASSERT_EQ(clientSocketOpen[1], 1);
    uint16_t masterPort = 0;
    const int master = OpenRawSocket(&masterPort);
    ASSERT_GE(master, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(LOOPBACK);
    to.sin_port = htons(masterPort);
    ASSERT_EQ(sendto(clientSockets[1], "7DFPx", 5, 0, (const sockaddr*)&to, sizeof to), 5);
    EXPECT_TRUE(WaitReadable(master, 2000));
    EXPECT_NE(ReadWholeFile(log).find(taken + " (another program uses it)"), std::string::npos)
        << ReadWholeFile(log);

    // Leaving the game clears the problem; the socket stays as it is.
    const int socketBefore = clientSockets[1];
    ReleaseHostSocket();
    EXPECT_EQ(hostPortTaken, 0);
    EXPECT_EQ(ProblemLine(), "");
    EXPECT_EQ(clientSockets[1], socketBefore);
    close(master);
    close(other);
}

}  // namespace

// The ports the whole-program tests give their programs lie below the
// kernel's ephemeral range, where no other process's new socket is handed
// one of them; each is free and they differ.
TEST(FreeUdpPortsTest, PortsAreFreeDistinctAndBelowTheEphemeralRange)
{
    int low = 32768, high = 60999;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        ASSERT_EQ(std::fscanf(f, "%d %d", &low, &high), 2);
        std::fclose(f);
    }
    if (low < 11000)
        GTEST_SKIP() << "the ephemeral range starts at " << low << ": no room below it";
    const std::vector<uint16_t> ports = FreeUdpPorts(5);
    ASSERT_EQ(ports.size(), 5u);
    for (size_t i = 0; i < ports.size(); i++) {
        EXPECT_GE(ports[i], 10000) << i;
        EXPECT_LT(ports[i], low) << i;
        for (size_t j = 0; j < i; j++)
            EXPECT_NE(ports[i], ports[j]) << i << " " << j;
        const int fd = HoldPort(ports[i]);
        EXPECT_GE(fd, 0) << ports[i];
        if (fd >= 0)
            close(fd);
    }
}
