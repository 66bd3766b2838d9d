// The drawing layer's GL program kept as the driver's binary: the file's
// layout, its checks, and the load and save around the driver.

#include "draw/program_binary.h"

#include "draw/gl.h"
#include "foundation/debug_console.h"
#include "foundation/safe_file.h"
#include "foundation/scan.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Wraps a linked GL program's driver binary in a 32-byte header and, at a later start, gives it
// back to the driver if the header, checksum and key still hold. Saving lets the driver write
// straight behind the header space in programBinaryFile, then encodes the header in place and
// writes the file. Loading reads into the same buffer, decodes it and passes the payload to
// glProgramBinary. Because load and save share that one static buffer, they must not overlap in
// time or run from two threads.
char programBinaryPath[PATH_TEXT_SIZE];
// Neither the load nor the save below sets this; they report through their return values.
int batchProgramFromBinary;

namespace {

const uint8_t PROGRAM_BINARY_MAGIC[4] = {'V', 'L', 'P', 'B'};
constexpr uint64_t FNV64_PRIME = 0x100000001b3ull;

// The file being read or written: one at a time, never on the stack (a
// quarter of a megabyte).
uint8_t programBinaryFile[PROGRAM_BINARY_FILE_MAX];

// Shifting fixes the byte order whatever the machine's own: 0x12345678 is written as 78 56 34 12.
// The reads below must mirror it.
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

void PutU64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p)
{
    // Starts at the highest byte, so 78 56 34 12 builds 0x12, 0x1234, 0x123456, then 0x12345678.
    // Going bytewise also means p needs no alignment.
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

uint64_t GetU64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

// Gives the words for the log line. Call it only with a verdict other than PROGRAM_BINARY_GOOD,
// which would fall into the default and read as damaged.
const char* RefusalReason(int verdict)
{
    switch (verdict) {
    case PROGRAM_BINARY_OTHER_LAYOUT:
        return "of another layout";
    case PROGRAM_BINARY_STALE:
        return "made for other shaders or another driver";
    default:
        return "damaged";
    }
}

}  // namespace

// The result can be fed back in as hash, so hashing "a" and then "b" equals hashing "ab" in one
// call. The product wraps modulo 2^64, and a size of 0 returns hash unchanged without reading
// data.
uint64_t ZDFnv1a64(uint64_t hash, const void* data, size_t size)
{
    const uint8_t* p = (const uint8_t*)data;
    for (size_t i = 0; i < size; i++) {
        hash ^= p[i];
        hash *= FNV64_PRIME;
    }
    return hash;
}

uint64_t ZDProgramBinaryKey(const char* const* texts, int count)
{
    uint64_t hash = FNV64_OFFSET_BASIS;
    const uint8_t zero = 0;
    for (int i = 0; i < count; i++) {
        const char* text = texts[i] != nullptr ? texts[i] : "";
        // strlen leaves out the terminator, so the zero is hashed separately: "ab", "c" goes in as
        // a b 0 c 0, but "a", "bc" as a 0 b c 0.
        hash = ZDFnv1a64(hash, text, std::strlen(text));
        hash = ZDFnv1a64(hash, &zero, 1);
    }
    return hash;
}

int32_t ZDEncodeProgramBinary(uint8_t* out, int32_t capacity, uint64_t key, uint32_t format, const uint8_t* binary,
                              int32_t length)
{
    // length is bounded before it is added to the header size, so the sum cannot overflow.
    if (length <= 0 || length > PROGRAM_BINARY_MAX_BYTES || capacity < PROGRAM_BINARY_HEADER_BYTES + length)
        return 0;
    std::memcpy(out, PROGRAM_BINARY_MAGIC, 4);
    PutU32(out + 4, PROGRAM_BINARY_VERSION);
    PutU64(out + 8, key);
    PutU32(out + 16, format);
    PutU32(out + 20, (uint32_t)length);
    PutU64(out + 24, ZDFnv1a64(FNV64_OFFSET_BASIS, binary, (size_t)length));
    // The save passes a binary that already lies at this very place in out, where memcpy would not
    // be allowed. The header writes above end at byte 31 and leave such a binary intact.
    std::memmove(out + PROGRAM_BINARY_HEADER_BYTES, binary, (size_t)length);
    return PROGRAM_BINARY_HEADER_BYTES + length;
}

int ZDDecodeProgramBinary(const uint8_t* file, int32_t size, uint64_t key, uint32_t* format, int32_t* offset,
                          int32_t* length)
{
    if (size < PROGRAM_BINARY_HEADER_BYTES || std::memcmp(file, PROGRAM_BINARY_MAGIC, 4) != 0)
        return PROGRAM_BINARY_DAMAGED;
    if (GetU32(file + 4) != PROGRAM_BINARY_VERSION)
        return PROGRAM_BINARY_OTHER_LAYOUT;
    // The length stays unsigned until it has been bounded, so a stored 0xFFFFFFFF is too large
    // rather than -1. The sizes must match exactly: a 5000-byte binary needs a file of 5032 bytes.
    const uint32_t stored = GetU32(file + 20);
    if (stored == 0 || stored > (uint32_t)PROGRAM_BINARY_MAX_BYTES ||
        (int64_t)size != (int64_t)PROGRAM_BINARY_HEADER_BYTES + stored)
        return PROGRAM_BINARY_DAMAGED;
    const uint8_t* binary = file + PROGRAM_BINARY_HEADER_BYTES;
    // Must come after the length checks, which keep the hash from reading beyond the file's bytes.
    if (GetU64(file + 24) != ZDFnv1a64(FNV64_OFFSET_BASIS, binary, stored))
        return PROGRAM_BINARY_DAMAGED;
    // Compared last, so stale means an intact binary under another key. The three outputs are
    // written only past this point; on a refusal they keep the caller's values.
    if (GetU64(file + 8) != key)
        return PROGRAM_BINARY_STALE;
    *format = GetU32(file + 16);
    *offset = PROGRAM_BINARY_HEADER_BYTES;
    *length = (int32_t)stored;
    return PROGRAM_BINARY_GOOD;
}

int ZDLoadProgramBinary(uint32_t program, const char* path, uint64_t key)
{
    if (path == nullptr || path[0] == '\0' || programBinaryFormats <= 0)
        return 0;
    FILE* in = ZDOpenRegularFile(path);
    if (in == nullptr) {
        // No file yet is the first start's normal case.
        if (errno != ENOENT)
            vl_debug_log("Stored GL program %s not read: %s", path, std::strerror(errno));
        return 0;
    }
    // One byte more than a file may have tells a longer one apart.
    char* bytes = (char*)programBinaryFile;
    const size_t size = ZDReadFileBytes(in, bytes, sizeof programBinaryFile);
    std::fclose(in);
    uint32_t format = 0;
    int32_t offset = 0, length = 0;
    const int verdict =
        size >= sizeof programBinaryFile
            ? PROGRAM_BINARY_DAMAGED
            : ZDDecodeProgramBinary(programBinaryFile, (int32_t)size, key, &format, &offset, &length);
    if (verdict != PROGRAM_BINARY_GOOD) {
        vl_debug_log("Stored GL program %s refused (%s): compiling the shaders", path, RefusalReason(verdict));
        return 0;
    }
    glProgramBinary(program, (GLenum)format, programBinaryFile + offset, length);
    // Starting from GL_FALSE makes a query that fails count as a refusal.
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        // The refusal is handled here: its error flag (a format the driver
        // does not know is an invalid enum) must not be taken later for a
        // fault of whatever GL call checks the errors next.
        for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; i++) {
        }
        vl_debug_log("Stored GL program %s refused by the driver: compiling the shaders", path);
        return -1;
    }
    vl_debug_log("GL program taken from %s", path);
    return 1;
}

int ZDSaveProgramBinary(uint32_t program, const char* path, uint64_t key)
{
    if (path == nullptr || path[0] == '\0' || programBinaryFormats <= 0)
        return 0;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    // Checked before the driver writes: the space behind the header holds exactly
    // PROGRAM_BINARY_MAX_BYTES.
    if (length <= 0 || length > PROGRAM_BINARY_MAX_BYTES) {
        vl_debug_log("GL program binary of %d bytes not kept", (int)length);
        return 0;
    }
    uint8_t* binary = programBinaryFile + PROGRAM_BINARY_HEADER_BYTES;
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &written, &format, binary);
    // written stays 0 when the driver reports an error instead of a binary, so nothing is saved
    // then and an existing file is left as it was.
    if (written <= 0 || written > length)
        return 0;
    const int32_t size = ZDEncodeProgramBinary(programBinaryFile, (int32_t)sizeof programBinaryFile, key,
                                               (uint32_t)format, binary, written);
    return size > 0 && ZDSaveFile(path, programBinaryFile, (size_t)size, SAVE_MODE_PRIVATE);
}
