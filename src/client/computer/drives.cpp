// File systems, the computer's drives and their current paths, and the
// parser that turns the drive-and-path part of a command line into a
// drive, a directory and a position. The shell and MISSION.EXE use them.

#include <cstdio>
#include <cstring>

#include "computer/computer.h"
#include "foundation/invariant.h"

namespace {

bool ValidFileSystem(int fileSystem)
{
    return fileSystem >= 0 && fileSystem < MAX_FILE_SYSTEMS && fileSystems[fileSystem].inUse;
}

// Counts clamped to their tables: a record filled by other code never
// sends a walk past the end.
int DirectoryCount(const FileSystem* fs)
{
    const int n = fs->directoryCount;
    return n < 0 ? 0 : n > FILE_SYSTEM_MAX_DIRECTORIES ? FILE_SYSTEM_MAX_DIRECTORIES : n;
}

int FileCount(const FileSystem* fs)
{
    const int n = fs->fileCount;
    return n < 0 ? 0 : n > FILE_SYSTEM_MAX_FILES ? FILE_SYSTEM_MAX_FILES : n;
}

// The stored name may fill its field with no zero at the end, so its length is bounded. Lengths
// are compared as well because strncmp stops at storedSize and would accept a longer name that
// begins the same. Case counts.
bool NameEquals(const char* stored, int storedSize, const char* name)
{
    return strnlen(stored, (size_t)storedSize) == std::strlen(name) && std::strncmp(stored, name, (size_t)storedSize) == 0;
}

// The root, 0, is its own parent, so climbing stops there; a bad index also leads to the root.
int ParentOf(const FileSystem* fs, int directory)
{
    if (directory <= 0 || directory >= FILE_SYSTEM_MAX_DIRECTORIES)
        return 0;
    const int p = fs->directories[directory].parent;
    return p >= 0 && p < FILE_SYSTEM_MAX_DIRECTORIES ? p : 0;
}

bool ValidDrive(int drive)
{
    return drive >= 0 && drive < COMPUTER_DRIVES;
}

} // namespace

// Appends a file and returns its index, or -1 with nothing changed when the table is full or the
// file system or name is invalid. Equal names are not rejected: FindComputerFile returns the first
// of them and FindLastComputerFile the one added last.
int AddComputerFile(int fileSystem, int directory, const char* name, int32_t contentId)
{
    if (!ValidFileSystem(fileSystem) || name == nullptr)
        return -1;
    FileSystem* fs = &fileSystems[fileSystem];
    if (fs->fileCount < 0 || fs->fileCount >= FILE_SYSTEM_MAX_FILES)
        return -1;
    const int index = fs->fileCount;
    ComputerFile* f = &fs->files[index];
    f->contentId = contentId;
    std::memset(f->name, 0, sizeof f->name);
    std::strncpy(f->name, name, sizeof f->name - 1);
    f->directory = directory;
    fs->fileCount = index + 1;
    return index;
}

int FindComputerDirectory(int fileSystem, int parent, const char* name)
{
    if (!ValidFileSystem(fileSystem))
        return -1;
    const FileSystem* fs = &fileSystems[fileSystem];
    const int n = DirectoryCount(fs);
    // Slot 0 is the root and nobody's child, so the search starts at 1.
    for (int d = 1; d < n; d++)
        if (fs->directories[d].parent == parent &&
            NameEquals(fs->directories[d].name, COMPUTER_DIRECTORY_NAME_SIZE, name))
            return d;
    return -1;
}

int FindComputerFile(int fileSystem, int directory, const char* name)
{
    if (!ValidFileSystem(fileSystem))
        return -1;
    const FileSystem* fs = &fileSystems[fileSystem];
    const int n = FileCount(fs);
    for (int f = 0; f < n; f++)
        if (fs->files[f].directory == directory && NameEquals(fs->files[f].name, COMPUTER_FILE_NAME_SIZE, name))
            return f;
    return -1;
}

int FindLastComputerFile(int fileSystem, int directory, const char* name)
{
    if (!ValidFileSystem(fileSystem))
        return -1;
    const FileSystem* fs = &fileSystems[fileSystem];
    for (int f = FileCount(fs) - 1; f >= 0; f--)
        if (fs->files[f].directory == directory && NameEquals(fs->files[f].name, COMPUTER_FILE_NAME_SIZE, name))
            return f;
    return -1;
}

// Drive C: is the computer's own file system, drive A: that of the disk in its first child slot.
// Other drives, an empty slot or a record not in use give -1.
int GetDriveFileSystem(int item, int drive)
{
    if (item < 0 || item >= MAX_ITEMS)
        return -1;
    const Item* it = &items[item];
    int fs = -1;
    if (drive == DRIVE_C) {
        fs = it->fileSystem;
    } else if (drive == DRIVE_A) {
        if (it->childCount < 1)
            return -1;
        const int disk = it->children[0];
        if (disk < 0 || disk >= MAX_ITEMS || !items[disk].inUse)
            return -1;
        fs = items[disk].fileSystem;
    }
    return ValidFileSystem(fs) ? fs : -1;
}

// Rebuilds the drive's path by climbing from the directory to the root and storing the chain in
// reverse. For directory 5 inside 2 inside the root, chain is 5, 2 and elements become 0, 2, 5
// with depth 2. Element 0 stays the root; an invalid directory leaves the drive there.
void SetDrivePath(int item, int drive, int directory)
{
    const int f = GetDriveFileSystem(item, drive);
    if (f < 0 || !ValidDrive(drive))
        return;
    DrivePath* path = &computerStates[item].drivePaths[drive];
    std::memset(path, 0, sizeof *path);
    if (directory <= 0 || directory >= FILE_SYSTEM_MAX_DIRECTORIES)
        return;
    const FileSystem* fs = &fileSystems[f];
    int chain[DRIVE_PATH_MAX_DEPTH];
    int n = 0;
    // At most 8 entries: also the end of a parent cycle.
    for (int d = directory; d != 0 && n < DRIVE_PATH_MAX_DEPTH; d = ParentOf(fs, d))
        chain[n++] = d;
    for (int k = n - 1; k >= 0; k--) {
        path->depth += 1;
        path->elements[path->depth] = chain[k];
    }
}

// Falls back to the root on bad input, so the result can index directories directly.
int CurrentDirectory(int item, int drive)
{
    if (item < 0 || item >= MAX_ITEMS || !ValidDrive(drive))
        return 0;
    const DrivePath* path = &computerStates[item].drivePaths[drive];
    const int depth = path->depth < 0 ? 0 : path->depth > DRIVE_PATH_MAX_DEPTH ? DRIVE_PATH_MAX_DEPTH : path->depth;
    const int d = path->elements[depth];
    return d >= 0 && d < FILE_SYSTEM_MAX_DIRECTORIES ? d : 0;
}

void FormatDrivePath(int item, int drive, char* out, int size)
{
    VL_ASSERT(size > 0);
    char text[256];
    int n = std::snprintf(text, sizeof text, "%c:\\", 'A' + (drive >= 0 && drive < 26 ? drive : 0));
    const int f = GetDriveFileSystem(item, drive);
    if (f >= 0 && ValidDrive(drive)) {
        const FileSystem* fs = &fileSystems[f];
        const DrivePath* path = &computerStates[item].drivePaths[drive];
        const int depth = path->depth < 0 ? 0 : path->depth > DRIVE_PATH_MAX_DEPTH ? DRIVE_PATH_MAX_DEPTH : path->depth;
        // The prefix already ends in a backslash, so a separator is added from the second element
        // on.
        for (int k = 1; k <= depth; k++) {
            const int d = path->elements[k];
            if (d < 0 || d >= FILE_SYSTEM_MAX_DIRECTORIES)
                continue;
            char name[COMPUTER_DIRECTORY_NAME_SIZE + 1];
            std::memcpy(name, fs->directories[d].name, COMPUTER_DIRECTORY_NAME_SIZE);
            name[COMPUTER_DIRECTORY_NAME_SIZE] = 0;
            n += std::snprintf(text + n, sizeof text - (size_t)n, "%s%s", k > 1 ? "\\" : "", name);
        }
    }
    text[COMPUTER_LINE_TEXT] = 0;  // eight long names do not fit a line
    std::snprintf(out, (size_t)size, "%s", text);
}

// Reads an optional drive letter and path from line. Returns 1 when the path names a directory, 0
// when a name has no match and -1 for an unusable drive or malformed path. On 0, directory is the
// last one reached and position the start of the unmatched name, so the caller can take it as a
// file. With C:\DOCS\A.TXT, where DOCS exists, that is DOCS and position 8.
int ParseDrivePath(int item, int* drive, int* directory, const char* line, int* position)
{
    int p = *position;
    if (p < 0)
        p = 0;
    // Reads past the command buffer give 0, so the look-aheads below end the path there.
    auto at = [&](int k) -> char { return k < COMPUTER_COMMAND_MAX ? line[k] : 0; };
    while (p < COMPUTER_COMMAND_MAX - 1 && at(p) == ' ')
        p++;
    char c = at(p);
    if (c >= 'a' && c <= 'z')
        c = (char)(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z' && at(p + 1) == ':') {
        *drive = c - 'A';
        p += 2;
    }
    *position = p;
    // Drive and position are already updated here, so a failure still tells the caller which drive
    // was named.
    const int f = (*drive == DRIVE_A || *drive == DRIVE_C) ? GetDriveFileSystem(item, *drive) : -1;
    if (f < 0)
        return -1;
    const FileSystem* fs = &fileSystems[f];
    int d = CurrentDirectory(item, *drive);
    *directory = d;
    if (at(p) == '\\') {
        d = 0;
        *directory = 0;
        p++;
    }
    for (;;) {
        *position = p;
        // A component of .. climbs one level, and at the root stays there. It must be followed by
        // a backslash or the end of the line, so ..X is refused.
        if (at(p) == '.') {
            if (at(p + 1) == '.') {
                const char after = at(p + 2);
                if (after != '\\' && after != 0)
                    return -1;
                d = ParentOf(fs, d);
                *directory = d;
                p += 2;
            } else {
                p += 1;
            }
            if (at(p) == '\\') {
                p++;
                continue;
            }
        }
        char name[COMPUTER_DIRECTORY_NAME_SIZE + 2];
        int length = 0;
        while (p + length < COMPUTER_COMMAND_MAX && at(p + length) != '\\' && at(p + length) != ' ' &&
               at(p + length) != 0) {
            if (length > COMPUTER_DIRECTORY_NAME_SIZE)
                return -1;
            name[length] = at(p + length);
            length++;
        }
        if (length > COMPUTER_DIRECTORY_NAME_SIZE)
            return -1;
        name[length] = 0;
        if (length == 0)
            return 1;
        const int found = FindComputerDirectory(f, d, name);
        if (found < 0)
            return 0;
        d = found;
        *directory = d;
        if (at(p + length) == '\\') {
            p += length + 1;
            continue;
        }
        // The last name is a directory; position still marks its start, not its end.
        return 1;
    }
}
