// Weak stand-ins until the transport and replication land: a real definition of the same name
// in this folder replaces each one.
#include "net/net_placeholders.h"

__attribute__((weak)) void StepReplayPlayback() {}
__attribute__((weak)) void UpdateServerHeartbeat() {}
__attribute__((weak)) void ReceiveClientMessages() {}
__attribute__((weak)) void SendSnapshots() {}
__attribute__((weak)) void SendClientInput() {}
__attribute__((weak)) void ReceiveServerMessages() {}
__attribute__((weak)) void StoreTickState() {}
__attribute__((weak)) void PlayEventEffects() {}
__attribute__((weak)) void ApplyDataStreams() {}
