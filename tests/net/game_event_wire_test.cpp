// Game events on the wire: every type round-trips, the per-client filter,
// and received events naming entities outside their tables become skipped.
#include <gtest/gtest.h>

#include <cstring>

#include "codec_test_support.h"
#include "net/client_state.h"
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

} // namespace
