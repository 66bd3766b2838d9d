// The replay viewer's lines: "Replay End" once playback reads no more
// frames, for a finished round and for a recording whose last frame has
// played alike, and the clock of the time played against the length.
#include "hud_fixture.h"

#include "hud/replay_progress.h"

namespace {

class ReplayProgressTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        replayPlaying = 1;
        replaySize = 48213;
        replayPosition = 20117;
        replayLengthTicks = 17771;   // 4:56.18
        replayLengthCounted = 1;
        gameTick = 4993;             // 1:23.22
        roundState = ROUND_STATE_RUNNING;
        hudHidden = 0;
    }
    void TearDown() override
    {
        replayPlaying = 0;
        replaySize = 0;
        replayPosition = 0;
        replayLengthTicks = 0;
        replayLengthCounted = 0;
        gameTick = 0;
        hudHidden = 0;
        HudTest::TearDown();
    }
};

TEST(ReplayClockText, MinutesAndSecondsOfSixtyTicksEach)
{
    struct Case
    {
        int32_t played, length;
        int counted;
        const char* text;
    };
    const Case cases[] = {
        {4993, 17771, 1, "1:23 / 4:56"},
        {0, 59, 1, "0:00 / 0:00"},            // under a second shows none
        {3599, 3600, 1, "0:59 / 1:00"},
        {217, 219623, 1, "0:03 / 61:00"},     // minutes go past an hour
        {-40, 61, 1, "0:00 / 0:01"},          // never a negative time
        {4993, 163457, 0, "1:23 / ~45:24"},   // an estimated length is marked
    };
    for (const Case& c : cases) {
        char text[48];
        FormatReplayClock(text, sizeof text, c.played, c.length, c.counted);
        EXPECT_STREQ(text, c.text) << c.played << " of " << c.length;
    }
}

TEST_F(ReplayProgressTest, ClockAtTheFootWhilePlayingAndNoEndBeforeTheLastFrame)
{
    DrawReplayProgress();
    EXPECT_EQ(FindText("Replay End"), nullptr);
    const HudCall* clock = FindText("1:23 / 4:56");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->x, 512.0f);
    EXPECT_GT(clock->y, 500.0f);
    EXPECT_EQ(clock->flags & HUD_CENTER_X, HUD_CENTER_X);
    EXPECT_EQ(clock->size, 16.0f);
    // White and opaque, like "Replay End".
    EXPECT_EQ(clock->r, 1.0f);
    EXPECT_EQ(clock->g, 1.0f);
    EXPECT_EQ(clock->b, 1.0f);
    EXPECT_EQ(clock->a, 1.0f);

    // F4 hides the clock with the rest of the HUD.
    ClearHudRecorder(&recorder);
    hudHidden = 1;
    DrawReplayProgress();
    EXPECT_EQ(Texts().size(), 0u);

    // Nothing of it outside a replay.
    ClearHudRecorder(&recorder);
    hudHidden = 0;
    replayPlaying = 0;
    DrawReplayProgress();
    EXPECT_EQ(Texts().size(), 0u);
}

TEST_F(ReplayProgressTest, ReplayEndOnceTheLastFrameHasPlayedWhateverTheRoundState)
{
    struct Case
    {
        const char* name;
        int32_t roundState;
        int32_t position;
        int ended;
    };
    const Case cases[] = {
        {"a lobby played out", ROUND_STATE_WAITING, 48213, 1},
        {"a running round played out", ROUND_STATE_RUNNING, 48213, 1},
        {"a damaged frame cut the data short", ROUND_STATE_RUNNING, 48214, 1},
        {"the recorded round ended", ROUND_STATE_OVER, 20117, 1},
        {"mid-recording", ROUND_STATE_RUNNING, 48212, 0},
        {"mid-recording in a lobby", ROUND_STATE_WAITING, 31, 0},
    };
    for (const Case& c : cases) {
        ClearHudRecorder(&recorder);
        roundState = c.roundState;
        replayPosition = c.position;
        gameTick = 17771;
        DrawReplayProgress();
        EXPECT_EQ(ReplayPlayedOut(), c.ended) << c.name;
        const HudCall* end = FindText("Replay End");
        ASSERT_EQ(end != nullptr, c.ended == 1) << c.name;
        if (end) {
            EXPECT_EQ(end->x, 512.0f);
            EXPECT_EQ(end->y, 240.0f);
            EXPECT_EQ(end->size, 16.0f);
            EXPECT_EQ(end->r + end->g + end->b + end->a, 4.0f);
        }
        EXPECT_NE(FindText("4:56 / 4:56"), nullptr) << c.name;
    }
    // Nothing loaded is nothing played out.
    replaySize = 0;
    replayPosition = 0;
    roundState = ROUND_STATE_RUNNING;
    EXPECT_EQ(ReplayPlayedOut(), 0);
    // The smallest recording, once read, is.
    replaySize = 1;
    replayPosition = 1;
    EXPECT_EQ(ReplayPlayedOut(), 1);
}

TEST_F(ReplayProgressTest, AnEstimatedLengthIsMarkedUntilPlaybackPassesOrEndsIt)
{
    replayLengthCounted = 0;
    DrawReplayProgress();
    EXPECT_NE(FindText("1:23 / ~4:56"), nullptr);
    // Played past the estimate: the played time is the length so far.
    ClearHudRecorder(&recorder);
    gameTick = 19000;
    DrawReplayProgress();
    EXPECT_NE(FindText("5:16 / ~5:16"), nullptr);
    // Ended before it: the end is what played.
    ClearHudRecorder(&recorder);
    gameTick = 9000;
    replayPosition = replaySize;
    DrawReplayProgress();
    EXPECT_NE(FindText("2:30 / 2:30"), nullptr);
    // No length at all: the played time.
    ClearHudRecorder(&recorder);
    replayPosition = 20117;
    replayLengthTicks = 0;
    DrawReplayProgress();
    EXPECT_NE(FindText("2:30 / ~2:30"), nullptr);
}

} // namespace
