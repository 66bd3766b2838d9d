// The LAN broadcast targets the server browser queries first.
#pragma once

#include <cstdint>

constexpr int MAX_LAN_TARGETS = 16;

// Fills addresses (IPv4, host order) with this computer's broadcast
// addresses, at most capacity (and at most 16); VELMORA_LAN_TARGETS, a comma
// list of IPv4 addresses, replaces them. Returns the count.
int CollectLanBroadcastTargets(uint32_t* addresses, int capacity);
