// The message bit stream: one record per direction, the message being
// written (sendStream) and the message being read (receiveStream). Bit
// fields of 1 to 31 bits go least significant bit first; raw fields are byte
// aligned little-endian copies.
//
// Return rule, for every Write... and Read... operation: 1 when the field
// was written or read, 0 when it was refused. A refused operation leaves
// the destination (or the buffer) and the cursor as they were; it only
// marks the message overflowed.
//
// Overflow is sticky for the whole message: the first field that does not
// fit (a write past the end of the buffer, a read past the received size)
// sets the stream's `overflowed`, and from then on every write or read of
// that stream is refused until the next message begins (BeginMessage,
// BeginReading). A message therefore never holds a field that follows a
// missing one, and its users check once per message instead of once per
// field: SendPacket and the replay recorder drop an overflowed message
// whole, a decoder asks MessageReadFailed after the message.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

constexpr int MESSAGE_BUFFER_SIZE = 65536;
// Zeroed bytes after each buffer. No field is ever written to or read from
// them; the bit reader's word-wide load may look at them, which is what lets
// a field come out with one load.
constexpr int MESSAGE_BUFFER_SLACK = 8;
// Every message opens with these four bytes, then its type byte.
constexpr char MESSAGE_MAGIC[] = "7DFP";
constexpr int MESSAGE_MAGIC_SIZE = 4;
constexpr int MESSAGE_TYPE_OFFSET = MESSAGE_MAGIC_SIZE;
constexpr int MESSAGE_HEADER_SIZE = MESSAGE_TYPE_OFFSET + 1;
constexpr int MAX_FIELD_BITS = 31;

// One message and its cursors. Writing, the message is `size` whole bytes
// plus `writeBit` bits of the next one; reading, `size` is what arrived.
struct MessageStream
{
    alignas(8) uint8_t data[MESSAGE_BUFFER_SIZE + MESSAGE_BUFFER_SLACK];   // the bit writer works in aligned words
    int32_t size;         // whole bytes written, or the received message's size
    int32_t writeBit;     // bits used of byte `size`, 0-7
    int32_t readPos;      // byte cursor of the reader
    int32_t readBit;      // bits consumed of byte readPos, 0-7
    int32_t overflowed;   // a field did not fit: every later one is refused, until the next message
};

extern MessageStream sendStream;      // the message being written
extern MessageStream receiveStream;   // the message being read
extern uint32_t senderAddress;        // IPv4 of the message's sender, host order, 0 for a peer packet
extern uint16_t senderPort;           // its port, host order
extern uint64_t senderPeer;           // platform peer id, 0 for a UDP datagram

// Writes the magic and the type byte at out (MESSAGE_HEADER_SIZE bytes).
void PutMessageHeader(uint8_t* out, int type);
// 1 when the first MESSAGE_MAGIC_SIZE bytes at data are the magic.
int HasMessageMagic(const uint8_t* data);

// Starts a message: magic, type byte, cursor at byte 5, overflow cleared.
void BeginMessage(int type);
// Starts a message at byte `at` of the send buffer with nothing before it
// written by this call (layouts without the magic, such as replay frames).
void BeginMessageAt(int32_t at);
// Appends the low n bits of *value (n <= 0 writes nothing and succeeds).
inline int WriteBits(const int32_t* value, int n);
// Appends count bits copied from data, starting at its bit `at` (least
// significant bit first, as a message holds them): the same bits as
// WriteBits of them in pieces, a few words a call. data must have 8
// readable bytes past the byte of its last bit. A copy that does not fit
// whole is refused.
int WriteBitsFrom(const uint8_t* data, uint32_t at, uint32_t count);
// WriteBitsFrom of count bits from the start of whole words, inline: the
// same bits, one word of them at a time.
inline int WriteWordBitsFrom(const uint64_t* words, uint32_t count);
// WriteBits of a signed value (two's complement in n bits).
int WriteSignedBits(const int32_t* value, int n);
// WriteBits of an index; -1 goes out as n one bits.
int WriteIndexBits(const int32_t* value, int n);
// Appends the low n bits of value / divisor (unsigned division; a divisor
// of 0 is refused).
int WriteScaledBits(const uint32_t* value, int n, uint32_t divisor);
// Rounds the cursor to a byte and appends size x count raw bytes.
int WriteBytes(const void* data, int size, int count);
// The message's size on the wire: whole bytes plus a partly used one.
int32_t SentMessageSize();
// Non-zero when a write of the current message was refused: the message
// is incomplete and must not leave.
int MessageWriteFailed();

// Reads n bits into *result, zero-extended (n <= 0 reads 0 and succeeds).
int ReadBits(int32_t* result, int n);
// Reads n bits and sign-extends from bit n-1.
int ReadSignedBits(int32_t* result, int n);
// Reads n bits; all ones becomes -1 (the none index).
int ReadIndexBits(int32_t* result, int n);
// Reads n bits and stores them times factor.
int ReadScaledBits(int32_t* result, int n, int32_t factor);
// Rounds the cursor to a byte and copies size x count raw bytes out.
int ReadBytes(void* data, int size, int count);
// Whole bytes a raw field starting now could take (after the cursor is
// rounded up to a byte); 0 once the message is used up or overflowed.
int32_t RawBytesLeft();
// Hands the size bytes now in receiveStream.data to a reader: cursor at
// the type byte, overflow cleared. size is the caller's own count of what
// it put there, 0 to MESSAGE_BUFFER_SIZE.
void BeginReading(int32_t size);
// Non-zero when a read of the current message was refused (it was cut short).
int MessageReadFailed();

// Both buffers zeroed, cursors and sender cleared (start-up state).
void ResetBitStream();

// WriteBits when the field is not written into the buffer: a zero width
// (accepted unless the message is full or overflowed) or a refusal.
int WriteBitsRefused(int n);

// WriteBits sits here so that the layout coders, which call it for nearly
// every field, pay no call for it. The field goes into the aligned word
// that holds its first bit, and the rest into the next word when it
// crosses over; clearing its bits before setting them keeps stale buffer
// content out of the field, and the other bits of the words are stored
// back as they were. Aligned words let each load take the value that the
// previous field's store left, where a load at the field's own byte would
// partly overlap that store and wait for it to reach the cache.
// The word-wide bit paths put the first byte of a field in the low bits,
// and the writer's aligned words tile the buffer.
static_assert(std::endian::native == std::endian::little);
static_assert(MESSAGE_BUFFER_SIZE % 8 == 0);

inline int WriteBits(const int32_t* value, int n)
{
    MessageStream& s = sendStream;
    const uint32_t at = (uint32_t)s.size * 8 + (uint32_t)s.writeBit;
    if (s.overflowed || n <= 0 || n > MAX_FIELD_BITS || at + (uint32_t)n > (uint32_t)MESSAGE_BUFFER_SIZE * 8)
        return WriteBitsRefused(n);
    const uint64_t mask = (1ull << n) - 1;
    const uint64_t field = (uint32_t)*value & mask;
    uint8_t* word = s.data + (at >> 6) * 8;
    const uint32_t shift = at & 63;
    uint64_t w;
    std::memcpy(&w, word, sizeof w);
    // Everything past the cursor is unwritten: clearing it, not keeping it,
    // means the unused bits of a message's last byte are zero, never what
    // the buffer held from an earlier message (another client's).
    w = (w & ((1ull << shift) - 1)) | (field << shift);
    std::memcpy(word, &w, sizeof w);
    if (shift + (uint32_t)n > 64) {
        w = field >> (64 - shift);
        std::memcpy(word + 8, &w, sizeof w);
    }
    const uint32_t end = at + (uint32_t)n;
    s.size = (int32_t)(end >> 3);
    s.writeBit = (int32_t)(end & 7);
    return 1;
}

// The last step of a word copy into sendStream: the low `left` (1 to 64)
// bits of bits go after the `shift` bits the message's aligned word holds
// (kept, the rest of it clear, in w) and on into the next word when they
// cross over; the bits past them are cleared, as WriteBits clears them.
// The cursor then stands at bit `end`. Shared by WriteWordBitsFrom and the
// kept-record copy, which must put the very same bits.
inline void PutLastWordBits(uint8_t* word, uint64_t w, uint32_t shift, uint64_t bits, uint32_t left, uint32_t end)
{
    const uint64_t piece = bits & (~0ull >> (64 - left));
    w |= piece << shift;
    std::memcpy(word, &w, sizeof w);
    // (x >> 1) >> (63 - shift) is x >> (64 - shift), and 0 at shift 0.
    if (shift + left > 64) {
        w = (piece >> 1) >> (63 - shift);
        std::memcpy(word + 8, &w, sizeof w);
    }
    sendStream.size = (int32_t)(end >> 3);
    sendStream.writeBit = (int32_t)(end & 7);
}

inline int WriteWordBitsFrom(const uint64_t* words, uint32_t count)
{
    MessageStream& s = sendStream;
    const uint32_t to = (uint32_t)s.size * 8 + (uint32_t)s.writeBit;
    if (s.overflowed || count == 0 || count > (uint32_t)MESSAGE_BUFFER_SIZE * 8 - to)
        return WriteBitsFrom(reinterpret_cast<const uint8_t*>(words), 0, count);
    uint8_t* word = s.data + (to >> 6) * 8;
    const uint32_t shift = to & 63;
    uint64_t w;
    std::memcpy(&w, word, sizeof w);
    w &= (1ull << shift) - 1;
    // Each source word fills the rest of the message's word and starts the
    // next; (x >> 1) >> (63 - shift) is x >> (64 - shift), and 0 at shift 0.
    uint32_t left = count;
    for (; left > 64; left -= 64) {
        const uint64_t piece = *words++;
        w |= piece << shift;
        std::memcpy(word, &w, sizeof w);
        word += 8;
        w = (piece >> 1) >> (63 - shift);
    }
    PutLastWordBits(word, w, shift, *words, left, to + count);
    return 1;
}
