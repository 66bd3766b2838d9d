// The drive records of computers and disks: small directory trees whose
// files name a document by its content id. The simulation core claims them
// (CreateFileSystem, sim/data_streams.h); the in-game computer fills them.
#pragma once

#include <cstdint>
#include "records/file_system.h"

// Frees every record (start-up state).
void ResetFileSystems();
