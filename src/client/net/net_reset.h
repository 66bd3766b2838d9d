// The one reset of the net folder.
#pragma once

// The master-server login, the sockets, the interpolated states, the client
// records, the host settings, the receive state and the data streams back
// to the start-up state.
void ResetNetState();
