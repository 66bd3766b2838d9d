// Build-block files (see the header).
//
// Sections:
//   LAYOUT   the panel blocks, shared by reader and writer
//   FILES    one build block from or to its file
//   LISTING  the build-block folder of a map
#include "world/build_blocks.h"
#include "world/map_folder.h"

#include "foundation/safe_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

// ===========================================================================
// LAYOUT
// ===========================================================================

// A count of a panel list. Negative counts in a file mean "no entries" and
// are kept as 0; counts above the list's room refuse the file.
static int32_t StreamPanelCount(BinaryStream* s, int32_t* count, int32_t capacity)
{
    // The writer clamps a copy, so the record keeps its own count while the file gets one the
    // reader accepts: 20 quads are written as 16, and -3 as 0.
    if (s->writing) {
        int32_t n = *count < 0 ? 0 : *count;
        if (n > capacity)
            n = capacity;
        StreamInt32(s, &n);
        return n;
    }
    StreamInt32(s, count);
    if (*count < 0)
        *count = 0;
    // A count past the array would send the caller's loop beyond its end: 17 quads refuse the
    // file, 16 still load.
    if (*count > capacity) {
        FailStream(s);
        *count = 0;
    }
    return s->error ? 0 : *count;
}

// The same calls read or write according to the stream's mode, so their order is the file format:
// moving a field changes loading and saving together, and existing files no longer match.
static void StreamPanel(BinaryStream* s, BuildBlockPanel* p)
{
    StreamInt32(s, &p->kind);
    StreamFloat32(s, &p->openingOffset);
    StreamFloat32(s, &p->openingWidth);
    StreamFloat32(s, &p->openingBottom);
    StreamFloat32(s, &p->openingHeight);
    // Each count passes before its entries, because the reader needs it to know how many follow.
    // Slots past the count are not touched on reading, so users of a panel must stop at the count.
    const int32_t triples = StreamPanelCount(s, &p->tripleCount, PANEL_MAX_TRIPLES);
    for (int32_t i = 0; i < triples; ++i)
        StreamInt32Array(s, p->triples[i], 3);
    const int32_t quads = StreamPanelCount(s, &p->quadCount, PANEL_MAX_QUADS);
    for (int32_t i = 0; i < quads; ++i) {
        PanelQuad& q = p->quads[i];
        StreamInt32(s, &q.tag);
        StreamFloat32(s, &q.offset);
        StreamFloat32(s, &q.width);
        StreamFloat32(s, &q.bottom);
        StreamFloat32(s, &q.height);
    }
    const int32_t boxes = StreamPanelCount(s, &p->boxCount, PANEL_MAX_BOXES);
    for (int32_t i = 0; i < boxes; ++i) {
        PanelBox& b = p->boxes[i];
        StreamInt32(s, &b.type);
        StreamFloat32(s, &b.offset);
        StreamFloat32(s, &b.width);
        StreamFloat32(s, &b.bottom);
        StreamFloat32(s, &b.height);
    }
}

void StreamBuildBlockPanels(BinaryStream* s, BuildBlock* block)
{
    for (int p = 0; p < BUILD_BLOCK_PANELS; ++p)
        StreamPanel(s, &block->panels[p]);
}

// The version is checked before the block is touched. Later errors collect in the stream and are
// tested once at the end, so a result of 0 can leave the block partly overwritten.
int ReadBuildBlockFile(BinaryStream* s, BuildBlock* block)
{
    const int32_t version = ReadStreamInt32(s);
    if (s->error || version != BUILD_BLOCK_FILE_VERSION)
        return 0;
    StreamBuildBlockPanels(s, block);
    return s->error ? 0 : 1;
}

// ===========================================================================
// FILES
// ===========================================================================

static int FormatBuildBlockPath(char* path, int size, const char* name)
{
    if (!IsSafeFileName(name)) {
        LogWorldFileProblem("build block: refused the name \"%.64s\"", name ? name : "");
        return 0;
    }
    std::snprintf(path, (size_t)size, "buildblock/%s.wkl", name);
    return 1;
}

int LoadBuildBlock(const char* name, int32_t n)
{
    if (n < 0 || n >= MAX_BUILD_BLOCKS)
        return 0;
    char relative[64];
    char path[MAP_FOLDER_SIZE + 64];
    if (!FormatBuildBlockPath(relative, (int)sizeof(relative), name) ||
        !MapFilePath(path, (int)sizeof(path), relative))
        return 0;
    FILE* file = ZDOpenRegularFile(path);
    if (!file) {
        LogWorldFileProblem("build block: cannot open %s", path);
        return 0;
    }
    // Read into a scratch record so that a refused file leaves record n
    // exactly as it was.
    static BuildBlock scratch;
    // Starting from the present record keeps the slots beyond the new counts at their old values.
    // Being static, the scratch record of about 11 KB stays off the stack, but two loads must not
    // run at once.
    scratch = buildBlocks[n];
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    const int ok = ReadBuildBlockFile(&s, &scratch);
    std::fclose(file);
    if (!ok) {
        LogWorldFileProblem("build block: refused %s (wrong version, bad count or too short)", path);
        return 0;
    }
    // The file holds no name, so it comes from the argument, cut to 63 characters, once the panels
    // are accepted. A nonempty name marks the record as used.
    std::snprintf(scratch.name, sizeof(scratch.name), "%s", name);
    buildBlocks[n] = scratch;
    return 1;
}

int SaveBuildBlock(const char* name, int32_t n)
{
    if (n < 0 || n >= MAX_BUILD_BLOCKS)
        return 0;
    // Into the map folder the loader lists, so that the next load (the
    // level generation, the solo rebuild) reads what was saved.
    char relative[64];
    char path[MAP_FOLDER_SIZE + 64];
    if (!FormatBuildBlockPath(relative, (int)sizeof(relative), name) ||
        !MapFilePath(path, (int)sizeof(path), relative))
        return 0;
    // The whole file is laid out in memory first, so a failed layout leaves the file on disk as it
    // was. The record's own name is neither checked nor written.
    ByteBuffer bytes = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &bytes);
    WriteStreamInt32(&s, BUILD_BLOCK_FILE_VERSION);
    StreamBuildBlockPanels(&s, &buildBlocks[n]);
    int saved = 0;
    if (s.error)
        LogWorldFileProblem("build block: could not lay out %s (no memory)", path);
    else
        saved = ZDSaveFile(path, bytes.data, (size_t)bytes.size, SAVE_MODE_SHARED);
    FreeByteBuffer(&bytes);
    return saved;
}

// ===========================================================================
// LISTING
// ===========================================================================

static const int LISTED_NAME_SIZE = 256;
static const char BUILD_BLOCK_EXTENSION[] = ".wkl";

// The first MAX_BUILD_BLOCKS file names in byte order, kept sorted while the
// folder is read, so that the result never depends on the listing order.
static char listedFiles[MAX_BUILD_BLOCKS][LISTED_NAME_SIZE];
static int listedCount;

// Inserts into a sorted list: with a.wkl and c.wkl kept, b.wkl passes c.wkl and stops at 1, and
// c.wkl moves to 2. In byte order, capitals come before small letters.
static void KeepListedFile(const char* fileName)
{
    int at = listedCount;
    while (at > 0 && std::strcmp(fileName, listedFiles[at - 1]) < 0)
        --at;
    if (at >= MAX_BUILD_BLOCKS)
        return;
    // In a full list the shift ends at slot 63 and overwrites the last name, so the 64 smallest
    // remain whatever order they arrive in.
    const int last = listedCount < MAX_BUILD_BLOCKS ? listedCount : MAX_BUILD_BLOCKS - 1;
    for (int i = last; i > at; --i)
        std::memcpy(listedFiles[i], listedFiles[i - 1], LISTED_NAME_SIZE);
    std::snprintf(listedFiles[at], LISTED_NAME_SIZE, "%s", fileName);
    if (listedCount < MAX_BUILD_BLOCKS)
        ++listedCount;
}

// The build block's name: the file name up to its first dot.
static void CutAtFirstDot(char* out, int size, const char* fileName)
{
    int n = 0;
    while (fileName[n] != '\0' && fileName[n] != '.' && n < size - 1) {
        out[n] = fileName[n];
        ++n;
    }
    out[n] = '\0';
}

static int IsBuildBlockFile(const char* folder, const char* fileName)
{
    const size_t length = std::strlen(fileName);
    const size_t extension = sizeof(BUILD_BLOCK_EXTENSION) - 1;
    if (length <= extension || length >= (size_t)LISTED_NAME_SIZE ||
        std::strcmp(fileName + length - extension, BUILD_BLOCK_EXTENSION) != 0)
        return 0;
    char path[MAP_FOLDER_SIZE + LISTED_NAME_SIZE + 32];
    std::snprintf(path, sizeof(path), "%s/%s", folder, fileName);
    struct stat st;
    // Leaves out a folder whose name ends in .wkl; stat follows links, so a link to a regular file
    // counts.
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Listing and loading are separate passes because a record's number is its file's place in the
// sorted list, known only once the whole folder has been read.
void LoadBuildBlocks()
{
    // Done before the folder is looked up, so a missing folder leaves every record free. Only the
    // names are emptied; old panel data stays.
    for (BuildBlock& b : buildBlocks)
        b.name[0] = '\0';
    listedCount = 0;

    char FOLDER[MAP_FOLDER_SIZE + 16];
    if (!MapFilePath(FOLDER, (int)sizeof(FOLDER), "buildblock"))
        return;
    DIR* dir = opendir(FOLDER);
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (!IsBuildBlockFile(FOLDER, entry->d_name))
            continue;
        char name[LISTED_NAME_SIZE];
        CutAtFirstDot(name, (int)sizeof(name), entry->d_name);
        if (!IsSafeFileName(name)) {
            LogWorldFileProblem("build block: left out the file \"%.64s\"", entry->d_name);
            continue;
        }
        KeepListedFile(entry->d_name);
    }
    closedir(dir);

    for (int i = 0; i < listedCount; ++i) {
        char name[LISTED_NAME_SIZE];
        CutAtFirstDot(name, (int)sizeof(name), listedFiles[i]);
        // A file that fails to load leaves record i with its empty name; the records after it keep
        // their numbers instead of moving down.
        LoadBuildBlock(name, i);
    }
}
