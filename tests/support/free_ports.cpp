#include "support/free_ports.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::vector<uint16_t> FreeUdpPorts(int n)
{
    std::vector<int> held;
    std::vector<uint16_t> ports;
    for (int k = 0; k < n; k++) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        held.push_back(fd);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = 0;
        socklen_t length = sizeof local;
        if (bind(fd, (const sockaddr*)&local, sizeof local) != 0 ||
            getsockname(fd, (sockaddr*)&local, &length) != 0)
            break;
        ports.push_back(ntohs(local.sin_port));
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
