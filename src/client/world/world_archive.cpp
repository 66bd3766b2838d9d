// The world archive (see "world/world_archive.h").
//
// Sections:
//   OPEN AND CLOSE  header and directory
//   SEEKING         finding a section
//   WRITING         appending sections
//   CITY TEXTURES   the city-texture section and its PNG blocks
#include "world/world_archive.h"

#include "foundation/invariant.h"
#include "foundation/safe_file.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "world/block_file.h"
#include "world/building_file.h"

// Static storage starts zeroed, so both block pointers are null and both lengths 0 until a section
// is read; freeing an untouched element is therefore harmless.
CityTexturePng cityTexturePngs[MAX_CITY_TEXTURES];

// The table has MAX_WORLD_ARCHIVES = 1 element, so 0 is the one handle that passes.
static int ValidHandle(int handle)
{
    return handle >= 0 && handle < MAX_WORLD_ARCHIVES;
}

// ===========================================================================
// OPEN AND CLOSE
// ===========================================================================

static void StreamArchiveHeader(BinaryStream* s, WorldArchiveHeader* h)
{
    StreamUint32(s, &h->magic);
    StreamInt32(s, &h->directoryOffset);
    StreamInt32(s, &h->entryCount);
}

// The order of these calls is the file layout, for reading and writing alike: 4 + 4 + 4 + 52 = 64
// bytes, which must stay equal to WORLD_ARCHIVE_ENTRY_BYTES because the directory's end is
// computed from that constant.
static void StreamArchiveEntry(BinaryStream* s, WorldArchiveEntry* e)
{
    StreamUint32(s, &e->tag);
    StreamInt32(s, &e->offset);
    StreamInt32(s, &e->size);
    StreamName(s, e->name, WORLD_ARCHIVE_NAME_SIZE);
}

// Abandons whatever the handle holds without saving it. The entries keep their old contents;
// setting entryCount to 0 is what hides them from the search.
static void DropArchive(WorldArchive* a)
{
    if (a->file)
        std::fclose(a->file);
    a->file = nullptr;
    FreeByteBuffer(&a->output);
    a->outputPath[0] = '\0';
    a->writeMode = 0;
    a->header.entryCount = 0;
}

void ResetWorldArchives()
{
    for (WorldArchive& a : worldArchives) {
        DropArchive(&a);
        std::memset(&a, 0, sizeof(a));
    }
}

// Once the argument check passes, the handle owns the file and each refusal closes it through
// DropArchive. When that check itself fails, the file stays open and remains the caller's.
int AttachWorldArchive(int handle, FILE* file, const char* name)
{
    if (!ValidHandle(handle) || !file)
        return 0;
    WorldArchive* a = &worldArchives[handle];
    a->file = file;
    a->writeMode = 0;
    a->header.entryCount = 0;

    const int64_t fileSize = GetFileSize(file);
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    // The header is read into a local copy, so a->header.entryCount stays 0 until the whole
    // directory has been accepted.
    WorldArchiveHeader h{};
    StreamArchiveHeader(&s, &h);
    if (s.error || h.magic != WORLD_ARCHIVE_MAGIC) {
        DropArchive(a);
        LogWorldFileProblem("world archive %.128s refused: %s", name, s.error ? "it is shorter than the archive header" : "it does not begin with the archive header");
        return 0;
    }
    // Computed in 64 bits because both values come from the file and the product can exceed an
    // int32. With 3 entries at byte 1012 the directory ends at 1012 + 3 * 64 = 1204.
    const int64_t directoryEnd = (int64_t)h.directoryOffset + (int64_t)h.entryCount * WORLD_ARCHIVE_ENTRY_BYTES;
    // The seek stands last in the chain, so it runs only for an offset that passed the range
    // checks, and it leaves the file at the first entry for the loop below.
    if (h.entryCount < 0 || h.entryCount > MAX_WORLD_ARCHIVE_ENTRIES || h.directoryOffset < WORLD_ARCHIVE_HEADER_BYTES ||
        directoryEnd > fileSize || std::fseek(file, h.directoryOffset, SEEK_SET) != 0) {
        DropArchive(a);
        if (h.directoryOffset < WORLD_ARCHIVE_HEADER_BYTES)
            LogWorldFileProblem("world archive %.128s refused: its directory at byte %d lies in the archive header",
                                name, (int)h.directoryOffset);
        else
            LogWorldFileProblem("world archive %.128s refused: its directory of %d entries at byte %d does not fit "
                                "in its %lld bytes", name, (int)h.entryCount, (int)h.directoryOffset,
                                (long long)fileSize);
        return 0;
    }
    BeginFileReader(&s, file, directoryEnd);
    for (int32_t i = 0; i < h.entryCount && !s.error; ++i) {
        WorldArchiveEntry& e = a->entries[i];
        StreamArchiveEntry(&s, &e);
        // The sum is widened first: an offset of 2147483647 with a size of 1 would overflow in 32
        // bits. Failing the stream ends the loop and leads to the refusal below.
        if (e.offset < 0 || e.size < 0 || (int64_t)e.offset + e.size > fileSize)
            FailStream(&s);
    }
    if (s.error) {
        DropArchive(a);
        LogWorldFileProblem("world archive %.128s refused: a directory entry lies outside its %lld bytes", name,
                            (long long)fileSize);
        return 0;
    }
    a->header = h;
    return 1;
}

int OpenWorldArchiveAt(int handle, const char* path, int writeMode)
{
    if (!ValidHandle(handle))
        return 0;
    WorldArchive* a = &worldArchives[handle];
    // Closing a handle that was open for writing saves its archive to the old path; a failure of
    // that save does not stop the new open.
    if (a->file || a->writeMode)
        CloseWorldArchive(handle);
    // CloseWorldArchive keeps the directory of a read handle, so it is cleared here; otherwise a
    // failed open would leave the previous archive's entries counted.
    DropArchive(a);
    if (!writeMode) {
        // No archive is no error (a map may have none); anything else that
        // is not a readable file is refused with what it is.
        const char* why = nullptr;
        FILE* file = path ? OpenDataFile(path, INT32_MAX, &why) : nullptr;
        if (file == nullptr && why != nullptr)
            LogFileRefusal("world archive", path, why);
        return file ? AttachWorldArchive(handle, file, path) : 0;
    }

    if (!path || !path[0] || std::strlen(path) >= (size_t)WORLD_ARCHIVE_PATH_SIZE) {
        LogWorldFileProblem("world archive: refused the path \"%.64s\"", path ? path : "");
        return 0;
    }
    std::memcpy(a->outputPath, path, std::strlen(path) + 1);
    a->writeMode = 1;
    a->header.magic = WORLD_ARCHIVE_MAGIC;
    // An empty archive has its directory straight after the header. Each added section moves this
    // offset on by the size of its body.
    a->header.directoryOffset = WORLD_ARCHIVE_HEADER_BYTES;
    a->header.entryCount = 0;
    BinaryStream s;
    BeginMemoryWriter(&s, &a->output);
    // Writing the header now reserves its 12 bytes, so the first section body starts at byte 12.
    // The offset and count written here are provisional and are overwritten when the archive is
    // saved.
    StreamArchiveHeader(&s, &a->header);
    if (s.error) {
        DropArchive(a);
        LogWorldFileProblem("world archive: no memory to build %s", path);
        return 0;
    }
    return 1;
}

// The header words and the directory go into the archive built in memory,
// which is then saved in one go.
static int SaveBuiltArchive(WorldArchive* a)
{
    BinaryStream s;
    // Byte 4 is just past the magic, which already has its final value; only the two words after
    // it are rewritten.
    BeginMemoryWriterAt(&s, &a->output, 4);
    StreamInt32(&s, &a->header.directoryOffset);
    StreamInt32(&s, &a->header.entryCount);
    if (s.error)
        return 0;
    // The directory follows the last body: each added section moves both.
    VL_ASSERT(a->output.size == a->header.directoryOffset);
    BeginMemoryWriterAt(&s, &a->output, a->header.directoryOffset);
    for (int32_t i = 0; i < a->header.entryCount && i < MAX_WORLD_ARCHIVE_ENTRIES; ++i)
        StreamArchiveEntry(&s, &a->entries[i]);
    if (s.error) {
        LogWorldFileProblem("world archive: could not lay out the directory of %s", a->outputPath);
        return 0;
    }
    return ZDSaveFile(a->outputPath, a->output.data, (size_t)a->output.size, SAVE_MODE_SHARED);
}

// Closing a handle that is not open counts as success. After a failed save the built archive is
// freed all the same, so the caller cannot retry by closing again.
int CloseWorldArchive(int handle)
{
    if (!ValidHandle(handle))
        return 0;
    WorldArchive* a = &worldArchives[handle];
    if (!a->file && !a->writeMode)
        return 1;
    int ok = 1;
    if (a->writeMode)
        ok = SaveBuiltArchive(a);
    if (a->file && std::fclose(a->file) != 0)
        ok = 0;
    // The header and entries are left alone, so the directory can still be inspected after the
    // close, but seeking and section reads refuse because the file is null.
    a->file = nullptr;
    FreeByteBuffer(&a->output);
    a->outputPath[0] = '\0';
    a->writeMode = 0;
    return ok;
}

// ===========================================================================
// SEEKING
// ===========================================================================

static int FindArchiveEntry(const WorldArchive* a, const char* name, uint32_t tag)
{
    const int32_t count = a->header.entryCount < MAX_WORLD_ARCHIVE_ENTRIES ? a->header.entryCount
                                                                           : MAX_WORLD_ARCHIVE_ENTRIES;
    // The first match wins: of two entries with the same tag and name, the later one is not found
    // by this search.
    for (int32_t i = 0; i < count; ++i) {
        const WorldArchiveEntry& e = a->entries[i];
        if (e.tag == tag && std::strncmp(e.name, name, WORLD_ARCHIVE_NAME_SIZE) == 0)
            return i;
    }
    return -1;
}

int SeekWorldArchiveEntry(int handle, const char* name, uint32_t tag)
{
    if (!ValidHandle(handle) || !name)
        return -1;
    const WorldArchive* a = &worldArchives[handle];
    if (!a->file || a->writeMode)
        return -1;
    const int entry = FindArchiveEntry(a, name, tag);
    // The entry number is tested before it is used as an index, so a failed search does not touch
    // the entries or move the file.
    if (entry < 0 || std::fseek(a->file, a->entries[entry].offset, SEEK_SET) != 0) {
        LogWorldFileProblem("world archive: no section \"%.64s\" with tag 0x%08X", name, (unsigned)tag);
        return -1;
    }
    return entry;
}

int BeginWorldArchiveSection(BinaryStream* s, int handle, int entry)
{
    // The stream is marked failed before any check, so a caller that ignores a return of 0 holds a
    // reader already in error rather than an uninitialised one.
    std::memset(s, 0, sizeof(*s));
    s->error = 1;
    if (!ValidHandle(handle))
        return 0;
    const WorldArchive* a = &worldArchives[handle];
    if (!a->file || a->writeMode || entry < 0 || entry >= a->header.entryCount || entry >= MAX_WORLD_ARCHIVE_ENTRIES)
        return 0;
    const WorldArchiveEntry& e = a->entries[entry];
    if (std::fseek(a->file, e.offset, SEEK_SET) != 0)
        return 0;
    // The limit is a file position, not a length: a body of 100 bytes at offset 12 is bounded at
    // 112.
    BeginFileReader(s, a->file, (int64_t)e.offset + e.size);
    return s->error ? 0 : 1;
}

// ===========================================================================
// WRITING
// ===========================================================================

int AddWorldArchiveEntry(int handle, const char* name, uint32_t tag, const void* data)
{
    if (!ValidHandle(handle))
        return 0;
    WorldArchive* a = &worldArchives[handle];
    if (!a->writeMode)
        return 0;
    // The name must be shorter than the 52-byte field so that its terminator fits too.
    if (!name || std::strlen(name) >= (size_t)WORLD_ARCHIVE_NAME_SIZE) {
        LogWorldFileProblem("world archive: refused the section name \"%.64s\"", name ? name : "");
        return 0;
    }
    if (a->header.entryCount < 0 || a->header.entryCount >= MAX_WORLD_ARCHIVE_ENTRIES) {
        LogWorldFileProblem("world archive: directory full, \"%s\" left out", name);
        return 0;
    }
    // The body is appended at the current end of the archive, which equals header.directoryOffset
    // between calls.
    const int64_t offset = a->output.size;
    BinaryStream s;
    BeginMemoryWriter(&s, &a->output);
    // The cast drops const because the building serializer takes a non-const asset. A building or
    // city texture without data fails the stream, which leads to the rollback below.
    if (tag == ARCHIVE_TAG_BLOCK)
        SerializeBlockSection(&s);
    else if (tag == ARCHIVE_TAG_BUILDING)
        data ? (void)SerializeBuildingSection(static_cast<BuildingAsset*>(const_cast<void*>(data)), &s)
             : FailStream(&s);
    else if (tag == ARCHIVE_TAG_CITY_TEXTURE)
        data ? (void)SerializeCityTextureSection(*static_cast<const int32_t*>(data), &s) : FailStream(&s);
    if (s.error) {
        // Take the partial body back so that the next section starts where
        // this one would have.
        a->output.size = offset;
        LogWorldFileProblem("world archive: could not write section \"%s\"", name);
        return 0;
    }
    WorldArchiveEntry& e = a->entries[a->header.entryCount];
    std::memset(&e, 0, sizeof(e));
    e.tag = tag;
    SetNameBlock(e.name, WORLD_ARCHIVE_NAME_SIZE, name);
    e.offset = (int32_t)offset;
    // The writer's position counts from the start of the archive. A first body of 100 bytes has
    // offset 12 and ends at 112, giving size 100 and moving directoryOffset from 12 to 112.
    e.size = (int32_t)(s.position - offset);
    a->header.directoryOffset += e.size;
    a->header.entryCount += 1;
    return 1;
}

// ===========================================================================
// CITY TEXTURES
// ===========================================================================

static void FreeCityTexturePng(CityTexturePng* p)
{
    std::free(p->colourPng);
    std::free(p->materialPng);
    std::memset(p, 0, sizeof(*p));
}

void ResetCityTexturePngs()
{
    for (CityTexturePng& p : cityTexturePngs)
        FreeCityTexturePng(&p);
}

// A PNG block of `size` bytes: written from, or read into a new block.
static void StreamPngBlock(BinaryStream* s, uint8_t** block, int32_t size)
{
    // A length of 0 leaves the pointer as it was; when reading, that is null, since the caller has
    // just freed the texture's blocks.
    if (size <= 0)
        return;
    // The new block is stored in the table before its bytes are read, so after a short read the
    // caller can still free it.
    if (!s->writing) {
        *block = static_cast<uint8_t*>(std::malloc((size_t)size));
        if (!*block) {
            FailStream(s);
            return;
        }
    }
    StreamBytes(s, *block, size);
}

int SerializeCityTextureSection(int32_t texture, BinaryStream* s)
{
    if (texture < 0 || texture >= MAX_CITY_TEXTURES) {
        FailStream(s);
        return 0;
    }
    CityTexturePng* p = &cityTexturePngs[texture];
    char name[CITY_TEXTURE_SECTION_NAME_SIZE] = {};
    if (s->writing) {
        // The reader ignores this name (the directory entry's counts); the
        // texture's own name is written, as text: whatever an older, longer
        // name left behind its terminator stays out of the file.
        const char* own = cityTextures[texture].name;
        // One byte longer than the name field, so a name that fills the field completely still
        // gets a terminator.
        char text[CITY_TEXTURE_NAME_SIZE + 1];
        std::memcpy(text, own, CITY_TEXTURE_NAME_SIZE);
        text[CITY_TEXTURE_NAME_SIZE] = '\0';
        SetNameBlock(name, CITY_TEXTURE_SECTION_NAME_SIZE, text);
        // A missing block is written with length 0, whatever its size field says, so the lengths
        // in the section match the bytes that follow.
        int32_t colourSize = p->colourPng ? p->colourPngSize : 0;
        int32_t materialSize = p->materialPng ? p->materialPngSize : 0;
        if (colourSize < 0 || materialSize < 0) {
            FailStream(s);
            return 0;
        }
        WriteStreamInt32(s, CITY_TEXTURE_SECTION_VERSION);
        StreamName(s, name, CITY_TEXTURE_SECTION_NAME_SIZE);
        StreamInt32(s, &colourSize);
        StreamInt32(s, &materialSize);
        StreamPngBlock(s, &p->colourPng, colourSize);
        StreamPngBlock(s, &p->materialPng, materialSize);
        return s->error ? 0 : 1;
    }

    const int32_t version = ReadStreamInt32(s);
    // Returning here leaves the texture's current blocks in place, since they are freed only after
    // the version is accepted.
    if (s->error || version != CITY_TEXTURE_SECTION_VERSION)
        return 0;
    StreamName(s, name, CITY_TEXTURE_SECTION_NAME_SIZE);
    int32_t colourSize = ReadStreamInt32(s);
    int32_t materialSize = ReadStreamInt32(s);
    FreeCityTexturePng(p);
    // Lengths are checked against the bytes left in the section before anything is allocated, and
    // added in 64 bits because two large int32 lengths could overflow. A refusal at this point
    // leaves the texture with no blocks.
    if (s->error || colourSize < 0 || materialSize < 0 ||
        (int64_t)colourSize + (int64_t)materialSize > StreamBytesLeft(s)) {
        FailStream(s);
        LogWorldFileProblem("world archive: refused a city-texture section (PNG lengths %d, %d)", (int)colourSize,
                            (int)materialSize);
        return 0;
    }
    StreamPngBlock(s, &p->colourPng, colourSize);
    StreamPngBlock(s, &p->materialPng, materialSize);
    if (s->error) {
        FreeCityTexturePng(p);
        return 0;
    }
    // The sizes are set only after both blocks were read in full, so a non-zero size goes with a
    // complete block.
    p->colourPngSize = colourSize;
    p->materialPngSize = materialSize;
    return 1;
}
