// The client main loop's own work: tick pacing with a counting tick and a
// scripted clock, the 16:9 render size and present offsets, packet loss,
// the frame-time ring, the chat line and the host's voice forwarding.

#include <gtest/gtest.h>

#include <cstring>

#include "app/camera.h"
#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "app/reset_everything.h"
#include "app/settings.h"
#include "app/steam_layer.h"
#include "audio/voice.h"
#include "controls/controls_reset.h"
#include "controls/local_input.h"
#include "draw/front_end.h"
#include "draw/gui_fixture.h"
#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "foundation/input_state.h"
#include "foundation/settings_values.h"
#include "game/game_tick.h"
#include "hud/dev_views.h"
#include "humans/human.h"
#include "net/client_messages.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/net_reset.h"
#include "rules/player_commands.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "support/temp_dir.h"

namespace {

// A game tick that counts its calls and reports a step from call number
// dueAt on (0 = never due); it can mark a server frame on a given call.
struct CountingTick {
    int calls = 0;
    int dueAt = 0;
    int frameArrivesAt = 0;
};
CountingTick countingTick;

int CountTick(int argument)
{
    EXPECT_EQ(argument, 1);
    countingTick.calls++;
    if (countingTick.frameArrivesAt != 0 && countingTick.calls == countingTick.frameArrivesAt)
        serverFrameArrived = 1;
    return countingTick.dueAt != 0 && countingTick.calls >= countingTick.dueAt ? 1 : 0;
}

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainLoopState();
        ClearInputState();
        localPlayer = -1;
        countingTick = CountingTick{};
        gameTickFunction = CountTick;
        vl_UseScriptedClock(1000);
        isHost = 0;
        replayPlaying = 0;
        frameSmoothing = 0;
        serverFrameArrived = 0;
    }
    void TearDown() override
    {
        ResetMainLoopState();
        ClearInputState();
        localPlayer = -1;
        vl_ResetClock();
        isHost = 0;
        replayPlaying = 0;
        frameSmoothing = 0;
    }
};

}  // namespace

TEST_F(PacingTest, HostNotDueCalls21Then4WithoutSleeping)
{
    isHost = 1;
    EXPECT_EQ(PaceGameTick(), 25);
    EXPECT_EQ(countingTick.calls, 25);
    EXPECT_EQ(vl_ScriptedSleepCalls(), 0);
}

TEST_F(PacingTest, StopsRetryingAtTheFirstStep)
{
    struct Case {
        int host, replay, smoothing, dueAt, calls, sleeps;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 1 + 4, 0},     // host, due at once
        {1, 0, 0, 6, 6 + 4, 0},     // host, due on the sixth call
        {0, 0, 1, 3, 3 + 4, 0},     // smoothing client retries back to back
        {0, 1, 0, 3, 3 + 4, 2},     // replay sleeps 1 ms before each retry
        {0, 1, 0, 0, 21 + 4, 20},   // replay never due: 20 sleeps
    };
    for (const Case& c : cases) {
        SetUp();
        isHost = c.host;
        replayPlaying = c.replay;
        frameSmoothing = c.smoothing;
        countingTick.dueAt = c.dueAt;
        EXPECT_EQ(PaceGameTick(), c.calls) << c.host << c.replay << c.smoothing << c.dueAt;
        EXPECT_EQ(vl_ScriptedSleepCalls(), c.sleeps);
        EXPECT_EQ(vl_ScriptedSleepTotal(), (uint64_t)c.sleeps);
    }
}

TEST_F(PacingTest, ReplaySpeedKeysAddExtraCalls)
{
    replayPlaying = 1;
    countingTick.dueAt = 1;
    EXPECT_EQ(PaceGameTick(), 1 + 4);

    SetUp();
    replayPlaying = 1;
    countingTick.dueAt = 1;
    keyDown[SCANCODE_F] = 1;
    EXPECT_EQ(PaceGameTick(), 1 + 16);

    SetUp();
    replayPlaying = 1;
    countingTick.dueAt = 1;
    keyDown[SCANCODE_G] = 1;
    EXPECT_EQ(PaceGameTick(), 1 + 64);

    SetUp();
    replayPlaying = 1;
    countingTick.dueAt = 1;
    keyDown[SCANCODE_F] = 1;
    keyDown[SCANCODE_G] = 1;  // G wins
    EXPECT_EQ(PaceGameTick(), 1 + 64);

    // A host holding G gets no extra calls.
    SetUp();
    isHost = 1;
    countingTick.dueAt = 1;
    keyDown[SCANCODE_G] = 1;
    EXPECT_EQ(PaceGameTick(), 1 + 4);
}

TEST_F(PacingTest, ClientWithoutSmoothingWaitsAtMost50Passes)
{
    countingTick.dueAt = 1;
    EXPECT_EQ(PaceGameTick(), 1 + 4 + 50);
    EXPECT_EQ(vl_ScriptedSleepCalls(), 50);

    // A server frame arriving in the third pass ends the wait after it.
    SetUp();
    countingTick.dueAt = 1;
    countingTick.frameArrivesAt = 1 + 4 + 3;
    EXPECT_EQ(PaceGameTick(), 1 + 4 + 3);
    EXPECT_EQ(vl_ScriptedSleepCalls(), 3);

    // With smoothing there is no wait.
    SetUp();
    frameSmoothing = 1;
    countingTick.dueAt = 1;
    EXPECT_EQ(PaceGameTick(), 1 + 4);
    EXPECT_EQ(vl_ScriptedSleepCalls(), 0);
}

TEST_F(PacingTest, RealGameTickIsPacedByTheScriptedClock)
{
    // With the real tick: the host's first call is due, then nothing is due
    // until the clock moves 16 ms, so the frame makes 1 + 4 calls and one
    // step.
    ResetGameTick();
    gameTickFunction = RunGameTick;
    isHost = 1;
    int before = gameTick;
    EXPECT_EQ(PaceGameTick(), 5);
    EXPECT_EQ(vl_ScriptedSleepCalls(), 0);
    EXPECT_LE(gameTick - before, 1);
    ResetGameTick();
}

// Under a least frame length a frame that drew in less sleeps out the rest,
// one that took longer goes on at once, and a replay wound forward never
// waits.
TEST_F(PacingTest, AFrameRestsOutTheLeastFrameLength)
{
    struct Case {
        int32_t least;
        uint32_t spent;
        int replayKey;  // 0, SCANCODE_F or SCANCODE_G held during a replay
        uint64_t slept;
    };
    const Case cases[] = {
        {16, 4, 0, 12},  {16, 0, 0, 16},  {16, 16, 0, 0}, {16, 40, 0, 0},
        {0, 4, 0, 0},    {16, 4, SCANCODE_F, 0},        {16, 4, SCANCODE_G, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        frameLeastMs = c.least;
        frameStartTime = vl_GetTicks();
        vl_AdvanceScriptedClock(c.spent);
        if (c.replayKey != 0) {
            inGame = 1;
            replayPlaying = 1;
            keyDown[c.replayKey] = 1;
        }
        RestAfterFrame();
        EXPECT_EQ(vl_ScriptedSleepTotal(), c.slept) << c.least << " " << c.spent << " " << c.replayKey;
    }
    // A replay at its own pace rests like any other frame.
    SetUp();
    frameLeastMs = 16;
    inGame = 1;
    replayPlaying = 1;
    frameStartTime = vl_GetTicks();
    RestAfterFrame();
    EXPECT_EQ(vl_ScriptedSleepTotal(), 16u);
}

TEST(MainLoopFrameLength, TheLeastFrameLengthIsReadAsWholeMilliseconds)
{
    struct Case {
        const char* text;
        int32_t ms;
    };
    const Case cases[] = {
        {nullptr, 0}, {"", 0}, {"16", 16}, {"16ms", 0}, {"x", 0}, {"0", 0}, {"-5", 0}, {"100", 100}, {"100000", 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameLeastMsFromText(c.text), c.ms) << (c.text ? c.text : "(unset)");
}

TEST(MainLoopSizes, RenderSizeIsTheLargest16By9Rectangle)
{
    struct Case {
        int w, h, rw, rh, dx, dy;
    };
    const Case cases[] = {
        {1920, 1200, 1920, 1080, 0, 60},
        {1000, 1000, 1000, 563, 0, 218},
        {2560, 1080, 1920, 1080, 320, 0},
        {1024, 576, 1024, 576, 0, 0},
        {1024, 640, 1024, 576, 0, 32},
    };
    for (const Case& c : cases) {
        int32_t rw, rh, dx, dy;
        ComputeRenderSize(c.w, c.h, &rw, &rh);
        EXPECT_EQ(rw, c.rw) << c.w << "x" << c.h;
        EXPECT_EQ(rh, c.rh) << c.w << "x" << c.h;
        ComputePresentOffset(c.w, c.h, rw, rh, &dx, &dy);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
    }
    // A degenerate window still gives a 1-pixel target, never 0 or negative.
    int32_t rw, rh;
    ComputeRenderSize(0, 0, &rw, &rh);
    EXPECT_GE(rw, 1);
    EXPECT_GE(rh, 1);
}

TEST(MainLoopStatus, PacketLossFromReceivedFlags)
{
    struct Case {
        int set, loss;
    };
    for (Case c : {Case{256, 0}, Case{0, 100}, Case{128, 50}, Case{1, 100}, Case{3, 99}}) {
        std::memset(receivedFlags, 0, sizeof receivedFlags);
        for (int i = 0; i < c.set; i++)
            receivedFlags[i * (256 / (c.set ? c.set : 1)) % 256] = 7;
        EXPECT_EQ(NetPacketLossPercent(), c.loss) << c.set;
    }
    std::memset(receivedFlags, 0, sizeof receivedFlags);
}

TEST(MainLoopStatus, FrameTimeRingAveragesThe32LastFrames)
{
    ResetMainLoopState();
    for (int i = 0; i < 32; i++) {
        frameStartTime = 1000;
        RecordFrameTime(1000 + 10);
    }
    EXPECT_FLOAT_EQ(averageFrameTime, 10.0f);
    EXPECT_EQ(peakFrameTime, 10);
    frameStartTime = 2000;
    RecordFrameTime(2000 + 42);  // overwrites the oldest entry
    EXPECT_EQ(frameTimes[0], 42);
    EXPECT_EQ(frameTimeIndex, 1);
    EXPECT_EQ(peakFrameTime, 42);
    EXPECT_FLOAT_EQ(averageFrameTime, (31 * 10 + 42) * 0.03125f);
    ResetMainLoopState();
}

// ---- Chat line ---------------------------------------------------------------------------

class ChatLineTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ResetControlsState();
        ClearInputState();
        localPlayer = -1;
        ResetPlayerTables();
        chatOpen = 1;
    }
    void TearDown() override
    {
        ResetControlsState();
        ClearInputState();
        localPlayer = -1;
        ResetPlayerTables();
        GuiTest::TearDown();
    }
    int Run(std::initializer_list<Key> keys)
    {
        Frame(0, 0, 0, keys);
        RunChatLine();
        return chatOpen;
    }
};

TEST_F(ChatLineTest, ReturnQueuesTheLineForTheLocalPlayer)
{
    localPlayer = 3;
    players[3].inUse = 1;
    speechRange = 2;
    Run({});  // the line takes the keyboard
    keyEventFrameStart = keyEventWrite;
    TypeKeys("hi");
    ZDUpdateGui(GUI_KEEP_POINTER | GUI_SHORTCUTS);
    RunChatLine();
    EXPECT_STREQ(chatText, "hi");
    EXPECT_EQ(Run({Down(SC_RETURN), Up(SC_RETURN)}), 0);
    EXPECT_EQ(players[3].commandWrite, 1);
    EXPECT_EQ(players[3].commands[0].kind, 1);
    EXPECT_EQ(players[3].commands[0].a, 2);
    EXPECT_EQ(players[3].commands[0].b, 2);
    EXPECT_STREQ(players[3].commands[0].text, "hi");
}

TEST_F(ChatLineTest, EmptyLineIsSentEscapeSendsNothing)
{
    localPlayer = 0;
    players[0].inUse = 1;
    Run({});
    EXPECT_EQ(Run({Down(SC_RETURN), Up(SC_RETURN)}), 0);
    EXPECT_EQ(players[0].commandWrite, 1);
    EXPECT_EQ(players[0].commands[0].a, 0);

    chatOpen = 1;
    Run({});
    EXPECT_EQ(Run({Down(SC_ESCAPE), Up(SC_ESCAPE)}), 0);
    EXPECT_EQ(players[0].commandWrite, 1);
}

// The log says how each line ended: sent, with its length (not its words),
// or closed unsent.
TEST_F(ChatLineTest, TheLineSentWithItsLengthOrClosedUnsentIsLogged)
{
    TempDir dir;
    const std::string log = dir.file("chat.log");
    vl_debug_log_name = log.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    localPlayer = 3;
    players[3].inUse = 1;
    Run({});
    keyEventFrameStart = keyEventWrite;
    TypeKeys("hey");
    ZDUpdateGui(GUI_KEEP_POINTER | GUI_SHORTCUTS);
    RunChatLine();
    EXPECT_EQ(Run({Down(SC_RETURN), Up(SC_RETURN)}), 0);
    chatOpen = 1;
    Run({});
    EXPECT_EQ(Run({Down(SC_ESCAPE), Up(SC_ESCAPE)}), 0);
    vl_debug_console_stop(0);
    vl_debug_reset();
    vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;
    vl_debug_to_stderr = 1;
    const std::string logged = ReadWholeFile(log);
    const size_t sent = logged.find("] Chat line sent: 3 characters\r\n");
    const size_t closed = logged.find("] Chat line closed unsent\r\n");
    EXPECT_NE(sent, std::string::npos) << logged;
    EXPECT_NE(closed, std::string::npos) << logged;
    EXPECT_LT(sent, closed) << logged;
    EXPECT_EQ(logged.find("hey"), std::string::npos) << "the words stay out of the log";
}

TEST_F(ChatLineTest, ReturnWithoutLocalPlayerQueuesNothing)
{
    localPlayer = -1;
    Run({});
    EXPECT_EQ(Run({Down(SC_RETURN), Up(SC_RETURN)}), 0);
    for (int p = 0; p < MAX_PLAYERS; p++)
        ASSERT_EQ(players[p].commandWrite, 0) << p;
}

// ---- Host voice forwarding -----------------------------------------------------------

// The forward runs the host's proximity routing first: the speakers are
// players in use who speak, after the round (when everyone hears everyone),
// so the routing keeps the slots the tests set.
class VoiceForwardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEverything();
        ResetMainLoopState();
        ResetVoiceState();
        ResetNetState();
        ResetFrameCamera();
        voiceChat = 1;
        roundState = ROUND_STATE_OVER;
    }
    void TearDown() override
    {
        ResetEverything();
        ResetMainLoopState();
        ResetVoiceState();
        ResetNetState();
    }
    static void Speak(int slot, int player, int human)
    {
        if (player >= 0 && player < MAX_PLAYERS) {
            players[player].inUse = 1;
            players[player].humanIndex = human;
            playerVoices[player].silent = 0;
        }
        if (human >= 0 && human < MAX_HUMANS)
            humans[human].inUse = 1;
        VoiceSlot& s = clientStates[HOST_CLIENT_RECORD].voiceSlots[slot];
        s.active = 1;
        s.speakerPlayer = player;
        s.speakerHuman = human;
        s.relayItem = -1;
    }
    static void WritePacket(int player, int length, uint8_t fill)
    {
        PlayerVoice& v = playerVoices[player];
        int j = v.packetWriteIndex;
        v.packetLengths[j] = length;
        v.packetRanges[j] = 1;
        std::memset(v.packets[j], fill, VOICE_PACKET_BYTES);
        v.packetWriteIndex = (j + 1) % VOICE_PACKETS;
    }
};

TEST_F(VoiceForwardTest, CopiesTheSpeakersPacketsIntoTheStream)
{
    followedHuman = 12;
    Speak(2, 5, 40);
    WritePacket(5, 100, 0xAB);
    WritePacket(5, 3, 0xCD);
    ForwardHostVoice();
    EXPECT_EQ(clientStates[HOST_CLIENT_RECORD].followedHuman, 12);
    const TalkerStream& t = talkerStreams[2];
    EXPECT_EQ(t.active, 1);
    EXPECT_EQ(t.speakerPlayer, 5);
    EXPECT_EQ(t.speakerHuman, 40);
    EXPECT_EQ(t.relayItem, -1);
    EXPECT_EQ(t.packetWriteIndex, 2);
    EXPECT_EQ(t.packetLengths[0], 100);
    EXPECT_EQ(t.packetLengths[1], 3);
    EXPECT_EQ(t.packets[0][99], 0xAB);
    EXPECT_EQ(t.packets[0][100], 0);  // only length bytes
    EXPECT_EQ(t.packets[1][2], 0xCD);
    EXPECT_EQ(t.packets[1][3], 0);
    EXPECT_EQ(talkerStreams[0].active, 0);
}

TEST_F(VoiceForwardTest, InactiveSlotClearsTheLengths)
{
    talkerStreams[4].packetLengths[7] = 99;
    ForwardHostVoice();
    EXPECT_EQ(talkerStreams[4].active, 0);
    EXPECT_EQ(talkerStreams[4].packetLengths[7], 0);
}

TEST_F(VoiceForwardTest, LengthsFromTheNetworkAreClamped)
{
    Speak(0, 7, 1);
    PlayerVoice& v = playerVoices[7];
    v.packetLengths[0] = 100000;   // beyond the packet
    v.packetLengths[1] = -50;      // negative
    v.packetLengths[2] = VOICE_PACKET_BYTES;
    std::memset(v.packets, 0x11, sizeof v.packets);
    v.packetWriteIndex = 3;
    ForwardHostVoice();
    const TalkerStream& t = talkerStreams[0];
    EXPECT_EQ(t.packetLengths[0], VOICE_PACKET_BYTES);
    EXPECT_EQ(t.packetLengths[1], 0);
    EXPECT_EQ(t.packetLengths[2], VOICE_PACKET_BYTES);
    EXPECT_EQ(t.packets[0][VOICE_PACKET_BYTES - 1], 0x11);
    EXPECT_EQ(t.packets[1][0], 0);

    // An out-of-range write index or speaker never indexes past the tables.
    v.packetWriteIndex = -7;
    Speak(1, 300, 1);
    ForwardHostVoice();
    EXPECT_GE(talkerStreams[0].packetWriteIndex, 0);
    EXPECT_LT(talkerStreams[0].packetWriteIndex, VOICE_PACKETS);
    EXPECT_EQ(talkerStreams[1].active, 0);
}

// Every forward hands the stream all 64 packets as the speaker has them: the
// write index alone cannot tell no new packet from 64 new ones.
TEST_F(VoiceForwardTest, EveryForwardCopiesThePacketsAsTheSpeakerHasThem)
{
    Speak(0, 1, 1);
    WritePacket(1, 10, 0x01);
    ForwardHostVoice();
    // The playback side scribbled on packet 0; the next forward puts the
    // speaker's bytes back, and brings the new packet 1.
    talkerStreams[0].packets[0][0] = 0x77;
    WritePacket(1, 10, 0x02);
    ForwardHostVoice();
    EXPECT_EQ(talkerStreams[0].packets[0][0], 0x01);
    EXPECT_EQ(talkerStreams[0].packets[1][0], 0x02);
    EXPECT_EQ(talkerStreams[0].packetWriteIndex, 2);

    // A new speaker in the slot gets every packet.
    Speak(0, 2, 1);
    playerVoices[2] = playerVoices[1];
    playerVoices[2].packets[0][0] = 0x03;
    ForwardHostVoice();
    EXPECT_EQ(talkerStreams[0].packets[0][0], 0x03);
    EXPECT_EQ(talkerStreams[0].speakerPlayer, 2);
}

// A host that did not forward for a while (a long frame, the menu) finds 64
// or more new packets: the ring went round once or more and its write index
// may be back where it was. Every packet of the stream is then the newest.
TEST_F(VoiceForwardTest, SixtyFourOrMorePacketsBetweenTwoForwardsAllArrive)
{
    for (int written : {63, 64, 65, 128, 130}) {
        SCOPED_TRACE(written);
        ResetMainLoopState();
        ResetVoiceState();
        ResetNetState();
        Speak(3, 9, 1);
        for (int n = 0; n < 5; n++)
            WritePacket(9, 20, 0x01);
        ForwardHostVoice();
        // Packet n of the burst: its own length and fill.
        for (int n = 0; n < written; n++)
            WritePacket(9, 30 + n, (uint8_t)(0x40 + n));
        ForwardHostVoice();
        const PlayerVoice& v = playerVoices[9];
        const TalkerStream& t = talkerStreams[3];
        EXPECT_EQ(t.packetWriteIndex, (5 + written) % VOICE_PACKETS);
        for (int j = 0; j < VOICE_PACKETS; j++) {
            ASSERT_EQ(t.packetLengths[j], v.packetLengths[j]) << "packet " << j;
            EXPECT_EQ(std::memcmp(t.packets[j], v.packets[j], (size_t)v.packetLengths[j]), 0) << "packet " << j;
        }
        // The packet last written, at the index before the write index.
        const int last = (5 + written - 1) % VOICE_PACKETS;
        EXPECT_EQ(t.packets[last][0], (uint8_t)(0x40 + written - 1));
        EXPECT_EQ(t.packetLengths[last], 30 + written - 1);
    }
}

// ---- A platform join request ------------------------------------------------------

namespace {

class PlatformJoinTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        ResetMainLoopState();
        ResetMenuState();
        ResetNetState();
        steamSession = SteamSession{};
        vl_ResetClock();
        isHost = 0;
        gameSerial = 0;
    }
};

TEST_F(PlatformJoinTest, TakenOutsideAGameOnlyAndStartsTheConnect)
{
    vl_UseScriptedClock(5000);
    steamSession.pendingJoin = 0x1100001234ull;
    serverAddress = 0x7F000001u;
    isHost = 1;

    // During a game the request waits.
    inGame = 1;
    TakePendingPlatformJoin();
    EXPECT_EQ(steamSession.pendingJoin, 0x1100001234ull);
    EXPECT_EQ(menuScreen, MENU_MAIN);
    EXPECT_EQ(joinState, 0);

    // Once the game has ended it is taken.
    inGame = 0;
    TakePendingPlatformJoin();
    EXPECT_EQ(serverPeer, 0x1100001234ull);
    EXPECT_EQ(steamSession.pendingJoin, 0u);
    EXPECT_EQ(serverAddress, 0u);
    EXPECT_EQ(isHost, 0);
    EXPECT_EQ(joinState, 1);
    EXPECT_EQ(gameSerial, -1);
    EXPECT_EQ(netTimer, 5200u);
    EXPECT_EQ(menuScreen, MENU_CONNECT);

    // No request: nothing changes.
    menuScreen = MENU_MAIN;
    joinState = 0;
    TakePendingPlatformJoin();
    EXPECT_EQ(menuScreen, MENU_MAIN);
    EXPECT_EQ(joinState, 0);
}

}  // namespace
