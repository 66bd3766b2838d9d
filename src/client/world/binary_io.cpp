// Bounded little-endian binary streams (see the header).
//
// Sections:
//   SETUP      beginning readers and writers
//   RAW BYTES  the one place that touches the file or memory
//   FIELDS     integers, floats, arrays, names, counts
//   NAMES      safe path names and problem reports
#include "world/binary_io.h"

#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/safe_file.h"

// ===========================================================================
// SETUP
// ===========================================================================

int64_t GetFileSize(FILE* file)
{
    if (!file)
        return -1;
    // The current offset is put back after measuring, so a caller that has already read part of
    // the file can go on from where it was. A failed ftell at the end comes back as -1, the same
    // answer as the other failures.
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0)
        return -1;
    return size;
}

// Reading starts wherever the file stands now, and end is an absolute file offset, not a length.
// In a 1000-byte file standing at 100, an end of 400 leaves 300 bytes; an end of -1 or 5000
// becomes 1000.
void BeginFileReader(BinaryStream* s, FILE* file, int64_t end)
{
    std::memset(s, 0, sizeof(*s));
    s->file = file;
    if (!file) {
        s->error = 1;
        return;
    }
    const long here = std::ftell(file);
    const int64_t size = GetFileSize(file);
    if (here < 0 || size < 0) {
        s->error = 1;
        return;
    }
    s->position = here;
    s->end = (end < 0 || end > size) ? size : end;
}

// Null data or a size below 1 gives an empty stream, not an error: the error appears at the first
// read that wants a byte. The memory is borrowed, so it must outlive the stream.
void BeginMemoryReader(BinaryStream* s, const void* data, int64_t size)
{
    std::memset(s, 0, sizeof(*s));
    s->memory = static_cast<const uint8_t*>(data);
    s->end = (data && size > 0) ? size : 0;
}

void BeginMemoryWriterAt(BinaryStream* s, ByteBuffer* buffer, int64_t position)
{
    std::memset(s, 0, sizeof(*s));
    s->output = buffer;
    s->writing = 1;
    // A start beyond the buffer's size is refused because the gap would hold bytes nobody wrote. A
    // start inside it overwrites what is there, which lets a caller go back and fill in an earlier
    // field.
    if (!buffer || position < 0 || position > buffer->size) {
        s->error = 1;
        return;
    }
    s->position = position;
}

void BeginMemoryWriter(BinaryStream* s, ByteBuffer* buffer)
{
    BeginMemoryWriterAt(s, buffer, buffer ? buffer->size : 0);
}

void FreeByteBuffer(ByteBuffer* buffer)
{
    std::free(buffer->data);
    std::memset(buffer, 0, sizeof(*buffer));
}

int64_t StreamBytesLeft(const BinaryStream* s)
{
    if (s->writing || s->error || s->position >= s->end)
        return 0;
    return s->end - s->position;
}

// Sets the error with its first reason.
static void FailWith(BinaryStream* s, const char* problem)
{
    // A stream that failed without a reason, as writers do, gets none later either, since a later
    // message would describe a consequence and not the cause. StreamProblem then falls back to its
    // general text.
    if (!s->error && !s->problem)
        s->problem = problem;
    s->error = 1;
}

void FailStream(BinaryStream* s)
{
    FailWith(s, "it holds a value out of range");
}

const char* StreamProblem(const BinaryStream* s)
{
    return s->problem ? s->problem : "it could not be read";
}

void SkipStreamBytes(BinaryStream* s, int64_t count)
{
    if (s->writing || count <= 0)
        return;
    // Comparing with the difference avoids adding a count taken from a file to position, which
    // could overflow.
    if (s->error || count > s->end - s->position) {
        FailWith(s, "it ends early");
        return;
    }
    // The seek comes before position moves, so a failed seek leaves position unchanged.
    if (s->file && std::fseek(s->file, (long)(s->position + count), SEEK_SET) != 0) {
        FailWith(s, "it could not be read");
        return;
    }
    s->position += count;
}

// ===========================================================================
// RAW BYTES
// ===========================================================================

// Reads n bytes into out, or sets the error and zeroes out.
static void ReadRaw(BinaryStream* s, void* out, int64_t n)
{
    if (n <= 0)
        return;
    // The error is sticky: after the first failure each read gives zeros and position stays put.
    // Callers can therefore read a run of fields and check the error once at the end.
    if (s->error || n > s->end - s->position) {
        FailWith(s, "it ends early");
        std::memset(out, 0, (size_t)n);
        return;
    }
    // The read relies on the file already standing at position, so nothing else may move this FILE
    // while the stream is in use.
    if (s->file) {
        if (std::fread(out, 1, (size_t)n, s->file) != (size_t)n) {
            FailWith(s, "it could not be read");
            std::memset(out, 0, (size_t)n);
            return;
        }
    } else {
        std::memcpy(out, s->memory + s->position, (size_t)n);
    }
    s->position += n;
}

// Makes one growth fail on purpose. At -1 it is off; at 2 it lets two growths through, fails the
// third and is back at -1. Calls that fit the present capacity are not counted.
int byteBufferFailGrowAt = -1;

// Makes room for `need` bytes, doubling so that a file built field by field
// costs a few copies in all.
static int GrowBuffer(ByteBuffer* b, int64_t need)
{
    if (need <= b->capacity)
        return 1;
    if (byteBufferFailGrowAt >= 0 && byteBufferFailGrowAt-- == 0)
        return 0;
    if (need > BYTE_BUFFER_MAX)
        return 0;
    const int64_t FIRST_CAPACITY = 4096;
    // A need of 10000 on an empty buffer goes 4096, 8192, 16384. Above half the maximum the step
    // goes straight to the maximum, so doubling cannot overflow, and the loop ends because need
    // was checked against that maximum.
    int64_t capacity = b->capacity > 0 ? b->capacity : FIRST_CAPACITY;
    while (capacity < need)
        capacity = capacity > BYTE_BUFFER_MAX / 2 ? BYTE_BUFFER_MAX : capacity * 2;
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(b->data, (size_t)capacity));
    // When realloc fails the old block is still valid and still owned by the buffer, so data and
    // capacity stay as they were.
    if (!grown)
        return 0;
    b->data = grown;
    b->capacity = capacity;
    return 1;
}

static void WriteRaw(BinaryStream* s, const void* bytes, int64_t n)
{
    if (n <= 0 || s->error)
        return;
    ByteBuffer* b = s->output;
    if (!b || s->position > BYTE_BUFFER_MAX - n || !GrowBuffer(b, s->position + n)) {
        s->error = 1;
        return;
    }
    std::memcpy(b->data + s->position, bytes, (size_t)n);
    s->position += n;
    // Size only rises. Writing 4 bytes at 20 in a 100-byte buffer leaves the size at 100.
    if (s->position > b->size)
        b->size = s->position;
}

static void MoveRaw(BinaryStream* s, void* bytes, int64_t n)
{
    if (s->writing)
        WriteRaw(s, bytes, n);
    else
        ReadRaw(s, bytes, n);
}

static uint32_t DecodeWord(const uint8_t* b)
{
    // Each byte is widened to unsigned before its shift, since a top byte of 128 or more would
    // otherwise be shifted into the sign of an int. Bytes 1, 2, 0, 0 give 513.
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

static void EncodeWord(uint8_t* b, uint32_t w)
{
    b[0] = (uint8_t)w;
    b[1] = (uint8_t)(w >> 8);
    b[2] = (uint8_t)(w >> 16);
    b[3] = (uint8_t)(w >> 24);
}

// ===========================================================================
// FIELDS
// ===========================================================================

void StreamUint32(BinaryStream* s, uint32_t* value)
{
    uint8_t b[4];
    if (s->writing) {
        EncodeWord(b, *value);
        WriteRaw(s, b, 4);
    } else {
        ReadRaw(s, b, 4);
        *value = DecodeWord(b);
    }
}

void StreamInt32(BinaryStream* s, int32_t* value)
{
    uint32_t w = (uint32_t)*value;
    StreamUint32(s, &w);
    *value = (int32_t)w;
}

void StreamFloat32(BinaryStream* s, float* value)
{
    // The bits travel unchanged through an integer word, so negative zero and NaN survive, and a
    // failed read gives 0.0.
    uint32_t w;
    std::memcpy(&w, value, 4);
    StreamUint32(s, &w);
    std::memcpy(value, &w, 4);
}

void StreamVec3(BinaryStream* s, Vec3* value)
{
    StreamFloat32(s, &value->x);
    StreamFloat32(s, &value->y);
    StreamFloat32(s, &value->z);
}

// Arrays move through a small buffer so that a large table costs one file
// call per few thousand values instead of one per value.
static const int ARRAY_CHUNK_BYTES = 8192;

void StreamInt32Array(BinaryStream* s, int32_t* values, int64_t count)
{
    // A little-endian host reads the file's words as they are.
    if constexpr (std::endian::native == std::endian::little) {
        // One read covers the whole array, so a stream that is too short zeroes all of it.
        if (!s->writing) {
            ReadRaw(s, values, 4 * count);
            return;
        }
    }
    uint8_t buffer[ARRAY_CHUNK_BYTES];
    const int64_t perChunk = ARRAY_CHUNK_BYTES / 4;
    for (int64_t done = 0; done < count; done += perChunk) {
        // The last chunk takes the remainder: 5000 values go as 2048, 2048 and 904.
        const int64_t n = count - done < perChunk ? count - done : perChunk;
        if (s->writing) {
            for (int64_t i = 0; i < n; ++i)
                EncodeWord(buffer + 4 * i, (uint32_t)values[done + i]);
            WriteRaw(s, buffer, 4 * n);
        } else {
            ReadRaw(s, buffer, 4 * n);
            for (int64_t i = 0; i < n; ++i)
                values[done + i] = (int32_t)DecodeWord(buffer + 4 * i);
        }
    }
}

void StreamInt16Array(BinaryStream* s, int16_t* values, int64_t count)
{
    uint8_t buffer[ARRAY_CHUNK_BYTES];
    const int64_t perChunk = ARRAY_CHUNK_BYTES / 2;
    for (int64_t done = 0; done < count; done += perChunk) {
        const int64_t n = count - done < perChunk ? count - done : perChunk;
        if (s->writing) {
            for (int64_t i = 0; i < n; ++i) {
                const uint16_t h = (uint16_t)values[done + i];
                buffer[2 * i] = (uint8_t)h;
                buffer[2 * i + 1] = (uint8_t)(h >> 8);
            }
            WriteRaw(s, buffer, 2 * n);
        } else {
            ReadRaw(s, buffer, 2 * n);
            // Going through uint16_t brings the sign back: bytes 255 and 255 make 65535, stored as
            // -1.
            for (int64_t i = 0; i < n; ++i)
                values[done + i] = (int16_t)(uint16_t)(buffer[2 * i] | buffer[2 * i + 1] << 8);
        }
    }
}

void StreamBytes(BinaryStream* s, void* bytes, int64_t count)
{
    MoveRaw(s, bytes, count);
}

void StreamName(BinaryStream* s, char* block, int32_t size)
{
    if (size <= 0)
        return;
    if (s->writing) {
        // The whole block is written, including what follows the terminator, so it needs size - 1
        // readable bytes. Filling it with SetNameBlock keeps old memory out of the output.
        WriteRaw(s, block, size - 1);
        const char zero = 0;
        WriteRaw(s, &zero, 1);
    } else {
        ReadRaw(s, block, size);
        block[size - 1] = '\0';
    }
}

void SetNameBlock(char* block, int32_t size, const char* text)
{
    if (!block || size <= 0)
        return;
    // Clearing first means text must not point into block. With size 8, "abcdefghij" is cut to
    // "abcdefg" and its terminator.
    std::memset(block, 0, (size_t)size);
    if (text)
        std::memcpy(block, text, strnlen(text, (size_t)size - 1));
}

int32_t StreamCount(BinaryStream* s, int32_t* count, int32_t capacity, int64_t recordBytes)
{
    if (s->writing) {
        if (*count < 0 || *count > capacity) {
            s->error = 1;
            return 0;
        }
        StreamInt32(s, count);
        return s->error ? 0 : *count;
    }
    StreamInt32(s, count);
    const int32_t n = *count;
    // A count is accepted only if its records could fit in the bytes left: 100 records of 12 bytes
    // need 1200. This bounds what a caller allocates from it. A recordBytes of 0 skips that test.
    // The result 0 also stands for failure, so the error flag tells the two apart.
    if (s->error || n < 0 || n > capacity || (recordBytes > 0 && (int64_t)n * recordBytes > StreamBytesLeft(s))) {
        FailWith(s, n < 0 || n > capacity ? "it holds a count out of range" : "it ends early");
        *count = 0;
        return 0;
    }
    return n;
}

int32_t ReadStreamInt32(BinaryStream* s)
{
    int32_t v = 0;
    StreamInt32(s, &v);
    return v;
}

void WriteStreamInt32(BinaryStream* s, int32_t value)
{
    // The direction comes from the stream: on a reader this would consume four bytes and drop
    // them.
    StreamInt32(s, &value);
}

// ===========================================================================
// NAMES
// ===========================================================================

int32_t worldFileProblemCount;
char lastWorldFileProblem[WORLD_FILE_PROBLEM_SIZE];

int IsSafeFileName(const char* name)
{
    // Refusing a leading dot rules out "." and "..", and the character set below has no slash,
    // backslash or colon, so the name stays a single path component.
    if (!name || name[0] == '\0' || name[0] == '.')
        return 0;
    int n = 0;
    for (; name[n] != '\0'; ++n) {
        if (n >= MAX_SAFE_FILE_NAME)
            return 0;
        const char c = name[n];
        const int ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '.' || c == '-';
        if (!ok)
            return 0;
    }
    return 1;
}

void LogWorldFileProblem(const char* format, ...)
{
    char line[WORLD_FILE_PROBLEM_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    ++worldFileProblemCount;
    std::memcpy(lastWorldFileProblem, line, sizeof(line));
    // The finished line is passed as an argument, not as the format, because a path in it may
    // contain a percent sign.
    if (vl_debug_is_ready())
        vl_debug_log("%s", line);
    else
        std::fprintf(stderr, "%s\n", line);
}

namespace {

// Hashes of the paths refused since the last reset (FNV-1a, 64 bits): a
// path's second refusal is not told again.
uint64_t refusedPaths[REFUSED_PATHS_KEPT];
int refusedPathCount;
char dataFileProblem[WORLD_FILE_PROBLEM_SIZE];

uint64_t HashPath(const char* path)
{
    uint64_t h = 14695981039346656037ull;
    for (const char* p = path; *p; p++)
        h = (h ^ (uint8_t)*p) * 1099511628211ull;
    return h;
}

}  // namespace

FILE* OpenDataFile(const char* path, int64_t maxBytes, const char** why)
{
    *why = nullptr;
    FILE* file = ZDOpenRegularFile(path);
    if (!file) {
        // errno is copied at once, before another library call can change it. A missing file
        // returns null with no reason set, which is how callers tell absent from refused.
        const int error = errno;
        if (error == ENOENT)
            return nullptr;
        if (error == EISDIR)
            *why = "it is a folder";
        else if (error == EINVAL)
            *why = "it is not a regular file";
        else {
            std::snprintf(dataFileProblem, sizeof dataFileProblem, "it cannot be read (%s)", std::strerror(error));
            *why = dataFileProblem;
        }
        return nullptr;
    }
    const int64_t size = GetFileSize(file);
    if (size < 0) {
        std::fclose(file);
        *why = "it could not be read";
        return nullptr;
    }
    // A file of exactly maxBytes is accepted. The reason text lives in a shared buffer, so it
    // holds only until a later refusal here rewrites it.
    if (size > maxBytes) {
        std::fclose(file);
        std::snprintf(dataFileProblem, sizeof dataFileProblem, "it has %lld bytes, more than its format holds",
                      (long long)size);
        *why = dataFileProblem;
        return nullptr;
    }
    return file;
}

void LogFileRefusal(const char* kind, const char* path, const char* why)
{
    const uint64_t h = HashPath(path ? path : "");
    // Only the path is compared, so a second refusal for a different reason is also silent and
    // does not raise the problem count.
    for (int i = 0; i < refusedPathCount; i++)
        if (refusedPaths[i] == h)
            return;
    // Once the table is full, new paths are still logged, but on each refusal.
    if (refusedPathCount < REFUSED_PATHS_KEPT)
        refusedPaths[refusedPathCount++] = h;
    LogWorldFileProblem("%s %s refused: %s", kind, path ? path : "", why ? why : "it could not be read");
}

void ResetWorldFileProblems()
{
    worldFileProblemCount = 0;
    lastWorldFileProblem[0] = '\0';
    // Dropping the count is enough, since hashes beyond it are never compared.
    refusedPathCount = 0;
}
