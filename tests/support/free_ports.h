// UDP ports for the programs a test starts, found free at the time rather
// than fixed, so that two runs of the tests on one machine do not meet on
// the same port.
#pragma once

#include <cstdint>
#include <vector>

// n distinct UDP ports that are free on every address at the moment of the
// call, all held until every one is known (a port let go at once could come
// back for the next). They are taken below the kernel's range of ephemeral
// ports where there is room: a port from that range, let go, can be handed
// to any other process's new socket (a benchmark opening hundreds of them,
// say) in the seconds before the program under test binds it. Empty when a
// socket could not be had.
std::vector<uint16_t> FreeUdpPorts(int n);

// One such port; 0 when none could be had.
uint16_t FreeUdpPort();
