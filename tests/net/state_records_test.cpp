// Item and human state records: bit costs of unchanged entities, absolute
// coding past the baseline age, the none values, and refused links.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "codec_test_support.h"
#include "foundation/math.h"
#include "net/client_state.h"
#include "net/quantizers.h"
#include "net/snapshot_schedule.h"
#include "net/state_records.h"
#include "net/wire_coder.h"

namespace {

Mat3 TurnY(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return Mat3{{c, 0, s, 0, 1, 0, -s, 0, c}};
}

class StateRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        snapshotTick = 1000;
        BeginMessage(5);
    }

    // An item at p, packed into the host ring at tick, mirrored in the client's ring.
    static void PlaceItem(int i, int type, Vec3 p, int tick)
    {
        items[i].inUse = 1;
        items[i].type = type;
        items[i].position = p;
        items[i].rotation = TurnY(0.3f);
        ItemSnapshot* e = &worldSnapshots[tick & 255].items[i];
        QuantizePosition(&p, e->position);
        PackRotation(&e->rotation, &items[i].rotation);
        receivedSnapshots[tick & 255].items[i] = *e;
    }

    static void PlaceHuman(int h, Vec3 p, int tick)
    {
        humans[h].inUse = 1;
        humans[h].health = 100;
        humans[h].vehicleIndex = -1;
        humans[h].seat = 0;
        humans[h].position = p;
        HumanSnapshot* e = &worldSnapshots[tick & 255].humans[h];
        QuantizePosition(&p, e->position);
        for (int b = 0; b < SNAPSHOT_BONES; b++) {
            humans[h].bones[b].rotation = TurnY(0.1f * (float)b);
            PackRotationBits(&e->bones[b], &humans[h].bones[b].rotation, BONE_ROTATION_BITS);
        }
        PackRotation(&e->root, &humans[h].bones[0].rotation);
        receivedSnapshots[tick & 255].humans[h] = *e;
    }
};

TEST_F(StateRecordTest, UnchangedItemCostsFortyBitsPlusItsTypeFields)
{
    struct Case
    {
        int type;
        int typeBits;
    } cases[] = {{ITEM_BRIEFCASE, 0}, {ITEM_CASH_STACK, 38}, {ITEM_WALKIE_TALKIE, 1}, {ITEM_COMPUTER, 12}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        ResetCodecTables();
        snapshotTick = 1000;
        PlaceItem(7, k.type, Vec3{100.5f, 20.25f, -300.0f}, 999);
        worldSnapshots[1000 & 255].items[7] = worldSnapshots[999 & 255].items[7];
        clientStates[0].itemAcks[7].tick = 999;
        BeginMessage(5);
        WriteItemState(0, 1000 & 255, 7);
        EXPECT_EQ(BitsWritten(), 40 + k.typeBits);
    }
}

TEST_F(StateRecordTest, ItemRoundTripFillsBothSamplesOnTheFirstRecord)
{
    PlaceItem(3, ITEM_COMPUTER, Vec3{12.0f, 3.5f, 40.75f}, 1000);
    items[3].cursor = -1;
    gameTick = 77;
    WriteItemState(0, 1000 & 255, 3);   // never acknowledged: absolute
    Deliver();
    const Vec3 sent = items[3].position;
    items[3].position = Vec3{0, 0, 0};
    items[3].cursor = 5;
    WireCoder c = WireReader();
    ReadItemState(&c, 1000 & 255, 3);
    EXPECT_FALSE(WireFailed(&c));
    EXPECT_EQ(items[3].position.x, sent.x);
    EXPECT_EQ(items[3].position.y, sent.y);
    EXPECT_EQ(items[3].position.z, sent.z);
    EXPECT_EQ(items[3].cursor, -1);   // 4095 on the wire
    EXPECT_EQ(items[3].sampleTick, 77);
    EXPECT_EQ(items[3].previousSampleTick, 77);
    EXPECT_EQ(items[3].previousSamplePosition.x, sent.x);
}

TEST_F(StateRecordTest, StillHumanCostsSeventyOneBits)
{
    // 8 baseline + 10 vehicle + 4 seat + 1 + 1 + 3 x 5 + 2 + 3 x 5 + 15 bone bits.
    PlaceHuman(4, Vec3{50, 2, 60}, 999);
    worldSnapshots[1000 & 255].humans[4] = worldSnapshots[999 & 255].humans[4];
    clientStates[0].humanAcks[4].tick = 999;
    WriteHumanState(0, 1000 & 255, 4);
    EXPECT_EQ(BitsWritten(), 71);
}

TEST_F(StateRecordTest, OldBaselineSendsEveryBoneAbsolute)
{
    PlaceHuman(4, Vec3{50, 2, 60}, 1000 - 192);
    worldSnapshots[1000 & 255].humans[4] = worldSnapshots[(1000 - 192) & 255].humans[4];
    clientStates[0].humanAcks[4].tick = 1000 - 192;
    humans[4].vehicleIndex = 300;   // beyond 8 bits
    humans[4].seat = 2;
    WriteHumanState(0, 1000 & 255, 4);
    // Header 24, three 30-bit positions, rotation 2 + 3 x 16, 15 bones of 1 + 2 + 3 x 14.
    EXPECT_EQ(BitsWritten(), 24 + 90 + 50 + 15 * 45);
    Deliver();
    // The client's baseline entry differs: an absolute record must not read it.
    receivedSnapshots[(1000 - 192) & 255].humans[4].bones[5].part[0] += 99;
    humans[4].vehicleIndex = -1;
    WireCoder c = WireReader();
    ReadHumanState(&c, 1000 & 255, 4);
    EXPECT_FALSE(WireFailed(&c));
    EXPECT_EQ(humans[4].vehicleIndex, 300);
    EXPECT_EQ(humans[4].seat, 2);
    EXPECT_EQ(humans[4].health, 1);
    EXPECT_EQ(0, std::memcmp(&receivedSnapshots[1000 & 255].humans[4].bones[1],
                             &worldSnapshots[1000 & 255].humans[4].bones[1], 15 * sizeof(RotationRecord)));
}

// A human whose record mixes every form of every field: a position axis
// in 4 bits, one in 9 and one absolute, root parts unchanged, small and
// medium, bones unchanged, turned to another index and moved past the
// medium form. With each of the encoder's widths (the zero flag too) the
// client's entry comes out as the host's.
TEST_F(StateRecordTest, AHumanRecordOfEveryFormReadsBackWhole)
{
    struct Widths
    {
        int smallBits, mediumBits, zeroFlag;
    };
    const Widths widths[] = {{4, 8, 0}, {3, 11, 1}, {2, 5, 1}, {5, 15, 0}};
    for (const Widths& w : widths) {
        SCOPED_TRACE(testing::Message() << w.smallBits << "/" << w.mediumBits << "/" << w.zeroFlag);
        ResetCodecTables();
        snapshotTick = 1000;
        ASSERT_EQ(SetDeltaParameters(&deltaEncode, w.smallBits, w.mediumBits, w.zeroFlag), 1);
        ASSERT_EQ(SetDeltaParameters(&deltaDecode, w.smallBits, w.mediumBits, w.zeroFlag), 1);
        PlaceHuman(4, Vec3{-37.3f, 2.6f, 81.9f}, 999);
        HumanSnapshot* now = &worldSnapshots[1000 & 255].humans[4];
        *now = worldSnapshots[999 & 255].humans[4];
        now->position[0] += 3;
        now->position[1] -= 200;
        now->position[2] += 70001;
        now->root.part[1] += 5;
        now->root.part[2] -= 100;
        now->bones[3].part[1] += 1;
        now->bones[7].index = (now->bones[7].index + 1) & 3;
        now->bones[7].part[0] = -now->bones[7].part[0] + 9;
        now->bones[11].part[2] += now->bones[11].part[2] > 0 ? -1800 : 1800;
        now->bones[15].part[0] -= 37;
        humans[4].vehicleIndex = 37;
        humans[4].seat = 5;
        humans[4].bleeding = 1;
        clientStates[0].humanAcks[4].tick = 999;
        BeginMessage(5);
        WriteHumanState(0, 1000 & 255, 4);
        Deliver();
        humans[4].vehicleIndex = -1;
        humans[4].seat = 0;
        humans[4].bleeding = 0;
        humans[4].health = 0;
        WireCoder c = WireReader();
        ReadHumanState(&c, 1000 & 255, 4);
        ASSERT_FALSE(WireFailed(&c));
        EXPECT_EQ(humans[4].vehicleIndex, 37);
        EXPECT_EQ(humans[4].seat, 5);
        EXPECT_EQ(humans[4].bleeding, 1);
        EXPECT_EQ(humans[4].health, 1);
        const HumanSnapshot* got = &receivedSnapshots[1000 & 255].humans[4];
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(got->position[k], now->position[k]) << k;
        EXPECT_EQ(0, std::memcmp(&got->root, &now->root, sizeof now->root));
        for (int b = 1; b < SNAPSHOT_BONES; b++)
            EXPECT_EQ(0, std::memcmp(&got->bones[b], &now->bones[b], sizeof now->bones[b])) << "bone " << b;
    }
    SetDeltaParameters(&deltaEncode, DELTA_SMALL_BITS, DELTA_MEDIUM_BITS, 0);
    SetDeltaParameters(&deltaDecode, DELTA_SMALL_BITS, DELTA_MEDIUM_BITS, 0);
}

// The bytes of client's record of human 4 in ring slot 1000 & 255.
std::vector<uint8_t> HumanRecordBytes(int client)
{
    BeginMessage(5);
    WriteHumanState(client, 1000 & 255, 4);
    return std::vector<uint8_t>(sendStream.data, sendStream.data + SentMessageSize());
}

// Inside a snapshot step a client's human record is copied from the one
// kept for another client only when both confirmed the same baseline; a
// client on another baseline gets its own, and a ring entry rewritten
// before the next step is not answered with the record kept from the old one.
TEST_F(StateRecordTest, AKeptHumanRecordServesOnlyItsOwnBaselineAndStep)
{
    PlaceHuman(4, Vec3{-37.3f, 2.6f, 81.9f}, 999);
    PlaceHuman(4, Vec3{-37.1f, 2.5f, 82.4f}, 998);
    PlaceHuman(4, Vec3{-37.6f, 2.7f, 81.2f}, 1000);
    worldSnapshots[1000 & 255].humans[4].bones[6].part[2] += 40;
    const int32_t acks[3] = {999, 998, 999};
    std::vector<uint8_t> alone[3];
    for (int client = 0; client < 3; client++) {
        clientStates[client].humanAcks[4].tick = acks[client];
        alone[client] = HumanRecordBytes(client);
    }
    ASSERT_NE(alone[1], alone[0]);
    ASSERT_EQ(alone[2], alone[0]);

    BeginSnapshotStep();
    for (int client = 0; client < 3; client++)
        EXPECT_EQ(HumanRecordBytes(client), alone[client]) << "client " << client;
    EndSnapshotStep();

    // A lap of the ring later the entry of tick 999 holds other values;
    // a client that confirmed it gets the record against them.
    worldSnapshots[999 & 255].humans[4].position[0] += 1000;
    worldSnapshots[999 & 255].humans[4].bones[2].part[1] -= 3;
    const std::vector<uint8_t> rewritten = HumanRecordBytes(0);
    ASSERT_NE(rewritten, alone[0]);
    BeginSnapshotStep();
    EXPECT_EQ(HumanRecordBytes(0), rewritten);
    EXPECT_EQ(HumanRecordBytes(1), alone[1]);
    EXPECT_EQ(HumanRecordBytes(2), rewritten);
    EndSnapshotStep();
}

TEST_F(StateRecordTest, NoneValuesTravelAsAllOnes)
{
    PlaceHuman(9, Vec3{1, 1, 1}, 1000);
    humans[9].playerIndex = -1;
    humans[9].gender = 1;
    humans[9].hairColor = 11;
    humans[9].crimeLevel = 2;
    WriteHumanLooks(9);
    items[2].inUse = 1;
    items[2].type = ITEM_MEMO;
    items[2].parentItem = 1023;   // the last item is a parent, not none
    items[2].holderHuman = -1;
    items[2].slot = -1;
    WriteItemLinks(2);
    Deliver();
    humans[9].playerIndex = 5;
    humans[9].gender = humans[9].hairColor = humans[9].crimeLevel = 0;
    items[2].parentItem = items[2].holderHuman = 7;
    items[2].slot = 3;
    WireCoder c = WireReader();
    ReadHumanLooks(&c, 9);
    ReadItemLinks(&c, 2);
    EXPECT_FALSE(WireFailed(&c));
    EXPECT_EQ(humans[9].playerIndex, -1);
    EXPECT_EQ(humans[9].gender, 1);
    EXPECT_EQ(humans[9].hairColor, 11);
    EXPECT_EQ(humans[9].crimeLevel, 2);
    EXPECT_EQ(items[2].parentItem, 1023);
    EXPECT_EQ(items[2].holderHuman, -1);
    EXPECT_EQ(items[2].slot, -1);
}

TEST_F(StateRecordTest, LinksOutsideTheTablesAreRefused)
{
    // Type 31 with parent, holder and slot, each once past its table: holder
    // 300 (no such human), parent 1500 (no such item), slot 12 (a holder has
    // 8; the item-presence event refuses the same slot).
    const int32_t links[][3] = {{2047, 300, 2}, {1500, 1023, 2}, {2047, 1023, 12}};
    for (const auto& l : links) {
        SCOPED_TRACE(l[2]);
        BeginMessage(5);
        int32_t fields[][2] = {{31, 8}, {l[0], 11}, {l[1], 10}, {l[2], 4}};
        for (auto& f : fields)
            WriteBits(&f[0], f[1]);
        Deliver();
        items[6].holderHuman = 4;
        items[6].slot = 1;
        WireCoder c = WireReader();
        ReadItemLinks(&c, 6);
        EXPECT_TRUE(WireFailed(&c));
        EXPECT_EQ(items[6].holderHuman, 4);
        EXPECT_EQ(items[6].slot, 1);
    }
}

// Positions in 1/4096 of a unit, the horizontal axes offset by 2^24, each
// product and sum in single precision and truncated toward zero. Below 2^24
// the sum already rounds to a whole number (-13.3758 gives 16722428.72,
// stored 16722429); at and above it the sum comes in steps of 2 (100.3
// gives 17188044.81, stored 17188044). The height keeps its fraction until
// the truncation (-5.1 gives -20889.6, stored -20889). The offset is added
// before the truncation: 37.1 gives 151961.59 + 2^24 = 16929177.59, which
// single precision holds as 16929178 (truncating first would store
// 16929177), and 250.6 gives 17803673.63, held as 17803674.
TEST(PositionQuantizerTest, OffsetScaledTruncatedAndBack)
{
    struct Case
    {
        Vec3 position;
        int32_t stored[3];
        Vec3 back;
    };
    const Case cases[] = {
        {{-13.375f, 5.1f, 100.3f}, {16722432, 20889, 17188044}, {-13.375f, 5.099853515625f, 100.2998046875f}},
        {{-13.3758f, -5.1f, -0.3f},
         {16722429, -20889, 16775987},
         {-13.375732421875f, -5.099853515625f, -0.300048828125f}},
        {{-4096.0f, 0.00012f, 2.7502f}, {0, 0, 16788480}, {-4096.0f, 0.0f, 2.75f}},
        {{37.1f, -0.7f, 250.6f}, {16929178, -2867, 17803674}, {37.10009765625f, -0.699951171875f, 250.60009765625f}},
    };
    for (const Case& c : cases) {
        int32_t q[3];
        QuantizePosition(&c.position, q);
        EXPECT_EQ(q[0], c.stored[0]) << c.position.x;
        EXPECT_EQ(q[1], c.stored[1]) << c.position.y;
        EXPECT_EQ(q[2], c.stored[2]) << c.position.z;
        const Vec3 back = DequantizePosition(c.stored);
        EXPECT_EQ(back.x, c.back.x);
        EXPECT_EQ(back.y, c.back.y);
        EXPECT_EQ(back.z, c.back.z);
    }
}

} // namespace
