// Game events on the wire: every type round-trips, the per-client filter,
// and received events naming entities outside their tables become skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "codec_test_support.h"
#include "net/client_state.h"
#include "net/event_bits_cache.h"
#include "net/game_event_wire.h"
#include "sim/event_packing.h"
#include "sim/player.h"

namespace {

int wallBetween = 0;
int WallTrace(const Vec3*, const Vec3*)
{
    return wallBetween;
}

class GameEventWireTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        speechLineBlocked = WallTrace;
        wallBetween = 0;
        gameTick = 5000;
        BeginMessage(5);
    }
    static GameEvent* Post(int type, int tick)
    {
        GameEvent* e = &gameEvents[gameEventWrite];
        std::memset(e, 0, sizeof *e);
        e->type = type;
        e->tick = tick;
        gameEventWrite = NextGameEventIndex(gameEventWrite);
        return e;
    }
};

TEST_F(GameEventWireTest, EveryTypeRoundTripsForTheRecorder)
{
    for (int type = 0; type < GAME_EVENT_TYPE_COUNT; type++) {
        SCOPED_TRACE(type);
        ResetCodecTables();
        GameEvent* e = Post(type, 4999);
        // Values that fit every field's width and every check.
        e->args[0] = type == EVENT_TEXT ? 5 : (type == EVENT_MISSION_TEXT ? 0x0302 : 3);
        e->args[1] = type == EVENT_TEXT ? TEXT_CHANNEL_NOTICE : (type == EVENT_MISSION_TEXT ? 2 : 1);
        e->args[2] = type == EVENT_MISSION_TEXT ? 10 : 2;
        e->args[3] = 1;
        e->args[4] = EventFloatWord(0.5f);
        e->args[5] = EventFloatWord(1.25f);
        e->pointA = Vec3{1.5f, -2.0f, 3.25f};
        e->pointB = Vec3{-7.0f, 8.0f, 9.5f};
        std::strcpy(e->text, "hello world");
        const GameEvent sent = *e;
        BeginMessage(5);
        WriteGameEvent(0, REPLAY_RECORDER_CLIENT);
        Deliver();
        std::memset(e, 0, sizeof *e);
        WireCoder c = WireReader();
        ASSERT_EQ(ReadGameEvent(&c, 0), 1);
        EXPECT_FALSE(WireFailed(&c));
        EXPECT_EQ(e->type, sent.type);
        EXPECT_EQ(e->tick, sent.tick);
        for (int a = 0; a < 6; a++) {
            // Only the fields the type carries travel; the others read back 0.
            if (e->args[a] != 0) {
                EXPECT_EQ(e->args[a], sent.args[a]) << "arg " << a;
            }
        }
        if (type == EVENT_TEXT) {
            EXPECT_STREQ(e->text, "hello");
        }
        if (type == EVENT_PLAYER_INFO) {
            EXPECT_EQ(std::strncmp(e->text, "hello world", 11), 0);
        }
        if (type == EVENT_MISSION_TEXT) {
            EXPECT_EQ(std::memcmp(e->text, "hello worl", 10), 0);
        }
        if (type == EVENT_SHOT || type == EVENT_VEHICLE_CHANGE || type == EVENT_PROP_HIT) {
            EXPECT_EQ(e->pointB.z, 9.5f);
        }
    }
}

TEST_F(GameEventWireTest, FilterTable)
{
    players[3].inUse = 1;
    players[3].corporation = 2;
    players[3].humanIndex = 40;
    humans[10].inUse = 1;
    clientStates[0].playerIndex = 3;
    struct Case
    {
        const char* name;
        int type, age, channel, source, loudness;
        float distance;
        int wall, admin, gets;
    } cases[] = {
        {"sound 600 ticks old", EVENT_SOUND, 600, 0, 0, 0, 0, 0, 0, 1},
        {"sound 601 ticks old", EVENT_SOUND, 601, 0, 0, 0, 0, 0, 0, 0},
        {"item sound 601 ticks old", EVENT_ITEM_SOUND, 601, 0, 0, 0, 0, 0, 0, 0},
        {"notice 601 ticks old", EVENT_TEXT, 601, TEXT_CHANNEL_NOTICE, -1, 0, 0, 0, 0, 0},
        {"death notice 10000 old", EVENT_TEXT, 10000, TEXT_CHANNEL_DEATH, -1, 0, 0, 0, 0, 1},
        {"game text 10000 old", EVENT_TEXT, 10000, TEXT_CHANNEL_GAME_TEXT, -1, 0, 0, 0, 0, 1},
        {"explosion 10000 old", EVENT_EXPLOSION, 10000, 0, 0, 0, 0, 0, 0, 1},
        {"admin line, no admin", EVENT_TEXT, 0, TEXT_CHANNEL_ADMIN, -1, 0, 0, 0, 0, 0},
        {"admin line, admin", EVENT_TEXT, 0, TEXT_CHANNEL_ADMIN, -1, 0, 0, 0, 1, 1},
        {"private line, other player", EVENT_TEXT, 0, TEXT_CHANNEL_PRIVATE, 4, 0, 0, 0, 0, 0},
        {"private line, this player", EVENT_TEXT, 0, TEXT_CHANNEL_PRIVATE, 3, 0, 0, 0, 0, 1},
        {"whisper at 7 in the open", EVENT_TEXT, 0, TEXT_CHANNEL_SPEECH, 10, 0, 7, 0, 0, 1},
        {"whisper at 7 behind a wall", EVENT_TEXT, 0, TEXT_CHANNEL_SPEECH, 10, 0, 7, 1, 0, 0},
        {"shout at 100", EVENT_TEXT, 0, TEXT_CHANNEL_SPEECH, 10, 2, 100, 0, 0, 1},
        {"shout at 129", EVENT_TEXT, 0, TEXT_CHANNEL_SPEECH, 10, 2, 129, 0, 0, 0},
        {"talk at 64", EVENT_TEXT, 0, TEXT_CHANNEL_SPEECH, 10, 1, 64, 0, 0, 1},
        {"talk at 65", EVENT_TEXT, 0, TEXT_CHANNEL_SPEECH, 10, 1, 65, 0, 0, 0},
        {"talk at 32 behind a wall", EVENT_TEXT, 0, TEXT_CHANNEL_SPEECH, 10, 1, 32, 1, 0, 1},
        {"talk at 33 behind a wall", EVENT_TEXT, 0, TEXT_CHANNEL_SPEECH, 10, 1, 33, 1, 0, 0},
        {"talk at 65 behind a wall", EVENT_TEXT, 0, TEXT_CHANNEL_SPEECH, 10, 1, 65, 1, 0, 0},
        {"shout at 127 in the open", EVENT_TEXT, 0, TEXT_CHANNEL_SPEECH, 10, 2, 127, 0, 0, 1},
        {"shout at 127 behind a wall", EVENT_TEXT, 0, TEXT_CHANNEL_SPEECH, 10, 2, 127, 1, 0, 0},
        {"talk at no number", EVENT_TEXT, 0, TEXT_CHANNEL_SPEECH, 10, 1, std::nanf(""), 0, 0, 0},
        {"phone at 2", EVENT_TEXT, 0, TEXT_CHANNEL_PHONE, 10, 2, 2, 0, 0, 1},
        {"phone at 3", EVENT_TEXT, 0, TEXT_CHANNEL_PHONE, 10, 2, 3, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        wallBetween = k.wall;
        clientStates[0].isAdmin = k.admin;
        clientStates[0].viewpoint = Vec3{k.distance, 0, 0};
        humans[10].bones[BONE_HEAD].position = Vec3{0, 0, 0};
        items[10].position = Vec3{0, 0, 0};
        gameEventWrite = 0;
        GameEvent* e = Post(k.type, gameTick - k.age);
        e->args[1] = k.channel;
        e->args[2] = k.source;
        e->args[3] = k.loudness;
        EXPECT_EQ(ClientGetsEvent(0, 0), k.gets);
        EXPECT_EQ(ClientGetsEvent(0, REPLAY_RECORDER_CLIENT), 1);
    }
}

TEST_F(GameEventWireTest, FilterByPlayerCorporationAndGodMode)
{
    players[3].inUse = 1;
    players[3].corporation = 2;
    clientStates[0].playerIndex = 3;
    clientStates[1].playerIndex = -1;
    GameEvent* e = Post(EVENT_MISSION_TEXT, gameTick);
    e->args[0] = 2;
    EXPECT_EQ(ClientGetsEvent(0, 0), 1);
    EXPECT_EQ(ClientGetsEvent(0, 1), 1);   // no player: gets every corporation's
    e->args[0] = 1;
    EXPECT_EQ(ClientGetsEvent(0, 0), 0);
    e->type = EVENT_MISSION_STATE;
    e->args[0] = 2 << 4;
    EXPECT_EQ(ClientGetsEvent(0, 0), 1);
    e->type = EVENT_PLAYER_MESSAGE;
    e->args[0] = 4;
    EXPECT_EQ(ClientGetsEvent(0, 0), 0);
    e->args[0] = 3;
    EXPECT_EQ(ClientGetsEvent(0, 0), 1);
    // God mode hears speech however far away.
    e->type = EVENT_TEXT;
    e->args[1] = TEXT_CHANNEL_SPEECH;
    e->args[2] = 10;
    e->args[3] = 0;
    clientStates[0].viewpoint = Vec3{5000, 0, 0};
    EXPECT_EQ(ClientGetsEvent(0, 0), 0);
    players[3].godMode = 1;
    EXPECT_EQ(ClientGetsEvent(0, 0), 1);
}

TEST_F(GameEventWireTest, SpeakerGetsHisLineAsTyped)
{
    players[3].inUse = 1;
    players[3].humanIndex = 10;
    std::strcpy(players[3].echoText, "as typed");
    clientStates[0].playerIndex = 3;
    clientStates[1].playerIndex = -1;
    GameEvent* e = Post(EVENT_TEXT, gameTick);
    e->args[0] = 8;
    e->args[1] = TEXT_CHANNEL_SPEECH;
    e->args[2] = 10;
    e->args[3] = 1;
    std::strcpy(e->text, "replaced");
    WriteGameEvent(0, 0);
    WriteGameEvent(0, 1);
    Deliver();
    WireCoder c = WireReader();
    ASSERT_EQ(ReadGameEvent(&c, 1), 1);
    ASSERT_EQ(ReadGameEvent(&c, 2), 1);
    EXPECT_STREQ(gameEvents[1].text, "as typed");
    EXPECT_STREQ(gameEvents[2].text, "replaced");
}

// A line that names no speaker is nobody's own line: a player without a body
// (whose human index is -1 too) gets the line that was posted, not his own.
TEST_F(GameEventWireTest, ALineWithoutASpeakerIsSentAsPosted)
{
    players[4].inUse = 1;
    players[4].humanIndex = -1;
    std::strcpy(players[4].echoText, "typed alone");
    clientStates[2].playerIndex = 4;
    GameEvent* e = Post(EVENT_TEXT, gameTick);
    e->args[0] = 6;
    e->args[1] = TEXT_CHANNEL_SPEECH;
    e->args[2] = -1;
    e->args[3] = 1;
    std::strcpy(e->text, "posted");
    WriteGameEvent(0, 2);
    Deliver();
    WireCoder c = WireReader();
    ASSERT_EQ(ReadGameEvent(&c, 1), 1);
    EXPECT_EQ(gameEvents[1].type, EVENT_TEXT);
    EXPECT_STREQ(gameEvents[1].text, "posted");
}

TEST_F(GameEventWireTest, SkippedEventIsSixBits)
{
    Post(EVENT_SOUND, gameTick - 601);
    WriteGameEvent(0, 0);
    EXPECT_EQ(BitsWritten(), 6);
    Deliver();
    gameEvents[0].type = EVENT_SOUND;
    WireCoder c = WireReader();
    EXPECT_EQ(ReadGameEvent(&c, 0), 1);
    EXPECT_EQ(gameEvents[0].type, EVENT_SKIPPED);
}

// The last record of each table is an index, not none: item 1023 as a
// parent, player 255 as a human's player; slot 7 is a slot and -1 none.
TEST_F(GameEventWireTest, PresenceEventsNameTheLastRecordOfEachTable)
{
    struct Case
    {
        int type;
        int32_t args[4];
    } cases[] = {
        {EVENT_ITEM_PRESENCE, {40 | 1 << 10, 255, 1023, 7}},
        {EVENT_ITEM_PRESENCE, {40 | 1 << 10, -1, -1, -1}},
        {EVENT_HUMAN_PRESENCE, {255, 1, 255, 0}},
        {EVENT_HUMAN_PRESENCE, {255, 1, -1, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args[2]);
        ResetCodecTables();
        GameEvent* e = Post(k.type, gameTick);
        std::memcpy(e->args, k.args, sizeof k.args);
        BeginMessage(5);
        WriteGameEvent(0, REPLAY_RECORDER_CLIENT);
        Deliver();
        std::memset(e, 0, sizeof *e);
        WireCoder c = WireReader();
        ASSERT_EQ(ReadGameEvent(&c, 0), 1);
        ASSERT_EQ(gameEvents[0].type, k.type);
        for (int a = 0; a < 4; a++)
            EXPECT_EQ(gameEvents[0].args[a], k.args[a]) << "arg " << a;
    }
}

TEST_F(GameEventWireTest, EventsNamingOutsideTheirTablesBecomeSkipped)
{
    struct Case
    {
        int type;
        int32_t args[4];
    } cases[] = {
        {EVENT_VEHICLE_CREATED, {600, 1, 2, 0}},      // vehicle 600 of 512
        {EVENT_VEHICLE_CHANGE, {3, 1, 200, 0}},       // part 200 of 128
        {EVENT_HUMAN_PRESENCE, {700, 1, 2, 0}},       // human 700 of 256
        {EVENT_ITEM_SOUND, {1, 40000, 0, 0}},         // item 40000 of 1024
        {EVENT_DOORS, {9, 1, 0, 0}},                  // corporation 9 of 6
        {EVENT_PLAYER_MESSAGE, {300, 0, 0, 0}},       // player 300 of 256
        {EVENT_MISSION_TEXT, {7, 2, 10, 0}},          // corporation 7
        {EVENT_MISSION_TEXT, {2, 16, 10, 0}},         // chunk past the 1024-byte text
        {EVENT_TEXT, {3, 9, -1, 0}},                  // channel 9
        {EVENT_PROP_HIT, {0, 0, 0, 20}},              // prop part 20
        {EVENT_ITEM_PRESENCE, {40, -1, -1, 12}},      // slot 12 of 8, as the links refuse it
        {EVENT_ITEM_PRESENCE, {40, -1, 1500, 0}},     // parent 1500 of 1024
        {EVENT_HUMAN_PRESENCE, {3, 1, 300, 0}},       // player 300 of 256
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        ResetCodecTables();
        GameEvent* e = Post(k.type, gameTick);
        std::memcpy(e->args, k.args, sizeof k.args);
        BeginMessage(5);
        WriteGameEvent(0, REPLAY_RECORDER_CLIENT);
        int32_t marker = 0x2A;
        WriteBits(&marker, 7);
        Deliver();
        e->type = EVENT_EXPLOSION;
        WireCoder c = WireReader();
        EXPECT_EQ(ReadGameEvent(&c, 0), 1);
        EXPECT_EQ(gameEvents[0].type, EVENT_SKIPPED);
        int32_t after = 0;
        ReadBits(&after, 7);   // read whole: the stream stays in step
        EXPECT_EQ(after, 0x2A);
    }
}

TEST_F(GameEventWireTest, TooLongMissionChunkIsRefusedBeforeCopying)
{
    // type 22, tick, arg0 corp 1, chunk 0, length 100.
    int32_t fields[][2] = {{22, 6}, {1, 28}, {1, 16}, {0, 6}, {100, 7}};
    for (auto& f : fields)
        WriteBits(&f[0], f[1]);
    static const char bytes[128] = {'x'};
    WriteBytes(bytes, 1, sizeof bytes);
    Deliver();
    gameEvents[4].args[5] = 0x5A5A;
    WireCoder c = WireReader();
    EXPECT_EQ(ReadGameEvent(&c, 4), 0);
    EXPECT_EQ(gameEvents[4].type, EVENT_SKIPPED);
    EXPECT_EQ(gameEvents[4].args[5], 0x5A5A);
}

TEST_F(GameEventWireTest, StateSectionAdvancesOnlyOverEventsInOrder)
{
    for (int k = 0; k < 3; k++)
        Post(EVENT_EXPLOSION, gameTick);
    clientStates[0].eventAck = 0;
    WriteStateEvents(0);
    Deliver();
    gameEventWrite = 0;
    WireCoder c = WireReader();
    EXPECT_EQ(ReadStateEvents(&c), 1);
    EXPECT_EQ(gameEventWrite, 3);
    // The same message again leaves the write index where it is.
    BeginReading(receiveStream.size);
    int32_t type;
    ReadBits(&type, 8);
    c = WireReader();
    EXPECT_EQ(ReadStateEvents(&c), 1);
    EXPECT_EQ(gameEventWrite, 3);
}

// [SECTION] Kept event bits
//
// Every client that gets an event's common form gets a copy of the bits its
// first coding left. The reference is the same write with nothing kept
// (ResetEventBitsCache), which codes the event field by field.

// A message's bits after its header.
struct MessageBits
{
    int32_t bits;
    std::vector<uint8_t> bytes;
};

MessageBits WrittenBits()
{
    return MessageBits{BitsWritten(),
                       std::vector<uint8_t>(sendStream.data + MESSAGE_HEADER_SIZE, sendStream.data + SentMessageSize())};
}

void ExpectSameBits(const MessageBits& got, const MessageBits& want)
{
    EXPECT_EQ(got.bits, want.bits);
    EXPECT_EQ(got.bytes, want.bytes);
}

// A message with `lead` bits of something else first, so that what follows
// starts at every bit of a byte and of a word.
void BeginAfter(int lead)
{
    BeginMessage(5);
    for (int done = 0; done < lead; done += 31) {
        const int32_t v = (int32_t)(0x5A3C96E1u >> (done % 5));
        WriteBits(&v, std::min(31, lead - done));
    }
}

// The leads the cases are written after: each bit of a byte, and the ends of
// a word.
constexpr int LEADS[] = {0, 1, 2, 3, 4, 5, 6, 7, 29, 58, 63, 64};

MessageBits EventAfter(int lead, int eventIndex, int client)
{
    BeginAfter(lead);
    WriteGameEvent(eventIndex, client);
    return WrittenBits();
}

// The event as coded field by field.
MessageBits CodedAfter(int lead, int eventIndex, int client)
{
    ResetEventBitsCache();
    return EventAfter(lead, eventIndex, client);
}

// Kept bits for the event at eventIndex, coded for the replay recorder after
// a lead other than `lead` (its bits before and after its first raw field
// then stand at other bits of their bytes).
void KeepAfterOtherLead(int lead, int eventIndex)
{
    ResetEventBitsCache();
    EventAfter(lead + 3, eventIndex, REPLAY_RECORDER_CLIENT);
}

// Clients of one place: 0 is the speaker (player 3, human 10, corporation
// 2), 1 a listener of corporation 1 twenty metres away, 2 one of
// corporation 2 three hundred metres away, 3 one far away in god mode.
class KeptEventBitsTest : public GameEventWireTest
{
protected:
    void SetUp() override
    {
        GameEventWireTest::SetUp();
        const int playerOf[4] = {3, 5, 6, 7};
        const int corporation[4] = {2, 1, 2, 4};
        const Vec3 at[4] = {{100, 2, 50}, {112, 2, 66}, {400, 2, 50}, {-900, 30, 800}};
        for (int c = 0; c < 4; c++) {
            Player* p = &players[playerOf[c]];
            p->inUse = 1;
            p->corporation = corporation[c];
            p->humanIndex = 20 + c;
            clientStates[c].playerIndex = playerOf[c];
            clientStates[c].viewpoint = at[c];
        }
        players[3].humanIndex = 10;
        std::strcpy(players[3].echoText, "Meet me at the Docks, 9pm");
        players[7].godMode = 1;
        humans[10].inUse = 1;
        humans[10].bones[BONE_HEAD].position = Vec3{100, 3.5f, 51};
    }
    // An event of type with values that fill its fields unevenly.
    static GameEvent* PostFilled(int type)
    {
        GameEvent* e = Post(type, gameTick - 37);
        const int32_t args[GAME_EVENT_ARGS] = {0x1A5C3 + type, 0x2B7, 0x15D, 0x9E41, EventFloatWord(0.75f),
                                              EventFloatWord(-1.5f), 0x71, 0x3C0FFEE};
        std::memcpy(e->args, args, sizeof args);
        e->pointA = Vec3{-12.5f, 3.0625f, 801.75f};
        e->pointB = Vec3{0.1f, -99.0f, 4.5e3f};
        std::strcpy(e->text, "Velmora line: \xC3\xA9 42 ~ the quick brown fox jumps");
        return e;
    }
    // Human 10's line of 23 characters, at loudness 0 (a whisper) to 2.
    static void MakeSpeech(GameEvent* e, int loudness)
    {
        e->args[0] = 23;
        e->args[1] = TEXT_CHANNEL_SPEECH;
        e->args[2] = 10;
        e->args[3] = loudness;
    }
    static GameEvent* PostSpeech(int loudness)
    {
        GameEvent* e = PostFilled(EVENT_TEXT);
        MakeSpeech(e, loudness);
        return e;
    }
};

TEST_F(KeptEventBitsTest, KeptBitsAreTheBitsCodedDirectly)
{
    struct Case
    {
        const char* name;
        int type;
        int client;
        void (*shape)(GameEvent* e);   // null: PostFilled's values
    };
    std::vector<Case> cases;
    for (int type = 0; type < GAME_EVENT_TYPE_COUNT; type++)
        cases.push_back({"every type, recorder", type, REPLAY_RECORDER_CLIENT, nullptr});
    const Case special[] = {
        {"notice line", EVENT_TEXT, 1,
         [](GameEvent* e) {
             e->args[0] = 41;
             e->args[1] = TEXT_CHANNEL_NOTICE;
             e->args[2] = -1;
         }},
        {"speech, the speaker's own line", EVENT_TEXT, 0, [](GameEvent* e) { MakeSpeech(e, 1); }},
        {"speech, listener in range", EVENT_TEXT, 1, [](GameEvent* e) { MakeSpeech(e, 1); }},
        {"speech, listener out of range", EVENT_TEXT, 2, [](GameEvent* e) { MakeSpeech(e, 1); }},
        {"speech, god mode far away", EVENT_TEXT, 3, [](GameEvent* e) { MakeSpeech(e, 0); }},
        {"mission chunk, own corporation", EVENT_MISSION_TEXT, 2,
         [](GameEvent* e) {
             e->args[0] = 2 | 0x150;
             e->args[1] = 9;
             e->args[2] = 37;
         }},
        {"mission chunk, full length", EVENT_MISSION_TEXT, 2,
         [](GameEvent* e) {
             e->args[0] = 2;
             e->args[2] = MISSION_TEXT_CHUNK;
         }},
        {"mission chunk, empty", EVENT_MISSION_TEXT, 2,
         [](GameEvent* e) {
             e->args[0] = 2;
             e->args[2] = 0;
         }},
        {"mission chunk, length past the text", EVENT_MISSION_TEXT, REPLAY_RECORDER_CLIENT,
         [](GameEvent* e) { e->args[2] = 300; }},
        {"mission chunk, other corporation", EVENT_MISSION_TEXT, 1, [](GameEvent* e) { e->args[0] = 2; }},
        {"sound past its age", EVENT_SOUND, 1, [](GameEvent* e) { e->tick = gameTick - 601; }},
        {"player message, its player", EVENT_PLAYER_MESSAGE, 1, [](GameEvent* e) { e->args[0] = 5; }},
        {"player message, another player", EVENT_PLAYER_MESSAGE, 2, [](GameEvent* e) { e->args[0] = 5; }},
    };
    cases.insert(cases.end(), std::begin(special), std::end(special));
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.name << ", type " << k.type);
        gameEventWrite = 0;
        GameEvent* e = PostFilled(k.type);
        if (k.shape != nullptr)
            k.shape(e);
        for (int lead : LEADS) {
            SCOPED_TRACE(lead);
            const MessageBits coded = CodedAfter(lead, 0, k.client);
            KeepAfterOtherLead(lead, 0);
            ExpectSameBits(EventAfter(lead, 0, k.client), coded);
            // The copy itself, where the client gets the common form.
            KeepAfterOtherLead(lead, 0);
            BeginAfter(lead);
            EXPECT_EQ(WriteKeptEventBits(0), 1);
            ExpectSameBits(WrittenBits(), CodedAfter(lead, 0, REPLAY_RECORDER_CLIENT));
        }
    }
}

// A slot holds a newer event than the one whose bits were kept: the ring
// came round, or the slot was written again. Its bits are coded afresh.
TEST_F(KeptEventBitsTest, ASlotWrittenAgainIsCodedAfresh)
{
    struct Case
    {
        const char* name;
        int type;
        void (*change)(GameEvent* e);
    } cases[] = {
        {"the ring came round: the same event, posted later", EVENT_EXPLOSION, [](GameEvent* e) { e->tick += 32; }},
        {"another arg", EVENT_VEHICLE_CHANGE, [](GameEvent* e) { e->args[2] = 0x2E; }},
        {"a point's last coordinate", EVENT_SHOT, [](GameEvent* e) { e->pointB.z = -0.25f; }},
        {"a text's last character", EVENT_TEXT, [](GameEvent* e) { e->text[(e->args[0] & 63) - 1] ^= 0x21; }},
        {"a longer text", EVENT_TEXT, [](GameEvent* e) { e->args[0] += 5; }},
        {"another type", EVENT_SOUND, [](GameEvent* e) { e->type = EVENT_ITEM_SOUND; }},
        {"a mission chunk's last byte", EVENT_MISSION_TEXT,
         [](GameEvent* e) {
             e->args[0] = 2;
             e->args[2] = 40;
             e->text[39] ^= 0x5A;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The ring's last slot, so that the section runs over its wrap.
        gameEventWrite = GAME_EVENT_INDEX_MASK;
        GameEvent* e = PostFilled(k.type);
        if (k.type == EVENT_TEXT)
            e->args[0] = 19, e->args[1] = TEXT_CHANNEL_NOTICE;
        if (k.type == EVENT_MISSION_TEXT)
            e->args[0] = 2, e->args[2] = 40;
        clientStates[1].eventAck = GAME_EVENT_INDEX_MASK;
        clientStates[2].eventAck = GAME_EVENT_INDEX_MASK;
        ResetEventBitsCache();
        BeginAfter(5);
        WriteStateEvents(2);
        const MessageBits before = WrittenBits();
        k.change(e);
        BeginAfter(5);
        WriteStateEvents(2);
        const MessageBits after = WrittenBits();
        EXPECT_NE(after.bytes, before.bytes);   // the change shows on the wire
        ResetEventBitsCache();
        BeginAfter(5);
        WriteStateEvents(2);
        ExpectSameBits(after, WrittenBits());
    }
}

// Two ring slots that share one kept entry, each coded in turn: each comes
// out as coded alone, the entry only ever holding the other's bits.
TEST_F(KeptEventBitsTest, SlotsThatShareAnEntryEachGetTheirOwnBits)
{
    const int32_t first = 0x0123;
    gameEventWrite = first;
    PostFilled(EVENT_VEHICLE_CHANGE);
    gameEventWrite = first + EVENT_BITS_SLOTS;
    GameEvent* later = PostFilled(EVENT_VEHICLE_CHANGE);
    later->args[2] = 0x2E;
    gameEventWrite = first + EVENT_BITS_SLOTS + 1;
    const auto section = [](int32_t ack) {
        clientStates[2].eventAck = ack;
        BeginAfter(3);
        WriteStateEvents(2);
        return WrittenBits();
    };
    // The early section opens with the early event, the late one holds only
    // the late event.
    ResetEventBitsCache();
    const MessageBits earlyAlone = section(first);
    ResetEventBitsCache();
    const MessageBits lateAlone = section(first + EVENT_BITS_SLOTS);
    EXPECT_NE(earlyAlone.bytes, lateAlone.bytes);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ExpectSameBits(section(first), earlyAlone);
        ExpectSameBits(section(first + EVENT_BITS_SLOTS), lateAlone);
    }
}

// Several events and clients that each get a different mix of them: the
// speaker his own line, the others the line as posted or nothing, the
// corporations their own chunks. Each client's section is what it is coded
// alone, whichever client coded an event first.
TEST_F(KeptEventBitsTest, ClientsWithDifferentFiltersGetTheirOwnSections)
{
    PostSpeech(1);
    GameEvent* chunk = PostFilled(EVENT_MISSION_TEXT);
    chunk->args[0] = 2;
    chunk->args[2] = 29;
    PostFilled(EVENT_SOUND)->tick = gameTick - 700;
    PostFilled(EVENT_PROP_HIT)->args[3] = 7;
    PostFilled(EVENT_PLAYER_MESSAGE)->args[0] = 5;
    PostSpeech(0);   // a whisper: the speaker and god mode only
    PostFilled(EVENT_PLAYER_INFO);
    const int clients[] = {0, 1, 2, 3, REPLAY_RECORDER_CLIENT};
    // The section's lead differs per client, as its message's does.
    auto section = [](int client) {
        BeginAfter(client == REPLAY_RECORDER_CLIENT ? 11 : client * 3);
        if (client == REPLAY_RECORDER_CLIENT)
            WriteReplayEvents(0, gameEventWrite);
        else
            WriteStateEvents(client);
        return WrittenBits();
    };
    std::vector<MessageBits> alone;
    for (int client : clients) {
        ResetEventBitsCache();
        alone.push_back(section(client));
    }
    EXPECT_NE(alone[0].bytes, alone[1].bytes);
    EXPECT_NE(alone[1].bytes, alone[2].bytes);
    EXPECT_NE(alone[0].bytes, alone[3].bytes);
    const int orders[][5] = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 0, 3, 4, 2}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0]);
        ResetEventBitsCache();
        for (int k : order) {
            SCOPED_TRACE(clients[k]);
            ExpectSameBits(section(clients[k]), alone[k]);
        }
    }
}

} // namespace
