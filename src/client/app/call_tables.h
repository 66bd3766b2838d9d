// The program's start-up fills every call table and hook through which a
// lower folder calls a higher one (the simulation core's, the session's,
// the weapons', the items' into the computer, the missions', the roster's,
// the rules' into the server and the computer, the world frame's overlays,
// the dedicated server's, the menus' and the loose hooks), so that no caller
// meets an empty entry. The test fixtures start from the same filling
// (ResetEverything ends with it) and replace single entries where they
// record or script a call. No folder's own reset fills a table of a folder
// below it.
#pragma once

// Every entry of every table and every hook at its real function. Hooks
// that only exist while their resource does (the mixer's sound output, the
// shader program's track set-up, the geometry pools' slot release, the
// platform layer's ticket and peer packets) are filled by that resource's
// set-up; hooks that only tests set stay empty.
void FillCallTables();

// The simulation core's table (simCalls) and the session's (sessionCalls,
// with the client's view source) at their real functions; FillCallTables
// makes both calls.
void FillSimCalls();
void FillSessionCalls();
