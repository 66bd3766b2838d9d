// The client's side of the live game: the state message's checks (serial,
// late and restarted ticks), its sections in the order the host writes them
// (round, own player and human, snapshot, voice, events, trailer), the
// carrying lists rebuilt after it; the message loop over loopback (only the
// joined server is heard, the silence watch, the directory); and the input
// message read back field by field.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "audio/voice.h"
#include "codec_test_support.h"
#include "draw/front_end.h"
#include "foundation/clock.h"
#include "foundation/settings_values.h"
#include "items/message_feed.h"
#include "net/admission.h"
#include "net/client_input_wire.h"
#include "net/client_messages.h"
#include "net/datagram_transport.h"
#include "net/event_effects.h"
#include "net/game_event_wire.h"
#include "net/net_test_support.h"
#include "net/quiet_session_calls.h"
#include "net/session.h"
#include "net/state_messages.h"
#include "net/world_snapshot.h"
#include "support/captured_log.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/map_choice.h"
#include "rules/race_mode.h"
#include "sim/event_packing.h"
#include "sim/game_events.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "world/building_placement.h"

namespace {

// What the fixture writer puts into one state message.
struct StateFixture
{
    int32_t serial = 7;
    int32_t tick = 500;
    int32_t roundState = ROUND_STATE_RUNNING;
    int32_t flagsSet = 0;            // the first n of the 32 ready flags are 1
    int32_t pairs[3] = {0xFFFF, 12, 0x8000};
    int32_t player = 3;
    int32_t human = 9;               // 1023 none
    float yaw = 1.25f;
    int32_t actionHand = 255;
    int32_t menu = 4;
    int32_t shopBuilding = 4321;     // 0xFFFF none
    int32_t priceCount = 2;
    int32_t money = 123456;
    int32_t commandWrite = 70;       // 8 bits on the wire; the ring holds 64
    int32_t health = 77;
    int32_t summaryCount = 10;       // more than the 8 a list keeps
    int32_t phoneEntries = 2;
    int32_t talkerActive[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    int32_t speakerPlayer = 4;       // of every active talker; all ones none
    int32_t speakerHuman = (1 << VOICE_SPEAKER_HUMAN_BITS) - 1;
    int32_t relayItem = 12;
    int32_t eventCount = 0;
    int32_t eventFirst = 0;
    bool ringEvents = false;         // the ring's own events, not skipped ones
    uint32_t sentAt = 99950;
    bool cutAfterPlayer = false;
};

void Bits(int32_t v, int n)
{
    WriteBits(&v, n);
}

void Raw(int32_t v)
{
    WriteBytes(&v, 4, 1);
}

void RawF(float v)
{
    WriteBytes(&v, 4, 1);
}

// The host's layout, written field by field.
void WriteState(const StateFixture& f)
{
    BeginMessage(MSG_TICK_STATE);
    Raw(f.serial);
    Raw(f.tick);
    Bits(f.roundState, 4);
    if (f.roundState == ROUND_STATE_WAITING)
        for (int p = 0; p < 32; p++)
            Bits(p < f.flagsSet ? 1 : 0, 1);
    if (f.roundState == ROUND_STATE_WAITING || f.roundState == ROUND_STATE_OVER)
        for (int k = 0; k < 3; k++) {
            Bits(f.pairs[k], 16);
            Bits(0, 16);
        }
    Bits(0xABCDEF, 24);
    Bits(321, 16);
    Bits(0x2345678, 30);
    for (int c = 0; c < 5; c++)
        Bits(c + 1, 6);
    Bits(f.player, 8);
    Bits(f.human, 10);
    if (f.human != 1023) {
        RawF(f.yaw);
        RawF(0.5f);
        RawF(0.25f);
        RawF(-0.25f);
        RawF(2.0f);
        Bits(1, 1);
        Bits(40, 8);
        Bits(f.actionHand, 8);
        Bits(99, 7);
        Bits(3, 4);
        Bits(2, 4);
        Bits(17, 8);
        Bits(88, 7);
        for (int k = 0; k < 6; k++)
            Bits(10 + k, 7);
        Bits(200, 8);
        Bits(150, 8);
    }
    RawF(1.0f);
    RawF(2.0f);
    RawF(3.0f);
    Bits(1, 1);
    Bits(f.menu, 8);
    Bits(f.shopBuilding, 16);
    if (f.menu == PRICE_LIST_MENU) {
        Bits(f.priceCount, 8);
        for (int k = 0; k < f.priceCount; k++) {
            Bits(5 + k, 8);
            Bits(1000 + k, 24);
            Bits(k & 15, 4);
        }
    }
    Raw(f.money);
    Raw(11);
    Raw(22);
    Raw(33);
    Raw(44);
    Bits(600, 16);
    Bits(f.commandWrite, 8);
    Bits(f.health, 10);
    Bits(5, 6);
    Bits(6, 8);
    for (int s = 0; s < 7; s++) {
        const int32_t n = s == 0 ? f.summaryCount : 1;
        Bits(n, 4);
        for (int k = 0; k < n; k++)
            Bits(100 + k, 16);
    }
    Bits(f.phoneEntries, 8);
    for (int k = 0; k < f.phoneEntries; k++) {
        Raw(1000 + k);
        const char* text = k == 0 ? "Pizza" : "";
        const int32_t length = (int32_t)std::strlen(text);
        Bits(length, 6);
        WriteBytes(text, 1, length);
        Raw(50 + k);
    }
    Bits(0, 8);
    if (f.cutAfterPlayer)
        return;
    snapshotTick += 1;
    BuildWorldSnapshot();
    WriteWorldSnapshot(0, -1);
    for (int t = 0; t < 8; t++) {
        Bits(f.talkerActive[t], 1);
        if (!f.talkerActive[t])
            continue;
        Bits(f.speakerPlayer, VOICE_SPEAKER_PLAYER_BITS);
        Bits(f.speakerHuman, VOICE_SPEAKER_HUMAN_BITS);
        Bits(f.relayItem, VOICE_RELAY_ITEM_BITS);
        for (int j = 0; j < 4; j++) {
            const int32_t slot = (62 + j) & 63;
            Bits(slot, 6);
            Bits(3, 11);
            Bits(2, 2);
            const uint8_t bytes[3] = {(uint8_t)slot, 0xAA, 0xBB};
            WriteBytes(bytes, 1, 3);
        }
    }
    Bits(0, 16);
    Bits(f.eventCount, 6);
    Bits(f.eventFirst, 16);
    for (int k = 0; k < f.eventCount; k++) {
        if (f.ringEvents)
            WriteGameEvent(f.eventFirst + k, REPLAY_RECORDER_CLIENT);
        else
            Bits(EVENT_SKIPPED, 6);
    }
    Raw(1);
    Raw(2);
    Raw((int32_t)f.sentAt);
}

class ClientMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        ResetVoiceState();
        gameSerial = 7;
        gameTick = 490;
        vl_UseScriptedClock(100000);
    }
    void TearDown() override
    {
        ResetCodecTables();
        ResetVoiceState();
        vl_ResetClock();
    }
    static void Apply(const StateFixture& f)
    {
        WriteState(f);
        Deliver();
        stateArrived = 0;
        ApplyStateMessage();
    }
};

TEST_F(ClientMessagesTest, SerialAndTickDecideWhetherAMessageIsTaken)
{
    struct Case
    {
        int32_t serial, gameTickBefore, tick;
        bool applied;
    };
    const Case cases[] = {
        {7, 490, 500, true},       // newer
        {7, 500, 500, true},       // the same tick again
        {7, 505, 500, false},      // five ticks late
        {7, 10499, 500, false},    // 9999 late
        {7, 10500, 500, true},     // 10000 below: the server restarted its ticks
        {8, 490, 500, false},      // another game
    };
    for (const Case& c : cases) {
        SetUp();
        gameTick = c.gameTickBefore;
        StateFixture f;
        f.serial = c.serial;
        f.tick = c.tick;
        Apply(f);
        EXPECT_EQ(stateArrived, c.applied ? 1 : 0) << c.gameTickBefore << " " << c.tick;
        EXPECT_EQ(gameTick, c.applied ? c.tick : c.gameTickBefore);
        EXPECT_EQ(localPlayer, c.applied ? 3 : -1);
    }
}

TEST_F(ClientMessagesTest, RoundSectionFollowsTheRoundState)
{
    struct Case
    {
        int32_t state;
        bool flags, pairs;
    };
    const Case cases[] = {
        {ROUND_STATE_WAITING, true, true},
        {ROUND_STATE_RUNNING, false, false},
        {ROUND_STATE_OVER, false, true},
    };
    for (const Case& c : cases) {
        SetUp();
        corporations[0].roundValue = 5;
        corporations[1].roundValue = 0;
        corporations[2].roundValue = 0;
        StateFixture f;
        f.roundState = c.state;
        f.flagsSet = 3;
        Apply(f);
        EXPECT_EQ(roundState, c.state);
        EXPECT_EQ(players[2].ready, c.flags ? 1 : 0);
        EXPECT_EQ(players[3].ready, 0);
        EXPECT_EQ(corporations[0].roundValue, c.pairs ? -1 : 5);
        EXPECT_EQ(corporations[1].roundValue, c.pairs ? 12 : 0);
        EXPECT_EQ(corporations[2].roundValue, c.pairs ? -32768 : 0);
        // Whatever came before, the fields after it are in place.
        EXPECT_EQ(roundTimer, 0xABCDEF);
        EXPECT_EQ(raceClock, 321);
        EXPECT_EQ(worldClock, 0x2345678);
        EXPECT_EQ(corporations[4].memberCount, 5);
        EXPECT_EQ(players[3].money, 123456);
    }
}

TEST_F(ClientMessagesTest, OwnPlayerAndHumanLand)
{
    players[3].menuChoice = -1;   // nothing picked on this client
    StateFixture f;
    f.menu = PRICE_LIST_MENU;
    Apply(f);
    ASSERT_EQ(localPlayer, 3);
    const Player& p = players[3];
    const Human& h = humans[9];
    EXPECT_EQ(p.humanIndex, 9);
    EXPECT_FLOAT_EQ(h.yaw, 1.25f);
    EXPECT_FLOAT_EQ(h.lookYawInput, 0.25f);
    EXPECT_FLOAT_EQ(h.turnAngle, 2.0f);
    EXPECT_EQ(h.turnEnabled, 1);
    EXPECT_EQ(h.actionHand, -1);
    EXPECT_EQ(h.partHealth[5], 15);
    EXPECT_EQ(h.energy, 150);
    EXPECT_FLOAT_EQ(h.bones[BONE_HEAD].velocity.z, 3.0f);
    EXPECT_EQ(p.menu, PRICE_LIST_MENU);
    EXPECT_EQ(p.shopBuilding, 4321);
    // The player's own choice is not the host's word: a choice taken from
    // here would go back to the host as a command.
    EXPECT_EQ(p.menuChoice, -1);
    EXPECT_EQ(p.money, 123456);
    EXPECT_EQ(p.crimePoints, 44);
    EXPECT_EQ(p.respawnDelay, 600);
    EXPECT_EQ(p.commandRead, 70 & 63);
    EXPECT_EQ(p.healthShown, 77);
    EXPECT_EQ(h.health, 77);
    EXPECT_EQ(p.commandDelay, 6);
    EXPECT_EQ(p.handsSummary[0].count, 8);
    EXPECT_EQ(p.handsSummary[0].codes[7], 107);
    EXPECT_EQ(p.handsSummary[6].count, 1);
    EXPECT_EQ(p.handsSummary[6].codes[0], 100);
    EXPECT_EQ(p.phoneMenuCount, 2);
    EXPECT_STREQ(p.phoneMenu[0].text, "Pizza");
    EXPECT_STREQ(p.phoneMenu[1].text, "");
    EXPECT_EQ(p.phoneMenu[1].value, 51);
    EXPECT_EQ(pingMs, 50);
}

TEST_F(ClientMessagesTest, NoHumanSkipsItsBlockButNotTheHeadVector)
{
    players[3].humanIndex = 9;
    StateFixture f;
    f.human = 1023;
    Apply(f);
    EXPECT_EQ(players[3].humanIndex, -1);
    EXPECT_EQ(players[3].money, 123456);
    EXPECT_EQ(players[3].shopBuilding, 4321);
    EXPECT_EQ(pingMs, 50);
    EXPECT_EQ(stateArrived, 1);
}

// Outside a shop the host sends no building: all ones, none on the client.
TEST_F(ClientMessagesTest, NoShopBuildingArrivesAsNone)
{
    players[3].shopBuilding = 2;
    players[3].menuChoice = -1;
    StateFixture f;
    f.shopBuilding = 0xFFFF;
    Apply(f);
    EXPECT_EQ(players[3].shopBuilding, -1);
    EXPECT_EQ(players[3].menuChoice, -1);
    EXPECT_EQ(players[3].money, 123456);
}

TEST_F(ClientMessagesTest, AHumanOutsideTheTableStopsTheMessage)
{
    players[3].humanIndex = 4;
    StateFixture f;
    f.human = 600;
    Apply(f);
    EXPECT_EQ(players[3].humanIndex, 4);
    EXPECT_EQ(players[3].money, 0);
    // The end-of-message steps run all the same.
    EXPECT_EQ(stateArrived, 1);
}

TEST_F(ClientMessagesTest, CutShortKeepsWhatDidNotArrive)
{
    pingMs = 9;
    StateFixture f;
    f.cutAfterPlayer = true;
    Apply(f);
    EXPECT_EQ(players[3].money, 123456);
    EXPECT_EQ(pingMs, 9);
    EXPECT_EQ(stateArrived, 1);
}

TEST_F(ClientMessagesTest, VoiceFillsTalkersAndEmptiesSilentOnes)
{
    talkerStreams[1].active = 1;
    talkerStreams[1].packetLengths[20] = 55;
    StateFixture f;
    f.talkerActive[0] = 1;
    f.talkerActive[1] = 0;
    Apply(f);
    const TalkerStream& t = talkerStreams[0];
    EXPECT_EQ(t.active, 1);
    EXPECT_EQ(t.speakerPlayer, 4);
    EXPECT_EQ(t.speakerHuman, -1);
    EXPECT_EQ(t.relayItem, 12);
    for (int slot : {62, 63, 0, 1}) {
        EXPECT_EQ(t.packetLengths[slot], 3) << slot;
        EXPECT_EQ(t.packetRanges[slot], 2) << slot;
        EXPECT_EQ(t.packets[slot][0], slot) << slot;
        EXPECT_EQ(t.packets[slot][2], 0xBB) << slot;
    }
    EXPECT_EQ(t.packetWriteIndex, 2);
    EXPECT_EQ(talkerStreams[1].active, 0);
    EXPECT_EQ(talkerStreams[1].packetLengths[20], 0);
}

// The speaker's player and human and the relaying item name any record of
// their tables: the last player and human and an item past 255 arrive as
// themselves, not as none or as another item; all ones, or a value past the
// table, is none.
TEST_F(ClientMessagesTest, TalkersNameEveryPlayerHumanAndItem)
{
    struct Case
    {
        int32_t player, human, item;
        int32_t wantPlayer, wantHuman, wantItem;
    } cases[] = {
        {255, 255, 300, 255, 255, 300},
        {0, 0, 1023, 0, 0, 1023},
        {511, 1023, 2047, -1, -1, -1},
        {256, 256, 1024, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ResetVoiceState();
        StateFixture f;
        f.speakerPlayer = c.player;
        f.speakerHuman = c.human;
        f.relayItem = c.item;
        Apply(f);
        const TalkerStream& t = talkerStreams[0];
        EXPECT_EQ(t.active, 1);
        EXPECT_EQ(t.speakerPlayer, c.wantPlayer);
        EXPECT_EQ(t.speakerHuman, c.wantHuman);
        EXPECT_EQ(t.relayItem, c.wantItem);
        // The packets after the three fields are read in step.
        EXPECT_EQ(t.packetLengths[63], 3);
        EXPECT_EQ(t.packets[1][2], 0xBB);
    }
}

TEST_F(ClientMessagesTest, EventsAheadOfTheWriteIndexWait)
{
    struct Case
    {
        int32_t writeBefore, first, count, writeAfter;
    };
    const Case cases[] = {
        {10, 10, 3, 13},           // in order
        {10, 12, 3, 10},           // a gap before them: stored, not advanced
        {10, 8, 4, 12},            // two repeats, then two new ones
        {0xFFFF, 0xFFFF, 2, 1},    // across the ring's end
    };
    for (const Case& c : cases) {
        SetUp();
        gameEventWrite = c.writeBefore;
        StateFixture f;
        f.eventFirst = c.first;
        f.eventCount = c.count;
        Apply(f);
        EXPECT_EQ(gameEventWrite, c.writeAfter) << c.first;
        EXPECT_EQ(gameEvents[(c.first + c.count - 1) & 0xFFFF].type, EVENT_SKIPPED) << c.first;
        EXPECT_EQ(pingMs, 50);
    }
}

// A spoken line made while the client plays is shown though the message
// that first carried it was lost and the host's resend came long after (a
// slow frame of the client's delays the confirmation that asks for it); a
// line from before the game's first message (a join's backlog) is judged by
// its age on arrival.
TEST_F(ClientMessagesTest, ALineResentLongAfterItWasMadeIsShownIfMadeSinceTheJoin)
{
    struct Case
    {
        int32_t madeAt, arrivesAt;   // the first message of the game is at 500
        bool shown;
    };
    const Case cases[] = {
        {600, 780, true},    // the first copy lost: the resend 180 ticks later
        {500, 1500, true},   // made in the first message's tick
        {450, 560, false},   // from before the join, 110 ticks old on arrival
        {450, 520, true},    // from before the join, but fresh when it came
        {790, 780, false},   // from after the message that brings it: no age
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("made " + std::to_string(c.madeAt) + " arrives " + std::to_string(c.arrivesAt));
        SetUp();
        ClearClientReceiveState();
        isHost = 0;
        StateFixture f;
        Apply(f);
        ASSERT_EQ(gameTick, 500);
        GameEvent* e = &gameEvents[0];
        std::memset(e, 0, sizeof *e);
        e->type = EVENT_TEXT;
        e->tick = c.madeAt;
        PackTextLine(e, TEXT_CHANNEL_SPEECH, "hullo", f.human, 40);
        f.tick = c.arrivesAt;
        f.eventFirst = 0;
        f.eventCount = 1;
        f.ringEvents = true;
        Apply(f);
        ASSERT_EQ(gameEventWrite, 1);
        PlayEventEffects();
        EXPECT_EQ(feedIndex, c.shown ? 1 : 0);
    }
}

TEST_F(ClientMessagesTest, CarryingListsAreRebuiltFromTheLinks)
{
    humans[2].slots[7].count = 1;   // slot 7 keeps its list
    humans[2].slots[3].count = 5;
    auto item = [](int i, int holder, int slot, int parent) {
        items[i].inUse = 1;
        items[i].holderHuman = holder;
        items[i].slot = slot;
        items[i].parentItem = parent;
    };
    item(1, 2, 0, -1);
    item(2, 2, 0, -1);
    item(3, 2, 0, -1);   // a third in the same hand is not listed
    item(4, 2, 6, -1);
    item(5, 2, 7, -1);   // slot 7 is not rebuilt
    for (int k = 0; k < 10; k++)
        item(20 + k, -1, 0, 40);
    items[40].inUse = 1;
    items[40].holderHuman = -1;
    items[40].parentItem = -1;
    items[40].childCount = 3;
    items[41].inUse = 1;
    items[41].holderHuman = 900;   // outside the table: ignored
    items[41].parentItem = 5000;
    items[41].slot = 0;
    RebuildCarryingLists();
    EXPECT_EQ(humans[2].slots[0].count, 2);
    EXPECT_EQ(humans[2].slots[0].items[0], 1);
    EXPECT_EQ(humans[2].slots[0].items[1], 2);
    EXPECT_EQ(humans[2].slots[3].count, 0);
    EXPECT_EQ(humans[2].slots[6].count, 1);
    EXPECT_EQ(humans[2].slots[7].count, 1);
    EXPECT_EQ(items[40].childCount, 8);
    EXPECT_EQ(items[40].children[7], 27);
}

// The message loop over loopback: this program's socket, the "server" a raw
// socket on another port.
class ClientLoopTest : public ClientMessagesTest
{
protected:
    void SetUp() override
    {
        ClientMessagesTest::SetUp();
        sessionCalls = QuietSessionCalls();
        gamePort = 0;
        ASSERT_EQ(OpenServerSocket(0), 0);
        currentConnection = 0;
        server = OpenRawSocket(&serverRawPort);
        stranger = OpenRawSocket(&strangerPort);
        serverAddress = LOOPBACK;
        serverPort = serverRawPort;
        ClearClientReceiveState();   // as a join begins
    }
    void TearDown() override
    {
        CloseClientSocket(0);
        close(server);
        close(stranger);
        ClientMessagesTest::TearDown();
        ResetSessionCalls();
    }
    // Sends the message in sendStream.data from fd to this program and waits
    // until it can be read.
    void SendFrom(int fd)
    {
        SendRaw(fd, socketPort, sendStream.data, SentMessageSize());
        WaitReadable(clientSockets[0]);
    }
    // Takes the next datagram that reached the server socket into the
    // message reader; returns its size (the raw receive's result).
    int ReceiveAtServer()
    {
        static uint8_t buffer[MESSAGE_BUFFER_SIZE];
        const int size = ReceiveRaw(server, buffer, sizeof buffer);
        if (size > 0) {
            std::memcpy(receiveStream.data, buffer, (size_t)size);
            BeginReading(size);
        }
        return size;
    }
    int server = -1, stranger = -1;
    uint16_t serverRawPort = 0, strangerPort = 0;
};

void WriteGameInfo(int32_t serial, const char* map)
{
    BeginMessage(MSG_GAME_INFO);
    Raw(serial);
    Bits(GAME_MODE_WORLD, 4);
    Bits(0, 4);
    Bits(5, 8);
    char name[MAP_NAME_SIZE] = {};
    std::strncpy(name, map, MAP_NAME_SIZE - 1);
    WriteBytes(name, 1, MAP_NAME_SIZE);
    WriteAngle(1.0f, 16);
    WriteAngle(-0.5f, 16);
}

TEST_F(ClientLoopTest, OnlyTheJoinedServerIsHeard)
{
    WriteGameInfo(42, "city");
    SendFrom(stranger);
    ReceiveServerMessages();
    EXPECT_EQ(serverGameSerial, 0);
    EXPECT_EQ(silentTicks, 1);

    WriteGameInfo(42, "city");
    SendFrom(server);
    ReceiveServerMessages();
    EXPECT_EQ(serverGameSerial, 42);
    EXPECT_EQ(roundNumber, 5);
    EXPECT_STREQ(mapName, "city");
    EXPECT_EQ(silentTicks, 0);

    // A map name that is not a safe folder name is refused whole.
    WriteGameInfo(43, "../etc");
    SendFrom(server);
    ReceiveServerMessages();
    EXPECT_EQ(serverGameSerial, 42);
    EXPECT_STREQ(mapName, "city");
}

TEST_F(ClientLoopTest, TwoStateMessagesInOneCallAreBothApplied)
{
    StateFixture f;
    f.tick = 495;
    WriteState(f);
    SendFrom(server);
    f.tick = 496;
    f.money = 77;
    WriteState(f);
    SendFrom(server);
    silentTicks = 100;
    ReceiveServerMessages();
    EXPECT_EQ(gameTick, 496);
    EXPECT_EQ(players[3].money, 77);
    EXPECT_EQ(silentTicks, 0);
    EXPECT_EQ(receivedFlags[495 & 255], 1);
    EXPECT_EQ(receivedFlags[496 & 255], 1);
}

TEST_F(ClientLoopTest, SilenceLeavesAfter1800StepsAndTheDirectoryDoesNotCount)
{
    inGame = 1;
    menuScreen = MENU_CONNECT;
    localPlayer = 2;
    playerDirectory[4].inUse = 1;
    std::strcpy(playerDirectory[4].name, "Old");
    for (int i = 0; i < SERVER_SILENCE_LIMIT - 1; i++) {
        if (i == 1000) {
            BeginMessage(MSG_PLAYER_DIRECTORY);
            for (int e = 0; e < PLAYER_DIRECTORY_SIZE; e++) {
                Bits(e == 7 ? 1 : 0, 1);
                if (e != 7)
                    continue;
                Raw(33);
                char name[PLAYER_DIRECTORY_NAME_SIZE];
                std::memset(name, 'x', sizeof name);   // no NUL: ended on arrival
                WriteBytes(name, 1, PLAYER_DIRECTORY_NAME_SIZE);
                Raw(5551234);
            }
            SendFrom(server);
        }
        ReceiveServerMessages();
    }
    EXPECT_EQ(silentTicks, SERVER_SILENCE_LIMIT - 1);
    EXPECT_EQ(inGame, 1);
    EXPECT_EQ(players[2].isAdmin, 1);
    EXPECT_EQ(playerDirectory[7].accountIndex, 33);
    EXPECT_EQ(playerDirectory[7].phoneNumber, 5551234);
    EXPECT_EQ(std::strlen(playerDirectory[7].name), (size_t)PLAYER_DIRECTORY_NAME_SIZE - 1);
    // Sent as unused: no longer listed, the name kept.
    EXPECT_EQ(playerDirectory[4].inUse, 0);
    EXPECT_STREQ(playerDirectory[4].name, "Old");

    CapturedLog log;
    ReceiveServerMessages();
    EXPECT_EQ(silentTicks, 0);
    EXPECT_EQ(inGame, 0);
    EXPECT_EQ(menuScreen, MENU_MAIN);
    // The player is told why, on the main menu and in the log.
    EXPECT_STREQ(leaveNotice, "Disconnected: nothing heard from the server for 29 s");
    EXPECT_NE(log.Text().find("Left the game: nothing heard from the server for 29 s; back to the main menu"),
              std::string::npos)
        << log.Text();
    // The next game starts without it.
    StartGameSession();
    EXPECT_STREQ(leaveNotice, "");
}

// The silence is also measured on the clock: a copy whose frames take
// seconds runs few steps, and must not stand for minutes before it gives a
// dead server up. A message waiting after a long stall of the copy's own
// (its level generated) is taken before the clock is looked at.
TEST_F(ClientLoopTest, SilenceOnTheClockLeavesToo)
{
    inGame = 1;
    menuScreen = MENU_CONNECT;
    vl_AdvanceScriptedClock(SERVER_SILENCE_MS + 5000);
    WriteGameInfo(42, "city");
    SendFrom(server);
    ReceiveServerMessages();
    EXPECT_EQ(inGame, 1);
    EXPECT_EQ(serverGameSerial, 42);

    vl_AdvanceScriptedClock(SERVER_SILENCE_MS - 1);
    ReceiveServerMessages();
    EXPECT_EQ(inGame, 1);
    EXPECT_EQ(silentTicks, 1);
    vl_AdvanceScriptedClock(1);
    ReceiveServerMessages();
    EXPECT_EQ(inGame, 0);
    EXPECT_EQ(menuScreen, MENU_MAIN);
    EXPECT_STREQ(leaveNotice, "Disconnected: nothing heard from the server for 29 s");
}

// A server that drops this client says why in a text message: the client
// leaves at once and shows it. Only the joined server's text counts; its
// bytes are shown as printable characters only.
TEST_F(ClientLoopTest, TheServersTextOfADropLeavesTheGameAndShowsWhy)
{
    const auto sendText = [&](int fd, const std::string& text) {
        BeginMessage(MSG_SERVER_TEXT);
        Bits((int32_t)text.size(), SERVER_TEXT_LENGTH_BITS);
        WriteBytes(text.data(), 1, (int)text.size());
        SendFrom(fd);
    };
    inGame = 1;
    menuScreen = MENU_CONNECT;
    sendText(stranger, "the server dropped you: kicked");
    ReceiveServerMessages();
    EXPECT_EQ(inGame, 1);
    EXPECT_STREQ(leaveNotice, "");

    CapturedLog log;
    sendText(server, "the server dropped you: kicked\n");
    ReceiveServerMessages();
    EXPECT_EQ(inGame, 0);
    EXPECT_EQ(menuScreen, MENU_MAIN);
    EXPECT_STREQ(leaveNotice, "Disconnected: the server dropped you: kicked?");
    EXPECT_NE(log.Text().find("Left the game: the server dropped you: kicked?; back to the main menu"),
              std::string::npos)
        << log.Text();
}

// The input message read back with the shared layout.
TEST_F(ClientLoopTest, InputCarriesTheUnconfirmedCommandsAndTheLastSixVoiceSlots)
{
    localPlayer = 1;
    Player* p = &players[1];
    p->inputs[4] = 1.5f;
    p->inputs[8] = -2.0f;
    p->controlFlags = 0x1234;
    p->commandWrite = 3;
    p->commandRead = 60;
    for (int k = 0; k < 64; k++) {
        p->commands[k].kind = 2;
        p->commands[k].a = k;
        p->commands[k].b = 1000 + k;
    }
    PlayerVoice* v = &playerVoices[1];
    v->packetWriteIndex = 66;   // masked to 2
    v->silent = 0;
    for (int s = 0; s < 64; s++) {
        v->packetLengths[s] = 1 + (s & 3);
        v->packets[s][0] = (uint8_t)s;
    }
    gameSerial = 7;
    snapshotTick = 321;
    pingSequence = 5;
    static const Vec3 camera{1, 2, 3};
    static const int32_t followed = 12;
    clientViewSource = ClientViewSource{&camera, &followed};
    SendClientInput();
    SendClientInput();
    EXPECT_EQ(pingSequence, 7);
    ASSERT_GT(WaitReadable(server) ? 1 : 0, 0);
    ASSERT_GT(ReceiveAtServer(), 9);
    int32_t type = 0;
    ReadBits(&type, 8);
    EXPECT_EQ(type, MSG_CLIENT_INPUT);
    static ClientInputMessage m;
    std::memset(&m, 0, sizeof m);
    WireCoder c = WireReader();
    CodeClientInput(&c, &m);
    EXPECT_FALSE(WireFailed(&c));
    EXPECT_EQ(m.gameSerial, 7);
    EXPECT_NEAR(m.controlAxes[4], 1.5f, 1e-6f);
    EXPECT_NEAR(m.controlAxes[8], -2.0f, 1e-6f);
    EXPECT_EQ(m.controlFlags, 0x1234);
    EXPECT_EQ(m.snapshotAck, 321);
    EXPECT_EQ(m.commandCount, 7);
    EXPECT_EQ(m.firstCommand, 60);
    EXPECT_EQ(m.commands[0].arg0, 60);
    EXPECT_EQ(m.commands[6].arg1, 1002);
    const int slots[6] = {60, 61, 62, 63, 0, 1};
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(m.voice[k].slot, slots[k]);
        EXPECT_EQ(m.voice[k].length, 1 + (slots[k] & 3));
        EXPECT_EQ(m.voice[k].packet[0], slots[k]);
    }
    EXPECT_EQ(v->packetWriteIndex, 2);
    EXPECT_EQ(m.pingSequence, 5);
    EXPECT_EQ(m.followedHuman, 12);
    EXPECT_FLOAT_EQ(m.cameraPosition.z, 3.0f);
    // The ring is not moved by sending.
    EXPECT_EQ(p->commandRead, 60);
}

// The host names the client's player only in state messages, and sends those
// only once an input message has confirmed the game: before the player is
// known the input still goes out, confirming the game and nothing else, or
// the join would wait for ever.
TEST_F(ClientLoopTest, BeforeItsPlayerIsKnownTheInputOnlyConfirmsTheGame)
{
    // What an earlier game left in player 0's record must not be sent.
    players[0].inputs[3] = 1.0f;
    players[0].controlFlags = 0x55;
    players[0].commandWrite = 4;
    playerVoices[0].packetLengths[63] = 9;
    playerVoices[0].packetWriteIndex = 0;
    playerVoices[0].silent = 0;
    localPlayer = -1;
    gameSerial = 12;
    SendClientInput();
    EXPECT_EQ(pingSequence, 1);
    ASSERT_TRUE(WaitReadable(server));
    ASSERT_GT(ReceiveAtServer(), 9);
    int32_t type = 0;
    ReadBits(&type, 8);
    ASSERT_EQ(type, MSG_CLIENT_INPUT);
    static ClientInputMessage m;
    std::memset(&m, 0xA5, sizeof m);
    WireCoder c = WireReader();
    CodeClientInput(&c, &m);
    EXPECT_FALSE(WireFailed(&c));
    EXPECT_EQ(m.gameSerial, 12);
    EXPECT_EQ(m.controlAxes[3], 0.0f);
    EXPECT_EQ(m.controlFlags, 0);
    EXPECT_EQ(m.commandCount, 0);
    for (int k = 0; k < INPUT_VOICE_RECORDS; k++)
        EXPECT_EQ(m.voice[k].length, 0);
    EXPECT_EQ(m.silent, 1);
}

}  // namespace

namespace {

// The host starts each client's slot table afresh in a new game; the first
// state message of another game does the same on the client.
TEST_F(ClientMessagesTest, ANewGameStartsTheSlotTableAfresh)
{
    ClearClientReceiveState();
    StateFixture f;
    Apply(f);
    snapshotReceiver.relevanceWrite = 5;
    snapshotReceiver.relevanceApply = 5;
    f.tick += 1;
    Apply(f);
    EXPECT_EQ(snapshotReceiver.relevanceWrite, 5);
    gameSerial = 8;
    f.serial = 8;
    f.tick += 1;
    Apply(f);
    EXPECT_EQ(stateArrived, 1);
    EXPECT_EQ(snapshotReceiver.relevanceWrite, 0);
    EXPECT_EQ(snapshotReceiver.relevanceApply, 0);
}

}  // namespace

namespace {

// Garbage after a valid serial and tick: nothing read leaves its table.
TEST_F(ClientMessagesTest, RandomBodiesStayInsideTheTables)
{
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    static uint8_t body[4096];
    for (int round = 0; round < 2000; round++) {
        const int size = 8 + (int)(next() % 3000);
        for (int k = 0; k < size; k++)
            body[k] = (uint8_t)next();
        std::memcpy(body, &gameSerial, 4);
        const int32_t tick = gameTick + 1;
        std::memcpy(body + 4, &tick, 4);
        BeginMessage(MSG_TICK_STATE);
        WriteBytes(body, 1, size);
        Deliver();
        ApplyStateMessage();
        ASSERT_GE(localPlayer, -1);
        ASSERT_LT(localPlayer, MAX_PLAYERS);
        if (localPlayer >= 0) {
            const Player& p = players[localPlayer];
            ASSERT_GE(p.humanIndex, -1);
            ASSERT_LT(p.humanIndex, MAX_HUMANS);
            ASSERT_GE(p.commandRead, 0);
            ASSERT_LT(p.commandRead, PLAYER_COMMAND_RING_SIZE);
            ASSERT_LE(p.phoneMenuCount, PLAYER_PHONE_MENU_SIZE);
            for (const PlayerHandsSummary& s : p.handsSummary)
                ASSERT_LE(s.count, 8);
        }
        for (const TalkerStream& t : talkerStreams) {
            ASSERT_GE(t.packetWriteIndex, 0);
            ASSERT_LT(t.packetWriteIndex, VOICE_PACKETS);
        }
        ASSERT_GE(gameEventWrite, 0);
        ASSERT_LE(gameEventWrite, 0xFFFF);
    }
    // The directory reader alike.
    for (int round = 0; round < 200; round++) {
        const int size = (int)(next() % 4000);
        for (int k = 0; k < size; k++)
            body[k] = (uint8_t)next();
        BeginMessage(MSG_PLAYER_DIRECTORY);
        WriteBytes(body, 1, size);
        Deliver();
        ReadPlayerDirectory();
        for (const DirectoryEntry& e : playerDirectory)
            ASSERT_EQ(e.name[PLAYER_DIRECTORY_NAME_SIZE - 1], 0);
    }
}

}  // namespace

namespace {

// The game change: the state message of the new game that arrives with the
// game information, before the reset, is not taken; the next one is.
TEST_F(ClientLoopTest, StateOfTheNextGameWaitsForTheReset)
{
    WriteGameInfo(8, "city");
    SendFrom(server);
    StateFixture f;
    f.serial = 8;
    WriteState(f);
    SendFrom(server);
    stateArrived = 0;
    ReceiveServerMessages();
    EXPECT_EQ(serverGameSerial, 8);
    EXPECT_EQ(gameSerial, 7);
    EXPECT_EQ(stateArrived, 0);
    EXPECT_EQ(gameTick, 490);

    gameSerial = serverGameSerial;   // what the tick's game reset does
    gameTick = 0;
    f.tick = 3;
    WriteState(f);
    SendFrom(server);
    ReceiveServerMessages();
    EXPECT_EQ(stateArrived, 1);
    EXPECT_EQ(gameTick, 3);
}

}  // namespace

namespace {

TEST_F(ClientMessagesTest, AShopMenuFillsTheBuildingsPriceList)
{
    static PlacedBuilding buildings[3];
    PlacedBuilding* const savedTable = placedBuildings;
    const int32_t savedCount = placedBuildingCount;
    placedBuildings = buildings;
    placedBuildingCount = 3;
    struct Case
    {
        int32_t building, count, kept;
    };
    const Case cases[] = {
        {2, 3, 3},
        {1, 20, MAX_SHOP_OFFERS},   // more than the building holds: the rest passed over
        {0, 0, 0},
        {3, 2, -1},                 // outside the table: nothing kept
    };
    for (const Case& c : cases) {
        std::memset(buildings, 0, sizeof buildings);
        StateFixture f;
        f.menu = PRICE_LIST_MENU;
        f.shopBuilding = c.building;
        f.priceCount = c.count;
        Apply(f);
        EXPECT_EQ(players[3].money, 123456) << c.building;
        EXPECT_EQ(players[3].phoneMenuCount, 2) << c.building;
        for (int b = 0; b < 3; b++) {
            const bool named = b == c.building;
            EXPECT_EQ(buildings[b].offerCount, named ? c.kept : 0) << c.building;
            if (named && c.kept > 0) {
                const ShopOffer& last = buildings[b].offers[c.kept - 1];
                EXPECT_EQ(last.type, 5 + c.kept - 1);
                EXPECT_EQ(last.price, 1000 + c.kept - 1);
                EXPECT_EQ(last.extra, (c.kept - 1) & 15);
            }
        }
    }
    placedBuildings = savedTable;
    placedBuildingCount = savedCount;
}

}  // namespace
