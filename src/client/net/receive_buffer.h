// The receive buffer of the game's UDP socket.
#pragma once

// The socket is read once per 16-ms step, so the kernel must hold everything
// that arrives between two reads, with room for a late one: at a full server,
// each of 256 clients sends one input message per step, as one datagram of at
// most 1200 bytes, so two steps bring 2 x 256 x 1200 = 614,400 bytes. Linux
// doubles the value asked for, for its own bookkeeping of each datagram (a
// 1200-byte datagram costs it about 2300 bytes), and reports the doubled
// value.
constexpr int RECEIVE_STEPS_HELD = 2;
constexpr int RECEIVE_CLIENTS = 256;
constexpr int RECEIVE_DATAGRAM_BYTES = 1200;
constexpr int RECEIVE_BUFFER_BYTES = RECEIVE_STEPS_HELD * RECEIVE_CLIENTS * RECEIVE_DATAGRAM_BYTES;

// Asks for RECEIVE_BUFFER_BYTES on fd: the ordinary request, which the
// system caps at net.core.rmem_max, and past that cap the privileged one
// where the process may use it. Returns the size the socket has afterwards
// (as getsockopt reports it), or -1 when it cannot be read. A socket left
// smaller than asked is told in one log line per process.
int SizeReceiveBuffer(int fd);

// Forgets that the line was written (for tests).
void ResetReceiveBufferNote();
