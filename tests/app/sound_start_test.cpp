// The start of the pads and the sound after the first menu frame: the voice
// records are reset there, not at load (zeros would read as every player
// sending with no quiet frames).
#include "app/app_main.h"
#include "audio/audio_engine.h"
#include "audio/mixer.h"
#include "audio/voice.h"
#include "records/voice.h"

#include <SDL.h>
#include <gtest/gtest.h>

TEST(SoundStart, EveryVoiceRecordIsResetBeforeTheSoundStarts)
{
    // A record of each end of the table and one talker as a game leaves them.
    for (int p : {0, 131, PLAYER_VOICE_COUNT - 1}) {
        playerVoices[p].silent = 0;
        playerVoices[p].quietFrames = 0;
    }
    talkerStreams[TALKER_STREAMS - 1].speakerPlayer = 5;
    talkerStreams[TALKER_STREAMS - 1].voice = 0;

    OpenGamepadsAndSound();

    for (int p = 0; p < PLAYER_VOICE_COUNT; p++) {
        EXPECT_EQ(playerVoices[p].silent, 1) << p;
        EXPECT_EQ(playerVoices[p].quietFrames, VOICE_QUIET_CAP) << p;
    }
    for (int t = 0; t < TALKER_STREAMS; t++) {
        EXPECT_EQ(talkerStreams[t].speakerPlayer, -1) << t;
        EXPECT_EQ(talkerStreams[t].voice, TALKER_VOICE_FIRST + t) << t;
    }
    ZDCloseAudio();
    SDL_QuitSubSystem(SDL_INIT_TIMER | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}
