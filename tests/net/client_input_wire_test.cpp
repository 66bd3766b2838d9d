// The client input message layout: byte positions of the fixed fields, the
// smallest message, command records of every kind and voice records written
// and read back through the one layout function, and the refusals of a
// reader that meets lengths no writer produces.
#include <gtest/gtest.h>

#include <cstring>

#include "codec_test_support.h"
#include "net/client_input_wire.h"
#include "net/datagram_transport.h"
#include "net/quantizers.h"

namespace {

// The body as the record coders and the bit stream's readers take it field
// by field: the long way the host's body reader must match.
void ReadBodyFieldByField(WireCoder* c, ClientInputMessage* m)
{
    // The order and widths of these reads are the wire layout itself. A field added to or moved in
    // the message has to change here too, or the comparison with the body reader fails.
    for (float& a : m->controlAxes)
        ReadAngle(&a, INPUT_ANGLE_BITS);
    for (float& a : m->aimAxes)
        ReadAngle(&a, INPUT_ANGLE_BITS);
    ReadBytes(&m->controlFlags, 4, 1);
    ReadBits(&m->controlMode, INPUT_CONTROL_MODE_BITS);
    ReadBits(&m->controlState, INPUT_CONTROL_STATE_BITS);
    ReadBits(&m->eventsPlayed, INPUT_EVENT_INDEX_BITS);
    ReadBytes(&m->snapshotAck, 4, 1);
    ReadBytes(&m->cameraPosition.x, 4, 1);
    ReadBytes(&m->cameraPosition.y, 4, 1);
    ReadBytes(&m->cameraPosition.z, 4, 1);
    ReadBits(&m->commandCount, INPUT_COMMAND_COUNT_BITS);
    ReadBits(&m->firstCommand, INPUT_COMMAND_INDEX_BITS);
    // The count comes from the message, so the loop stops at the first record that fails. Records
    // after it keep whatever the caller had put there.
    for (int k = 0; k < m->commandCount && !WireFailed(c); k++)
        CodeInputCommand(c, &m->commands[k]);
    for (int k = 0; k < INPUT_VOICE_RECORDS && !WireFailed(c); k++)
        CodeInputVoice(c, &m->voice[k]);
    // These reads run even after a failed record. The body reader has to end with the same fields
    // and the same cursor in that case too.
    ReadBits(&m->silent, 1);
    ReadBits(&m->followedHuman, INPUT_FOLLOWED_HUMAN_BITS);
    ReadBits(&m->relevanceAck, INPUT_RELEVANCE_ACK_BITS);
    ReadBits(&m->streamAck, INPUT_STREAM_ACK_BITS);
    ReadBytes(&m->pingSequence, 4, 1);
    ReadBytes(&m->pingStamp, 4, 1);
}

uint32_t NextRandom(uint32_t* state)
{
    *state = *state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are dropped. 24 bits
    // remain, and the same seed gives the same sequence on each run.
    return *state >> 8;
}

// A message with every kind of command and voice packets of uneven
// lengths, from a seed.
void FillRandomMessage(ClientInputMessage* m, uint32_t seed)
{
    std::memset(m, 0, sizeof *m);
    uint32_t r = seed;
    m->gameSerial = (int32_t)NextRandom(&r);
    // Gives about -7.13 to 7.13 radians, more than a full turn either way, so the angle coding has
    // to wrap. The aim axes below stay within about 2.91.
    for (float& a : m->controlAxes)
        a = ((float)(NextRandom(&r) % 20000) - 10000.0f) * 0.000713f;
    for (float& a : m->aimAxes)
        a = ((float)(NextRandom(&r) % 20000) - 10000.0f) * 0.000291f;
    // The generator yields 24 bits; the multiplication spreads them over all 32, so the top bits
    // of the flags are exercised too.
    m->controlFlags = (int32_t)(NextRandom(&r) * 2654435761u);
    m->controlMode = (int32_t)(NextRandom(&r) & 0xFF);
    m->controlState = (int32_t)(NextRandom(&r) & 0xF);
    m->eventsPlayed = (int32_t)(NextRandom(&r) & 0xFFFF);
    m->snapshotAck = (int32_t)NextRandom(&r);
    m->cameraPosition = {(float)NextRandom(&r) * 0.013f, -(float)NextRandom(&r) * 0.007f, 3.25f};
    m->commandCount = (int32_t)(NextRandom(&r) % (INPUT_MAX_COMMANDS + 1));
    m->firstCommand = (int32_t)(NextRandom(&r) & 0xFF);
    for (int k = 0; k < m->commandCount; k++) {
        InputCommandRecord* c = &m->commands[k];
        c->kind = (int32_t)(NextRandom(&r) % 8);
        c->arg0 = (int32_t)(NextRandom(&r) & 0xFFFF);
        c->arg1 = (int32_t)(NextRandom(&r) & 0xFFFF);
        c->arg2 = (NextRandom(&r) & 1) ? -1 : (int32_t)(NextRandom(&r) & 0x7FFF);
        // For a text command arg0 is the length of the text and arg1 its range, so the random
        // values are replaced by ones the layout can carry.
        if (c->kind == INPUT_COMMAND_TEXT) {
            c->arg0 = (int32_t)(NextRandom(&r) % (INPUT_TEXT_MAX + 1));
            c->arg1 = (int32_t)(NextRandom(&r) & 0xF);
        }
        for (uint8_t& b : c->data)
            b = (uint8_t)NextRandom(&r);
    }
    for (int k = 0; k < INPUT_VOICE_RECORDS; k++) {
        InputVoiceRecord* v = &m->voice[k];
        v->slot = InputVoiceSlot((int32_t)seed, k);
        // At least a third of the voice records are empty; the others hold up to 96 bytes, mostly
        // at uneven lengths.
        v->length = (NextRandom(&r) % 3) == 0 ? 0 : (int32_t)(NextRandom(&r) % 97);
        v->range = (int32_t)(NextRandom(&r) % 3);
        for (int b = 0; b < v->length; b++)
            v->packet[b] = (uint8_t)NextRandom(&r);
    }
    m->silent = (int32_t)(NextRandom(&r) & 1);
    m->followedHuman = (int32_t)(NextRandom(&r) & 0xFF);
    m->relevanceAck = (int32_t)(NextRandom(&r) & 0x7FF);
    m->streamAck = (int32_t)(NextRandom(&r) & 0xFF);
    m->pingSequence = (int32_t)NextRandom(&r);
    m->pingStamp = (int32_t)NextRandom(&r);
}

// Where a read ended, not only whether it failed: two readers count as equal only if they also
// stop at the same byte and bit.
struct ReadOutcome
{
    int failed;
    int32_t readPos, readBit, overflowed;
};

// Reads the body of the `size` bytes of `bytes` after serial, into m (first
// filled with 0xA5 so that every field the read leaves alone shows).
ReadOutcome ReadBody(const uint8_t* bytes, int32_t size, ClientInputMessage* m, bool fieldByField)
{
    std::memset(m, 0xA5, sizeof *m);
    std::memcpy(receiveStream.data, bytes, (size_t)size);
    // Stale bytes past the message must never reach a field.
    std::memset(receiveStream.data + size, 0x5A, (size_t)(MESSAGE_BUFFER_SIZE + MESSAGE_BUFFER_SLACK - size));
    BeginReading(size);
    int32_t type;
    // The type is read and dropped, since the serial starts right behind it. Both ways of reading
    // the body then begin at the same position.
    ReadBits(&type, 8);
    WireCoder c = WireReader();
    CodeClientInputSerial(&c, m);
    if (fieldByField)
        ReadBodyFieldByField(&c, m);
    else
        CodeClientInputBody(&c, m);
    const int failed = WireFailed(&c);
    // The stream is global and the next read starts it afresh, so its state is copied out here.
    return ReadOutcome{failed, receiveStream.readPos, receiveStream.readBit, receiveStream.overflowed};
}

class ClientInputWireTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetCodecTables(); }

    // Each call clears and returns the same static message, so a second call wipes what the first
    // one returned. A test must write its message before it asks for a blank one to read into.
    static ClientInputMessage* Blank()
    {
        static ClientInputMessage m;
        std::memset(&m, 0, sizeof m);
        return &m;
    }

    static void Write(ClientInputMessage* m)
    {
        BeginMessage(MSG_CLIENT_INPUT);
        WireCoder c = WireWriter();
        CodeClientInput(&c, m);
    }

    // Takes what Write() left in the send stream over to the receive side and decodes it with the
    // same layout function. Deliver() leaves the cursor behind the type, so no type is read here
    // as ReadBody() does. Returns 1 if the whole message could be read.
    static int Read(ClientInputMessage* out)
    {
        Deliver();
        WireCoder c = WireReader();
        CodeClientInput(&c, out);
        return !WireFailed(&c);
    }
};

TEST_F(ClientInputWireTest, TheSmallestMessageIs97BytesWithTheSerialAtByte5)
{
    ClientInputMessage* m = Blank();
    m->gameSerial = 0x11223344;
    Write(m);
    EXPECT_EQ(SentMessageSize(), 97);
    EXPECT_EQ(std::memcmp(sendStream.data, "7DFP", 4), 0);
    // A tag of four bytes comes first, then the type in byte 4 and the serial in bytes 5 to 8,
    // lowest byte first: 0x44 at 5 and 0x11 at 8.
    EXPECT_EQ(sendStream.data[4], 4);
    EXPECT_EQ(sendStream.data[5], 0x44);
    EXPECT_EQ(sendStream.data[8], 0x11);
}

TEST_F(ClientInputWireTest, TheFixedFieldsRoundTripAtTheirWidths)
{
    ClientInputMessage* m = Blank();
    m->gameSerial = 7;
    for (int k = 0; k < INPUT_CONTROL_AXES; k++)
        m->controlAxes[k] = -1.0f + 0.25f * (float)k;
    m->aimAxes[0] = 0.5f;
    m->aimAxes[1] = -3.0f;
    m->controlFlags = (int32_t)0x80000001u;
    m->controlMode = 0x1FF;        // 8 bits: 255 arrives
    m->controlState = 9;
    m->eventsPlayed = 0x12345;     // 16 bits
    m->snapshotAck = 123456;
    m->cameraPosition = {1.5f, -2.25f, 4096.0f};
    m->silent = 1;
    m->followedHuman = 255;
    m->relevanceAck = 2047;
    m->streamAck = 200;
    m->pingSequence = 42;
    m->pingStamp = -5;
    Write(m);
    ClientInputMessage* r = Blank();
    ASSERT_EQ(Read(r), 1);
    EXPECT_EQ(r->gameSerial, 7);
    // Angles travel as rounded codes and are compared with a tolerance. The camera position
    // travels as raw bytes and must come back exactly.
    for (int k = 0; k < INPUT_CONTROL_AXES; k++)
        EXPECT_NEAR(r->controlAxes[k], -1.0f + 0.25f * (float)k, 1e-6f) << k;
    EXPECT_NEAR(r->aimAxes[1], -3.0f, 1e-6f);
    EXPECT_EQ(r->controlFlags, (int32_t)0x80000001u);
    EXPECT_EQ(r->controlMode, 255);
    EXPECT_EQ(r->controlState, 9);
    // Only the low 16 bits are sent, so 0x12345 arrives as 0x2345.
    EXPECT_EQ(r->eventsPlayed, 0x2345);
    EXPECT_EQ(r->snapshotAck, 123456);
    EXPECT_EQ(r->cameraPosition.z, 4096.0f);
    EXPECT_EQ(r->cameraPosition.y, -2.25f);
    EXPECT_EQ(r->silent, 1);
    EXPECT_EQ(r->followedHuman, 255);
    EXPECT_EQ(r->relevanceAck, 2047);
    EXPECT_EQ(r->streamAck, 200);
    EXPECT_EQ(r->pingSequence, 42);
    EXPECT_EQ(r->pingStamp, -5);
}

TEST_F(ClientInputWireTest, EveryCommandKindRoundTrips)
{
    ClientInputMessage* m = Blank();
    m->commandCount = 7;
    m->firstCommand = 60;
    InputCommandRecord* c = m->commands;
    // The initialisers give the kind, the three arguments and the data. Which arguments are sent
    // depends on the kind, so the checks below look only at those that matter for each.
    c[0] = {INPUT_COMMAND_MENU, 200, -77, 0, {}};
    for (int k = 0; k < INPUT_MENU_DATA_BYTES; k++)
        c[0].data[k] = (uint8_t)(k + 1);
    c[1] = {INPUT_COMMAND_TEXT, 5, 2, 0, {}};
    std::memcpy(c[1].data, "hello", 5);
    c[2] = {INPUT_COMMAND_SLOT, 65535, 3, 0, {}};
    c[3] = {INPUT_COMMAND_ACTION, 1, 2, -1, {}};
    c[4] = {INPUT_COMMAND_BAN, 12, 3600, 0, {}};
    c[5] = {INPUT_COMMAND_RATING, -1, 99, 0, {}};
    // A kind without a name in this test: the reader must take it without refusing the message.
    c[6] = {9, 0, 0, 0, {}};
    Write(m);
    ClientInputMessage* r = Blank();
    // Filled with letters so that the end of the text can come only from the reader; the five
    // bytes sent hold no terminator.
    std::memset(r->commands[1].data, 'x', INPUT_COMMAND_DATA_SIZE);
    ASSERT_EQ(Read(r), 1);
    EXPECT_EQ(r->commandCount, 7);
    EXPECT_EQ(r->firstCommand, 60);
    EXPECT_EQ(r->commands[0].arg0, 200);
    EXPECT_EQ(r->commands[0].arg1, -77);
    EXPECT_EQ(std::memcmp(r->commands[0].data, c[0].data, INPUT_MENU_DATA_BYTES), 0);
    EXPECT_EQ(r->commands[1].arg0, 5);
    EXPECT_EQ(r->commands[1].arg1, 2);
    EXPECT_STREQ((const char*)r->commands[1].data, "hello");   // the reader ends the text
    EXPECT_EQ(r->commands[2].arg0, 65535);
    EXPECT_EQ(r->commands[2].arg1, 3);
    EXPECT_EQ(r->commands[3].arg2, -1);
    EXPECT_EQ(r->commands[4].arg0, 12);
    EXPECT_EQ(r->commands[4].arg1, 3600);
    EXPECT_EQ(r->commands[5].kind, INPUT_COMMAND_RATING);
    EXPECT_EQ(r->commands[5].arg0, -1);
    EXPECT_EQ(r->commands[6].kind, 9);
}

TEST_F(ClientInputWireTest, AnEmptyTextCommandIsKindLengthAndRangeOnly)
{
    ClientInputMessage* m = Blank();
    m->commandCount = 1;
    m->commands[0] = {INPUT_COMMAND_TEXT, 0, 1, 0, {}};
    Write(m);
    // 97 bytes without commands: the empty text still rounds the cursor up
    // to a byte (like every raw field), and so does the first voice record.
    EXPECT_EQ(SentMessageSize(), 99);
    ClientInputMessage* r = Blank();
    ASSERT_EQ(Read(r), 1);
    EXPECT_EQ(r->commands[0].arg0, 0);
    EXPECT_EQ(r->commands[0].arg1, 1);
}

TEST_F(ClientInputWireTest, VoiceRecordsCarryTheirBytes)
{
    ClientInputMessage* m = Blank();
    for (int k = 0; k < INPUT_VOICE_RECORDS; k++) {
        m->voice[k].slot = InputVoiceSlot(2, k);
        m->voice[k].length = k * 10;
        m->voice[k].range = k % 3;
        for (int b = 0; b < k * 10; b++)
            m->voice[k].packet[b] = (uint8_t)(k * 16 + b);
    }
    Write(m);
    // The lengths 0 to 50 add 150 bytes to the smallest message, 247 in all. The empty first
    // record costs nothing extra.
    EXPECT_EQ(SentMessageSize(), 97 + 10 + 20 + 30 + 40 + 50);
    ClientInputMessage* r = Blank();
    ASSERT_EQ(Read(r), 1);
    // The six slots before 2 in a ring of 64: 2 - 6 + 0 = -4 wraps to 60, and the last one, 2 - 6
    // + 5, is 1.
    const int expectedSlots[INPUT_VOICE_RECORDS] = {60, 61, 62, 63, 0, 1};
    for (int k = 0; k < INPUT_VOICE_RECORDS; k++) {
        EXPECT_EQ(r->voice[k].slot, expectedSlots[k]);
        EXPECT_EQ(r->voice[k].length, k * 10);
        EXPECT_EQ(r->voice[k].range, k % 3);
        EXPECT_EQ(std::memcmp(r->voice[k].packet, m->voice[k].packet, (size_t)(k * 10)), 0);
    }
}

TEST_F(ClientInputWireTest, CommandCountsFollowTheRing)
{
    // The count is write minus read in a ring of 64, held at 15. 3 - 60 = -57 wraps to 7, 0 - 1
    // wraps to 63 and is cut to 15, and 14 stays below the limit.
    struct Case
    {
        int32_t write, read, count;
    } cases[] = {{3, 60, 7}, {10, 10, 0}, {20, 0, 15}, {0, 1, 15}, {14, 0, 14}};
    for (const Case& k : cases)
        EXPECT_EQ(InputCommandCount(k.write, k.read), k.count) << k.write << " " << k.read;
}

TEST_F(ClientInputWireTest, AMessageCutByOneByteFailsTheRead)
{
    ClientInputMessage* m = Blank();
    m->commandCount = 1;
    m->commands[0] = {INPUT_COMMAND_TEXT, 63, 0, 0, {}};
    Write(m);
    const int32_t whole = SentMessageSize();
    std::memcpy(receiveStream.data, sendStream.data, (size_t)whole);
    // All the bytes are in the buffer and only the stated size is one short, so the reader has to
    // go by the size. The final ping stamp is the field that no longer fits.
    BeginReading(whole - 1);
    int32_t type;
    ReadBits(&type, 8);
    ClientInputMessage* r = Blank();
    WireCoder c = WireReader();
    CodeClientInput(&c, r);
    EXPECT_NE(WireFailed(&c), 0);
}

// The host's body reader against the field-by-field reads: whole messages
// and every cut of them (each field in turn the first one that does not
// fit), and messages whose bytes after the serial are noise (command kinds,
// text and voice lengths as they fall), give the same fields, the same
// refusal and the same cursor.
TEST_F(ClientInputWireTest, TheBodyReaderReadsAsTheFieldByFieldReads)
{
    static ClientInputMessage sent, fast, slow;
    static uint8_t bytes[MESSAGE_BUFFER_SIZE];
    int cutsRefused = 0;
    for (uint32_t seed = 1; seed <= 24; seed++) {
        FillRandomMessage(&sent, seed * 7919u);
        BeginMessage(MSG_CLIENT_INPUT);
        WireCoder w = WireWriter();
        CodeClientInput(&w, &sent);
        const int32_t whole = SentMessageSize();
        std::memcpy(bytes, sendStream.data, (size_t)whole);
        // Every fourth message gets random bytes after its header and serial, which produces kinds
        // and lengths that the writer would not.
        if (seed % 4 == 0) {
            uint32_t r = seed;
            for (int32_t b = MESSAGE_HEADER_SIZE + 4; b < whole; b++)
                bytes[b] = (uint8_t)NextRandom(&r);
        }
        // Starts where the serial just fits and grows by one byte up to the whole message, so the
        // cut falls into each field in turn.
        for (int32_t size = MESSAGE_HEADER_SIZE + 4; size <= whole; size++) {
            const ReadOutcome a = ReadBody(bytes, size, &fast, false);
            const ReadOutcome b = ReadBody(bytes, size, &slow, true);
            ASSERT_EQ(a.failed, b.failed) << seed << " " << size;
            ASSERT_EQ(a.readPos, b.readPos) << seed << " " << size;
            ASSERT_EQ(a.readBit, b.readBit) << seed << " " << size;
            ASSERT_EQ(a.overflowed, b.overflowed) << seed << " " << size;
            // Comparing the whole structs works because ReadBody() fills both with the same bytes
            // first. A field that only one of the readers touched shows up as a difference.
            ASSERT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << seed << " " << size;
            cutsRefused += a.failed;
            // Only a complete message without noise is sure to be readable, so success is demanded
            // for those alone.
            if (size == whole && seed % 4 != 0) {
                EXPECT_EQ(a.failed, 0) << seed;
                EXPECT_EQ(fast.pingStamp, sent.pingStamp) << seed;
                EXPECT_EQ(fast.commandCount, sent.commandCount) << seed;
            }
        }
    }
    // Guards against a run in which nothing was refused. The 18 messages without noise have at
    // least 97 bytes, so each has at least 88 cuts, sizes 9 to 96, or 1584 together.
    EXPECT_GT(cutsRefused, 1000);
}

// The angle a code stands for, as ReadAngle stores it, over codes of both
// signs and the widths the layouts use.
TEST_F(ClientInputWireTest, AngleOfCodeIsWhatReadAngleStores)
{
    const int widths[] = {8, 12, 16, 24};
    uint32_t r = 99;
    for (int n : widths) {
        for (int k = 0; k < 400; k++) {
            // The first four codes are spread evenly from zero to the largest, for 8 bits 0, 85,
            // 170 and 255; the others are random within the width.
            const uint32_t code = k < 4 ? (uint32_t)(k * ((1u << n) - 1) / 3) : NextRandom(&r) & ((1u << n) - 1);
            const int32_t value = (int32_t)code;
            BeginMessage(MSG_CLIENT_INPUT);
            // The code is written as plain bits, so ReadAngle() meets exactly this code and not
            // one rounded from an angle.
            WriteBits(&value, n);
            Deliver();
            float read = 0.0f;
            ReadAngle(&read, n);
            const float direct = AngleOfCode(code, n);
            // Compared bit for bit, which is stricter than ==: it would also tell 0.0 from -0.0.
            EXPECT_EQ(std::memcmp(&read, &direct, sizeof read), 0) << n << " " << code;
        }
    }
}

}  // namespace
