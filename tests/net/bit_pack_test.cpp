// Fields packed into local words and copied into the message whole come
// out bit for bit as the field writers write them one by one, at any bit
// of a word, for every width and form of the delta coders.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec_test_support.h"
#include "net/bit_pack.h"
#include "net/quantizers.h"

namespace {

class BitPackTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetCodecTables(); }
    void TearDown() override { ResetCodecTables(); }
};

enum FieldForm
{
    PLAIN_BITS,
    DELTA_INT,
    ADAPTIVE_DELTA,
};

struct FieldCase
{
    FieldForm form;
    int smallBits, mediumBits, zeroFlag;   // the encoder's widths (adaptive only)
    int32_t value, reference;
    int allowed;
    int w;
};

// The lead fields before the one under test: irregular widths and values,
// so that the field starts at many bits of a word.
void LeadFields(int lead, std::vector<std::pair<uint32_t, int>>* out)
{
    uint32_t x = 0x9E3779B9u;
    for (int left = lead; left > 0;) {
        x = x * 1664525u + 1013904223u;
        const int n = left < 19 ? left : 19;
        out->push_back({x >> 5, n});
        left -= n;
    }
}

// The message bytes after the header and the bit count, written field by field.
std::vector<uint8_t> WrittenOneByOne(const FieldCase& c, const std::vector<std::pair<uint32_t, int>>& lead, int* bits)
{
    BeginMessage(5);
    for (const auto& [value, n] : lead) {
        const int32_t v = (int32_t)value;
        WriteBits(&v, n);
    }
    for (int repeat = 0; repeat < 3; repeat++) {
        if (c.form == PLAIN_BITS)
            WriteBits(&c.value, c.w);
        else if (c.form == DELTA_INT)
            WriteDeltaInt(c.value, c.reference, c.allowed, c.w);
        else
            WriteAdaptiveDelta(c.value, c.reference, c.allowed, c.w);
    }
    *bits = BitsWritten();
    return std::vector<uint8_t>(sendStream.data + MESSAGE_HEADER_SIZE, sendStream.data + SentMessageSize());
}

std::vector<uint8_t> WrittenPacked(const FieldCase& c, const std::vector<std::pair<uint32_t, int>>& lead, int* bits)
{
    uint64_t words[BIT_PACK_WORDS];
    BitPack pack = StartBitPack(words);
    for (const auto& [value, n] : lead)
        PackField(&pack, value, n);
    for (int repeat = 0; repeat < 3; repeat++) {
        if (c.form == PLAIN_BITS)
            PackField(&pack, (uint32_t)c.value, c.w);
        else if (c.form == DELTA_INT)
            PackDeltaInt(&pack, c.value, c.reference, c.allowed, c.w);
        else
            PackAdaptiveDelta(&pack, deltaEncode, c.value, c.reference, c.allowed, c.w);
    }
    BeginMessage(5);
    // Stale bits past the cursor must not leak into the copy.
    std::memset(sendStream.data + MESSAGE_HEADER_SIZE, 0xA5, 256);
    const uint32_t count = FinishBitPack(&pack);
    EXPECT_EQ(WriteWordBitsFrom(words, count), 1);
    *bits = BitsWritten();
    return std::vector<uint8_t>(sendStream.data + MESSAGE_HEADER_SIZE, sendStream.data + SentMessageSize());
}

TEST_F(BitPackTest, PackedFieldsAreTheBitsOfTheFieldWriters)
{
    const FieldCase cases[] = {
        {PLAIN_BITS, 4, 8, 0, 0x5A3C7E1, 0, 1, 27},
        {PLAIN_BITS, 4, 8, 0, -1, 0, 1, 10},               // a none index: all ones
        {PLAIN_BITS, 4, 8, 0, 0x7FFFFFFF, 0, 1, 31},
        {DELTA_INT, 4, 8, 0, 1005, 1000, 1, 28},           // 4-bit delta
        {DELTA_INT, 4, 8, 0, 992, 1000, 1, 28},            // -8, the lowest 4-bit delta
        {DELTA_INT, 4, 8, 0, 1008, 1000, 1, 28},           // 8: the 9-bit form
        {DELTA_INT, 4, 8, 0, 1000 - 256, 1000, 1, 28},
        {DELTA_INT, 4, 8, 0, 1256, 1000, 1, 28},           // 256: absolute
        {DELTA_INT, 4, 8, 0, -3000001, 7, 1, 28},          // a negative absolute
        {DELTA_INT, 4, 8, 0, 1003, 1000, 0, 28},           // not allowed: absolute
        {ADAPTIVE_DELTA, 4, 8, 0, 6, 13, 1, 14},
        {ADAPTIVE_DELTA, 4, 8, 0, 13, 13, 1, 14},          // zero without the flag
        {ADAPTIVE_DELTA, 4, 8, 0, -140, -13, 1, 14},       // -127: medium
        {ADAPTIVE_DELTA, 4, 8, 0, 115, -13, 1, 14},        // 128: absolute
        {ADAPTIVE_DELTA, 4, 8, 1, 13, 13, 1, 14},          // the zero flag alone
        {ADAPTIVE_DELTA, 4, 8, 1, 20, 13, 1, 14},          // 7: small after the flag
        {ADAPTIVE_DELTA, 4, 8, 1, -3, 13, 1, 12},          // -16: medium after the flag
        {ADAPTIVE_DELTA, 4, 8, 1, 2000, 13, 1, 12},        // absolute after the flag
        {ADAPTIVE_DELTA, 4, 8, 1, 13, 13, 0, 12},          // not allowed: absolute
        {ADAPTIVE_DELTA, 3, 11, 1, -5, -1, 1, 14},         // -4, the lowest 3-bit delta
        {ADAPTIVE_DELTA, 3, 11, 1, 1023 - 41, -41, 1, 14}, // the highest 11-bit delta
        {ADAPTIVE_DELTA, 5, 15, 0, 9000, -7000, 1, 14},    // 16000 in the widest medium form
        {ADAPTIVE_DELTA, 1, 1, 1, 0, 1, 1, 9},             // -1 in one bit
        {ADAPTIVE_DELTA, 1, 1, 0, 2, 1, 1, 9},             // 1: past a one-bit delta
    };
    for (const FieldCase& c : cases) {
        ASSERT_EQ(SetDeltaParameters(&deltaEncode, c.smallBits, c.mediumBits, c.zeroFlag), 1);
        for (int lead : {0, 3, 45, 61, 64, 127}) {
            SCOPED_TRACE(testing::Message() << "form " << c.form << " value " << c.value << " reference " << c.reference
                                            << " widths " << c.smallBits << "/" << c.mediumBits << "/" << c.zeroFlag
                                            << " allowed " << c.allowed << " lead " << lead);
            std::vector<std::pair<uint32_t, int>> fields;
            LeadFields(lead, &fields);
            int oneByOneBits = 0, packedBits = 0;
            const std::vector<uint8_t> oneByOne = WrittenOneByOne(c, fields, &oneByOneBits);
            const std::vector<uint8_t> packed = WrittenPacked(c, fields, &packedBits);
            EXPECT_EQ(packedBits, oneByOneBits);
            EXPECT_EQ(packed, oneByOne);
        }
    }
}

// The bits of WriteAdaptiveDelta for value - reference in -reach..reach
// and two deltas across the wrap of 32 bits, and their count.
std::vector<uint8_t> AdaptiveDeltasOneByOne(int32_t reference, int32_t reach, int allowed, int w, int* bits)
{
    BeginMessage(5);
    for (int32_t d = -reach; d <= reach; d++)
        WriteAdaptiveDelta(reference + d, reference, allowed, w);
    WriteAdaptiveDelta(INT32_MIN + 5, 17, allowed, w);
    WriteAdaptiveDelta(INT32_MAX - 5, -17, allowed, w);
    *bits = BitsWritten();
    return std::vector<uint8_t>(sendStream.data + MESSAGE_HEADER_SIZE, sendStream.data + SentMessageSize());
}

// The same fields packed with form, in packs of twenty as long as a record.
template <typename Form>
std::vector<uint8_t> AdaptiveDeltasPacked(const Form& form, int32_t reference, int32_t reach, int allowed, int* bits)
{
    BeginMessage(5);
    std::memset(sendStream.data + MESSAGE_HEADER_SIZE, 0xA5, MESSAGE_BUFFER_SIZE - MESSAGE_HEADER_SIZE);
    uint64_t buffer[BIT_PACK_WORDS];
    BitPack pack = StartBitPack(buffer);
    auto flush = [&pack, &buffer]() {
        const uint32_t count = FinishBitPack(&pack);
        EXPECT_EQ(WriteWordBitsFrom(buffer, count), 1);
        pack = StartBitPack(buffer);
    };
    int inPack = 0;
    for (int32_t d = -reach; d <= reach; d++) {
        PackAdaptiveDeltaForm(&pack, form, reference + d, reference, allowed);
        if (++inPack == 20) {
            flush();
            inPack = 0;
        }
    }
    PackAdaptiveDeltaForm(&pack, form, INT32_MIN + 5, 17, allowed);
    PackAdaptiveDeltaForm(&pack, form, INT32_MAX - 5, -17, allowed);
    flush();
    *bits = BitsWritten();
    return std::vector<uint8_t>(sendStream.data + MESSAGE_HEADER_SIZE, sendStream.data + SentMessageSize());
}

// The built-in forms of this program's own widths, for the two widths of a
// human's parts, are the bits of the field writer too.
TEST_F(BitPackTest, TheBuiltInFormsAreTheBitsOfTheFieldWriter)
{
    ASSERT_EQ(SetDeltaParameters(&deltaEncode, DELTA_SMALL_BITS, DELTA_MEDIUM_BITS, 0), 1);
    EXPECT_TRUE(DeltaParametersAreDefault(deltaEncode));
    const int32_t reach = deltaEncode.mediumLimit + 40;
    for (int allowed = 0; allowed < 2; allowed++) {
        SCOPED_TRACE(testing::Message() << "allowed " << allowed);
        for (const int32_t reference : {-1201, 0, 3333}) {
            int oneByOneBits = 0, packedBits = 0;
            std::vector<uint8_t> oneByOne = AdaptiveDeltasOneByOne(reference, reach, allowed, 12, &oneByOneBits);
            std::vector<uint8_t> packed = AdaptiveDeltasPacked(DefaultDeltaForm<12>{}, reference, reach, allowed, &packedBits);
            EXPECT_EQ(packedBits, oneByOneBits);
            EXPECT_EQ(packed, oneByOne);
            oneByOne = AdaptiveDeltasOneByOne(reference, reach, allowed, 14, &oneByOneBits);
            packed = AdaptiveDeltasPacked(DefaultDeltaForm<14>{}, reference, reach, allowed, &packedBits);
            EXPECT_EQ(packedBits, oneByOneBits);
            EXPECT_EQ(packed, oneByOne);
        }
    }
    // Other widths or the zero flag are not the built-in ones.
    ASSERT_EQ(SetDeltaParameters(&deltaEncode, DELTA_SMALL_BITS, DELTA_MEDIUM_BITS, 1), 1);
    EXPECT_FALSE(DeltaParametersAreDefault(deltaEncode));
    ASSERT_EQ(SetDeltaParameters(&deltaEncode, DELTA_SMALL_BITS + 1, DELTA_MEDIUM_BITS, 0), 1);
    EXPECT_FALSE(DeltaParametersAreDefault(deltaEncode));
    ASSERT_EQ(SetDeltaParameters(&deltaEncode, DELTA_SMALL_BITS, DELTA_MEDIUM_BITS + 1, 0), 1);
    EXPECT_FALSE(DeltaParametersAreDefault(deltaEncode));
}

// Every delta from below the widest medium form to above it, through each
// form's edges, for encoder widths of every shape, packed in one run with
// one made-ready form as a human's record packs its parts: the bits are
// those of WriteAdaptiveDelta field by field.
TEST_F(BitPackTest, ARunOfPackedAdaptiveDeltasIsTheBitsOfTheFieldWriter)
{
    struct Widths
    {
        int smallBits, mediumBits, zeroFlag, w;
    };
    const Widths widths[] = {
        {4, 8, 0, 12}, {4, 8, 1, 14}, {3, 11, 1, 14}, {1, 1, 1, 9}, {1, 1, 0, 5}, {5, 12, 0, 29}, {2, 6, 1, 28},
    };
    for (const Widths& wd : widths) {
        ASSERT_EQ(SetDeltaParameters(&deltaEncode, wd.smallBits, wd.mediumBits, wd.zeroFlag), 1);
        const DeltaForm form = MakeDeltaForm(deltaEncode, wd.w);
        const int32_t reach = deltaEncode.mediumLimit + 40;
        for (int allowed = 0; allowed < 2; allowed++) {
            SCOPED_TRACE(testing::Message() << "widths " << wd.smallBits << "/" << wd.mediumBits << "/" << wd.zeroFlag
                                            << " w " << wd.w << " allowed " << allowed);
            // A reference off zero and odd, so that value and delta differ
            // in every bit the forms keep.
            const int32_t reference = -1237 + 3 * wd.w;
            BeginMessage(5);
            for (int32_t d = -reach; d <= reach; d++)
                WriteAdaptiveDelta(reference + d, reference, allowed, wd.w);
            // Deltas across the wrap of 32 bits take the full form.
            WriteAdaptiveDelta(INT32_MIN + 5, 17, allowed, wd.w);
            WriteAdaptiveDelta(INT32_MAX - 5, -17, allowed, wd.w);
            const int oneByOneBits = BitsWritten();
            const std::vector<uint8_t> oneByOne(sendStream.data + MESSAGE_HEADER_SIZE,
                                                sendStream.data + SentMessageSize());

            BeginMessage(5);
            std::memset(sendStream.data + MESSAGE_HEADER_SIZE, 0xA5, MESSAGE_BUFFER_SIZE - MESSAGE_HEADER_SIZE);
            // Packs of a few hundred bits, as long as a record.
            auto flush = [](BitPack* pack, uint64_t* buffer) {
                const uint32_t count = FinishBitPack(pack);
                EXPECT_EQ(WriteWordBitsFrom(buffer, count), 1);
                *pack = StartBitPack(buffer);
            };
            uint64_t buffer[BIT_PACK_WORDS];
            BitPack pack = StartBitPack(buffer);
            int inPack = 0;
            for (int32_t d = -reach; d <= reach; d++) {
                PackAdaptiveDeltaForm(&pack, form, reference + d, reference, allowed);
                if (++inPack == 20) {
                    flush(&pack, buffer);
                    inPack = 0;
                }
            }
            PackAdaptiveDeltaForm(&pack, form, INT32_MIN + 5, 17, allowed);
            PackAdaptiveDeltaForm(&pack, form, INT32_MAX - 5, -17, allowed);
            flush(&pack, buffer);
            const int packedBits = BitsWritten();
            const std::vector<uint8_t> packed(sendStream.data + MESSAGE_HEADER_SIZE, sendStream.data + SentMessageSize());
            EXPECT_EQ(packedBits, oneByOneBits);
            EXPECT_EQ(packed, oneByOne);
        }
    }
}

} // namespace
