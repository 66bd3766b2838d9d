// The dedicated server's loop: passes between 1 ms sleeps, each running the
// due steps of the game tick (RunDedicatedStep) at a fixed 16 ms pace. The
// start and its lines are the network's (net/dedicated_server.h).
#pragma once

// One pass after a sleep: a first player on an empty server resets the
// game; then the due steps, at most five.
void RunDedicatedPass();
// Start, then passes with 1 ms sleeps until a stop is requested; the
// players leave and the roster is saved. The process's exit status.
int RunDedicatedServer();
