// The stand-in master as a program: serves 127.0.0.1:<port> (default 27592)
// until it is stopped.
#include <poll.h>

#include <cstdio>
#include <cstdlib>

#include "stand_in_master.h"

int main(int argc, char** argv)
{
    const int port = argc > 1 ? std::atoi(argv[1]) : 27592;
    static StandInMaster master;
    if (port < 0 || port > 65535 || OpenStandInMaster(&master, (uint16_t)port) != 0) {
        std::fprintf(stderr, "stand_in_master: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("stand_in_master: listening on 127.0.0.1:%d\n", (int)master.port);
    std::fflush(stdout);
    for (;;) {
        pollfd p{master.fd, POLLIN, 0};
        poll(&p, 1, 1000);
        StepStandInMaster(&master);
    }
}
