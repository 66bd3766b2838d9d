// Finding a client's record by the sender's address, port and peer id:
// every record in use is found at its index, near misses find nothing, and
// the answer follows records being added, moved by a removal, changed and
// cleared.
#include <gtest/gtest.h>

#include <cstdint>

#include "net/client_state.h"
#include "net/host_receive.h"

namespace {

struct Key
{
    uint32_t address;
    uint16_t port;
    uint64_t peer;
};

class ClientLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetClientStates();
        ResetHostReceive();
    }
    void TearDown() override
    {
        ResetClientStates();
        ResetHostReceive();
    }

    // A record at the end of the table, as a join adds one.
    static int Add(const Key& k)
    {
        const int i = clientCount;
        ResetClientRecord(i);
        clientStates[i].address = k.address;
        clientStates[i].port = k.port;
        clientStates[i].peerId = k.peer;
        clientCount++;
        return i;
    }

    static int Find(const Key& k) { return FindClientRecord(k.address, k.port, k.peer); }
};

const Key KEYS[] = {
    {0x7F000001u, 40001, 0},
    {0x7F000001u, 40002, 0},
    {0xC0A80117u, 40001, 0},
    {0, 0, 0x1122334455667788ull},
    {0, 0, 0x1122334455667789ull},
    {0x0A000005u, 5123, 0},
    {0x5DB8D822u, 27015, 0},
};

TEST_F(ClientLookupTest, EveryRecordIsFoundByItsWholeKeyAndNearMissesByNone)
{
    for (const Key& k : KEYS)
        Add(k);
    // Twice: the first round finds them record by record, the second by the index.
    for (int round = 0; round < 2; round++)
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(Find(KEYS[i]), i) << "round " << round << " record " << i;
    const Key misses[] = {
        {0x7F000001u, 40003, 0},                  // a known address on another port
        {0x7F000002u, 40001, 0},                  // a known port from another address
        {0xC0A80117u, 40002, 0},                  // address and port of two different records
        {0, 0, 0x1122334555667788ull},            // a peer id differing in its high word
        {0, 0, 0},                                // no address, no peer
        {0x7F000001u, 40001, 0x1122334455667788ull},
        {0x0A000005u, 5123, 1},
    };
    for (const Key& k : misses)
        EXPECT_EQ(Find(k), -1) << k.address << ":" << k.port << " peer " << k.peer;
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(Find(KEYS[i]), i) << "after the misses, record " << i;
}

TEST_F(ClientLookupTest, TheAnswerFollowsRemovalsAdditionsChangesAndAClearedTable)
{
    for (const Key& k : KEYS)
        Add(k);
    for (const Key& k : KEYS)
        Find(k);
    // The last record moves into the hole of record 1.
    RemoveClientRecord(1);
    ASSERT_EQ(clientCount, 6);
    EXPECT_EQ(Find(KEYS[1]), -1);
    EXPECT_EQ(Find(KEYS[6]), 1);
    EXPECT_EQ(Find(KEYS[5]), 5);
    EXPECT_EQ(Find(KEYS[0]), 0);
    // A new record at the end.
    EXPECT_EQ(Add(KEYS[1]), 6);
    EXPECT_EQ(Find(KEYS[1]), 6);
    // A record whose key is written anew is found by the new key only.
    const Key moved = {0x7F000001u, 41999, 0};
    clientStates[2].address = moved.address;
    clientStates[2].port = moved.port;
    EXPECT_EQ(Find(KEYS[2]), -1);
    EXPECT_EQ(Find(moved), 2);
    // Records beyond the count are out of use, whatever they still hold.
    clientCount = 3;
    EXPECT_EQ(Find(KEYS[3]), -1);
    EXPECT_EQ(Find(KEYS[6]), 1);
    EXPECT_EQ(Find(KEYS[1]), -1);
    // A cleared table knows nobody; a sender joining again gets record 0.
    ResetClientStates();
    for (const Key& k : KEYS)
        EXPECT_EQ(Find(k), -1);
    EXPECT_EQ(Add(KEYS[4]), 0);
    EXPECT_EQ(Find(KEYS[4]), 0);
    EXPECT_EQ(Find(KEYS[3]), -1);
}

// A full table of clients on one address, ports close together: every one
// is found, also after the first of them leaves and the last takes his
// record.
TEST_F(ClientLookupTest, AFullTableOfNeighbouringPortsIsFoundWhole)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
        Add(Key{0x7F000001u, (uint16_t)(30001 + 3 * i), 0});
    for (int round = 0; round < 2; round++)
        for (int i = 0; i < MAX_CLIENTS; i++)
            ASSERT_EQ(Find(Key{0x7F000001u, (uint16_t)(30001 + 3 * i), 0}), i) << "round " << round;
    EXPECT_EQ(Find(Key{0x7F000001u, 30002, 0}), -1);
    RemoveClientRecord(0);
    EXPECT_EQ(Find(Key{0x7F000001u, 30001, 0}), -1);
    EXPECT_EQ(Find(Key{0x7F000001u, (uint16_t)(30001 + 3 * (MAX_CLIENTS - 1)), 0}), 0);
    for (int i = 1; i < MAX_CLIENTS - 1; i++)
        ASSERT_EQ(Find(Key{0x7F000001u, (uint16_t)(30001 + 3 * i), 0}), i);
}

}  // namespace
