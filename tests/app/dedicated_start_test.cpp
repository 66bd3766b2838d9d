// The dedicated server's start before its loop. Sound never starts there, so
// the voice records are put at rest by this start itself: the relay reads
// every player's record from the first input message on, and zeros would
// read as every player sending with no quiet frames.
#include "app/app_main.h"
#include "app/reset_everything.h"
#include "audio/mixer.h"
#include "audio/voice.h"
#include "records/voice.h"

#include <gtest/gtest.h>

TEST(DedicatedStart, EveryVoiceRecordIsAtRestBeforeTheLoop)
{
    // Records at each end of the table and in the middle, and one talker,
    // as a zeroed table or an earlier game leaves them.
    for (int p : {0, 77, PLAYER_VOICE_COUNT - 1}) {
        PlayerVoice& v = playerVoices[p];
        v.silent = 0;
        v.quietFrames = 0;
        v.packetWriteIndex = 17;
        v.packetLengths[16] = 40;
        v.packetRanges[16] = 2;
        v.rangeMode = 2;
    }
    talkerStreams[3].active = 1;
    talkerStreams[3].speakerPlayer = 77;
    talkerStreams[3].voice = 0;

    PrepareDedicatedStart();

    for (int p = 0; p < PLAYER_VOICE_COUNT; p++) {
        const PlayerVoice& v = playerVoices[p];
        EXPECT_EQ(v.silent, 1) << p;
        EXPECT_EQ(v.quietFrames, VOICE_QUIET_CAP) << p;
        EXPECT_EQ(v.packetWriteIndex, 0) << p;
        EXPECT_EQ(v.packetLengths[16], 0) << p;
        EXPECT_EQ(v.rangeMode, 0) << p;
    }
    for (int t = 0; t < TALKER_STREAMS; t++) {
        EXPECT_EQ(talkerStreams[t].active, 0) << t;
        EXPECT_EQ(talkerStreams[t].speakerPlayer, -1) << t;
        EXPECT_EQ(talkerStreams[t].voice, TALKER_VOICE_FIRST + t) << t;
    }
    ResetEverything();
}
