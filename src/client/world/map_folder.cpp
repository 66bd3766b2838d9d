/*
 * Holds one folder string shared by all callers; paths are joined from it at each call, so a
 * change affects only paths built afterwards.
 */
#include "world/map_folder.h"

#include <cstdio>
#include <cstring>

namespace {

char mapFolder[MAP_FOLDER_SIZE];

} // namespace

void SetMapFolder(const char* folder)
{
    mapFolder[0] = '\0';
    if (!folder || std::strlen(folder) >= sizeof(mapFolder))
        return;
    std::memcpy(mapFolder, folder, std::strlen(folder) + 1);
}

const char* MapFolder()
{
    return mapFolder;
}

int MapFilePath(char* out, int size, const char* relative)
{
    if (!out || size <= 0)
        return 0;
    const int n = mapFolder[0] ? std::snprintf(out, (size_t)size, "%s/%s", mapFolder, relative)
                               : std::snprintf(out, (size_t)size, "%s", relative);
    // snprintf returns the length it needed without the terminator, so n == size already means a
    // cut path.
    if (n < 0 || n >= size)
    {
        out[0] = '\0';
        return 0;
    }
    return 1;
}
