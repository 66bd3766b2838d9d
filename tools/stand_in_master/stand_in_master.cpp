/*
 * Answers game clients and game servers over one non-blocking UDP socket, keeping its state in the
 * caller's StandInMaster. Each step drains the socket and picks a handler by the type byte that
 * follows the 7DFP tag. A ticket login creates or finds an account, and the id and key it returns
 * are what key logins and token requests are checked against, so it has to come first. Heartbeats
 * fill the server table that list requests read. Opening clears both tables, and they last until
 * the master is opened again.
 */
#include "stand_in_master.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001u;
constexpr int TICKET_SIZE = 12;
constexpr int NAME_SIZE = 32;

// Sends one datagram and ignores the result, so a lost or refused reply goes unnoticed here.
void Reply(const StandInMaster* m, const sockaddr_in& to, const uint8_t* data, int size)
{
    sendto(m->fd, data, (size_t)size, 0, (const sockaddr*)&to, sizeof to);
}

// Writes the four tag bytes and the type, and returns 5, the offset where the first field goes.
// The writers below pass this running offset along, and its final value is the datagram's size.
int BeginReply(uint8_t* out, int type)
{
    std::memcpy(out, "7DFP", 4);
    out[4] = (uint8_t)type;
    return 5;
}

// Copies the value in the machine's own byte order. Going through memcpy lets fields sit at
// unaligned offsets such as 5.
int Put32(uint8_t* out, int at, int32_t v)
{
    std::memcpy(out + at, &v, 4);
    return at + 4;
}

int32_t Get32(const uint8_t* in, int at)
{
    int32_t v;
    std::memcpy(&v, in + at, 4);
    return v;
}

// A ticket of the local identity layer: "VLLT" and the 64-bit id.
bool TicketIdentity(const uint8_t* ticket, int size, uint64_t* id)
{
    if (size != TICKET_SIZE || std::memcmp(ticket, "VLLT", 4) != 0)
        return false;
    *id = 0;
    // The id is little-endian: bytes 39 05 followed by six zeros give 0x0539, which is 1337.
    for (int i = 0; i < 8; i++)
        *id |= (uint64_t)ticket[4 + i] << (8 * i);
    // Id 0 is refused even when the ticket is well formed.
    return *id != 0;
}

// The request holds the 5-byte head, a 32-byte name, a 4-byte ticket size and the ticket, which
// therefore starts at 41. A message too short for the size field gets size -1 and is refused like
// a bad ticket.
void TicketLogin(StandInMaster* m, const sockaddr_in& from, const uint8_t* in, int size)
{
    uint8_t out[32];
    int at = BeginReply(out, 'H');
    uint64_t id = 0;
    const int ticketAt = 5 + NAME_SIZE + 4;
    const int32_t ticketSize = size >= ticketAt ? Get32(in, 5 + NAME_SIZE) : -1;
    int slot = -1;
    if (!m->refuseTickets && ticketSize >= 0 && ticketAt + ticketSize <= size
        && TicketIdentity(in + ticketAt, ticketSize, &id)) {
        // Searching for the identity before taking a free slot gives a returning player the same
        // account id, key and phone. If the identity is new and no slot is free, slot stays -1 and
        // the login is refused.
        for (int i = 0; i < STAND_IN_MAX_ACCOUNTS && slot < 0; i++)
            if (m->accounts[i].inUse && m->accounts[i].identity == id)
                slot = i;
        for (int i = 0; i < STAND_IN_MAX_ACCOUNTS && slot < 0; i++)
            if (!m->accounts[i].inUse) {
                slot = i;
                StandInAccount& a = m->accounts[i];
                a.inUse = 1;
                a.identity = id;
                // Id and phone follow from the slot: slot 3 gets account 1003 and phone 5550003.
                a.accountId = 1000 + i;
                // The final "| 1" keeps the key odd, so it can't be the 0 that signals a refusal.
                a.key = (int32_t)(((id * 2654435761u) ^ 0x5A17) | 1);
                a.phone = 5550000 + i;
            }
        if (slot >= 0)
            std::memcpy(m->accounts[slot].name, in + 5, NAME_SIZE);
    }
    // A refusal is 13 bytes, with id and key 0 and no phone; a success is 17 bytes.
    if (slot < 0) {
        at = Put32(out, at, 0);
        at = Put32(out, at, 0);
    } else {
        at = Put32(out, at, m->accounts[slot].accountId);
        at = Put32(out, at, m->accounts[slot].key);
        at = Put32(out, at, m->accounts[slot].phone);
    }
    Reply(m, from, out, at);
}

// Needs 13 bytes: head, account id and key. A shorter request or a wrong pair is still answered,
// with 0 and no phone.
void KeyLogin(StandInMaster* m, const sockaddr_in& from, const uint8_t* in, int size)
{
    uint8_t out[16];
    int at = BeginReply(out, 'I');
    const StandInAccount* found = nullptr;
    if (size >= 13)
        for (const StandInAccount& a : m->accounts)
            if (a.inUse && a.accountId == Get32(in, 5) && a.key == Get32(in, 9))
                found = &a;
    at = Put32(out, at, found ? 1 : 0);
    if (found)
        at = Put32(out, at, found->phone);
    Reply(m, from, out, at);
}

// A join token for a logged-in player and the server the player names: the server hears of it first, so the player's join that follows
// finds it there. The server need not be listed: a host that takes players
// without being listed (a listen server reached by an invitation) is joined
// the same way. A wrong key or a server the master may not name (see
// StandInServerAllowed) gets no answer.
void JoinToken(StandInMaster* m, const sockaddr_in& from, const uint8_t* in, int size)
{
    // 19 bytes are the head, account id, key, a 4-byte server address and a 2-byte port.
    if (size < 19)
        return;
    const StandInAccount* found = nullptr;
    for (const StandInAccount& a : m->accounts)
        if (a.inUse && a.accountId == Get32(in, 5) && a.key == Get32(in, 9))
            found = &a;
    uint32_t serverAddress;
    uint16_t serverPort;
    std::memcpy(&serverAddress, in + 13, 4);
    std::memcpy(&serverPort, in + 17, 2);
    if (found == nullptr || serverPort == 0 || !StandInServerAllowed(m, serverAddress))
        return;
    // The counter is raised first, so the first token is 0x4B000000 + 7919 = 0x4B001EEF. Unsigned
    // arithmetic lets the sum wrap.
    const int32_t token = (int32_t)(0x4B000000u + (uint32_t)++m->tokensIssued * 7919u);

    uint8_t ticket[STAND_IN_AUTHORISATION_SIZE];
    int at = BeginReply(ticket, 66);
    at = Put32(ticket, at, found->accountId);
    at = Put32(ticket, at, found->phone);
    std::memcpy(ticket + at, &found->identity, 8);
    at += 8;
    at = Put32(ticket, at, token);
    std::memcpy(ticket + at, found->name, NAME_SIZE);
    at += NAME_SIZE;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    // The address and port arrive in host order, as the server table holds them, and are turned to
    // network order only for sending.
    server.sin_addr.s_addr = htonl(serverAddress);
    server.sin_port = htons(serverPort);
    Reply(m, server, ticket, at);

    uint8_t out[16];
    at = BeginReply(out, 'K');
    at = Put32(out, at, token);
    Reply(m, from, out, at);
}

// Splits the table into datagrams that each carry the total and the index of their first entry.
// With 300 servers, three go out, starting at 0, 128 and 256, the last with 44 entries.
void ServerList(StandInMaster* m, const sockaddr_in& from)
{
    // An empty list still gets one answer, so the browser knows the master is there.
    for (int first = 0; first == 0 || first < m->serverCount; first += STAND_IN_LIST_CHUNK) {
        uint8_t out[16 + STAND_IN_LIST_CHUNK * 6];
        int at = BeginReply(out, 'J');
        at = Put32(out, at, m->serverCount);
        at = Put32(out, at, first);
        for (int k = first; k < first + STAND_IN_LIST_CHUNK && k < m->serverCount; k++) {
            std::memcpy(out + at, &m->servers[k].address, 4);
            std::memcpy(out + at + 4, &m->servers[k].port, 2);
            at += 6;
        }
        Reply(m, from, out, at);
    }
}

// Lists the sender under the address and port the datagram came from. Only the first heartbeat is
// answered; a repeat, or a new server when the table is full, gets no reply.
void Heartbeat(StandInMaster* m, const sockaddr_in& from)
{
    const uint32_t address = ntohl(from.sin_addr.s_addr);
    const uint16_t port = ntohs(from.sin_port);
    for (int i = 0; i < m->serverCount; i++)
        if (m->servers[i].address == address && m->servers[i].port == port)
            return;
    if (m->serverCount >= STAND_IN_MAX_SERVERS)
        return;
    m->servers[m->serverCount++] = StandInServer{address, port};
    // The answer tells the game server its address as the master sees it.
    uint8_t out[16];
    int at = BeginReply(out, 64);
    std::memcpy(out + at, &address, 4);
    std::memcpy(out + at + 4, &port, 2);
    Reply(m, from, out, at + 6);
}

}  // namespace

namespace {

int OpenOn(StandInMaster* master, uint32_t address, uint16_t port)
{
    // Wipes accounts, servers and refuseTickets, so set that flag after opening. The old fd is
    // overwritten too, so close an open master first.
    std::memset(master, 0, sizeof *master);
    master->lan = address != LOOPBACK;
    // Without SOCK_NONBLOCK the receive loop in StepStandInMaster would block once the queue is
    // empty instead of returning.
    master->fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (master->fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    local.sin_port = htons(port);
    if (bind(master->fd, (const sockaddr*)&local, sizeof local) != 0) {
        close(master->fd);
        master->fd = -1;
        return -1;
    }
    // Reads back the bound port, which the system picks when port is 0.
    socklen_t length = sizeof local;
    getsockname(master->fd, (sockaddr*)&local, &length);
    master->port = ntohs(local.sin_port);
    return 0;
}

}  // namespace

int OpenStandInMaster(StandInMaster* master, uint16_t port)
{
    return OpenOn(master, LOOPBACK, port);
}

int OpenStandInMasterForLan(StandInMaster* master, uint16_t port)
{
    return OpenOn(master, INADDR_ANY, port);
}

bool StandInServerAllowed(const StandInMaster* master, uint32_t address)
{
    if ((address >> 24) == 127)
        return true;
    if (!master->lan)
        return false;
    // The ranges are 10.x.x.x, 172.16 to 172.31 (top 12 bits 0xAC1), 192.168.x.x and 169.254.x.x.
    return (address >> 24) == 10 || (address >> 20) == 0xAC1 || (address >> 16) == 0xC0A8
           || (address >> 16) == 0xA9FE;
}

int StepStandInMaster(StandInMaster* master)
{
    int handled = 0;
    // One static buffer serves all masters, so steps must not run at the same time on several
    // threads.
    static uint8_t in[65536];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = recvfrom(master->fd, in, sizeof in, 0, (sockaddr*)&from, &fromLength);
        if (got <= 0)
            return handled;
        if (got < 5 || std::memcmp(in, "7DFP", 4) != 0)
            continue;
        // Counts tagged datagrams, including those with an unknown type or whose handler sends
        // nothing.
        handled++;
        switch (in[4]) {
        case 'H': TicketLogin(master, from, in, (int)got); break;
        case 'I': KeyLogin(master, from, in, (int)got); break;
        case 'J': ServerList(master, from); break;
        case 'K': JoinToken(master, from, in, (int)got); break;
        case 64: Heartbeat(master, from); break;
        default: break;
        }
    }
}

void CloseStandInMaster(StandInMaster* master)
{
    if (master->fd >= 0)
        close(master->fd);
    // The -1 makes a second close do nothing.
    master->fd = -1;
}
