// Message bit stream. The end checks are bit exact: a field is written only
// when all of it fits in the send buffer and read only when all of it lies
// inside the received message, so no field ever reads the stale bytes of an
// older message that follow a short one.
#include "net/bit_stream.h"

#include <cstring>

uint8_t sendBuffer[MESSAGE_BUFFER_SIZE + MESSAGE_BUFFER_SLACK];
int32_t sendLength;
int32_t sendBitPos;
uint8_t receiveBuffer[MESSAGE_BUFFER_SIZE + MESSAGE_BUFFER_SLACK];
int32_t receiveSize;
int32_t readPos;
int32_t readBitPos;
int32_t readRefused;
uint32_t senderAddress;
uint16_t senderPort;
uint64_t senderPeer;

// [SECTION] Writing

void BeginMessage(int type)
{
    sendBuffer[0] = '7';
    sendBuffer[1] = 'D';
    sendBuffer[2] = 'F';
    sendBuffer[3] = 'P';
    sendBuffer[MESSAGE_TYPE_OFFSET] = (uint8_t)type;
    sendLength = MESSAGE_HEADER_SIZE;
    sendBitPos = 0;
}

// True when n more bits fit behind the write cursor.
static bool WriteRoom(int n)
{
    const int64_t used = (int64_t)sendLength * 8 + sendBitPos;
    return sendLength >= 0 && used + n <= (int64_t)MESSAGE_BUFFER_SIZE * 8;
}

int WriteBits(const int32_t* value, int n)
{
    if (n > MAX_FIELD_BITS)
        return 0;   // wider values travel as raw fields
    if (n <= 0)
        return sendLength < MESSAGE_BUFFER_SIZE ? 1 : 0;
    if (!WriteRoom(n))
        return 0;
    uint32_t v = (uint32_t)*value & ((1u << n) - 1);
    for (;;) {
        const int b = sendBitPos;
        const int room = 8 - b;
        const int take = n < room ? n : room;
        const uint32_t mask = ((1u << take) - 1) << b;
        uint8_t& byte = sendBuffer[sendLength];
        byte = (uint8_t)((byte & ~mask) | ((v << b) & mask));
        if (n < room) {
            sendBitPos += n;
            return 1;
        }
        sendLength += 1;
        sendBitPos = 0;
        if (n == room)
            return 1;
        v >>= room;
        n -= room;
    }
}

int WriteSignedBits(const int32_t* value, int n)
{
    WriteBits(value, n);
    return 1;
}

int WriteIndexBits(const int32_t* value, int n)
{
    WriteBits(value, n);
    return 1;
}

int WriteScaledBits(const uint32_t* value, int n, uint32_t divisor)
{
    if (divisor == 0)
        return 0;
    const int32_t scaled = (int32_t)(*value / divisor);
    return WriteBits(&scaled, n);
}

int WriteBytes(const void* data, int size, int count)
{
    if (size < 0 || count < 0)
        return 0;
    const int64_t total = (int64_t)size * count;
    const int32_t start = sendLength + (sendBitPos > 0 ? 1 : 0);
    if (sendLength >= MESSAGE_BUFFER_SIZE || start + total > MESSAGE_BUFFER_SIZE)
        return 0;
    sendLength = start;
    sendBitPos = 0;
    if (total > 0)
        std::memcpy(sendBuffer + sendLength, data, (size_t)total);
    sendLength += (int32_t)total;
    return 1;
}

int32_t SentMessageSize()
{
    return sendLength + (sendBitPos > 0 ? 1 : 0);
}

// [SECTION] Reading

// True when n more bits lie inside the received message.
static bool ReadRoom(int64_t n)
{
    if (receiveSize < 0 || receiveSize > MESSAGE_BUFFER_SIZE || readPos < 0)
        return false;
    const int64_t used = (int64_t)readPos * 8 + readBitPos;
    return used + n <= (int64_t)receiveSize * 8;
}

int ReadBits(int32_t* result, int n)
{
    if (n > MAX_FIELD_BITS || !ReadRoom(n > 0 ? n : 0)) {
        readRefused = 1;
        return 0;
    }
    if (n <= 0) {
        *result = 0;
        return 1;
    }
    uint32_t value = 0;
    int shift = 0;
    for (;;) {
        const int b = readBitPos;
        const int room = 8 - b;
        const int take = n < room ? n : room;
        value |= (((uint32_t)receiveBuffer[readPos] >> b) & ((1u << take) - 1)) << shift;
        if (n < room) {
            readBitPos = b + n;
            break;
        }
        readPos += 1;
        readBitPos = 0;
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
    if (ReadBits(&v, n) && n > 0 && n < 32) {
        const uint32_t sign = 1u << (n - 1);
        if ((uint32_t)v & sign)
            v = (int32_t)((uint32_t)v | ~((sign << 1) - 1));
        *result = v;
    } else if (n <= 0) {
        *result = 0;
    }
    return 1;
}

int ReadIndexBits(int32_t* result, int n)
{
    int32_t v;
    if (ReadBits(&v, n)) {
        if (n > 0 && (uint32_t)v == (1u << n) - 1)
            v = -1;
        *result = v;
    }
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
    if (size < 0 || count < 0) {
        readRefused = 1;
        return 0;
    }
    const int64_t total = (int64_t)size * count;
    const int64_t start = readPos + (readBitPos > 0 ? 1 : 0);
    if (readPos < 0 || receiveSize < 0 || receiveSize > MESSAGE_BUFFER_SIZE || start + total > receiveSize) {
        readRefused = 1;
        return 0;
    }
    readPos = (int32_t)start;
    readBitPos = 0;
    if (total > 0)
        std::memcpy(data, receiveBuffer + readPos, (size_t)total);
    readPos += (int32_t)total;
    return 1;
}

void BeginReading(int32_t size)
{
    receiveSize = size;
    readPos = MESSAGE_TYPE_OFFSET;
    readBitPos = 0;
    readRefused = 0;
}

int MessageReadFailed()
{
    return readRefused;
}

void ResetBitStream()
{
    std::memset(sendBuffer, 0, sizeof sendBuffer);
    std::memset(receiveBuffer, 0, sizeof receiveBuffer);
    sendLength = 0;
    sendBitPos = 0;
    receiveSize = 0;
    readPos = 0;
    readBitPos = 0;
    readRefused = 0;
    senderAddress = 0;
    senderPort = 0;
    senderPeer = 0;
}
