// The library's own datagram layer: bit-stream records read or written by
// one set of functions whose direction is a flag, and socket records with
// their own three-byte magic, sender fields and fragment reassembly
// (1400-byte pieces). The game's transport uses only its byte copy, to fill
// the fragments it sends.
#pragma once

#include <cstdint>

constexpr int ZD_BIT_STREAM_COUNT = 9;        // record 8 is the fragment scratch
constexpr int ZD_SERIAL_STREAM_COUNT = 1;
constexpr int ZD_FRAGMENT_STREAM = 0;        // the game transport builds its fragments here
constexpr int ZD_SOCKET_COUNT = 4;
constexpr int ZD_STREAM_BYTES = 65536;
// A byte copy into or out of a stream may end here at the latest.
constexpr int ZD_BYTE_COPY_END = ZD_STREAM_BYTES - 1;
constexpr int ZD_FRAGMENT_PAYLOAD = 1400;
constexpr int ZD_MAX_PIECES = 16;
constexpr int ZD_REASSEMBLED_SIZE = ZD_FRAGMENT_PAYLOAD * ZD_MAX_PIECES;
constexpr int ZD_FRAGMENT_SLOTS = 64;
constexpr int ZD_FRAGMENT_SCRATCH = 8;

struct ZDBitStream
{
    int32_t position;
    int32_t bitPosition;
    int32_t size;             // bytes received
    uint8_t data[ZD_STREAM_BYTES];
};

struct ZDSerialStream
{
    int32_t position;
    int32_t bitPosition;
    int32_t size;
    int32_t reading;          // 1 read, 0 write
    uint8_t data[ZD_STREAM_BYTES];
};

struct ZDFragmentSlot
{
    int32_t inUse;
    uint32_t address;
    uint16_t port;
    int32_t id;
    int32_t pieceCount;
    int32_t mask;
    int32_t size;
    uint32_t age;
    uint8_t data[ZD_REASSEMBLED_SIZE];
};

struct ZDSocket
{
    int32_t open;
    uint8_t magic[4];
    int fd;
    uint16_t localPort;
    uint32_t senderAddress;   // host order
    uint16_t senderPort;
    uint16_t fragmentId;
    uint32_t fragmentAge;
    ZDFragmentSlot slots[ZD_FRAGMENT_SLOTS];
};

extern ZDBitStream zdBitStreams[ZD_BIT_STREAM_COUNT];
extern ZDSerialStream zdSerialStreams[ZD_SERIAL_STREAM_COUNT];
extern ZDSocket zdSockets[ZD_SOCKET_COUNT];

// Writes (write non-zero) or reads n bits of *value; 1, or 0 when refused.
int ZDStreamBits(int stream, int32_t* value, int n, int write);
// ZDStreamBits; a read of all ones gives -1.
int ZDStreamIndex(int stream, int32_t* value, int n, int write);
// ZDStreamBits; a read is sign-extended from bit n-1.
int ZDStreamSigned(int stream, int32_t* value, int n, int write);
// Rounds to a byte and copies size x count bytes in or out.
int ZDStreamBytes(int stream, void* data, int size, int count, int write);
// ZDStreamBits on a serial stream, the direction from its reading flag.
int ZDSerializeBits(int stream, int32_t* value, int n);
// Byte copy on a serial stream, the direction from its reading flag.
int ZDSerializeBytes(int stream, void* data, int size, int count);
// Opens socket i on port (bound when bind is set; port 0 then picks one);
// magic of three bytes or null (zeros). 0 on success.
int ZDOpenSocket(int i, uint16_t port, int bind, const uint8_t* magic);
// Closes socket i.
void ZDCloseSocket(int i);
// The next whole message of socket i into bit stream s (position 4); its size or <= 0.
int ZDReceiveDatagram(int i, int s);
// Files the fragment in bit stream s; the completed size, or 0.
int ZDReassembleFragment(int i, int s);
// Sends bit stream s's message (magic already at bytes 0-2) whole or in pieces.
int ZDSendDatagram(int i, int s, uint32_t address, uint16_t port);

// Stops the socket library when the library's start (ZDInit with its
// network flag) started it, and clears that record.
void ZDShutdownNetwork();

// Every socket closed, every stream and slot cleared (start-up state).
void ResetLibrarySockets();
