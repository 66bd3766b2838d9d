// Level start: the office computers' drives, the numbered laboratories and
// the city's landmarks.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_LABORATORIES = 256;
constexpr int LABORATORY_OFFICES = 256;
constexpr int LANDMARK_COUNT = 8;
constexpr int LANDMARK_NAME_SIZE = 64;

// A laboratory building and the drives of its office computers.
struct Laboratory
{
    int32_t building;       // PlacedBuilding index
    int32_t projectCount;   // file-trade projects placed here since the level started
    int32_t useCount;       // briefed acquisitions placed here since the level started
    int32_t officeCount;
    int32_t offices[LABORATORY_OFFICES];   // FileSystem indices
};

// A named place of the city.
struct Landmark
{
    Vec3 position;   // x, height, z
    char name[LANDMARK_NAME_SIZE];
};

extern Laboratory laboratories[MAX_LABORATORIES];
extern int32_t laboratoryCount;
extern Landmark landmarks[LANDMARK_COUNT];
extern int32_t landmarkCount;

// Adds a file {content, name, directory} to the drive when it holds fewer
// than 256 files; a name too long for the entry is cut. 1 added, else 0.
int AddDriveFile(int fileSystem, int32_t content, const char* name, int32_t directory);

// No laboratories or landmarks (start-up state).
void ResetOfficesSetup();
