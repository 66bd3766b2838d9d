// State records kept within a snapshot step and copied into later messages
// of the same step: the copy is the very bits that were kept, wherever the
// two cursors stand in their bytes, and a record is given only for its own
// kind, entity, ring slot, baseline and variant, only in the step it was
// kept in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "net/bit_stream.h"
#include "net/net_reset.h"
#include "net/snapshot_schedule.h"
#include "net/state_reuse.h"

namespace {

class StateReuseTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetNetState(); }
    void TearDown() override
    {
        if (OpenSnapshotStep() != 0)
            EndSnapshotStep();
        ResetNetState();
    }
};

// Bit i of the message being written.
int MessageBit(uint32_t i)
{
    return (sendStream.data[i >> 3] >> (i & 7)) & 1;
}

// Starts a message whose cursor stands `lead` bits past its header.
void StartMessageAt(int lead)
{
    BeginMessage(5);
    const int32_t ones = 0x7FFFFFFF;
    for (int left = lead; left > 0; left -= 31)
        WriteBits(&ones, left < 31 ? left : 31);
}

// Writes `count` bits of a fixed irregular pattern; returns them.
std::vector<int> WritePattern(int count, uint32_t seed)
{
    std::vector<int> bits;
    uint32_t x = seed;
    for (int left = count; left > 0;) {
        x = x * 1664525u + 1013904223u;
        const int n = left < 13 ? left : 13;
        const int32_t v = (int32_t)(x >> 7) & ((1 << n) - 1);
        WriteBits(&v, n);
        for (int i = 0; i < n; i++)
            bits.push_back((v >> i) & 1);
        left -= n;
    }
    return bits;
}

TEST_F(StateReuseTest, AKeptRecordIsCopiedBitForBitAtAnyCursor)
{
    struct Case
    {
        int keptLead;    // bits before the record in the message it was kept from
        int copyLead;    // bits before it in the message it is copied into
        int length;      // bits of the record
    };
    const Case cases[] = {
        {0, 0, 1},   {3, 5, 23},  {7, 1, 24},   {5, 3, 25},   {1, 6, 48},
        {6, 2, 49},  {2, 7, 61},  {4, 0, 100},  {0, 7, 333},  {13, 38, 517},
        {9, 50, 64}, {0, 59, 40}, {45, 11, 65}, {31, 24, 63},
    };
    BeginSnapshotStep();
    for (int k = 0; k < (int)(sizeof cases / sizeof cases[0]); k++) {
        const Case& c = cases[k];
        StartMessageAt(c.keptLead);
        const uint32_t from = StateBitCursor();
        const std::vector<int> pattern = WritePattern(c.length, 91u + 7u * (uint32_t)k);
        KeepReusedState(REUSED_HUMAN, k, 37, 1000 + k, 0, from);

        StartMessageAt(c.copyLead);
        const uint32_t at = StateBitCursor();
        ASSERT_EQ(WriteReusedState(REUSED_HUMAN, k, 37, 1000 + k, 0), 1) << "case " << k;
        ASSERT_EQ(StateBitCursor(), at + (uint32_t)c.length) << "case " << k;
        int wrong = 0;
        for (int i = 0; i < c.length; i++)
            wrong += MessageBit(at + (uint32_t)i) != pattern[(size_t)i];
        EXPECT_EQ(wrong, 0) << "case " << k;
        // The bits past the copy to the end of its last word are clear, not
        // what the buffer held from the message before.
        const uint32_t end = at + (uint32_t)c.length;
        for (uint32_t i = end; i < ((end + 63) & ~63u); i++)
            ASSERT_EQ(MessageBit(i), 0) << "case " << k << " bit " << i;
        // The bits before the copy are the lead's, untouched.
        for (uint32_t i = (uint32_t)MESSAGE_HEADER_SIZE * 8; i < at; i++)
            ASSERT_EQ(MessageBit(i), 1) << "case " << k << " bit " << i;
    }
    EndSnapshotStep();
}

TEST_F(StateReuseTest, ARecordIsGivenOnlyForItsOwnKey)
{
    BeginSnapshotStep();
    StartMessageAt(3);
    const uint32_t from = StateBitCursor();
    WritePattern(40, 5);
    KeepReusedState(REUSED_TRAFFIC, 211, 77, 5003, 1, from);

    struct Case
    {
        int kind;
        int entity;
        int slot;
        int32_t baselineTick;
        int32_t variant;
        int expected;
    };
    const Case cases[] = {
        {REUSED_TRAFFIC, 211, 77, 5003, 1, 1},   // the kept record itself
        {REUSED_VEHICLE, 211, 77, 5003, 1, 0},   // another kind
        {REUSED_TRAFFIC, 212, 77, 5003, 1, 0},   // another entity
        {REUSED_TRAFFIC, 211, 78, 5003, 1, 0},   // another ring slot
        {REUSED_TRAFFIC, 211, 77, 5002, 1, 0},   // another baseline
        {REUSED_TRAFFIC, 211, 77, 5003 + 256, 1, 0},   // a baseline in the same ring entry, a lap later
        {REUSED_TRAFFIC, 211, 77, 5003, 0, 0},   // another variant
    };
    for (const Case& c : cases) {
        StartMessageAt(9);
        const uint32_t at = StateBitCursor();
        EXPECT_EQ(WriteReusedState(c.kind, c.entity, c.slot, c.baselineTick, c.variant), c.expected)
            << c.kind << " " << c.entity << " " << c.slot << " " << c.baselineTick << " " << c.variant;
        EXPECT_EQ(StateBitCursor(), at + (c.expected ? 40u : 0u));
    }
    EndSnapshotStep();
}

TEST_F(StateReuseTest, NothingIsKeptOutsideAStepOrForTheNextStep)
{
    // Outside a step nothing is kept.
    StartMessageAt(2);
    uint32_t from = StateBitCursor();
    WritePattern(30, 8);
    KeepReusedState(REUSED_ITEM, 9, 4, 70, 0, from);
    BeginSnapshotStep();
    StartMessageAt(2);
    EXPECT_EQ(WriteReusedState(REUSED_ITEM, 9, 4, 70, 0), 0);

    // Kept in this step: given in this step, not outside it, not in the next.
    from = StateBitCursor();
    WritePattern(30, 8);
    KeepReusedState(REUSED_ITEM, 9, 4, 70, 0, from);
    StartMessageAt(2);
    EXPECT_EQ(WriteReusedState(REUSED_ITEM, 9, 4, 70, 0), 1);
    EndSnapshotStep();
    StartMessageAt(2);
    EXPECT_EQ(WriteReusedState(REUSED_ITEM, 9, 4, 70, 0), 0);
    BeginSnapshotStep();
    EXPECT_EQ(WriteReusedState(REUSED_ITEM, 9, 4, 70, 0), 0);
    EXPECT_EQ(StateBitCursor(), (uint32_t)MESSAGE_HEADER_SIZE * 8 + 2);
    EndSnapshotStep();
}

TEST_F(StateReuseTest, ARecordFromAnOverflowedMessageIsNotKept)
{
    BeginSnapshotStep();
    StartMessageAt(0);
    const uint32_t from = StateBitCursor();
    WritePattern(20, 3);
    WriteBytes(nullptr, 1, MESSAGE_BUFFER_SIZE);   // does not fit: the message overflows
    ASSERT_TRUE(MessageWriteFailed());
    KeepReusedState(REUSED_HUMAN, 1, 2, 3, 0, from);
    StartMessageAt(0);
    EXPECT_EQ(WriteReusedState(REUSED_HUMAN, 1, 2, 3, 0), 0);
    EndSnapshotStep();
}

}  // namespace
