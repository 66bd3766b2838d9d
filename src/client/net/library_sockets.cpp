// The library's datagram layer. Like the game's transport, its reads are
// checked bit-exactly against the received size, fragments are filed per
// sender and freed on completion, and a fragment's payload is checked
// against its slot before it is copied.
#include "net/library_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "draw/batch.h"
#include "foundation/clear_table.h"
#include "foundation/debug_console.h"

// Fields are packed into fixed buffers, and sockets send and receive whole buffers as datagrams,
// splitting large ones into fragments and joining them again. Bit streams and serial streams share
// the same packing helpers; a bit stream is told the direction in each call, a serial stream keeps
// it in its reading flag. Everything is addressed by index into these global tables, and a bad
// index makes a call fail or do nothing. A datagram starts with three magic bytes and a kind byte,
// 'P' for a whole message or 'f' for a fragment, so message fields begin at byte 4.
ZDBitStream zdBitStreams[ZD_BIT_STREAM_COUNT];
ZDSerialStream zdSerialStreams[ZD_SERIAL_STREAM_COUNT];
ZDSocket zdSockets[ZD_SOCKET_COUNT];

// [SECTION] Bit and byte fields

// Packs or unpacks n bits at the cursor; limitBytes bounds the whole field.
static int PackBits(uint8_t* data, int32_t* position, int32_t* bitPosition, int64_t limitBytes, int32_t* value, int n, bool write)
{
    // 31 bits is the most one field can hold.
    if (n > 31 || *position < 0)
        return 0;
    if (n <= 0) {
        if (!write)
            *value = 0;
        return 1;
    }
    // The whole field is checked before a bit is touched, so a failed call leaves the cursor, the
    // buffer and *value as they were. The 64-bit product cannot overflow for a large position.
    if ((int64_t)*position * 8 + *bitPosition + n > limitBytes * 8)
        return 0;
    uint32_t v = write ? (uint32_t)*value & ((1u << n) - 1) : 0;
    int shift = 0;
    while (n > 0) {
        const int b = *bitPosition;
        // Each round takes what fits in the current byte, lowest bits first. A 5-bit field at bit
        // 6 puts its two low bits into bits 6 and 7, then the other three into bits 0 to 2 of the
        // next byte.
        const int take = n < 8 - b ? n : 8 - b;
        const uint32_t mask = (1u << take) - 1;
        uint8_t& byte = data[*position];
        if (write) {
            // The target bits are cleared before the new ones go in, so old buffer content cannot
            // mix into the field; the byte's other bits stay.
            byte = (uint8_t)((byte & ~(mask << b)) | ((v & mask) << b));
            v >>= take;
        } else {
            v |= (((uint32_t)byte >> b) & mask) << shift;
            shift += take;
        }
        n -= take;
        *bitPosition = b + take;
        if (*bitPosition == 8) {
            *position += 1;
            *bitPosition = 0;
        }
    }
    if (!write)
        *value = (int32_t)v;
    return 1;
}

// Byte fields start on a whole byte: a cursor at byte 5, bit 3 moves to byte 6 first, and reading
// skips the same bits that writing left. The cursor moves only after the range check has passed,
// and even a copy of zero bytes aligns it.
static int CopyBytes(uint8_t* data, int32_t* position, int32_t* bitPosition, int64_t limitBytes, void* p, int size, int count, bool write)
{
    if (size < 0 || count < 0 || *position < 0)
        return 0;
    // A byte copy ends at ZD_BYTE_COPY_END at the latest, whatever the
    // stream holds: the last byte of a stream is never copied.
    if (limitBytes > ZD_BYTE_COPY_END)
        limitBytes = ZD_BYTE_COPY_END;
    const int64_t total = (int64_t)size * count;
    const int64_t start = *position + (*bitPosition > 0 ? 1 : 0);
    if (start + total > limitBytes)
        return 0;
    *position = (int32_t)start;
    *bitPosition = 0;
    if (total > 0) {
        if (write)
            std::memcpy(data + start, p, (size_t)total);
        else
            std::memcpy(p, data + start, (size_t)total);
    }
    *position += (int32_t)total;
    return 1;
}

static bool BitStreamValid(int s)
{
    return s >= 0 && s < ZD_BIT_STREAM_COUNT;
}

int ZDStreamBits(int stream, int32_t* value, int n, int write)
{
    if (!BitStreamValid(stream))
        return 0;
    ZDBitStream& t = zdBitStreams[stream];
    // Writing may use the whole buffer, while reading stops at the bytes that were received.
    const int64_t limit = write ? ZD_STREAM_BYTES : t.size;
    return PackBits(t.data, &t.position, &t.bitPosition, limit, value, n, write != 0);
}

// Reads an index in which all ones stands for none: with 4 bits, 15 comes back as -1 and 14 is the
// largest real index. Writing needs no special case, since masking -1 to 4 bits already gives 15.
int ZDStreamIndex(int stream, int32_t* value, int n, int write)
{
    const int got = ZDStreamBits(stream, value, n, write);
    if (got && !write && n > 0 && (uint32_t)*value == (1u << n) - 1)
        *value = -1;
    return got;
}

int ZDStreamSigned(int stream, int32_t* value, int n, int write)
{
    const int got = ZDStreamBits(stream, value, n, write);
    // Extends the sign from the field's top bit: 4 bits holding 13 (binary 1101) become -3, while
    // 5 (0101) stays 5.
    if (got && !write && n > 0 && ((uint32_t)*value >> (n - 1)) & 1u)
        *value = (int32_t)((uint32_t)*value | ~((1u << n) - 1));
    return got;
}

int ZDStreamBytes(int stream, void* data, int size, int count, int write)
{
    if (!BitStreamValid(stream))
        return 0;
    ZDBitStream& t = zdBitStreams[stream];
    const int64_t limit = write ? ZD_STREAM_BYTES : t.size;
    return CopyBytes(t.data, &t.position, &t.bitPosition, limit, data, size, count, write != 0);
}

// One call serves both directions, so the same field list can write a message and read it back;
// t.reading decides whether *value is source or result.
int ZDSerializeBits(int stream, int32_t* value, int n)
{
    if (stream < 0 || stream >= ZD_SERIAL_STREAM_COUNT)
        return 0;
    ZDSerialStream& t = zdSerialStreams[stream];
    const int64_t limit = t.reading ? t.size : ZD_STREAM_BYTES;
    return PackBits(t.data, &t.position, &t.bitPosition, limit, value, n, !t.reading);
}

int ZDSerializeBytes(int stream, void* data, int size, int count)
{
    if (stream < 0 || stream >= ZD_SERIAL_STREAM_COUNT)
        return 0;
    ZDSerialStream& t = zdSerialStreams[stream];
    const int64_t limit = t.reading ? t.size : ZD_STREAM_BYTES;
    return CopyBytes(t.data, &t.position, &t.bitPosition, limit, data, size, count, !t.reading);
}

// [SECTION] Sockets

static bool SocketValid(int i)
{
    return i >= 0 && i < ZD_SOCKET_COUNT;
}

// Returns 0 on success and otherwise a nonzero error. An open socket in this slot is closed first,
// and the record is marked open only at the end, so a failure on the way leaves the slot closed.
int ZDOpenSocket(int i, uint16_t port, int bind, const uint8_t* magic)
{
    if (!SocketValid(i))
        return -1;
    ZDCloseSocket(i);
    ZDSocket& k = zdSockets[i];
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno ? errno : -1;
    k.localPort = port;
    if (bind) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(port);
        if (::bind(fd, (const sockaddr*)&local, sizeof local) != 0) {
            const int error = errno ? errno : -1;
            close(fd);
            return error;
        }
        socklen_t length = sizeof local;
        // Asks for the port really bound, because port 0 lets the system choose one.
        if (getsockname(fd, (sockaddr*)&local, &length) == 0)
            k.localPort = ntohs(local.sin_port);
    }
    std::memset(k.magic, 0, sizeof k.magic);
    if (magic)
        std::memcpy(k.magic, magic, 3);
    // ZDReceiveDatagram loops until recvfrom has nothing more to give; on a blocking socket it
    // would hang there.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        close(fd);
        return errno ? errno : -1;
    }
    k.fd = fd;
    k.open = 1;
    return 0;
}

void ZDCloseSocket(int i)
{
    if (!SocketValid(i))
        return;
    ZDSocket& k = zdSockets[i];
    if (k.open && k.fd >= 0)
        close(k.fd);
    k.fd = -1;
    k.open = 0;
}

// Files one fragment and returns the message size once all pieces are in, or 0 until then. The
// socket's sender fields must already describe this datagram, because pieces are matched by sender
// and id. On completion the stream holds the joined message in place of the fragment.
int ZDReassembleFragment(int i, int s)
{
    if (!SocketValid(i) || !BitStreamValid(s))
        return 0;
    ZDSocket& k = zdSockets[i];
    ZDBitStream& t = zdBitStreams[s];
    const int size = t.size;
    if (size < 8 || size > 8 + ZD_FRAGMENT_PAYLOAD)
        return 0;
    const int id = t.data[4] | (t.data[5] << 8);
    const int piece = t.data[6];
    const int count = t.data[7];
    const int payload = size - 8;
    // Only the last piece may be shorter than the full payload, and it may be empty. The others
    // must be full, because a piece's number alone gives its place in the slot.
    const bool last = piece == count - 1;
    if (count < 1 || count > ZD_MAX_PIECES || piece >= count || (!last && payload != ZD_FRAGMENT_PAYLOAD)) {
        vl_debug_log_limited("net: library fragment %d of %d (%d bytes) dropped", piece, count, payload);
        return 0;
    }
    int slot = -1;
    for (int j = 0; j < ZD_FRAGMENT_SLOTS && slot < 0; j++) {
        const ZDFragmentSlot& f = k.slots[j];
        if (f.inUse && f.id == id && f.address == k.senderAddress && f.port == k.senderPort)
            slot = j;
    }
    // A new message takes a free slot, else the one taken longest ago.
    int oldest = -1;
    for (int j = 0; j < ZD_FRAGMENT_SLOTS && slot < 0; j++) {
        if (!k.slots[j].inUse) {
            oldest = j;
            break;
        }
        if (oldest < 0 || k.fragmentAge - k.slots[j].age > k.fragmentAge - k.slots[oldest].age)
            oldest = j;
    }
    // A piece that disagrees with its message's piece count is dropped, and the slot keeps what it
    // has.
    if (slot >= 0 && k.slots[slot].pieceCount != count)
        return 0;
    if (slot < 0) {
        slot = oldest;
        ZDFragmentSlot& f = k.slots[slot];
        f.inUse = 1;
        f.address = k.senderAddress;
        f.port = k.senderPort;
        f.id = id;
        f.pieceCount = count;
        f.mask = 0;
        f.size = 0;
        f.age = k.fragmentAge++;
    }
    ZDFragmentSlot& f = k.slots[slot];
    // Pieces may come in any order, and a repeated one just overwrites its own place and sets the
    // same mask bit again.
    std::memcpy(f.data + ZD_FRAGMENT_PAYLOAD * piece, t.data + 8, (size_t)payload);
    if (last)
        f.size = ZD_FRAGMENT_PAYLOAD * piece + payload;
    f.mask |= 1 << piece;
    // For three pieces the full mask is 7. It includes the last piece's bit, so f.size has been
    // set by the time this test passes.
    if (f.mask != (1 << count) - 1)
        return 0;
    f.inUse = 0;
    std::memcpy(t.data, f.data, (size_t)f.size);
    t.size = f.size;
    // The joined data begins with the original message's own four header bytes, so reading starts
    // behind them.
    t.position = 4;
    t.bitPosition = 0;
    return f.size;
}

int ZDReceiveDatagram(int i, int s)
{
    if (!SocketValid(i) || !BitStreamValid(s) || !zdSockets[i].open)
        return 0;
    ZDSocket& k = zdSockets[i];
    ZDBitStream& t = zdBitStreams[s];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = recvfrom(k.fd, t.data, ZD_STREAM_BYTES, 0, (sockaddr*)&from, &fromLength);
        // With nothing waiting, the non-blocking socket gives -1, which is passed on to the
        // caller.
        if (got <= 0)
            return (int)got;
        if (got < 4 || std::memcmp(t.data, k.magic, 3) != 0)
            continue;
        // The sender is stored before the fragment branch because reassembly matches slots by it.
        k.senderAddress = ntohl(from.sin_addr.s_addr);
        k.senderPort = ntohs(from.sin_port);
        t.size = (int32_t)got;
        if (t.data[3] == 'P') {
            t.position = 4;
            t.bitPosition = 0;
            return (int)got;
        }
        if (t.data[3] == 'f') {
            const int whole = ZDReassembleFragment(i, s);
            // The joined bytes carry their own header, so it is checked just as for a datagram
            // that arrived whole. An unfinished message lets the loop go on to the next datagram.
            if (whole > 0 && t.data[3] == 'P' && std::memcmp(t.data, k.magic, 3) == 0)
                return whole;
        }
    }
}

// Sends everything up to the write cursor. Only the kind byte is filled in here, so the magic
// bytes must already be in the stream. A single datagram returns sendto's result, a fragmented one
// returns 0 whatever the single sends gave, and -1 means refused.
int ZDSendDatagram(int i, int s, uint32_t address, uint16_t port)
{
    if (!SocketValid(i) || !BitStreamValid(s) || !zdSockets[i].open)
        return -1;
    ZDSocket& k = zdSockets[i];
    ZDBitStream& t = zdBitStreams[s];
    // A partly filled byte is sent whole: a cursor at byte 10, bit 3 makes 11 bytes.
    if (t.bitPosition > 0) {
        t.position += 1;
        t.bitPosition = 0;
    }
    const int length = t.position;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    if (length <= ZD_FRAGMENT_PAYLOAD) {
        t.data[3] = 'P';
        return (int)sendto(k.fd, t.data, (size_t)length, 0, (const sockaddr*)&to, sizeof to);
    }
    // The scratch stream cannot be split, because its own buffer is where the fragments are built.
    if (length > ZD_STREAM_BYTES || s == ZD_FRAGMENT_SCRATCH)
        return -1;
    t.data[3] = 'P';
    // A length of exactly two payloads gives three pieces, the last with no data; the receiver
    // accepts that empty piece and needs it to finish the message.
    const int pieces = length / ZD_FRAGMENT_PAYLOAD + 1;
    uint8_t* out = zdBitStreams[ZD_FRAGMENT_SCRATCH].data;
    for (int p = 0; p < pieces; p++) {
        const int start = ZD_FRAGMENT_PAYLOAD * p;
        int n = length - start;
        n = n < 0 ? 0 : (n > ZD_FRAGMENT_PAYLOAD ? ZD_FRAGMENT_PAYLOAD : n);
        std::memcpy(out, k.magic, 3);
        out[3] = 'f';
        out[4] = (uint8_t)(k.fragmentId & 0xFF);
        out[5] = (uint8_t)(k.fragmentId >> 8);
        out[6] = (uint8_t)p;
        out[7] = (uint8_t)pieces;
        if (n > 0)
            std::memcpy(out + 8, t.data + start, (size_t)n);
        (void)sendto(k.fd, out, (size_t)(8 + n), 0, (const sockaddr*)&to, sizeof to);
    }
    // The next large message gets a new id, so its pieces do not land in this one's slot at the
    // receiver. The id wraps at 16 bits, the width of its header field.
    k.fragmentId = (uint16_t)(k.fragmentId + 1);
    return 0;
}

void ZDShutdownNetwork()
{
    // This platform's sockets need no library start, so there is nothing
    // to stop: only the record of the start is cleared.
    zdNetworkStarted = 0;
}

void ResetLibrarySockets()
{
    // The sockets are closed before their records are cleared, or the open descriptors would be
    // lost.
    for (int i = 0; i < ZD_SOCKET_COUNT; i++)
        ZDCloseSocket(i);
    ZDClearTable(zdBitStreams, sizeof zdBitStreams);
    ZDClearTable(zdSerialStreams, sizeof zdSerialStreams);
    ZDClearTable(zdSockets, sizeof zdSockets);
    // Descriptor 0 is a valid one, so a cleared record needs -1 to say it has none.
    for (ZDSocket& k : zdSockets)
        k.fd = -1;
}
