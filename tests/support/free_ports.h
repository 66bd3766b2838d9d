// UDP ports for the programs a test starts, taken from the kernel rather
// than fixed, so that two runs of the tests on one machine do not meet on
// the same port.
#pragma once

#include <cstdint>
#include <vector>

// n distinct UDP ports that are free on every address at the moment of the
// call: each is bound to port 0 on every address, as the kernel chooses, and
// all are let go together once every one is known (a port let go at once
// could come back for the next). Empty when a socket could not be had.
std::vector<uint16_t> FreeUdpPorts(int n);

// One such port; 0 when none could be had.
uint16_t FreeUdpPort();
