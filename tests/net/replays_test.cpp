// Replays: a game recorded on a host, saved, loaded into wiped tables and
// played back matches the host within the snapshot's quantization; the
// frame and file layouts; damaged files refused whole, damaged frames end
// playback on the last good frame; a full buffer ends the recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "codec_test_support.h"
#include "draw/front_end.h"
#include "foundation/debug_console.h"
#include "foundation/platform.h"
#include "foundation/profile_lock.h"
#include "foundation/safe_file.h"
#include "game/game_tick.h"
#include "net/client_state.h"
#include "net/listen_server.h"
#include "net/replays.h"
#include "net/session.h"
#include "net/world_snapshot.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/map_choice.h"
#include "sim/game_events.h"
#include "sim/game_tick.h"
#include "support/captured_log.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "world/street_graph.h"
#include "world/world_memory.h"

namespace {

constexpr float POSITION_TOLERANCE = 2.0f / 4096.0f;
constexpr float ROTATION_TOLERANCE = 2e-3f;

struct HostCopy
{
    std::vector<Vec3> humanPositions, itemPositions, vehiclePositions;
    std::vector<Mat3> itemRotations;
};

class ReplayTest : public ::testing::Test
{
protected:
    uint8_t* savedBuffer = nullptr;
    int32_t savedCapacity = 0;
    TempDir dir;

    void SetUp() override
    {
        ResetCodecTables();
        savedBuffer = replayBuffer;
        savedCapacity = replayCapacity;
        UseBuffer(REPLAY_BUFFER_BYTES);
        replayPendingSaves = 0;
        roundTimer = 0;
        worldClock = 0;
    }
    void TearDown() override
    {
        FreeTestBuffer();
        replayBuffer = savedBuffer;
        replayCapacity = savedCapacity;
        replayPendingSaves = 0;
        worldMemoryRefusal = WORLD_MEMORY_GRANTED;
        ResetCodecTables();
    }
    // The buffer the test records into, made as the program makes its own
    // (the recorder grows it in place).
    void UseBuffer(int32_t bytes)
    {
        FreeTestBuffer();
        replayBuffer = static_cast<uint8_t*>(std::calloc((size_t)bytes, 1));
        ASSERT_NE(replayBuffer, nullptr);
        replayCapacity = bytes;
        replayPosition = 0;
        replaySize = 0;
    }
    void FreeTestBuffer()
    {
        if (replayBuffer != savedBuffer)
            std::free(replayBuffer);
        replayBuffer = savedBuffer;
    }

    static constexpr int HUMANS = 8, ITEMS = 20, VEHICLES = 3;

    // One host step: the world moves, a text now and then, the snapshot is
    // stored and the frame recorded.
    static void HostStep(int tick, std::mt19937* rng)
    {
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int h = 0; h < HUMANS; h++) {
            Human* hu = &humans[h];
            hu->inUse = 1;
            hu->health = 100;
            hu->playerIndex = -1;
            hu->vehicleIndex = -1;
            hu->position = Vec3{10.0f * h + 0.05f * tick, 3.0f, -20.0f + 0.1f * tick * (h % 3)};
        }
        for (int i = 0; i < ITEMS; i++) {
            Item* it = &items[i];
            it->inUse = 1;
            it->type = ITEM_BRIEFCASE;
            it->holderHuman = -1;
            it->parentItem = -1;
            it->slot = -1;
            // Some far beyond any client's range: the recorder sees them all.
            const float far = i % 4 == 0 ? 3000.0f : 0.0f;
            it->position = Vec3{far + 2.0f * i, 1.0f + 0.01f * tick, 5.0f * u(*rng)};
            const float a = 0.01f * (float)(tick + i);
            it->rotation = Mat3{{std::cos(a), 0, -std::sin(a), 0, 1, 0, std::sin(a), 0, std::cos(a)}};
        }
        for (int v = 0; v < VEHICLES; v++) {
            Vehicle* ve = &vehicles[v];
            ve->inUse = 1;
            ve->vehicleClass = 1;
            ve->aiDriver = -1;
            ve->position = Vec3{-50.0f + 30.0f * v, 2.0f, 0.25f * tick};
            ve->rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        }
        if (tick % 10 == 3) {
            char line[32];
            std::snprintf(line, sizeof line, "tick %d", tick);
            PostTextEvent(TEXT_CHANNEL_NOTICE, line, -1, 0);
        }
        roundState = tick < 100 ? 1 : 2;
        roundTimer = 5000 - tick;
        worldClock = 216000 + tick * 60;
        snapshotTick += 1;
        gameTick = tick;
        BuildWorldSnapshot();
        RecordReplayFrame();
    }

    static HostCopy CopyHost()
    {
        HostCopy c;
        for (int h = 0; h < HUMANS; h++)
            c.humanPositions.push_back(humans[h].position);
        for (int i = 0; i < ITEMS; i++) {
            c.itemPositions.push_back(items[i].position);
            c.itemRotations.push_back(items[i].rotation);
        }
        for (int v = 0; v < VEHICLES; v++)
            c.vehiclePositions.push_back(vehicles[v].position);
        return c;
    }

    void Record(int ticks)
    {
        isHost = 1;
        gameMode = GAME_MODE_ROUND;
        std::memset(mapName, 0, sizeof mapName);
        std::strcpy(mapName, "round");
        std::mt19937 rng(77);
        for (int t = 1; t <= ticks; t++)
            HostStep(t, &rng);
    }

    // Saves the recording and returns the file's path.
    std::string Save()
    {
        replayPendingSaves = 1;
        const std::string folder = dir.path() + "/";
        const int number = WritePendingReplay(folder.c_str());
        EXPECT_GT(number, 0);
        char name[32];
        std::snprintf(name, sizeof name, "replay%03d.vlp", number);
        return dir.file(name);
    }

    // The tables as a fresh viewer has them, then the header frame.
    static void StartViewer()
    {
        const std::vector<uint8_t> keep(replayBuffer, replayBuffer + replaySize);
        const int32_t size = replaySize;
        ResetCodecTables();
        std::memcpy(replayBuffer, keep.data(), keep.size());
        replaySize = size;
        isHost = 0;
        replayPlaying = 1;
        replayPosition = 0;
        gameMode = 0;
        std::memset(mapName, 0, sizeof mapName);
        StepReplayPlayback();
        gameTick = 0;
    }

    static std::vector<uint8_t> FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        return dir.write(name, std::string(bytes.begin(), bytes.end()));
    }
};

float MaxRotationDifference(const Mat3& a, const Mat3& b)
{
    float d = 0;
    for (int k = 0; k < 9; k++)
        d = std::fmax(d, std::fabs(a.m[k] - b.m[k]));
    return d;
}

TEST_F(ReplayTest, RecordedGamePlaysBackWithinQuantization)
{
    const int ticks = 150;
    Record(ticks);
    const HostCopy host = CopyHost();
    const int32_t recordedSize = replaySize;
    // The header frame, then the first tick frame at byte 35.
    ASSERT_GT(recordedSize, REPLAY_HEADER_FRAME_BYTES);
    EXPECT_EQ(replayBuffer[0], REPLAY_FRAME_HEADER);
    EXPECT_EQ(replayBuffer[1] & 15, GAME_MODE_ROUND);
    EXPECT_EQ(std::memcmp(replayBuffer + 2, "round", 6), 0);
    EXPECT_EQ(replayBuffer[REPLAY_HEADER_FRAME_BYTES], REPLAY_FRAME_TICK);

    const std::string path = Save();
    const std::vector<uint8_t> file = FileBytes(path);
    ASSERT_EQ(file.size(), (size_t)(REPLAY_FILE_HEADER_BYTES + recordedSize));
    const uint8_t header[8] = {1, 0, 0, 0, 72, 0, 0, 0};
    EXPECT_EQ(std::memcmp(file.data(), header, 8), 0);
    int32_t sizeField;
    std::memcpy(&sizeField, file.data() + 8, 4);
    EXPECT_EQ(sizeField, recordedSize);

    // Wipe everything, load the file into a cleared buffer and watch it.
    std::memset(replayBuffer, 0, (size_t)replayCapacity);
    replaySize = 0;
    ASSERT_EQ(LoadReplay(path.c_str()), 1);
    EXPECT_EQ(replaySize, recordedSize);
    StartViewer();
    EXPECT_EQ(gameMode, GAME_MODE_ROUND);
    EXPECT_STREQ(mapName, "round");
    EXPECT_EQ(replayPosition, REPLAY_HEADER_FRAME_BYTES);
    EXPECT_EQ(humans[0].inUse, 0);

    int steps = 0;
    while (replayPosition < replaySize && steps < 10 * ticks) {
        StepReplayPlayback();
        steps++;
    }
    EXPECT_EQ(replayPosition, replaySize);
    EXPECT_EQ(gameTick, ticks);
    EXPECT_EQ(roundState, 2);
    EXPECT_EQ(roundTimer, 5000 - ticks);
    EXPECT_EQ(worldClock, 216000 + ticks * 60);
    EXPECT_EQ(replaySnapshotCount, HUMANS + ITEMS);

    for (int h = 0; h < HUMANS; h++) {
        ASSERT_EQ(humans[h].inUse, 1) << h;
        EXPECT_NEAR(humans[h].position.x, host.humanPositions[h].x, POSITION_TOLERANCE) << h;
        EXPECT_NEAR(humans[h].position.y, host.humanPositions[h].y, POSITION_TOLERANCE) << h;
        EXPECT_NEAR(humans[h].position.z, host.humanPositions[h].z, POSITION_TOLERANCE) << h;
    }
    for (int i = 0; i < ITEMS; i++) {
        ASSERT_EQ(items[i].inUse, 1) << i;
        EXPECT_NEAR(items[i].position.x, host.itemPositions[i].x, POSITION_TOLERANCE) << i;
        EXPECT_NEAR(items[i].position.y, host.itemPositions[i].y, POSITION_TOLERANCE) << i;
        EXPECT_NEAR(items[i].position.z, host.itemPositions[i].z, POSITION_TOLERANCE) << i;
        EXPECT_LT(MaxRotationDifference(items[i].rotation, host.itemRotations[i]), ROTATION_TOLERANCE) << i;
    }
    for (int v = 0; v < VEHICLES; v++) {
        EXPECT_NEAR(vehicles[v].position.x, host.vehiclePositions[v].x, POSITION_TOLERANCE) << v;
        EXPECT_NEAR(vehicles[v].position.z, host.vehiclePositions[v].z, POSITION_TOLERANCE) << v;
    }
    // Every text the host posted is in the viewer's ring, in order.
    int texts = 0;
    for (int e = 0; e < gameEventWrite; e++) {
        if (gameEvents[e].type != EVENT_TEXT)
            continue;
        char expected[32];
        std::snprintf(expected, sizeof expected, "tick %d", 3 + 10 * texts);
        EXPECT_STREQ(gameEvents[e].text, expected);
        texts++;
    }
    EXPECT_EQ(texts, ticks / 10);

    // The data has ended: a further step changes nothing.
    StepReplayPlayback();
    EXPECT_EQ(gameTick, ticks);
}

TEST_F(ReplayTest, TheHostsSnapshotStepRecordsAFrame)
{
    isHost = 1;
    gameMode = GAME_MODE_ROUND;
    std::strcpy(mapName, "round");
    humans[0].inUse = 1;
    humans[0].playerIndex = -1;
    humans[0].vehicleIndex = -1;
    SendSnapshots();
    ASSERT_GT(replaySize, REPLAY_HEADER_FRAME_BYTES);
    EXPECT_EQ(replayBuffer[0], REPLAY_FRAME_HEADER);
    EXPECT_EQ(replayBuffer[REPLAY_HEADER_FRAME_BYTES], REPLAY_FRAME_TICK);
    const int32_t first = replaySize;
    SendSnapshots();
    EXPECT_GT(replaySize, first);
    EXPECT_EQ(replayBuffer[first], REPLAY_FRAME_TICK);
}

TEST_F(ReplayTest, StepWithoutEventsWritesZeroCountAndTheReadPosition)
{
    Record(2);
    const int32_t firstTickFrame = REPLAY_HEADER_FRAME_BYTES;
    // Second tick frame: no events were posted on ticks 1 and 2 (texts come on tick 3).
    EXPECT_EQ(replayEventRead, gameEventWrite);
    EXPECT_EQ(replayBuffer[firstTickFrame], REPLAY_FRAME_TICK);
    // A recording restarts with a header when the reset empties the buffer.
    replayPosition = 0;
    replaySize = 0;
    std::strcpy(mapName, "test2");
    gameMode = GAME_MODE_WORLD;
    RecordReplayFrame();
    EXPECT_EQ(replayBuffer[0], REPLAY_FRAME_HEADER);
    EXPECT_EQ(replayBuffer[1] & 15, GAME_MODE_WORLD);
    EXPECT_EQ(std::memcmp(replayBuffer + 2, "test2", 6), 0);
    EXPECT_EQ(replayBuffer[REPLAY_HEADER_FRAME_BYTES], REPLAY_FRAME_TICK);
}

TEST_F(ReplayTest, DamagedFilesAreRefusedWhole)
{
    Record(20);
    const std::vector<uint8_t> good = FileBytes(Save());
    ASSERT_GT(good.size(), 100u);
    auto withInt = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    std::vector<uint8_t> truncated(good.begin(), good.end() - 10);
    std::vector<uint8_t> tickFirst = good;
    tickFirst[12] = REPLAY_FRAME_TICK;
    std::vector<uint8_t> unsafeMap = good;
    std::memcpy(unsafeMap.data() + 12 + 2, "../../etc", 10);
    std::vector<uint8_t> badMode = good;
    badMode[12 + 1] = 15;
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 12);
    std::vector<uint8_t> eightBytes(good.begin(), good.begin() + 8);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"magic 2", withInt(0, 2)},
        {"version 70", withInt(4, 70)},
        {"size -1", withInt(8, -1)},
        {"size above the largest buffer", withInt(8, REPLAY_BUFFER_MAX_BYTES + 1)},
        {"size past the start buffer, not in the file", withInt(8, REPLAY_BUFFER_BYTES + 1)},
        {"size 0", withInt(8, 0)},
        {"size below a header frame", withInt(8, 34)},
        {"shorter than its size", truncated},
        {"first frame not a header", tickFirst},
        {"map name with a path", unsafeMap},
        {"unknown game mode", badMode},
        {"header only", headerOnly},
        {"eight bytes", eightBytes},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        // A previous good load must not survive a refused one.
        ASSERT_EQ(LoadReplay(WriteBytes("good.vlp", good).c_str()), 1);
        replayPosition = 7;
        EXPECT_EQ(LoadReplay(WriteBytes("bad.vlp", c.bytes).c_str()), 0) << c.what;
        EXPECT_EQ(replaySize, 0) << c.what;
        // A size field alone never makes the buffer grow.
        EXPECT_EQ(replayCapacity, REPLAY_BUFFER_BYTES) << c.what;
        EXPECT_EQ(replayPosition, 0) << c.what;
    }
    EXPECT_EQ(LoadReplay(dir.file("missing.vlp").c_str()), 0);
    EXPECT_EQ(LoadReplay(dir.path().c_str()), 0);   // a folder
    EXPECT_EQ(replaySize, 0);
}

// A replay of version 71 holds state messages in the layout with the
// narrower index fields: played through today's readers it would be read
// field-shifted, so it is refused whole, with one line saying why.
TEST_F(ReplayTest, AReplayOfTheNarrowerLayoutIsRefusedWithOneLogLine)
{
    Record(20);
    std::vector<uint8_t> bytes = FileBytes(Save());
    ASSERT_GT(bytes.size(), (size_t)REPLAY_FILE_HEADER_BYTES);
    const int32_t narrower = 71;
    std::memcpy(bytes.data() + 4, &narrower, 4);
    const std::string path = WriteBytes("narrower.vlp", bytes);

    const std::string log = dir.file("replay.log");
    vl_debug_reset();
    vl_debug_log_name = log.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    replayPosition = 7;
    const int loaded = LoadReplay(path.c_str());
    vl_debug_console_stop(0);
    vl_debug_reset();
    vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;

    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(replaySize, 0);
    EXPECT_EQ(replayPosition, 0);
    std::ifstream in(log);
    int refusals = 0;
    std::string line;
    while (std::getline(in, line))
        if (line.find("narrower.vlp") != std::string::npos) {
            refusals++;
            EXPECT_NE(line.find("refused: written by another version"), std::string::npos) << line;
        }
    EXPECT_EQ(refusals, 1);
}

TEST_F(ReplayTest, ADamagedFrameEndsPlaybackOnTheLastGoodFrame)
{
    Record(30);
    // Walk the frames to find where the tenth tick frame starts.
    StartViewer();
    for (int t = 0; t < 9; t++)
        StepReplayPlayback();
    ASSERT_EQ(gameTick, 9);
    const int32_t tenth = replayPosition;
    // Its snapshot header's delta widths (byte 8 after the round words) become 0.
    const int32_t snapshotHeaderByte = tenth + 1 + (4 + 24 + 30) / 8;
    replayBuffer[snapshotHeaderByte] = 0;
    StepReplayPlayback();
    EXPECT_EQ(replaySize, tenth);
    EXPECT_EQ(replayPosition, tenth);
    // Nothing more is read.
    const int32_t tick = gameTick;
    StepReplayPlayback();
    EXPECT_EQ(gameTick, tick);
    EXPECT_EQ(replayPosition, tenth);
}

// A damaged frame of a replay file refuses the file as it is loaded, told
// as the replay's, with the file's name, the frame, the part of it and what
// was wrong in it: it is no network message.
TEST_F(ReplayTest, ADamagedFrameOfAFileRefusesItNamingTheFrameAndTheCause)
{
    Record(30);
    StartViewer();
    for (int t = 0; t < 9; t++)
        StepReplayPlayback();
    const int32_t tenth = replayPosition;
    const int32_t snapshotHeaderByte = tenth + 1 + (4 + 24 + 30) / 8;
    std::vector<uint8_t> bytes = FileBytes(Save());
    ASSERT_GT(bytes.size(), (size_t)(REPLAY_FILE_HEADER_BYTES + snapshotHeaderByte));
    bytes[(size_t)(REPLAY_FILE_HEADER_BYTES + snapshotHeaderByte)] = 0;
    const std::string path = WriteBytes("damaged.vlp", bytes);

    ResetCodecTables();
    gameMode = GAME_MODE_WORLD;
    gameTick = 7;
    CapturedLog captured;
    EXPECT_EQ(LoadReplay(path.c_str()), 0);
    const std::string log = captured.Text();
    EXPECT_EQ(replaySize, 0);
    EXPECT_EQ(std::string(replayRefusal), "its frame at byte " + std::to_string(tenth) + " is damaged");
    EXPECT_NE(log.find("Replay " + path + " refused after " + std::to_string(bytes.size()) + " of " +
                       std::to_string(bytes.size()) + " bytes: the frame at byte " + std::to_string(tenth) +
                       " is damaged (snapshot: "),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Network message refused"), std::string::npos) << log;
    // The check leaves the game's values as they were.
    EXPECT_EQ(replayPlaying, 0);
    EXPECT_EQ(gameMode, GAME_MODE_WORLD);
    EXPECT_EQ(gameTick, 7);
}

TEST_F(ReplayTest, ChangedBytesNeverReadPastTheRecording)
{
    Record(40);
    const std::vector<uint8_t> good(replayBuffer, replayBuffer + replaySize);
    const int32_t size = replaySize;
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> where(REPLAY_HEADER_FRAME_BYTES, size - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int variant = 0; variant < 150; variant++) {
        std::memcpy(replayBuffer, good.data(), good.size());
        replaySize = size;
        const int changes = 1 + variant % 4;
        for (int k = 0; k < changes; k++)
            replayBuffer[where(rng)] = (uint8_t)byte(rng);
        StartViewer();
        int steps = 0;
        while (replayPosition < replaySize && steps < 1000) {
            const int32_t before = replayPosition;
            StepReplayPlayback();
            ASSERT_TRUE(replayPosition > before || replayPosition == replaySize) << variant;
            steps++;
        }
        EXPECT_LE(replayPosition, size) << variant;
        EXPECT_LE(replaySize, size) << variant;
        EXPECT_STREQ(mapName, "round");
    }
}

TEST_F(ReplayTest, AFullBufferEndsTheRecordingForThisGame)
{
    Record(40);
    const int32_t full = replaySize;
    // Room for the header and about ten tick frames of this game.
    UseBuffer(REPLAY_HEADER_FRAME_BYTES + (full - REPLAY_HEADER_FRAME_BYTES) / 4);
    ResetCodecTables();
    worldMemoryRefusal = WORLD_MEMORY_REFUSE_REPLAY;   // no memory to grow into
    Record(40);
    EXPECT_EQ(replayRecordingStopped, 1);
    const int32_t stopped = replaySize;
    EXPECT_LT(stopped, replayCapacity);
    EXPECT_GT(stopped, REPLAY_HEADER_FRAME_BYTES);
    // Nothing is added afterwards, not even a small frame that would fit.
    std::mt19937 rng(1);
    for (int h = 0; h < HUMANS; h++)
        humans[h].inUse = 0;
    for (int i = 0; i < ITEMS; i++)
        items[i].inUse = 0;
    snapshotTick += 1;
    BuildWorldSnapshot();
    RecordReplayFrame();
    EXPECT_EQ(replaySize, stopped);
    // What was recorded plays back to its last frame.
    StartViewer();
    while (replayPosition < replaySize)
        StepReplayPlayback();
    EXPECT_GT(gameTick, 5);
    EXPECT_LT(gameTick, 40);
    EXPECT_EQ(replayPosition, stopped);
    // A reset starts a new recording, which records again.
    replayPlaying = 0;
    isHost = 1;
    replayPosition = 0;
    replaySize = 0;
    RecordReplayFrame();
    EXPECT_EQ(replayRecordingStopped, 0);
    EXPECT_GT(replaySize, REPLAY_HEADER_FRAME_BYTES);
}

TEST(ReplayCapacity, GrowsByWholeStepsUpToTheMost)
{
    constexpr int32_t MIB = 1 << 20;
    struct Case
    {
        int32_t capacity, needed, grown;
    };
    const Case cases[] = {
        {REPLAY_BUFFER_BYTES, REPLAY_BUFFER_BYTES - 3, REPLAY_BUFFER_BYTES},   // holds it already
        {REPLAY_BUFFER_BYTES, REPLAY_BUFFER_BYTES + 1, REPLAY_BUFFER_BYTES + REPLAY_BUFFER_STEP_BYTES},
        {REPLAY_BUFFER_BYTES, 37 * MIB + 5, REPLAY_BUFFER_BYTES + 3 * REPLAY_BUFFER_STEP_BYTES},
        {20 * MIB, 20 * MIB + REPLAY_BUFFER_STEP_BYTES, 20 * MIB + REPLAY_BUFFER_STEP_BYTES},
        {REPLAY_BUFFER_MAX_BYTES - 5 * MIB, REPLAY_BUFFER_MAX_BYTES - 1, REPLAY_BUFFER_MAX_BYTES},   // the last step is cut
        {REPLAY_BUFFER_MAX_BYTES - 5 * MIB, REPLAY_BUFFER_MAX_BYTES + 1, 0},
        {REPLAY_BUFFER_BYTES, 0x7FFFFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplayCapacityFor(c.capacity, c.needed), c.grown) << c.capacity << " for " << c.needed;
    // Every recording and every file fits the file's 32-bit size field.
    EXPECT_LT((int64_t)REPLAY_BUFFER_MAX_BYTES + MESSAGE_BUFFER_SIZE, (int64_t)0x7FFFFFFF);
}

// A recording past the start size of the buffer grows it and records on:
// a game longer than the old 4 MiB is kept whole, saved, loaded into a
// buffer of the start size (which grows to hold it) and played to its end.
TEST_F(ReplayTest, ALongRecordingGrowsTheBufferAndItsSavePlaysToTheEnd)
{
    isHost = 1;
    gameMode = GAME_MODE_ROUND;
    std::memset(mapName, 0, sizeof mapName);
    std::strcpy(mapName, "round");
    std::mt19937 rng(77);
    int ticks = 0;
    const int32_t target = REPLAY_BUFFER_BYTES + (256 << 10);
    while (replaySize < target && !replayRecordingStopped && ticks < 200000)
        HostStep(++ticks, &rng);
    ASSERT_GE(replaySize, target);
    EXPECT_EQ(replayRecordingStopped, 0);
    EXPECT_EQ(replayCapacity, REPLAY_BUFFER_BYTES + REPLAY_BUFFER_STEP_BYTES);
    const HostCopy host = CopyHost();
    const int32_t recordedSize = replaySize;
    const std::string path = Save();
    EXPECT_EQ(std::string(replaySaveNote).find("stopped"), std::string::npos) << replaySaveNote;
    EXPECT_EQ(FileBytes(path).size(), (size_t)(REPLAY_FILE_HEADER_BYTES + recordedSize));

    // The viewer starts with a buffer of the start size.
    UseBuffer(REPLAY_BUFFER_BYTES);
    ASSERT_EQ(LoadReplay(path.c_str()), 1);
    EXPECT_EQ(replaySize, recordedSize);
    EXPECT_GT(replayCapacity, recordedSize);
    StartViewer();
    while (replayPosition < replaySize && gameTick < ticks + 5)
        StepReplayPlayback();
    EXPECT_EQ(replayPosition, replaySize);
    EXPECT_EQ(gameTick, ticks);
    EXPECT_EQ(worldClock, 216000 + ticks * 60);
    for (int h = 0; h < HUMANS; h++) {
        EXPECT_NEAR(humans[h].position.x, host.humanPositions[h].x, POSITION_TOLERANCE) << h;
        EXPECT_NEAR(humans[h].position.z, host.humanPositions[h].z, POSITION_TOLERANCE) << h;
    }
    for (int v = 0; v < VEHICLES; v++)
        EXPECT_NEAR(vehicles[v].position.z, host.vehiclePositions[v].z, POSITION_TOLERANCE) << v;

    // The next recording starts from the start size again.
    replayPlaying = 0;
    isHost = 1;
    replayPosition = 0;
    replaySize = 0;
    RecordReplayFrame();
    EXPECT_EQ(replayCapacity, REPLAY_BUFFER_BYTES);
}

// The viewer reads a loaded replay through once to learn its length, then
// goes back to its start: what that reading left in the receiver's tables
// (the replication slots in use, the relevance ring's place) must not be
// taken for the first frame's. A game with walkers (three more in its second
// half), items, vehicles and 128 traffic cars, saved and loaded, plays from
// its first frame to its last.
TEST_F(ReplayTest, AReplayWithTrafficPlaysToItsEndAfterTheViewersReadThrough)
{
    constexpr int TRAFFIC = 128, TICKS = 400, LATE_HUMANS = 3;
    isHost = 1;
    gameMode = GAME_MODE_ROUND;
    std::memset(mapName, 0, sizeof mapName);
    std::strcpy(mapName, "round");
    std::mt19937 rng(77);
    aiDriverCount = TRAFFIC;
    for (int tick = 1; tick <= TICKS; tick++) {
        for (int t = 0; t < TRAFFIC; t++) {
            AIDriver* a = &aiDrivers[t];
            a->vehicleIndex = -1;
            a->vehicleType = t % 3;
            a->colour = t % 5;
            a->position = Vec3{-300.0f + 4.5f * t + 0.07f * tick * (t % 4), 1.5f, 120.0f - 0.11f * tick * (t % 7)};
            a->heading = 0.3f + 0.002f * (float)(tick * (t % 5));
        }
        // Late comers: the last frame's slots are not the first's.
        for (int h = HUMANS; h < HUMANS + LATE_HUMANS && tick > TICKS / 2; h++) {
            humans[h].inUse = 1;
            humans[h].health = 100;
            humans[h].playerIndex = -1;
            humans[h].vehicleIndex = -1;
            humans[h].position = Vec3{-7.0f * h, 2.5f, 40.0f - 0.03f * tick};
        }
        HostStep(tick, &rng);
    }
    const Vec3 lateAt = humans[HUMANS].position;
    std::vector<Vec3> hostTraffic;
    for (int t = 0; t < TRAFFIC; t++)
        hostTraffic.push_back(aiDrivers[t].position);
    const HostCopy host = CopyHost();
    const int32_t recordedSize = replaySize;
    const std::string path = Save();

    UseBuffer(REPLAY_BUFFER_BYTES);
    ASSERT_EQ(LoadReplay(path.c_str()), 1);
    ASSERT_EQ(replaySize, recordedSize);
    // The replay's start as the program's: a fresh viewer reads the header
    // frame, the game is reset, then the length is read through.
    StartViewer();
    vl_ResetGame();
    MeasureReplayLength();
    EXPECT_EQ(replayLengthTicks, TICKS);
    EXPECT_EQ(replayLengthCounted, 1);
    ASSERT_EQ(replayPosition, REPLAY_HEADER_FRAME_BYTES);
    ASSERT_EQ(replaySize, recordedSize);   // no frame was found damaged

    int steps = 0;
    while (replayPosition < replaySize && steps++ < 2 * TICKS)
        StepReplayPlayback();
    EXPECT_EQ(replaySize, recordedSize);   // every frame decoded
    EXPECT_EQ(gameTick, TICKS);
    EXPECT_EQ(worldClock, 216000 + TICKS * 60);
    EXPECT_EQ(aiDriverCount, TRAFFIC);
    for (int t = 0; t < TRAFFIC; t++) {
        EXPECT_NEAR(aiDrivers[t].position.x, hostTraffic[t].x, POSITION_TOLERANCE) << t;
        EXPECT_NEAR(aiDrivers[t].position.z, hostTraffic[t].z, POSITION_TOLERANCE) << t;
        EXPECT_EQ(aiDrivers[t].vehicleType, t % 3) << t;
    }
    for (int h = 0; h < HUMANS; h++) {
        ASSERT_EQ(humans[h].inUse, 1) << h;
        EXPECT_NEAR(humans[h].position.x, host.humanPositions[h].x, POSITION_TOLERANCE) << h;
        EXPECT_NEAR(humans[h].position.z, host.humanPositions[h].z, POSITION_TOLERANCE) << h;
    }
    for (int i = 0; i < ITEMS; i++) {
        ASSERT_EQ(items[i].inUse, 1) << i;
        EXPECT_NEAR(items[i].position.y, host.itemPositions[i].y, POSITION_TOLERANCE) << i;
    }
    ASSERT_EQ(humans[HUMANS].inUse, 1);
    EXPECT_NEAR(humans[HUMANS].position.z, lateAt.z, POSITION_TOLERANCE);
}

// A recording that had to stop is saved with where and why it stopped, in
// the log and in the admins' line, never as a plain success; the time is
// that of the last frame kept, as the saved file plays.
TEST_F(ReplayTest, ASaveOfAStoppedRecordingSaysWhereAndWhy)
{
    Record(30);
    const int32_t perFrame = (replaySize - REPLAY_HEADER_FRAME_BYTES) / 30;
    // Room for about 130 tick frames (2 s), and no memory to grow into.
    UseBuffer(REPLAY_HEADER_FRAME_BYTES + perFrame * 130);
    ResetCodecTables();
    worldMemoryRefusal = WORLD_MEMORY_REFUSE_REPLAY;
    const std::string log = dir.file("replay.log");
    vl_debug_reset();
    vl_debug_log_name = log.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    Record(400);
    ASSERT_EQ(replayRecordingStopped, 1);
    EXPECT_STREQ(replayStopReason, "out of memory");
    const int32_t stoppedAt = replayStopTicks;
    const std::string path = Save();
    vl_debug_console_stop(0);
    vl_debug_reset();
    vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;

    ASSERT_EQ(LoadReplay(path.c_str()), 1);
    StartViewer();
    while (replayPosition < replaySize)
        StepReplayPlayback();
    const int32_t played = gameTick;
    EXPECT_GT(played, 60);
    EXPECT_LT(played, 400);
    EXPECT_EQ(stoppedAt, played);
    char at[16];
    std::snprintf(at, sizeof at, "%d:%02d", played / 3600, played / 60 % 60);
    const std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(std::string(replaySaveNote), "Replay saved: " + name + " (stopped at " + at + ": out of memory)");
    EXPECT_LE(std::strlen(replaySaveNote), (size_t)GAME_EVENT_TEXT_MAX);   // an admin's line keeps it whole
    const std::string text = ReadWholeFile(log);
    EXPECT_NE(text.find("Replay saved: " + path + " (recording stopped at " + at + ": out of memory)"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Replay saved: " + path + "\r\n"), std::string::npos) << text;
}

// The game reset restarts the event ring and the recorder's place in it
// together: the next game's recording takes only that game's events (a
// recorder left at the old place took the whole ring for new events, and
// the first frame of every game with events overflowed).
TEST_F(ReplayTest, TheNextGameRecordsOnlyItsOwnEvents)
{
    Record(15);
    ASSERT_EQ(gameEventWrite, 2);   // the texts of ticks 3 and 13
    ASSERT_EQ(replayEventRead, 2);
    RestartGameEventRing();
    replayPosition = 0;
    replaySize = 0;
    Record(5);   // one text, on tick 3
    EXPECT_EQ(replayRecordingStopped, 0);
    EXPECT_EQ(replayEventRead, 1);
    const int32_t recorded = replaySize;
    StartViewer();
    while (replayPosition < replaySize)
        StepReplayPlayback();
    EXPECT_EQ(replayPosition, recorded);
    EXPECT_EQ(gameTick, 5);
    ASSERT_EQ(gameEventWrite, 1);
    EXPECT_STREQ(gameEvents[0].text, "tick 3");
}

TEST_F(ReplayTest, SavesTakeTheFirstFreeNameAndNeverReplaceAFile)
{
    Record(3);
    const std::string folder = dir.path() + "/";
    auto name = [](int n) {
        char text[32];
        std::snprintf(text, sizeof text, "replay%03d.vlp", n);
        return std::string(text);
    };
    for (int n = 1; n <= 3; n++)
        dir.write(name(n), "old");
    EXPECT_EQ(NextReplayFileNumber(folder.c_str()), 4);
    // Whatever stands under a name takes it: a folder, a FIFO, a link.
    ASSERT_EQ(mkdir(dir.file(name(4)).c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.file(name(5)).c_str(), 0600), 0);
    ASSERT_EQ(symlink("nowhere", dir.file(name(6)).c_str()), 0);
    EXPECT_EQ(NextReplayFileNumber(folder.c_str()), 7);
    for (int n = 7; n <= 999; n++)
        dir.write(name(n), "old");
    // Past 999 the numbers go on, each save to a name of its own.
    replayPendingSaves = 2;
    EXPECT_EQ(WritePendingReplay(folder.c_str()), 1000);
    EXPECT_STREQ(replaySaveNote, "Replay saved: replay1000.vlp");
    EXPECT_EQ(WritePendingReplay(folder.c_str()), 1001);
    EXPECT_STREQ(replaySaveNote, "Replay saved: replay1001.vlp");
    EXPECT_EQ(replayPendingSaves, 0);
    const size_t bytes = (size_t)(REPLAY_FILE_HEADER_BYTES + replaySize);
    EXPECT_EQ(FileBytes(dir.file("replay1000.vlp")).size(), bytes);
    EXPECT_EQ(FileBytes(dir.file("replay1001.vlp")).size(), bytes);
    EXPECT_EQ(ReadWholeFile(dir.file("replay999.vlp")), "old");

    // Every name taken: the save is refused with a line, nothing replaced.
    for (int n = 1002; n <= REPLAY_NUMBER_MAX; n++)
        dir.write(name(n), "old");
    EXPECT_EQ(NextReplayFileNumber(folder.c_str()), 0);
    replayPendingSaves = 1;
    EXPECT_EQ(WritePendingReplay(folder.c_str()), 0);
    EXPECT_EQ(replayPendingSaves, 0);
    EXPECT_EQ(std::string(replaySaveNote),
              "Replay not saved: replay001.vlp to replay" + std::to_string(REPLAY_NUMBER_MAX) + ".vlp are all taken");
    EXPECT_EQ(ReadWholeFile(dir.file(name(REPLAY_NUMBER_MAX))), "old");
    EXPECT_EQ(FileBytes(dir.file("replay1000.vlp")).size(), bytes);
    EXPECT_FALSE(std::filesystem::exists(dir.file("replay10000.vlp")));
}

// The last frames of a round that is over carry the highest round state:
// they play like any other, not as damaged frames.
TEST_F(ReplayTest, TheFramesOfARoundThatIsOverPlayToTheEnd)
{
    Record(3);
    roundState = ROUND_STATE_OVER;
    snapshotTick += 1;
    BuildWorldSnapshot();
    RecordReplayFrame();
    StartViewer();
    for (int step = 0; step < 20 && replayPosition < replaySize; step++)
        StepReplayPlayback();
    EXPECT_EQ(replayPosition, replaySize);
    EXPECT_EQ(gameTick, 4);
    EXPECT_EQ(roundState, ROUND_STATE_OVER);
}

// A folder name as long as a profile path may be still takes the whole
// numbered name after it: the search and the save name the same file, not a
// cut one.
TEST_F(ReplayTest, AFolderOfTheLongestPathStillTakesTheWholeNumberedName)
{
    Record(3);
    std::string folder = dir.path() + "/";
    while (folder.size() < (size_t)PATH_TEXT_SIZE) {
        // Folder names of at most 100 bytes, the last one filling up to the size.
        const size_t room = (size_t)PATH_TEXT_SIZE - folder.size() - 1;
        folder += std::string(room <= 100 ? room : std::min<size_t>(100, room - 2), 'd') + "/";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
    }
    ASSERT_EQ(folder.size(), (size_t)PATH_TEXT_SIZE);
    std::ofstream(folder + "replay001.vlp") << "old";
    EXPECT_EQ(NextReplayFileNumber(folder.c_str()), 2);
    replayPendingSaves = 1;
    EXPECT_EQ(WritePendingReplay(folder.c_str()), 2);
    EXPECT_STREQ(replaySaveNote, "Replay saved: replay002.vlp");
    EXPECT_EQ(FileBytes(folder + "replay002.vlp").size(), (size_t)(REPLAY_FILE_HEADER_BYTES + replaySize));
    EXPECT_EQ(ReadWholeFile(folder + "replay001.vlp"), "old");
}

// Recording on to the most a recording may hold: a frame that still fits
// under the limit but finds no memory stops for want of memory, one that
// would pass the limit stops at the limit.
TEST_F(ReplayTest, TheStopReasonTellsTheSizeLimitFromAMemoryShortage)
{
    Record(5);
    for (int h = 0; h < HUMANS; h++)
        humans[h].inUse = 0;
    for (int i = 0; i < ITEMS; i++)
        items[i].inUse = 0;
    auto quietFrame = [] {
        snapshotTick += 1;
        BuildWorldSnapshot();
        RecordReplayFrame();
    };
    quietFrame();
    quietFrame();
    int32_t before = replaySize;
    quietFrame();
    const int32_t length = replaySize - before;
    before = replaySize;
    quietFrame();
    ASSERT_EQ(replaySize - before, length) << "a quiet frame keeps its length";
    worldMemoryRefusal = WORLD_MEMORY_REFUSE_REPLAY;
    struct Case
    {
        int32_t recorded;   // the bytes before the frame
        const char* reason;
    };
    const Case cases[] = {
        {REPLAY_BUFFER_MAX_BYTES - length - 1, "out of memory"},   // the frame and the byte after it fit
        {REPLAY_BUFFER_MAX_BYTES - length, "size limit"},
        {REPLAY_BUFFER_MAX_BYTES - 1, "size limit"},
    };
    for (const Case& c : cases) {
        replayRecordingStopped = 0;
        replayStopReason[0] = '\0';
        replayPosition = c.recorded;
        replaySize = c.recorded;
        quietFrame();
        EXPECT_EQ(replayRecordingStopped, 1) << c.recorded;
        EXPECT_STREQ(replayStopReason, c.reason) << c.recorded;
        EXPECT_EQ(replaySize, c.recorded);
    }
    replayPosition = 0;
    replaySize = 0;
}

// The no-replace save behind it: a file that appears under the name after
// the search is kept, and the save fails with EEXIST.
TEST_F(ReplayTest, TheNewFileSaveNeverReplaces)
{
    const std::string path = dir.write("taken.vlp", "first");
    EXPECT_EQ(ZDSaveNewFile(path.c_str(), nullptr, 0, "second", 6, SAVE_MODE_SHARED), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadWholeFile(path), "first");
    const std::string fresh = dir.file("fresh.vlp");
    EXPECT_EQ(ZDSaveNewFile(fresh.c_str(), "head:", 5, "second", 6, SAVE_MODE_SHARED), 1);
    EXPECT_EQ(ReadWholeFile(fresh), "head:second");
    // No temporary is left behind either way.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.path().filename().string().find(".saving-") == std::string::npos ? 0 : 1;
    EXPECT_EQ(entries, 0);
}

// A file that cannot be opened as a replay is named for what it is.
TEST_F(ReplayTest, AReplayThatIsNoPlainFileSaysWhatItIs)
{
    ASSERT_EQ(mkfifo(dir.file("pipe.vlp").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder.vlp").c_str(), 0700), 0);
    const struct {
        std::string path;
        std::string refusal;
    } cases[] = {
        {dir.file("pipe.vlp"), "it is not a regular file"},
        {dir.file("folder.vlp"), "it is a folder"},
        {dir.file("missing.vlp"), std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadReplay(c.path.c_str()), 0) << c.path;
        EXPECT_EQ(std::string(replayRefusal), c.refusal) << c.path;
    }
}


// A file is read as far as it holds a replay, and no further: the buffer
// grows with the bytes read, never with a size field or the file's length,
// and every frame is checked as it comes in.
class ReplayLoadTest : public ReplayTest
{
protected:
    // A recording of an empty world that does not change: after its header
    // frame and first tick frame, the tick frames are the same bytes but for
    // a counter of the frames in their bytes 10 and 11 (the steady frame),
    // so a long replay of sound frames is quick to make. Returns the header
    // frame and the first tick frame; *steady gets the second tick frame.
    static constexpr size_t STEADY_COUNTER_BYTE = 10;
    std::vector<uint8_t> EmptyWorldFrames(std::vector<uint8_t>* steady)
    {
        replayPosition = 0;
        replaySize = 0;
        isHost = 1;
        gameMode = GAME_MODE_ROUND;
        std::memset(mapName, 0, sizeof mapName);
        std::strcpy(mapName, "round");
        std::vector<int32_t> ends;
        for (int t = 1; t <= 3; t++) {
            roundState = 1;
            roundTimer = 5000;
            worldClock = 216000;
            snapshotTick += 1;
            gameTick = t;
            BuildWorldSnapshot();
            RecordReplayFrame();
            ends.push_back(replaySize);
        }
        steady->assign(replayBuffer + ends[0], replayBuffer + ends[1]);
        std::vector<uint8_t> third(replayBuffer + ends[1], replayBuffer + ends[2]);
        EXPECT_EQ(third.size(), steady->size());
        if (third.size() == steady->size() && third.size() > STEADY_COUNTER_BYTE + 1) {
            EXPECT_EQ(SteadyCounter(third), SteadyCounter(*steady) + 1);
            SetSteadyCounter(&third, SteadyCounter(*steady));
            EXPECT_EQ(third, *steady);
        }
        return std::vector<uint8_t>(replayBuffer, replayBuffer + ends[0]);
    }
    static int SteadyCounter(const std::vector<uint8_t>& frame)
    {
        return frame[STEADY_COUNTER_BYTE] | frame[STEADY_COUNTER_BYTE + 1] << 8;
    }
    static void SetSteadyCounter(std::vector<uint8_t>* frame, int counter)
    {
        (*frame)[STEADY_COUNTER_BYTE] = (uint8_t)counter;
        (*frame)[STEADY_COUNTER_BYTE + 1] = (uint8_t)(counter >> 8);
    }
    // The file header, the header frame and tick frames of the empty world,
    // at least `frames` bytes of frames after the header frame; *size gets
    // the size field. The file is then made `fileBytes` long when that is
    // more (a size alone: the rest is a hole). `change`, when given, alters
    // the frames (offsets from the header frame's start) before they are
    // written.
    std::string Replay(const char* name, int32_t frames, int64_t fileBytes = 0, bool junkFirst = false,
                       int32_t* size = nullptr, const std::function<void(std::vector<uint8_t>*)>& change = nullptr)
    {
        std::vector<uint8_t> steady;
        std::vector<uint8_t> data = EmptyWorldFrames(&steady);
        data.reserve((size_t)(REPLAY_HEADER_FRAME_BYTES + frames) + steady.size());
        if (frames <= 0)
            data.resize((size_t)REPLAY_HEADER_FRAME_BYTES);
        for (int counter = SteadyCounter(steady); (int32_t)data.size() < REPLAY_HEADER_FRAME_BYTES + frames;
             counter++) {
            SetSteadyCounter(&steady, counter);
            data.insert(data.end(), steady.begin(), steady.end());
        }
        if (junkFirst)
            data[0] = REPLAY_FRAME_TICK;
        if (change != nullptr)
            change(&data);
        const int32_t field = (int32_t)data.size();
        if (size != nullptr)
            *size = field;
        std::vector<uint8_t> bytes(REPLAY_FILE_HEADER_BYTES);
        const int32_t header[3] = {REPLAY_FILE_MAGIC, REPLAY_FILE_VERSION, field};
        std::memcpy(bytes.data(), header, sizeof header);
        bytes.insert(bytes.end(), data.begin(), data.end());
        const std::string path = WriteBytes(name, bytes);
        if (fileBytes > (int64_t)bytes.size()) {
            EXPECT_EQ(truncate(path.c_str(), (off_t)fileBytes), 0);
        }
        return path;
    }
    static int stopAfter;
    static int asked;
    static int StopOnCall()
    {
        return ++asked >= stopAfter;
    }
    void TearDown() override
    {
        replayLoadStopRequested = nullptr;
        ReplayTest::TearDown();
    }
};
int ReplayLoadTest::stopAfter = 0;
int ReplayLoadTest::asked = 0;

// The size field of the largest buffer over a file of 2 GiB that holds one
// frame: the rest is a hole, which no recording of this program has. It is
// refused at the hole, its size never taken.
TEST_F(ReplayLoadTest, ASparseHugeFileIsRefusedWithoutTakingItsSize)
{
    constexpr int64_t TWO_GIB = (int64_t)1 << 31;
    const int32_t frames = REPLAY_BUFFER_MAX_BYTES - REPLAY_HEADER_FRAME_BYTES;
    // Only the header and its frame are written; the frames are the hole.
    const std::string path = Replay("sparse.vlp", 0, TWO_GIB);
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const int32_t size = REPLAY_HEADER_FRAME_BYTES + frames;
    ASSERT_EQ(std::fseek(f, 8, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(&size, 4, 1, f), 1u);
    std::fclose(f);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    ASSERT_EQ(info.st_size, TWO_GIB);
    if ((int64_t)info.st_blocks * 512 >= TWO_GIB)
        GTEST_SKIP() << "the file system stores no holes";

    EXPECT_EQ(LoadReplay(path.c_str()), 0);
    EXPECT_EQ(std::string(replayRefusal), "it has a hole where its frames should be");
    EXPECT_EQ(replaySize, 0);
    EXPECT_EQ(replayCapacity, REPLAY_BUFFER_BYTES);
    EXPECT_LE(replayLoadedFileBytes, REPLAY_FILE_HEADER_BYTES + REPLAY_HEADER_FRAME_BYTES + REPLAY_LOAD_SLICE_BYTES);
}

// 40 MiB behind a first frame that is no header: refused after that frame.
TEST_F(ReplayLoadTest, AJunkFirstFrameIsRefusedAfterReadingOnlyThatFrame)
{
    const std::string path = Replay("junk.vlp", 40 << 20, 0, true);
    EXPECT_EQ(LoadReplay(path.c_str()), 0);
    EXPECT_EQ(std::string(replayRefusal), "its first frame is not a valid header");
    EXPECT_EQ(replayLoadedFileBytes, REPLAY_FILE_HEADER_BYTES + REPLAY_HEADER_FRAME_BYTES);
    EXPECT_EQ(replayCapacity, REPLAY_BUFFER_BYTES);
}

// A frame past the first that is damaged refuses the file once the reader
// reaches it: the file is read up to that frame's window and no further,
// the buffer never grows past what was read, and the refusal names the
// frame; the same file undamaged loads whole. A last frame cut short is
// found at the file's end.
TEST_F(ReplayLoadTest, ADamagedFrameFurtherInIsRefusedWhenTheReaderReachesIt)
{
    std::vector<uint8_t> steady;
    const int32_t first = (int32_t)EmptyWorldFrames(&steady).size();
    const int32_t length = (int32_t)steady.size();
    ASSERT_GT(length, 0);
    // A frame start in the third slice.
    const int32_t at = first + ((5 << 19) / length) * length;
    const int32_t frames = 8 << 20;
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> change;
        bool early;   // found long before the file's end
    } cases[] = {
        {"type", [&](std::vector<uint8_t>* d) { (*d)[(size_t)at] = 0x5A; }, true},
        {"round words", [&](std::vector<uint8_t>* d) { (*d)[(size_t)at + 1] |= 0x0F; }, true},
        {"a header frame with a path", [&](std::vector<uint8_t>* d) {
             (*d)[(size_t)at] = REPLAY_FRAME_HEADER;
             std::memcpy(d->data() + at + 2, "../x", 5);
         }, true},
        {"the last frame cut short", [&](std::vector<uint8_t>* d) { d->resize(d->size() - 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t size = 0;
        const std::string path = Replay("damaged.vlp", frames, 0, false, &size, c.change);
        CapturedLog captured;
        EXPECT_EQ(LoadReplay(path.c_str()), 0);
        EXPECT_EQ(replaySize, 0);
        EXPECT_EQ(std::string(replayRefusal).rfind("its frame at byte ", 0), 0u) << replayRefusal;
        EXPECT_NE(captured.Text().find(" is damaged ("), std::string::npos) << captured.Text();
        if (c.early) {
            EXPECT_EQ(std::string(replayRefusal), "its frame at byte " + std::to_string(at) + " is damaged");
            EXPECT_LE(replayLoadedFileBytes,
                      REPLAY_FILE_HEADER_BYTES + REPLAY_HEADER_FRAME_BYTES + 3 * REPLAY_LOAD_SLICE_BYTES);
            EXPECT_EQ(replayCapacity, REPLAY_BUFFER_BYTES);
        } else {
            EXPECT_EQ(replayLoadedFileBytes, REPLAY_FILE_HEADER_BYTES + size);
        }
    }
    int32_t size = 0;
    const std::string path = Replay("sound.vlp", frames, 0, false, &size);
    ASSERT_EQ(LoadReplay(path.c_str()), 1) << replayRefusal;
    EXPECT_EQ(replaySize, size);
}

// A stop asked during a load ends it at the next slice, its memory given
// back; unasked, the same file loads whole into a buffer grown to hold it.
TEST_F(ReplayLoadTest, AStopAskedWhileLoadingEndsTheLoadAtTheNextSlice)
{
    int32_t size = 0;
    const std::string path = Replay("long.vlp", 24 * REPLAY_LOAD_SLICE_BYTES, 0, false, &size);
    const std::vector<uint8_t> file = FileBytes(path);
    replayLoadStopRequested = StopOnCall;

    asked = 0;
    stopAfter = 1 << 30;
    ASSERT_EQ(LoadReplay(path.c_str()), 1) << replayRefusal;
    EXPECT_EQ(replaySize, size);
    EXPECT_GE(replayCapacity, replaySize);
    EXPECT_EQ(std::memcmp(replayBuffer, file.data() + REPLAY_FILE_HEADER_BYTES, (size_t)size), 0);
    EXPECT_GE(asked, 24);

    asked = 0;
    stopAfter = 3;
    CapturedLog captured;
    EXPECT_EQ(LoadReplay(path.c_str()), 0);
    EXPECT_EQ(std::string(replayRefusal), "the program is stopping");
    EXPECT_EQ(replaySize, 0);
    EXPECT_EQ(replayLoadedFileBytes, REPLAY_FILE_HEADER_BYTES + REPLAY_HEADER_FRAME_BYTES + 2 * REPLAY_LOAD_SLICE_BYTES);
    EXPECT_EQ(replayCapacity, REPLAY_BUFFER_BYTES);
    EXPECT_NE(captured.Text().find("long.vlp not loaded: the program is stopping (" +
                                   std::to_string(replayLoadedFileBytes) + " of " +
                                   std::to_string(REPLAY_FILE_HEADER_BYTES + size) +
                                   " bytes read)"),
              std::string::npos)
        << captured.Text();
}

// A clean stop writes the recording an admin asked to keep, once, with its
// line; nothing is written unasked or while a replay is watched, and a
// recording that cannot be written says why.
TEST_F(ReplayTest, AKeptRecordingIsWrittenAtAStop)
{
    Record(20);
    const std::string saved = profileDir;
    std::snprintf(profileDir, sizeof profileDir, "%s", dir.path().c_str());
    struct Case
    {
        const char* what;
        int32_t pending;
        int32_t playing;
        int number;
    } cases[] = {
        {"nothing asked", 0, 0, 0},
        {"a replay watched", 1, 1, 0},
        {"asked once", 1, 0, 1},
        {"asked for three resets", 3, 0, 2},
    };
    for (const Case& c : cases) {
        replayPendingSaves = c.pending;
        replayPlaying = c.playing;
        CapturedLog captured;
        EXPECT_EQ(WriteKeptReplayAtStop(), c.number) << c.what;
        EXPECT_EQ(replayPendingSaves, c.playing ? c.pending : 0) << c.what;
        char name[32];
        std::snprintf(name, sizeof name, "replay%03d.vlp", c.number);
        if (c.number > 0) {
            EXPECT_NE(captured.Text().find("Replay saved: " + dir.file(name)), std::string::npos) << captured.Text();
            EXPECT_EQ(FileBytes(dir.file(name)).size(), (size_t)(REPLAY_FILE_HEADER_BYTES + replaySize)) << c.what;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("replay003.vlp")));
    replayPlaying = 0;

    // A host's leaving (Quit, a closed window, Exit Game) is such a stop.
    isHost = 1;
    inGame = 1;
    replayPendingSaves = 1;
    LeaveGame();
    EXPECT_TRUE(std::filesystem::exists(dir.file("replay003.vlp")));

    // The folder cannot take it: the line says why.
    isHost = 0;
    replayPendingSaves = 1;
    std::snprintf(profileDir, sizeof profileDir, "%s", dir.file("missing/folder").c_str());
    CapturedLog captured;
    EXPECT_EQ(WriteKeptReplayAtStop(), 0);
    EXPECT_NE(captured.Text().find("Replay not saved: replay001.vlp ("), std::string::npos) << captured.Text();
    std::snprintf(profileDir, sizeof profileDir, "%s", saved.c_str());
}


// A host with a per-user folder writes its recording out as it goes: the
// recording's file stands in the folder while the game runs and at its end
// becomes the replay or goes.
class ReplayFileTest : public ReplayTest
{
protected:
    std::string savedProfile;

    void SetUp() override
    {
        ReplayTest::SetUp();
        savedProfile = profileDir;
        UseProfile(dir.path());
    }
    void TearDown() override
    {
        ResetReplays();
        UseProfile(savedProfile);
        ReplayTest::TearDown();
    }
    static void UseProfile(const std::string& folder)
    {
        std::snprintf(profileDir, sizeof profileDir, "%s", folder.c_str());
    }
    std::vector<std::string> RecordingFiles() const
    {
        std::vector<std::string> found;
        for (const std::string& name : FolderNames(dir.path()))
            if (name.rfind(std::string(REPLAY_RECORDING_FILE_NAME) + ".saving-", 0) == 0)
                found.push_back(name);
        return found;
    }
    // A Round game from its first tick, as Record makes it, recorded until
    // it holds `bytes`; returns its ticks.
    static int RecordUntil(int32_t bytes)
    {
        isHost = 1;
        gameMode = GAME_MODE_ROUND;
        std::memset(mapName, 0, sizeof mapName);
        std::strcpy(mapName, "round");
        std::mt19937 rng(77);
        int ticks = 0;
        while (replaySize < bytes && !replayRecordingStopped && ticks < 200000)
            HostStep(++ticks, &rng);
        return ticks;
    }
    // Plays the loaded replay through; returns the ticks played.
    static int32_t PlayThrough()
    {
        StartViewer();
        int steps = 0;
        while (replayPosition < replaySize && steps++ < 1000000)
            StepReplayPlayback();
        EXPECT_EQ(replayPosition, replaySize);
        return gameTick;
    }
};

// The buffer of a long recording stays at its start size, no more than
// REPLAY_SPOOL_FLUSH_BYTES of it in use (a recording held in memory grew it
// with the game: 36 MB a minute at 128 players), and the kept file is, byte
// for byte, the one the recording held in memory saves, and plays whole.
TEST_F(ReplayFileTest, ALongRecordingKeepsTheBufferSmallAndSavesTheSameFile)
{
    const int32_t target = REPLAY_BUFFER_BYTES + (256 << 10);
    UseProfile("");
    const int ticks = RecordUntil(target);
    ASSERT_GE(replaySize, target);
    EXPECT_GT(replayCapacity, REPLAY_BUFFER_BYTES);
    TempDir memoryDir;
    replayPendingSaves = 1;
    ASSERT_EQ(WritePendingReplay((memoryDir.path() + "/").c_str()), 1);
    const std::vector<uint8_t> inMemory = FileBytes(memoryDir.file("replay001.vlp"));

    ResetCodecTables();
    UseBuffer(REPLAY_BUFFER_BYTES);
    roundTimer = 0;
    worldClock = 0;
    UseProfile(dir.path());
    isHost = 1;
    gameMode = GAME_MODE_ROUND;
    std::strcpy(mapName, "round");
    std::mt19937 rng(77);
    int32_t mostBuffered = 0;
    for (int t = 1; t <= ticks; t++) {
        HostStep(t, &rng);
        mostBuffered = std::max(mostBuffered, replayPosition - replaySpooledBytes);
        ASSERT_EQ(replayCapacity, REPLAY_BUFFER_BYTES) << "tick " << t;
    }
    EXPECT_LE(mostBuffered, REPLAY_SPOOL_FLUSH_BYTES);
    EXPECT_GT(replaySpooledBytes, REPLAY_BUFFER_BYTES - REPLAY_SPOOL_FLUSH_BYTES);
    EXPECT_EQ(replayRecordingStopped, 0);
    EXPECT_EQ((size_t)replaySize + REPLAY_FILE_HEADER_BYTES, inMemory.size());
    EXPECT_EQ(RecordingFiles().size(), 1u);

    const std::string path = Save();
    EXPECT_TRUE(FileBytes(path) == inMemory) << "the file differs from the in-memory recording's";
    EXPECT_TRUE(RecordingFiles().empty());
    EXPECT_EQ(replaySize, 0);

    ASSERT_EQ(LoadReplay(path.c_str()), 1);
    EXPECT_EQ((size_t)replaySize + REPLAY_FILE_HEADER_BYTES, inMemory.size());
    EXPECT_EQ(PlayThrough(), ticks);
    EXPECT_EQ(worldClock, 216000 + ticks * 60);
}

// At the game's end a recording nobody asked to keep goes with its file,
// also when the program stops or a replay is loaded in its place; one asked
// for at a stop becomes the replay.
TEST_F(ReplayFileTest, TheRecordingsFileGoesAtTheGamesEndUnlessKept)
{
    const struct
    {
        const char* what;
        int32_t pending;
        int (*end)();
        int number;
    } cases[] = {
        {"the reset's save, nothing asked", 0, [] { return WritePendingReplay(""); }, 0},
        {"a stop, nothing asked", 0, [] { return WriteKeptReplayAtStop(); }, 0},
        {"a replay loaded", 0, [] { return LoadReplay("/nonexistent/replay001.vlp"); }, 0},
        {"a stop, a save asked", 1, [] { return WriteKeptReplayAtStop(); }, 1},
        {"the reset's save, a save asked", 1, [] { return WritePendingReplay(""); }, 2},
    };
    for (const auto& c : cases) {
        ResetCodecTables();
        Record(40);
        ASSERT_EQ(RecordingFiles().size(), 1u) << c.what;
        replayPendingSaves = c.pending;
        EXPECT_EQ(c.end(), c.number) << c.what;
        EXPECT_TRUE(RecordingFiles().empty()) << c.what;
        EXPECT_EQ(replaySize, 0) << c.what;
        char name[32];
        std::snprintf(name, sizeof name, "replay%03d.vlp", c.number + 1);
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << c.what;
    }
    ASSERT_EQ(LoadReplay(dir.file("replay002.vlp").c_str()), 1);
    EXPECT_EQ(PlayThrough(), 40);
}

// A write the disk refuses ends the recording with the last frame its file
// holds: one line says so, the game goes on, and the kept file plays to
// there.
TEST_F(ReplayFileTest, AFullDiskEndsTheRecordingWithOneLineAndTheGameGoesOn)
{
    CapturedLog captured;
    int ticks = RecordUntil(REPLAY_SPOOL_FLUSH_BYTES + 1);
    std::mt19937 rng(78);
    while (replaySpooledBytes == 0 && ticks < 200000)
        HostStep(++ticks, &rng);
    ASSERT_GT(replaySpooledBytes, 0);
    const int32_t written = replaySpooledBytes;
    saveFailWriteAt = 0;
    while (!replayRecordingStopped && ticks < 200000)
        HostStep(++ticks, &rng);
    saveFailWriteAt = -1;
    ASSERT_EQ(replayRecordingStopped, 1);
    EXPECT_STREQ(replayStopReason, std::strerror(ENOSPC));
    EXPECT_EQ(replaySize, written);
    for (int t = 0; t < 120; t++)
        HostStep(++ticks, &rng);
    EXPECT_EQ(replaySize, written);
    const int32_t stoppedAt = replayStopTicks;
    const std::string path = Save();
    const std::string text = captured.Text();
    EXPECT_EQ(CountInLog(text, "Replay recording stopped at "), 1) << text;
    EXPECT_NE(text.find(std::string(std::strerror(ENOSPC)) + " (writing " + dir.path() + "/recording.vlp.saving-"),
              std::string::npos)
        << text;
    EXPECT_EQ(CountInLog(text, std::strerror(ENOSPC)), 2) << text;   // the stop and the save
    EXPECT_NE(text.find("Replay saved: " + path + " (recording stopped at"), std::string::npos) << text;

    ASSERT_EQ(LoadReplay(path.c_str()), 1);
    EXPECT_EQ(replaySize, written);
    EXPECT_EQ(PlayThrough(), stoppedAt);
}

// A disk that refuses the first write leaves the whole recording in the
// buffer: it goes on there for the rest of the game (a recording stopped at
// its start would begin again at the next step and fail again, a line each
// time), said in one line, and is kept whole.
TEST_F(ReplayFileTest, AFullDiskAtTheFirstWriteKeepsTheRecordingInMemory)
{
    CapturedLog captured;
    saveFailWriteAt = 1;   // the room for the file header is written; the first frames are not
    const int ticks = RecordUntil(2 * REPLAY_SPOOL_FLUSH_BYTES);
    saveFailWriteAt = -1;
    EXPECT_EQ(replayRecordingStopped, 0);
    EXPECT_EQ(replaySpooledBytes, 0);
    EXPECT_TRUE(RecordingFiles().empty());
    const int32_t recorded = replaySize;
    const std::string path = Save();
    const std::string text = captured.Text();
    EXPECT_EQ(CountInLog(text, "Replay recording held in memory: cannot write " + dir.path() + "/recording.vlp"), 1)
        << text;
    EXPECT_EQ(CountInLog(text, "Replay recording stopped"), 0) << text;
    ASSERT_EQ(LoadReplay(path.c_str()), 1);
    EXPECT_EQ(replaySize, recorded);
    EXPECT_EQ(PlayThrough(), ticks);
}

// A program killed in the middle of a game leaves its recording's file: the
// next start removes it, with a line.
TEST_F(ReplayFileTest, ARecordingLeftByAKilledProgramGoesAtTheNextStart)
{
    EXPECT_EQ(InChild([this] {
                  Record(30);
                  return RecordingFiles().size() == 1 ? 0 : 1;
              }),
              0);
    const std::vector<std::string> left = RecordingFiles();
    ASSERT_EQ(left.size(), 1u);
    CapturedLog captured;
    EXPECT_EQ(RemoveStaleSaveTemporaries(dir.path().c_str()), 1);
    EXPECT_TRUE(RecordingFiles().empty());
    EXPECT_NE(captured.Text().find("Removed " + dir.file(left[0])), std::string::npos) << captured.Text();
}

} // namespace
