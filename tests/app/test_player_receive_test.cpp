// What a test player hears from a server: a message longer than one datagram
// (the server sends a state message whose backlog has grown past 1200 bytes
// in pieces) is taken whole, once, as the program's own copy takes it. A
// player that passed the pieces over never confirmed what they carried, so
// every later state message carried it again, and heard no state again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/net_reset.h"
#include "support/server_program.h"

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001u;
constexpr int SENDER_SLOT = 0;
// Three pieces, the last one short.
constexpr int LONG_STATE_BYTES = 2 * FRAGMENT_PAYLOAD_SIZE + 300;

void SendState(uint16_t port, int bytes, uint8_t fill)
{
    BeginMessage(MSG_TICK_STATE);
    static uint8_t body[MAX_REASSEMBLED_SIZE];
    std::memset(body, fill, sizeof body);
    WriteBytes(body, 1, bytes);
    SendPacket(LOOPBACK, port, 0);
}

}  // namespace

TEST(TestPlayerReceiveTest, AStateMessageInPiecesIsHeardWholeOnce)
{
    ResetNetState();
    TestPlayer bob;
    ASSERT_TRUE(OpenTestPlayer(&bob, 1, "Bob"));
    bob.serial = 2;
    ASSERT_EQ(OpenClientSocket(SENDER_SLOT), 0);
    // Loopback delivers a datagram before its send returns.
    SendState(bob.port, 16, 1);
    SendState(bob.port, LONG_STATE_BYTES, 2);
    SendState(bob.port, 16, 3);
    static uint8_t buffer[MESSAGE_BUFFER_SIZE];
    int sizes[4] = {0, 0, 0, 0};
    int messages = 0;
    for (int n; messages < 4 && (n = ReceiveServerMessage(&bob, buffer)) >= 0; messages++) {
        sizes[messages] = n;
        EXPECT_EQ(buffer[MESSAGE_TYPE_OFFSET], MSG_TICK_STATE);
        EXPECT_EQ(buffer[n - 1], messages + 1) << "message " << messages;
    }
    EXPECT_EQ(messages, 3);
    EXPECT_EQ(sizes[1], MESSAGE_HEADER_SIZE + LONG_STATE_BYTES);
    EXPECT_EQ(bob.fragments, 3);
    // The counting read takes the long message as one state too.
    SendState(bob.port, LONG_STATE_BYTES, 4);
    SendState(bob.port, 16, 5);
    ReceiveForPlayer(&bob);
    EXPECT_EQ(bob.states, 2);
    CloseClientSocket(SENDER_SLOT);
    ResetNetState();
}
