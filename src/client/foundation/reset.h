#pragma once

// Puts every table of the foundation library back to its start-up state in
// one call, so a test (or a tool that runs several jobs in one process)
// starts clean:
//   - the Twister unseeded, the hash counter 0, the pair cache empty;
//   - the game's own generator as if never seeded (state 1);
//   - the sort list and the angle table cleared;
//   - the named values, directory lists, display modes and system report
//     emptied;
//   - the settings text buffer, the scanner buffer, the file copy buffer and
//     the shader output text emptied, their cursors at 0;
//   - the library clock not started, and the millisecond clock back on SDL;
//   - the input tables empty, the gamepads closed, the settings values and
//     the command-line switches 0;
//   - the diagnostics console's counters and settings, unless it is running.
// The start-up folders (startDir, profileDir) and the timer frequency are
// set once by start-up and are kept.
void ResetFoundationState();
