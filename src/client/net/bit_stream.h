// The message bit stream: one send buffer that every message is written
// into and one receive buffer that every message is read from. Bit fields
// of 1 to 31 bits go least significant bit first; raw fields are byte
// aligned little-endian copies. Every operation returns 1 when the field was
// written or read and 0 when it was refused; a refused operation changes
// nothing, so a decoder may check once after a whole message (see
// MessageReadFailed).
#pragma once

#include <cstdint>

constexpr int MESSAGE_BUFFER_SIZE = 65536;
// Zeroed bytes after each buffer: no read or write ever touches them, they
// only keep an off-by-one elsewhere from reaching other data.
constexpr int MESSAGE_BUFFER_SLACK = 8;
constexpr int MESSAGE_HEADER_SIZE = 5;      // "7DFP" and the type byte
constexpr int MESSAGE_TYPE_OFFSET = 4;
constexpr int MAX_FIELD_BITS = 31;

extern uint8_t sendBuffer[MESSAGE_BUFFER_SIZE + MESSAGE_BUFFER_SLACK];     // the message being written
extern int32_t sendLength;                                                 // whole bytes written
extern int32_t sendBitPos;                                                 // bits used of byte sendLength, 0-7
extern uint8_t receiveBuffer[MESSAGE_BUFFER_SIZE + MESSAGE_BUFFER_SLACK];  // the message being read
extern int32_t receiveSize;                                                // its size in bytes
extern int32_t readPos;                                                    // byte cursor of the reader
extern int32_t readBitPos;                                                 // bits consumed of byte readPos, 0-7
extern int32_t readRefused;                                                // set by any refused read since the message was handed over
extern uint32_t senderAddress;                                             // IPv4 of the message's sender, host order, 0 for a peer packet
extern uint16_t senderPort;                                                // its port, host order
extern uint64_t senderPeer;                                                // platform peer id, 0 for a UDP datagram

// Starts a message: magic, type byte, cursor at byte 5.
void BeginMessage(int type);
// Appends the low n bits of *value (n <= 0 writes nothing).
int WriteBits(const int32_t* value, int n);
// WriteBits of a signed value (two's complement in n bits).
int WriteSignedBits(const int32_t* value, int n);
// WriteBits of an index; -1 goes out as n one bits.
int WriteIndexBits(const int32_t* value, int n);
// Appends the low n bits of value / divisor (unsigned division).
int WriteScaledBits(const uint32_t* value, int n, uint32_t divisor);
// Rounds the cursor to a byte and appends size x count raw bytes.
int WriteBytes(const void* data, int size, int count);
// The message's size on the wire: whole bytes plus a partly used one.
int32_t SentMessageSize();

// Reads n bits into *result, zero-extended.
int ReadBits(int32_t* result, int n);
// Reads n bits and sign-extends from bit n-1.
int ReadSignedBits(int32_t* result, int n);
// Reads n bits; all ones becomes -1 (the none index).
int ReadIndexBits(int32_t* result, int n);
// Reads n bits and stores them times factor.
int ReadScaledBits(int32_t* result, int n, int32_t factor);
// Rounds the cursor to a byte and copies size x count raw bytes out.
int ReadBytes(void* data, int size, int count);
// Hands the size bytes now in receiveBuffer to a reader: cursor at the type byte.
void BeginReading(int32_t size);
// Non-zero when a read of the current message was refused (it was cut short).
int MessageReadFailed();

// Both buffers zeroed, cursors and sender cleared (start-up state).
void ResetBitStream();
