// Loopback helpers for the net tests: waiting (bounded) for a datagram, and a
// plain UDP socket that sends or receives raw datagrams beside the transport.
#pragma once

#include <cstdint>

constexpr uint32_t LOOPBACK = 0x7F000001u;

// Waits until the socket has something to read; false after the time-out
// (short where a test expects nothing to come).
bool WaitReadable(int fd, int timeoutMs = 2000);
// ReceivePacket on the current slot, waiting (bounded) for the first datagram.
int32_t ReceivePacketWaiting();
// A plain non-blocking UDP socket bound to 127.0.0.1 on a free port.
int OpenRawSocket(uint16_t* port);
// Sends bytes from a raw socket to 127.0.0.1:port.
void SendRaw(int fd, uint16_t port, const void* data, int size);
// Receives one datagram from a raw socket (waiting, bounded); its size or -1.
int ReceiveRaw(int fd, void* buffer, int capacity);
