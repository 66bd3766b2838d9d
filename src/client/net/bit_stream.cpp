// Message bit stream.
//
// [SECTION] Header
// [SECTION] Writing
// [SECTION] Reading
//
// The end checks are bit exact: a field is written only when all of it fits
// in the send buffer and read only when all of it lies inside the received
// message, so no field ever reads the stale bytes of an older message that
// follow a short one. A bit field is written into the aligned 64-bit words
// that hold it (WriteBits is inline in the header) and read with one 64-bit
// load at its first byte; the last few bytes of a message are read byte by
// byte.
#include "net/bit_stream.h"

#include <cstring>

#include "foundation/invariant.h"

MessageStream sendStream;
MessageStream receiveStream;
uint32_t senderAddress;
uint16_t senderPort;
uint64_t senderPeer;

namespace {

// A field of at most 31 bits starting at bit 7 of a byte touches 5 bytes;
// one that starts this far from the end of its message always fits, and the
// 8 bytes a word load takes stay within data and slack.
constexpr int WORD_ROOM = 5;
static_assert(MESSAGE_BUFFER_SLACK >= 8 - WORD_ROOM);

uint64_t LoadWord(const uint8_t* at)
{
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

} // namespace

// [SECTION] Header

void PutMessageHeader(uint8_t* out, int type)
{
    std::memcpy(out, MESSAGE_MAGIC, MESSAGE_MAGIC_SIZE);
    out[MESSAGE_TYPE_OFFSET] = (uint8_t)type;
}

int HasMessageMagic(const uint8_t* data)
{
    return std::memcmp(data, MESSAGE_MAGIC, MESSAGE_MAGIC_SIZE) == 0;
}

// [SECTION] Writing

void BeginMessage(int type)
{
    PutMessageHeader(sendStream.data, type);
    BeginMessageAt(MESSAGE_HEADER_SIZE);
}

void BeginMessageAt(int32_t at)
{
    VL_ASSERT(at >= 0 && at <= MESSAGE_BUFFER_SIZE);
    sendStream.size = at;
    sendStream.writeBit = 0;
    sendStream.overflowed = 0;
}

// Refuses the field and every later one of this message.
static int RefuseWrite()
{
    sendStream.overflowed = 1;
    return 0;
}

int WriteBitsRefused(int n)
{
    if (!sendStream.overflowed && n <= 0 && sendStream.size < MESSAGE_BUFFER_SIZE)
        return 1;   // a zero width writes nothing
    return RefuseWrite();
}

namespace {

// The 64 bits from bit b (0-7) of the 16 bytes lo, hi (lo first): one
// double shift.
inline uint64_t BitsAcross(uint64_t lo, uint64_t hi, uint32_t b)
{
    return (uint64_t)((((unsigned __int128)hi << 64) | lo) >> (b & 7));
}

// The 64 bits of data from its bit `at`; the first 57 come from one
// word-wide load, the rest from the byte after it.
inline uint64_t SourceBits(const uint8_t* data, uint32_t at)
{
    uint64_t lo;
    std::memcpy(&lo, data + (at >> 3), sizeof lo);
    return BitsAcross(lo, data[(at >> 3) + 8], at & 7);
}

} // namespace

int WriteBitsFrom(const uint8_t* data, uint32_t at, uint32_t count)
{
    MessageStream& s = sendStream;
    const uint32_t to = (uint32_t)s.size * 8 + (uint32_t)s.writeBit;
    if (s.overflowed || count > (uint32_t)MESSAGE_BUFFER_SIZE * 8 - to)
        return RefuseWrite();
    const uint32_t end = to + count;
    uint8_t* word = s.data + (to >> 6) * 8;
    // First the rest of the message's word at the cursor, as in WriteBits:
    // the bits before the cursor kept, those past the copy cleared.
    const uint32_t shift = to & 63;
    if (count > 0 && shift != 0) {
        const uint32_t n = count < 64 - shift ? count : 64 - shift;
        const uint64_t piece = SourceBits(data, at) & ((1ull << n) - 1);
        uint64_t w;
        std::memcpy(&w, word, sizeof w);
        w = (w & ((1ull << shift) - 1)) | (piece << shift);
        std::memcpy(word, &w, sizeof w);
        word += 8;
        at += n;
        count -= n;
    }
    // Then whole words of the message, each made of two source words: the
    // copy's offset within its source byte stays the same all along.
    if (count > 0) {
        const uint8_t* from = data + (at >> 3);
        const uint32_t b = at & 7;
        uint64_t lo;
        std::memcpy(&lo, from, sizeof lo);
        for (; count >= 64; count -= 64) {
            uint64_t hi;
            std::memcpy(&hi, from + 8, sizeof hi);
            const uint64_t piece = BitsAcross(lo, hi, b);
            std::memcpy(word, &piece, sizeof piece);
            word += 8;
            from += 8;
            lo = hi;
        }
        if (count > 0) {
            const uint64_t piece = BitsAcross(lo, from[8], b) & ((1ull << count) - 1);
            std::memcpy(word, &piece, sizeof piece);
        }
    }
    s.size = (int32_t)(end >> 3);
    s.writeBit = (int32_t)(end & 7);
    return 1;
}

int WriteSignedBits(const int32_t* value, int n)
{
    return WriteBits(value, n);
}

int WriteIndexBits(const int32_t* value, int n)
{
    return WriteBits(value, n);
}

int WriteScaledBits(const uint32_t* value, int n, uint32_t divisor)
{
    if (divisor == 0)
        return RefuseWrite();
    const int32_t scaled = (int32_t)(*value / divisor);
    return WriteBits(&scaled, n);
}

int WriteBytes(const void* data, int size, int count)
{
    MessageStream& s = sendStream;
    if (s.overflowed || size < 0 || count < 0)
        return RefuseWrite();
    const int64_t total = (int64_t)size * count;
    const int32_t start = s.size + (s.writeBit > 0 ? 1 : 0);
    if (s.size >= MESSAGE_BUFFER_SIZE || start + total > MESSAGE_BUFFER_SIZE)
        return RefuseWrite();
    s.size = start;
    s.writeBit = 0;
    if (total > 0)
        std::memcpy(s.data + s.size, data, (size_t)total);
    s.size += (int32_t)total;
    return 1;
}

int32_t SentMessageSize()
{
    return sendStream.size + (sendStream.writeBit > 0 ? 1 : 0);
}

int MessageWriteFailed()
{
    return sendStream.overflowed;
}

// [SECTION] Reading

// Refuses the field and every later one of this message.
static int RefuseRead()
{
    receiveStream.overflowed = 1;
    return 0;
}

int ReadBits(int32_t* result, int n)
{
    MessageStream& s = receiveStream;
    if (s.overflowed || n > MAX_FIELD_BITS || s.readPos < 0)
        return RefuseRead();
    if (n <= 0) {
        if ((int64_t)s.readPos * 8 + s.readBit > (int64_t)s.size * 8)
            return RefuseRead();
        *result = 0;
        return 1;
    }
    if (s.readPos <= s.size - WORD_ROOM) {
        const int b = s.readBit;
        *result = (int32_t)((LoadWord(s.data + s.readPos) >> b) & ((1ull << n) - 1));
        const int end = b + n;
        s.readPos += end >> 3;
        s.readBit = end & 7;
        return 1;
    }
    if ((int64_t)s.readPos * 8 + s.readBit + n > (int64_t)s.size * 8)
        return RefuseRead();
    uint32_t value = 0;
    int shift = 0;
    for (;;) {
        const int b = s.readBit;
        const int room = 8 - b;
        const int take = n < room ? n : room;
        value |= (((uint32_t)s.data[s.readPos] >> b) & ((1u << take) - 1)) << shift;
        if (n < room) {
            s.readBit = b + n;
            break;
        }
        s.readPos += 1;
        s.readBit = 0;
        if (n == room)
            break;
        shift += room;
        n -= room;
    }
    *result = (int32_t)value;
    return 1;
}

int ReadSignedBits(int32_t* result, int n)
{
    int32_t v;
    if (!ReadBits(&v, n))
        return 0;
    if (n > 0) {
        const uint32_t sign = 1u << (n - 1);
        if ((uint32_t)v & sign)
            v = (int32_t)((uint32_t)v | ~((sign << 1) - 1));
    }
    *result = v;
    return 1;
}

int ReadIndexBits(int32_t* result, int n)
{
    int32_t v;
    if (!ReadBits(&v, n))
        return 0;
    if (n > 0 && (uint32_t)v == (1u << n) - 1)
        v = -1;
    *result = v;
    return 1;
}

int ReadScaledBits(int32_t* result, int n, int32_t factor)
{
    int32_t v;
    if (!ReadBits(&v, n))
        return 0;
    *result = (int32_t)((uint32_t)v * (uint32_t)factor);
    return 1;
}

int ReadBytes(void* data, int size, int count)
{
    MessageStream& s = receiveStream;
    if (s.overflowed || size < 0 || count < 0 || s.readPos < 0)
        return RefuseRead();
    const int64_t total = (int64_t)size * count;
    const int64_t start = s.readPos + (s.readBit > 0 ? 1 : 0);
    if (start + total > s.size)
        return RefuseRead();
    s.readPos = (int32_t)start;
    s.readBit = 0;
    if (total > 0)
        std::memcpy(data, s.data + s.readPos, (size_t)total);
    s.readPos += (int32_t)total;
    return 1;
}

int32_t RawBytesLeft()
{
    const MessageStream& s = receiveStream;
    if (s.overflowed)
        return 0;
    const int64_t left = (int64_t)s.size - s.readPos - (s.readBit > 0 ? 1 : 0);
    return left > 0 ? (int32_t)left : 0;
}

void BeginReading(int32_t size)
{
    VL_ASSERT(size >= 0 && size <= MESSAGE_BUFFER_SIZE);
    receiveStream.size = size;
    receiveStream.readPos = MESSAGE_TYPE_OFFSET;
    receiveStream.readBit = 0;
    receiveStream.overflowed = 0;
}

int MessageReadFailed()
{
    return receiveStream.overflowed;
}

void ResetBitStream()
{
    std::memset(&sendStream, 0, sizeof sendStream);
    std::memset(&receiveStream, 0, sizeof receiveStream);
    senderAddress = 0;
    senderPort = 0;
    senderPeer = 0;
}
