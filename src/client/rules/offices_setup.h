// Level start: the office computers' drives, the numbered laboratories and
// the city's landmarks.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/corporation.h"

constexpr int MAX_LABORATORIES = 256;
constexpr int LABORATORY_OFFICES = 256;

// A laboratory building and the drives of its office computers.
struct Laboratory
{
    int32_t building;       // PlacedBuilding index
    int32_t projectCount;   // file-trade projects placed here since the level started
    int32_t useCount;       // briefed acquisitions placed here since the level started
    int32_t officeCount;
    int32_t offices[LABORATORY_OFFICES];   // FileSystem indices
};

extern Laboratory laboratories[MAX_LABORATORIES];
extern int32_t laboratoryCount;

// Adds a file {content, name, directory} to the drive when it holds fewer
// than 256 files; a name too long for the entry is cut. 1 added, else 0.
int AddDriveFile(int fileSystem, int32_t content, const char* name, int32_t directory);

// No laboratories or landmarks (start-up state).
void ResetOfficesSetup();
