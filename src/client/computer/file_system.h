// The reset of the drive records of computers and disks
// (records/file_system.h).
#pragma once

#include <cstdint>
#include "records/file_system.h"

// Frees every record (start-up state).
void ResetFileSystems();
