#include "support/free_ports.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <random>

namespace {

// Below this the ports are the well-known and registered services' range
// that system daemons bind.
constexpr int LOWEST_TEST_PORT = 10000;
constexpr int TRIES_PER_PORT = 64;

// The first port of the kernel's ephemeral range (Linux's default when the
// setting cannot be read).
int FirstEphemeralPort()
{
    int low = 32768, high = 60999;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%d %d", &low, &high) != 2)
            low = 32768;
        std::fclose(f);
    }
    return low;
}

// A socket bound to port (0: the kernel chooses) on every address; -1 when
// the port is taken. *bound is the port it holds.
int BindUdp(uint16_t port, uint16_t* bound)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    socklen_t length = sizeof local;
    if (bind(fd, (const sockaddr*)&local, sizeof local) != 0 || getsockname(fd, (sockaddr*)&local, &length) != 0) {
        close(fd);
        return -1;
    }
    *bound = ntohs(local.sin_port);
    return fd;
}

} // namespace

std::vector<uint16_t> FreeUdpPorts(int n)
{
    std::vector<int> held;
    std::vector<uint16_t> ports;
    const int firstEphemeral = FirstEphemeralPort();
    std::random_device seed;
    std::mt19937 random(seed());
    for (int k = 0; k < n; k++) {
        int fd = -1;
        uint16_t port = 0;
        if (firstEphemeral - LOWEST_TEST_PORT >= 1000) {
            std::uniform_int_distribution<int> pick(LOWEST_TEST_PORT, firstEphemeral - 1);
            for (int t = 0; t < TRIES_PER_PORT && fd < 0; t++)
                fd = BindUdp((uint16_t)pick(random), &port);
        }
        if (fd < 0)
            fd = BindUdp(0, &port);
        if (fd < 0)
            break;
        held.push_back(fd);
        ports.push_back(port);
    }
    for (int fd : held)
        close(fd);
    if ((int)ports.size() != n)
        ports.clear();
    return ports;
}

uint16_t FreeUdpPort()
{
    const std::vector<uint16_t> one = FreeUdpPorts(1);
    return one.empty() ? 0 : one[0];
}
