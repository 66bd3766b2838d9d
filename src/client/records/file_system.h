// The drive records of computers and disks: small directory trees whose
// files name a document by its content id. The simulation core claims them,
// the rules and the in-game computer fill them.
#pragma once

#include <cstdint>

constexpr int MAX_FILE_SYSTEMS = 1024;
constexpr int FILE_SYSTEM_MAX_DIRECTORIES = 256;
constexpr int FILE_SYSTEM_MAX_FILES = 256;
constexpr int COMPUTER_DIRECTORY_NAME_SIZE = 12;
constexpr int COMPUTER_FILE_NAME_SIZE = 16;

// Capacities given at the claim.
constexpr int32_t FILE_SYSTEM_CAPACITY_DISK = 360;
constexpr int32_t FILE_SYSTEM_CAPACITY_OFFICE = 10000;
constexpr int32_t FILE_SYSTEM_CAPACITY_PRACTICE = 20000;

struct ComputerDirectory
{
    char name[COMPUTER_DIRECTORY_NAME_SIZE];   // NUL-terminated
    int32_t parent;                            // directory index; the root (0) is its own parent
};

struct ComputerFile
{
    int32_t contentId;                         // ComputerDocument index
    char name[COMPUTER_FILE_NAME_SIZE];        // NUL-terminated
    int32_t directory;
};

struct FileSystem
{
    int32_t inUse;
    int32_t capacity;
    int32_t directoryCount;
    ComputerDirectory directories[FILE_SYSTEM_MAX_DIRECTORIES];
    int32_t fileCount;
    ComputerFile files[FILE_SYSTEM_MAX_FILES];
};

extern FileSystem fileSystems[MAX_FILE_SYSTEMS];
