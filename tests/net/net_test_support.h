// Loopback helpers for the net tests: waiting (bounded) for a datagram, a
// plain UDP socket that sends or receives raw datagrams beside the transport,
// and a listen server's host with a stand-in master.
#pragma once

#include <cstdint>

constexpr uint32_t LOOPBACK = 0x7F000001u;
// The transport slot a test host listens in.
constexpr int HOST_SLOT = 0;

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

// This program as the host of a round game for four players, its server
// socket open in HOST_SLOT on a free port (the current connection). Returns
// that port; fails the test when the socket cannot be opened. The caller
// resets the tables first.
uint16_t StartTestHost();
// A raw socket standing in for the master server, which the master address
// and port now name; its fd, its port in *port.
int OpenTestMaster(uint16_t* port);
