// The datagram transport: the UDP socket slots, sending a message (cut into
// fragments when it is long), and receiving the next whole message with its
// sender. One socket serves the game server, the clients and the master.
#pragma once

#include <cstdint>

#include "net/bit_stream.h"

constexpr int CLIENT_SOCKET_SLOTS = 8;
constexpr int MAX_DATAGRAM_SIZE = 1200;           // a longer message goes as fragments
constexpr int FRAGMENT_HEADER_SIZE = 8;           // the fragment magic, u16 id, piece, count
// A fragment opens with the message magic whose last byte is this one.
constexpr int FRAGMENT_MAGIC_LAST_OFFSET = MESSAGE_MAGIC_SIZE - 1;
constexpr uint8_t FRAGMENT_MAGIC_LAST = 'F';
constexpr int FRAGMENT_PAYLOAD_SIZE = 1024;
constexpr int MAX_FRAGMENT_PIECES = 16;
constexpr int MAX_REASSEMBLED_SIZE = FRAGMENT_PAYLOAD_SIZE * MAX_FRAGMENT_PIECES;
constexpr int FRAGMENT_SLOT_COUNT = 64;
constexpr int DATAGRAM_BATCH_CAPACITY = 64;       // datagrams handed to the system in one call
constexpr int RECEIVE_BATCH_CAPACITY = 64;        // datagrams taken from the system in one call
// Each datagram taken is held as its first RECEIVE_HEAD_BYTES (all of any
// datagram this program sends) in one compact table, and the rest, which
// only a longer datagram from elsewhere reaches, in a second.
constexpr int RECEIVE_HEAD_BYTES = 2048;

// Message types of the game protocol (the master's are in master_server.h).
constexpr int MSG_SERVER_QUERY = 0;
constexpr int MSG_SERVER_ANSWER = 1;
constexpr int MSG_JOIN_REQUEST = 2;
constexpr int MSG_SERVER_TEXT = 3;
constexpr int MSG_CLIENT_INPUT = 4;
constexpr int MSG_TICK_STATE = 5;
constexpr int MSG_GAME_INFO = 6;
constexpr int MSG_CLIENT_LEAVES = 7;
constexpr int MSG_PLAYER_DIRECTORY = 9;

// One message being put back together from the fragments of one sender.
struct FragmentSlot
{
    int32_t inUse;
    uint32_t address;        // the sender: IPv4 and port, or platform peer
    uint16_t port;
    uint64_t peer;
    int32_t id;              // 16-bit fragment id
    int32_t pieceCount;
    int32_t receivedMask;    // bit i set when piece i has arrived
    int32_t size;            // bytes of the whole message, known once the last piece arrived
    uint32_t age;            // fragmentAge when the slot was taken; the oldest is reused first
    uint8_t data[MAX_REASSEMBLED_SIZE];
};

// A UDP datagram waiting in the send batch: its destination (a sockaddr_in)
// and its bytes.
struct QueuedDatagram
{
    uint8_t to[16];
    int32_t size;
    uint8_t data[MAX_DATAGRAM_SIZE];
};

extern int32_t currentConnection;                       // the socket slot in use
extern int clientSockets[CLIENT_SOCKET_SLOTS];          // descriptors, -1 none
extern int32_t clientSocketOpen[CLIENT_SOCKET_SLOTS];   // 1 while the slot's socket is open
extern uint16_t socketPort;                             // the local port of the last socket opened
extern uint32_t serverAddress;                          // IPv4 of the joined server, host order, 0 none
extern uint16_t serverPort;
extern uint64_t serverPeer;                             // the server's platform peer id, 0 none
extern uint16_t fragmentId;                             // id of the next message that is split
extern FragmentSlot fragmentSlots[FRAGMENT_SLOT_COUNT];
extern uint32_t fragmentAge;
extern QueuedDatagram datagramBatch[DATAGRAM_BATCH_CAPACITY];   // in the order sent
extern int32_t datagramBatchCount;
extern int32_t datagramBatchOpen;                        // 1 between BeginDatagramBatch and EndDatagramBatch
extern int datagramBatchSocket;                          // the descriptor the queued datagrams leave by, -1 none

// Platform peer-to-peer packets, installed by the program when the platform
// offers them; null sends nothing and reads nothing.
using PeerPacketSendFunction = void (*)(uint64_t peer, const void* data, uint32_t size);
using PeerPacketReadFunction = int (*)(uint64_t* sender, void* buffer, uint32_t* size, uint32_t capacity);
extern PeerPacketSendFunction peerPacketSend;
extern PeerPacketReadFunction peerPacketRead;

// Opens a non-blocking UDP socket in the slot (unbound: the system picks
// the port at the first send); 0 on success.
int OpenClientSocket(int slot);
// Opens a non-blocking UDP socket bound to gamePort (0: any free port, then
// read back into socketPort); 0 on success, else the slot stays closed.
int OpenServerSocket(int slot);
// Closes the socket of the slot and marks it closed.
void CloseClientSocket(int slot);

// Sends the message in sendStream to address:port, or to the platform peer
// when address is 0; messages over 1200 bytes go as fragments.
void SendPacket(uint32_t address, uint16_t port, uint64_t peer);
// Between these two, UDP datagrams are queued in the order sent and handed
// to the system many to a call (when the queue is full, another socket or a
// platform peer is sent to, a socket closes, and at the end); each datagram
// the system refuses is lost alone, as when sent by itself.
void BeginDatagramBatch();
void EndDatagramBatch();
// Sends the queued datagrams now.
void FlushDatagramBatch();
// Takes the next whole message into receiveStream (reader at the type byte,
// sender fields set); its size, or 0 or less when none waits. The datagrams
// waiting on the current slot's socket are taken from the system many to a
// call and handed out one by one in the order they arrived; those a slot's
// socket still holds when it closes are lost with it, and while they wait,
// another slot's socket is read one datagram at a time. An empty datagram,
// like any other that is no message, is skipped.
int32_t ReceivePacket();
// Datagrams taken from the system and not yet handed out.
int32_t HeldDatagramCount();
// Files the fragment datagram of size bytes in receiveStream; the size of
// the message it completes (then in receiveStream), or 0.
int32_t ReassembleFragment(int32_t size);

// Every socket closed, no server, no fragments (start-up state).
void ResetDatagramTransport();
