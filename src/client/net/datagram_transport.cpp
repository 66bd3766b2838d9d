// Datagram transport over POSIX UDP. Fragments are filed per sender, so two
// programs that both start their fragment ids at 0 never mix their pieces,
// and a slot is freed when its message completes, so a duplicated fragment
// cannot hand the same message over twice. Every length in a fragment header
// is checked against the slot before anything is copied.
#include "net/datagram_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/debug_console.h"
#include "foundation/settings_values.h"
#include "net/bit_stream.h"
#include "net/library_sockets.h"
#include "net/receive_buffer.h"

int32_t currentConnection;
int clientSockets[CLIENT_SOCKET_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1};
int32_t clientSocketOpen[CLIENT_SOCKET_SLOTS];
uint16_t socketPort;
uint32_t serverAddress;
uint16_t serverPort;
uint64_t serverPeer;
uint16_t fragmentId;
FragmentSlot fragmentSlots[FRAGMENT_SLOT_COUNT];
uint32_t fragmentAge;
PeerPacketSendFunction peerPacketSend;
PeerPacketReadFunction peerPacketRead;
QueuedDatagram datagramBatch[DATAGRAM_BATCH_CAPACITY];
int32_t datagramBatchCount;
int32_t datagramBatchOpen;
int datagramBatchSocket = -1;

// Datagrams taken from one slot's socket and not yet handed out: entries
// receiveNext up to receiveHeld, each with its size and sender.
static_assert(RECEIVE_HEAD_BYTES > 0 && RECEIVE_HEAD_BYTES < MESSAGE_BUFFER_SIZE);
alignas(64) static uint8_t receiveHeads[RECEIVE_BATCH_CAPACITY][RECEIVE_HEAD_BYTES];
static uint8_t receiveTails[RECEIVE_BATCH_CAPACITY][MESSAGE_BUFFER_SIZE - RECEIVE_HEAD_BYTES];
static sockaddr_in receiveFrom[RECEIVE_BATCH_CAPACITY];
static int32_t receiveSizes[RECEIVE_BATCH_CAPACITY];
static int32_t receiveHeld;
static int32_t receiveNext;
static int receiveSlot = -1;     // the slot and descriptor they came from
static int receiveSocket = -1;

static void DropHeldDatagrams()
{
    receiveHeld = 0;
    receiveNext = 0;
    receiveSlot = -1;
    receiveSocket = -1;
}

// [SECTION] Sockets

static bool SlotValid(int slot)
{
    return slot >= 0 && slot < CLIENT_SOCKET_SLOTS;
}

static int MakeSocket(int slot, bool bind)
{
    if (!SlotValid(slot))
        return -1;
    if (clientSocketOpen[slot])
        CloseClientSocket(slot);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        vl_debug_log("net: cannot create a UDP socket (errno %d)", errno);
        return errno ? errno : -1;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    SizeReceiveBuffer(fd);
    socketPort = (uint16_t)gamePort;
    if (bind) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(socketPort);
        if (::bind(fd, (const sockaddr*)&local, sizeof local) != 0) {
            const int error = errno ? errno : -1;
            vl_debug_log("net: cannot bind UDP port %d (errno %d)", (int)socketPort, error);
            close(fd);
            return error;
        }
        socklen_t length = sizeof local;
        if (getsockname(fd, (sockaddr*)&local, &length) == 0)
            socketPort = ntohs(local.sin_port);
    }
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        const int error = errno ? errno : -1;
        close(fd);
        return error;
    }
    clientSockets[slot] = fd;
    clientSocketOpen[slot] = 1;
    return 0;
}

int OpenClientSocket(int slot)
{
    return MakeSocket(slot, false);
}

int OpenServerSocket(int slot)
{
    return MakeSocket(slot, true);
}

void CloseClientSocket(int slot)
{
    if (!SlotValid(slot))
        return;
    // Only a socket this layer opened is closed: a stale descriptor number
    // may by now belong to something else. Datagrams queued on it leave
    // first, as they would have before the close when sent one by one.
    if (clientSocketOpen[slot] && clientSockets[slot] >= 0) {
        if (datagramBatchSocket == clientSockets[slot])
            FlushDatagramBatch();
        close(clientSockets[slot]);
    }
    // What was taken from the socket and not handed out goes with it, as
    // it would had it still waited in the system.
    if (receiveSlot == slot)
        DropHeldDatagrams();
    clientSockets[slot] = -1;
    clientSocketOpen[slot] = 0;
}

// [SECTION] Sending

void FlushDatagramBatch()
{
    const int count = datagramBatchCount;
    if (count > 0) {
        mmsghdr headers[DATAGRAM_BATCH_CAPACITY];
        iovec parts[DATAGRAM_BATCH_CAPACITY];
        sockaddr_in addresses[DATAGRAM_BATCH_CAPACITY];
        for (int i = 0; i < count; i++) {
            QueuedDatagram& q = datagramBatch[i];
            std::memcpy(&addresses[i], q.to, sizeof addresses[i]);
            parts[i].iov_base = q.data;
            parts[i].iov_len = (size_t)q.size;
            headers[i] = mmsghdr{};
            headers[i].msg_hdr.msg_name = &addresses[i];
            headers[i].msg_hdr.msg_namelen = sizeof addresses[i];
            headers[i].msg_hdr.msg_iov = &parts[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        // The system stops at the first datagram it refuses; that one is
        // lost, as a failed send of it alone would be, and the rest follow.
        int next = 0;
        while (next < count) {
            const int sent = sendmmsg(datagramBatchSocket, headers + next, (unsigned)(count - next), 0);
            next += sent > 0 ? sent : 1;
        }
    }
    datagramBatchCount = 0;
    datagramBatchSocket = -1;
}

static void SendDatagram(uint32_t address, uint16_t port, uint64_t peer, const uint8_t* data, int size)
{
    if (address == 0) {
        // Queued datagrams go first, so that everything leaves in the order sent.
        FlushDatagramBatch();
        if (peerPacketSend)
            peerPacketSend(peer, data, (uint32_t)size);
        return;
    }
    if (!SlotValid(currentConnection) || !clientSocketOpen[currentConnection])
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    const int fd = clientSockets[currentConnection];
    if (datagramBatchOpen && size <= MAX_DATAGRAM_SIZE) {
        if (datagramBatchCount == DATAGRAM_BATCH_CAPACITY || (datagramBatchCount > 0 && datagramBatchSocket != fd))
            FlushDatagramBatch();
        QueuedDatagram& q = datagramBatch[datagramBatchCount++];
        static_assert(sizeof q.to == sizeof to, "a queued address holds one IPv4 socket address");
        std::memcpy(q.to, &to, sizeof to);
        q.size = size;
        std::memcpy(q.data, data, (size_t)size);
        datagramBatchSocket = fd;
        return;
    }
    FlushDatagramBatch();
    // A failed send is a lost datagram, like any other on UDP.
    (void)sendto(fd, data, (size_t)size, 0, (const sockaddr*)&to, sizeof to);
}

void BeginDatagramBatch()
{
    datagramBatchOpen = 1;
}

void EndDatagramBatch()
{
    FlushDatagramBatch();
    datagramBatchOpen = 0;
}

void SendPacket(uint32_t address, uint16_t port, uint64_t peer)
{
    // A message that lost a field is not the message its writer meant:
    // the receiver would read the fields after the gap as other fields.
    if (MessageWriteFailed()) {
        vl_debug_log_limited("net: a message of type %d did not fit the send buffer and was not sent",
                             (int)sendStream.data[MESSAGE_TYPE_OFFSET]);
        return;
    }
    if (sendStream.writeBit > 0) {
        sendStream.size += 1;
        sendStream.writeBit = 0;
    }
    const int length = sendStream.size;
    if (length <= MAX_DATAGRAM_SIZE) {
        SendDatagram(address, port, peer, sendStream.data, length);
        return;
    }
    // Every piece goes out at once; nothing is kept for a resend. A message
    // of 16,384 bytes or more needs more pieces than a receiver accepts.
    const int pieces = length / FRAGMENT_PAYLOAD_SIZE + 1;
    ZDSerialStream& fragment = zdSerialStreams[ZD_FRAGMENT_STREAM];
    uint8_t* datagram = fragment.data;
    for (int i = 0; i < pieces; i++) {
        const int start = FRAGMENT_PAYLOAD_SIZE * i;
        int n = length - start;
        n = n < 0 ? 0 : (n > FRAGMENT_PAYLOAD_SIZE ? FRAGMENT_PAYLOAD_SIZE : n);
        std::memcpy(datagram, MESSAGE_MAGIC, FRAGMENT_MAGIC_LAST_OFFSET);
        datagram[FRAGMENT_MAGIC_LAST_OFFSET] = FRAGMENT_MAGIC_LAST;
        datagram[4] = (uint8_t)(fragmentId & 0xFF);
        datagram[5] = (uint8_t)(fragmentId >> 8);
        datagram[6] = (uint8_t)i;
        datagram[7] = (uint8_t)pieces;
        fragment.position = FRAGMENT_HEADER_SIZE;
        fragment.bitPosition = 0;
        fragment.size = 0;
        fragment.reading = 0;
        // At most 1024 bytes after an 8-byte header: always within the stream.
        ZDSerializeBytes(ZD_FRAGMENT_STREAM, sendStream.data + start, 1, n);
        SendDatagram(address, port, peer, datagram, fragment.position);
    }
    fragmentId = (uint16_t)(fragmentId + 1);
}

// [SECTION] Receiving

static int FindFragmentSlot(int id)
{
    for (int i = 0; i < FRAGMENT_SLOT_COUNT; i++) {
        const FragmentSlot& s = fragmentSlots[i];
        if (s.inUse && s.id == id && s.address == senderAddress && s.port == senderPort && s.peer == senderPeer)
            return i;
    }
    return -1;
}

// A free slot, else the one taken longest ago (its message can no longer complete).
static int TakeFragmentSlot()
{
    int best = 0;
    for (int i = 0; i < FRAGMENT_SLOT_COUNT; i++) {
        if (!fragmentSlots[i].inUse)
            return i;
        if (fragmentAge - fragmentSlots[i].age > fragmentAge - fragmentSlots[best].age)
            best = i;
    }
    return best;
}

int32_t ReassembleFragment(int32_t size)
{
    if (size < FRAGMENT_HEADER_SIZE || size > FRAGMENT_HEADER_SIZE + FRAGMENT_PAYLOAD_SIZE) {
        vl_debug_log_limited("net: fragment of %d bytes dropped", (int)size);
        return 0;
    }
    const int id = receiveStream.data[4] | (receiveStream.data[5] << 8);
    const int piece = receiveStream.data[6];
    const int count = receiveStream.data[7];
    const int payload = size - FRAGMENT_HEADER_SIZE;
    // Every piece but the last is full, so the pieces tile the message.
    const bool lastPiece = piece == count - 1;
    if (count < 1 || count > MAX_FRAGMENT_PIECES || piece >= count || (!lastPiece && payload != FRAGMENT_PAYLOAD_SIZE)) {
        vl_debug_log_limited("net: fragment %d of %d (%d bytes) dropped", piece, count, payload);
        return 0;
    }
    int slot = FindFragmentSlot(id);
    if (slot >= 0 && fragmentSlots[slot].pieceCount != count) {
        vl_debug_log_limited("net: fragment count %d does not match its message's %d", count,
                             fragmentSlots[slot].pieceCount);
        return 0;
    }
    if (slot < 0) {
        slot = TakeFragmentSlot();
        FragmentSlot& fresh = fragmentSlots[slot];
        fresh.inUse = 1;
        fresh.address = senderAddress;
        fresh.port = senderPort;
        fresh.peer = senderPeer;
        fresh.id = id;
        fresh.pieceCount = count;
        fresh.receivedMask = 0;
        fresh.size = 0;
        fresh.age = fragmentAge++;
    }
    FragmentSlot& s = fragmentSlots[slot];
    std::memcpy(s.data + FRAGMENT_PAYLOAD_SIZE * piece, receiveStream.data + FRAGMENT_HEADER_SIZE, (size_t)payload);
    if (lastPiece)
        s.size = FRAGMENT_PAYLOAD_SIZE * piece + payload;
    s.receivedMask |= 1 << piece;
    if (s.receivedMask != (1 << count) - 1)
        return 0;
    s.inUse = 0;
    std::memcpy(receiveStream.data, s.data, (size_t)s.size);
    return s.size;
}

// Takes what waits on the socket, up to RECEIVE_BATCH_CAPACITY datagrams in
// one call, as the held datagrams of the slot; how many (0 when none waits
// or the system refuses).
static int32_t TakeWaitingDatagrams(int slot, int fd)
{
    mmsghdr headers[RECEIVE_BATCH_CAPACITY];
    iovec parts[RECEIVE_BATCH_CAPACITY][2];
    for (int i = 0; i < RECEIVE_BATCH_CAPACITY; i++) {
        parts[i][0].iov_base = receiveHeads[i];
        parts[i][0].iov_len = sizeof receiveHeads[i];
        parts[i][1].iov_base = receiveTails[i];
        parts[i][1].iov_len = sizeof receiveTails[i];
        headers[i] = mmsghdr{};
        headers[i].msg_hdr.msg_name = &receiveFrom[i];
        headers[i].msg_hdr.msg_namelen = sizeof receiveFrom[i];
        headers[i].msg_hdr.msg_iov = parts[i];
        headers[i].msg_hdr.msg_iovlen = 2;
    }
    // Never waits for more than the first datagram, so that a blocking
    // socket is read as a single receive would read it.
    const int got = recvmmsg(fd, headers, RECEIVE_BATCH_CAPACITY, MSG_WAITFORONE, nullptr);
    receiveHeld = got > 0 ? got : 0;
    receiveNext = 0;
    receiveSlot = slot;
    receiveSocket = fd;
    for (int i = 0; i < receiveHeld; i++)
        receiveSizes[i] = (int32_t)headers[i].msg_len;
    return receiveHeld;
}

// The next held datagram into receiveStream with its sender; its size.
static int32_t HandOutHeldDatagram()
{
    const int i = receiveNext++;
    const int32_t size = receiveSizes[i];
    const int32_t head = size < RECEIVE_HEAD_BYTES ? size : RECEIVE_HEAD_BYTES;
    std::memcpy(receiveStream.data, receiveHeads[i], (size_t)head);
    if (size > head)
        std::memcpy(receiveStream.data + RECEIVE_HEAD_BYTES, receiveTails[i], (size_t)(size - head));
    senderAddress = ntohl(receiveFrom[i].sin_addr.s_addr);
    senderPort = ntohs(receiveFrom[i].sin_port);
    if (receiveNext == receiveHeld)
        DropHeldDatagrams();
    return size;
}

// The next datagram of the slot's socket, read alone (while datagrams of
// another socket are held); its size, 0 for an empty one, below 0 for none.
static int32_t ReadOneDatagram(int fd)
{
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got = recvfrom(fd, receiveStream.data, MESSAGE_BUFFER_SIZE, 0, (sockaddr*)&from, &fromLength);
    if (got < 0)
        return -1;
    senderAddress = ntohl(from.sin_addr.s_addr);
    senderPort = ntohs(from.sin_port);
    return (int32_t)got;
}

// The next datagram of the current slot, else of the platform; its size or
// <= 0. An empty datagram from the socket is passed over: it must not end
// the reading of those behind it.
static int32_t ReceiveDatagram()
{
    senderAddress = 0;
    senderPort = 0;
    senderPeer = 0;
    if (SlotValid(currentConnection) && clientSocketOpen[currentConnection]) {
        const int slot = currentConnection;
        const int fd = clientSockets[slot];
        // Held datagrams of a descriptor no longer in their slot left with it.
        if (receiveSlot == slot && receiveSocket != fd)
            DropHeldDatagrams();
        for (;;) {
            int32_t got;
            if (receiveHeld > 0 && receiveSlot != slot)
                got = ReadOneDatagram(fd);
            else if (receiveHeld > 0 || TakeWaitingDatagrams(slot, fd) > 0)
                got = HandOutHeldDatagram();
            else
                break;
            if (got > 0)
                return got;
            if (got < 0)
                break;
            senderAddress = 0;
            senderPort = 0;
        }
    }
    if (!peerPacketRead)
        return 0;
    uint64_t peer = 0;
    uint32_t size = 0;
    if (!peerPacketRead(&peer, receiveStream.data, &size, MESSAGE_BUFFER_SIZE) || size == 0 || size > MESSAGE_BUFFER_SIZE)
        return 0;
    senderPeer = peer;
    return (int32_t)size;
}

int32_t HeldDatagramCount()
{
    return receiveHeld - receiveNext;
}

int32_t ReceivePacket()
{
    for (;;) {
        int32_t size = ReceiveDatagram();
        if (size <= 0) {
            receiveStream.size = 0;
            return 0;
        }
        const uint8_t* data = receiveStream.data;
        if (size >= MESSAGE_MAGIC_SIZE && data[FRAGMENT_MAGIC_LAST_OFFSET] == FRAGMENT_MAGIC_LAST &&
            std::memcmp(data, MESSAGE_MAGIC, FRAGMENT_MAGIC_LAST_OFFSET) == 0) {
            size = ReassembleFragment(size);
            if (size == 0)
                continue;
            if (!HasMessageMagic(data))
                continue;   // the pieces did not make a message
        } else if (size < MESSAGE_MAGIC_SIZE || !HasMessageMagic(data)) {
            continue;
        }
        if (size < MESSAGE_HEADER_SIZE)
            continue;
        BeginReading(size);
        return size;
    }
}

void ResetDatagramTransport()
{
    for (int i = 0; i < CLIENT_SOCKET_SLOTS; i++)
        CloseClientSocket(i);
    currentConnection = 0;
    socketPort = 0;
    serverAddress = 0;
    serverPort = 0;
    serverPeer = 0;
    fragmentId = 0;
    fragmentAge = 0;
    ZDClearTable(fragmentSlots, sizeof fragmentSlots);
    peerPacketSend = nullptr;
    peerPacketRead = nullptr;
    datagramBatchCount = 0;
    datagramBatchOpen = 0;
    datagramBatchSocket = -1;
    DropHeldDatagrams();
}
