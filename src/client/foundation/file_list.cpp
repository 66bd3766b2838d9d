// Directory listings: the names of the entries matching a wild-card pattern,
// capped, sorted in byte order, in fixed-size name slots.

#include "foundation/platform.h"
#include "foundation/clear_table.h"
#include "foundation/utility.h"

#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

DirectoryList directoryLists[DIRECTORY_LIST_COUNT];
ShortDirectoryList shortDirectoryLists[DIRECTORY_LIST_COUNT];

namespace {

constexpr int PATTERN_FOLDER_SIZE = 4096;

int IsDirectoryEntry(DIR* dir, const dirent* entry)
{
    if (entry->d_type == DT_DIR)
        return 1;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return 0;
    // Unknown type or a link: ask for what it points at.
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0)
        return 0;
    return S_ISDIR(st.st_mode) ? 1 : 0;
}

// Fills count and the names (slots of nameSize bytes, DIRECTORY_LIST_CAPACITY
// of them) as ZDListFiles describes.
int ListInto(const char* pattern, int directories, char* names, int nameSize, int* count)
{
    *count = 0;
    names[0] = 0;
    if (!pattern)
        return 0;

    // Split "folder/glob"; no slash means the working folder.
    char folder[PATTERN_FOLDER_SIZE];
    const char* glob = pattern;
    const char* slash = strrchr(pattern, '/');
    if (slash) {
        const size_t folderLength = slash == pattern ? 1 : (size_t)(slash - pattern);
        if (folderLength >= sizeof folder)
            return 0;
        memcpy(folder, pattern, folderLength);
        folder[folderLength] = 0;
        glob = slash + 1;
    } else {
        strcpy(folder, ".");
    }
    if (!glob[0])
        return 0;

    DIR* dir = opendir(folder);
    if (!dir)
        return 0;
    int taken = 0;
    while (taken < DIRECTORY_LIST_CAPACITY) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        const char* name = entry->d_name;
        if (fnmatch(glob, name, 0) != 0)
            continue;
        const int isDirectory = IsDirectoryEntry(dir, entry);
        if (directories) {
            if (!isDirectory || name[0] == '.')
                continue;
        } else if (isDirectory) {
            continue;
        }
        // A name that does not fit its slot is left out: a cut name would
        // name another file, or none.
        const size_t length = strlen(name);
        if (length >= (size_t)nameSize)
            continue;
        memcpy(names + (size_t)taken * nameSize, name, length + 1);
        ++taken;
    }
    closedir(dir);

    if (taken < DIRECTORY_LIST_CAPACITY)
        names[(size_t)taken * nameSize] = 0;
    qsort(names, (size_t)taken, (size_t)nameSize, CompareNames);
    *count = taken;
    return taken;
}

} // namespace

int ZDListFiles(const char* pattern, int listIndex, int directories)
{
    if (listIndex < 0 || listIndex >= DIRECTORY_LIST_COUNT)
        return -1;
    DirectoryList& list = directoryLists[listIndex];
    return ListInto(pattern, directories, &list.names[0][0], DIRECTORY_NAME_SIZE, &list.count);
}

int ListFiles(const char* pattern, int listIndex, int directories)
{
    if (listIndex < 0 || listIndex >= DIRECTORY_LIST_COUNT)
        return -1;
    ShortDirectoryList& list = shortDirectoryLists[listIndex];
    return ListInto(pattern, directories, &list.names[0][0], SHORT_DIRECTORY_NAME_SIZE, &list.count);
}

void ResetDirectoryLists()
{
    ZDClearTable(directoryLists, sizeof directoryLists);
    ZDClearTable(shortDirectoryLists, sizeof shortDirectoryLists);
}
