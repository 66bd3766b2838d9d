#include "computer/file_system.h"

#include <cstring>

FileSystem fileSystems[MAX_FILE_SYSTEMS];

void ResetFileSystems()
{
    std::memset(fileSystems, 0, sizeof fileSystems);
}
