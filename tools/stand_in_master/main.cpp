// The stand-in master as a program: serves 127.0.0.1:<port> (default
// 27592) until it is stopped; with --lan it serves every address of the
// computer, for copies of the game on other computers of the LAN.
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stand_in_master.h"

int main(int argc, char** argv)
{
    int port = 27592;
    bool lan = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--lan") == 0) {
            lan = true;
            continue;
        }
        char* end = nullptr;
        const long value = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != 0 || value < 0 || value > 65535) {
            std::fprintf(stderr, "usage: stand_in_master [port] [--lan]\n");
            return 2;
        }
        port = (int)value;
    }
    static StandInMaster master;
    const int opened = lan ? OpenStandInMasterForLan(&master, (uint16_t)port) : OpenStandInMaster(&master, (uint16_t)port);
    const char* where = lan ? "every address" : "127.0.0.1";
    if (opened != 0) {
        std::fprintf(stderr, "stand_in_master: cannot listen on %s, port %d\n", where, port);
        return 1;
    }
    std::printf("stand_in_master: listening on %s, port %d\n", where, (int)master.port);
    std::fflush(stdout);
    for (;;) {
        pollfd p{master.fd, POLLIN, 0};
        poll(&p, 1, 1000);
        StepStandInMaster(&master);
    }
}
