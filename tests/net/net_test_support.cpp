/*
 * Gives the net tests real UDP traffic over 127.0.0.1. StartTestHost leaves currentConnection at
 * its slot, which ReceivePacketWaiting then polls, while sockets from OpenRawSocket play the other
 * side through SendRaw and ReceiveRaw. The caller owns each raw descriptor.
 */
#include "net_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/settings_values.h"
#include "net/datagram_transport.h"
#include "net/listen_server.h"
#include "net/master_server.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"

bool WaitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1;
}

int32_t ReceivePacketWaiting()
{
    int32_t size = ReceivePacket();
    // Loopback delivers at once, but a bounded wait keeps a slow machine honest.
    for (int tries = 0; size <= 0 && tries < 4; tries++) {
        // Silence ends the loop after one time-out; the further tries serve wake-ups that yield no
        // packet.
        if (!WaitReadable(clientSockets[currentConnection]))
            break;
        size = ReceivePacket();
    }
    return size;
}

int OpenRawSocket(uint16_t* port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(LOOPBACK);
    bind(fd, (const sockaddr*)&local, sizeof local);
    socklen_t length = sizeof local;
    // With sin_port left 0, bind picks a free port, which must be read back.
    getsockname(fd, (sockaddr*)&local, &length);
    *port = ntohs(local.sin_port);
    return fd;
}

void SendRaw(int fd, uint16_t port, const void* data, int size)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(LOOPBACK);
    to.sin_port = htons(port);
    sendto(fd, data, (size_t)size, 0, (const sockaddr*)&to, sizeof to);
}

int ReceiveRaw(int fd, void* buffer, int capacity)
{
    if (!WaitReadable(fd))
        return -1;
    // A datagram longer than capacity is cut to it, and an empty one gives 0.
    return (int)recv(fd, buffer, (size_t)capacity, 0);
}

uint16_t StartTestHost()
{
    isHost = 1;
    gameMode = GAME_MODE_ROUND;
    gameSerial = 5;
    maxPlayers = 4;
    hostTakesPlayers = 1;
    serverMaxBytesPerSecond = 500000;
    gamePort = 0;
    // ASSERT_EQ needs a void function, so after a failure the test runs on.
    EXPECT_EQ(OpenServerSocket(HOST_SLOT), 0);
    currentConnection = HOST_SLOT;
    return socketPort;
}

int OpenTestMaster(uint16_t* port)
{
    const int fd = OpenRawSocket(port);
    // Kept in host byte order, unlike the sockaddr fields.
    masterAddress = LOOPBACK;
    masterPort = *port;
    return fd;
}
