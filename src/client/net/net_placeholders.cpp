// Stand-ins until the transport and replication land. Delete each one in the
// change that writes its real definition: a second definition would not link.
#include "net/net_placeholders.h"

void StepReplayPlayback() {}
void UpdateServerHeartbeat() {}
void ReceiveClientMessages() {}
void SendSnapshots() {}
void SendClientInput() {}
void ReceiveServerMessages() {}
void StoreTickState() {}
void PlayEventEffects() {}
void ApplyDataStreams() {}
