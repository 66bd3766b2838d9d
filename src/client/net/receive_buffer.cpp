#include "net/receive_buffer.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>

#include "foundation/debug_console.h"

namespace {

int receiveBufferNoted;

int ReadReceiveBuffer(int fd)
{
    int size = 0;
    socklen_t length = sizeof size;
    if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return -1;
    return size;
}

}  // namespace

int SizeReceiveBuffer(int fd)
{
    const int wanted = RECEIVE_BUFFER_BYTES;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    int size = ReadReceiveBuffer(fd);
    // The kernel reports twice what it granted.
    if (size >= 0 && size < 2 * wanted) {
        // Past the system's cap only with the right to administer the
        // network; without it the smaller buffer stays.
        if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) == 0)
            size = ReadReceiveBuffer(fd);
    }
    if (size >= 0 && size < 2 * wanted && !receiveBufferNoted) {
        receiveBufferNoted = 1;
        vl_debug_log("net: the socket's receive buffer holds %d bytes of the %d asked for (the system caps it at "
                     "net.core.rmem_max): datagrams may be dropped under a heavy load",
                     size / 2, wanted);
    }
    return size;
}

void ResetReceiveBufferNote()
{
    receiveBufferNoted = 0;
}
