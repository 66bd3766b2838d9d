// The world archive: one archive file per map (test.qpx) with a directory of
// 64-byte entries naming each section by tag and name. This header holds the
// handle record and its table (which the block type setup reads to find and
// read the block sections), and the operations that open, seek, write and
// close an archive and read or write its city-texture sections.
#pragma once

#include <cstdint>
#include <cstdio>

#include "world/binary_io.h"
#include "world/mesh_tables.h"

constexpr int MAX_WORLD_ARCHIVE_ENTRIES = 16384;
constexpr int WORLD_ARCHIVE_NAME_SIZE = 52;
constexpr int MAX_WORLD_ARCHIVES = 1;
constexpr uint32_t WORLD_ARCHIVE_MAGIC = 0xC5F17E01u;

// Section tags.
constexpr uint32_t ARCHIVE_TAG_BLOCK = 0x585A0001u;
constexpr uint32_t ARCHIVE_TAG_BUILDING = 0x585A0002u;
constexpr uint32_t ARCHIVE_TAG_CITY_TEXTURE = 0x585A0004u;

struct WorldArchiveEntry
{
    uint32_t tag;
    int32_t offset;  // file position of the section body
    int32_t size;    // length of the body in bytes
    char name[WORLD_ARCHIVE_NAME_SIZE];  // NUL-terminated within the field
};

struct WorldArchiveHeader
{
    uint32_t magic;
    int32_t directoryOffset;
    int32_t entryCount;
};

constexpr int WORLD_ARCHIVE_PATH_SIZE = 1024;

struct WorldArchive
{
    FILE* file;         // reading: the open file; null otherwise
    int32_t writeMode;  // 1 while open for writing (the archive is then built in memory)
    WorldArchiveHeader header;
    WorldArchiveEntry entries[MAX_WORLD_ARCHIVE_ENTRIES];
    ByteBuffer output;  // writing: the archive so far, saved whole at close
    char outputPath[WORLD_ARCHIVE_PATH_SIZE];  // writing: where it is saved
};

// The handle table; every caller passes handle 0.
extern WorldArchive worldArchives[MAX_WORLD_ARCHIVES];

// ---------------------------------------------------------------------------
// Opening, directory and sections.
//
// File test.qpx: uint32 magic 0xC5F17E01, int32 directoryOffset, int32
// entryCount; the section bodies back to back from byte 12; the directory of
// entryCount 64-byte entries (tag, offset, size, name[52]) at
// directoryOffset = 12 + the sum of the section sizes.
// ---------------------------------------------------------------------------


constexpr char WORLD_ARCHIVE_FILE_NAME[] = "test.qpx";
constexpr int WORLD_ARCHIVE_HEADER_BYTES = 12;
constexpr int WORLD_ARCHIVE_ENTRY_BYTES = 64;
constexpr int32_t CITY_TEXTURE_SECTION_VERSION = 1;
constexpr int CITY_TEXTURE_SECTION_NAME_SIZE = 64;
constexpr int CITY_TEXTURE_SECTION_HEADER_BYTES = 76;

// Opens the archive at path. Writing: starts a new archive in memory (the
// file on disk is replaced only when CloseWorldArchive saves it whole, so an
// archive that cannot be written keeps the old one). Reading: reads and checks the header and the whole directory; a
// missing file, a wrong magic, or a directory that doesn't fit the file or
// the 16384 entries (or an entry whose body lies outside the file) leaves
// the handle closed with an empty directory (the last two with a log line).
// Returns 1 when the handle is open afterwards. An open handle is closed
// first.
int OpenWorldArchiveAt(int handle, const char* path, int writeMode);

// Takes over an already open file for reading (as OpenWorldArchiveAt does
// after opening it); name is the file's path, for the line that refuses it.
// Returns 1 when the directory was read.
int AttachWorldArchive(int handle, FILE* file, const char* name);

// Finishes a written archive (header words and directory) and saves it;
// closes a read handle's file, which keeps its directory. Returns 0 when
// the archive could not be saved (the old file is then unchanged).
int CloseWorldArchive(int handle);

// Closes every handle without saving and empties it (start-up state).
void ResetWorldArchives();

// In read mode, positions the file at the body of the first entry with this
// tag and exactly this name and returns the entry's number. No match (or no
// open read handle): -1, the file position is unchanged and one line is
// logged; the caller skips what it wanted to read.
int SeekWorldArchiveEntry(int handle, const char* name, uint32_t tag);

// A reader over the body of entry `entry` of an open read handle, positioned
// at its start and bounded by its size. Returns 1 when ready.
int BeginWorldArchiveSection(BinaryStream* s, int handle, int entry);

// Appends a section and its directory entry to a handle open for writing:
// ARCHIVE_TAG_BLOCK writes the block geometry tables, ARCHIVE_TAG_BUILDING
// the BuildingAsset that data points to, ARCHIVE_TAG_CITY_TEXTURE the city
// texture whose number the int32 at data holds; any other tag writes no body
// (size 0). A name longer than 51 characters or a full directory refuses the
// entry. Returns 1 when the entry was added.
int AddWorldArchiveEntry(int handle, const char* name, uint32_t tag, const void* data);

// The PNG files of each city texture (by CityTexture number) that the
// city-texture sections carry; the table owns the byte blocks.
struct CityTexturePng
{
    int32_t colourPngSize;
    uint8_t* colourPng;
    int32_t materialPngSize;
    uint8_t* materialPng;
};
extern CityTexturePng cityTexturePngs[MAX_CITY_TEXTURES];

// Reads or writes one city-texture section for CityTexture `texture`: int32
// 1, name[64], the two PNG lengths, then the two PNG files. Reading frees the
// texture's previous blocks, refuses lengths that don't fit the section and
// allocates nothing for a length of 0. Returns 1 when done; 0 for a texture
// number outside the table, a version other than 1, or a malformed section.
int SerializeCityTextureSection(int32_t texture, BinaryStream* s);

// Frees every city texture's PNG blocks.
void ResetCityTexturePngs();
