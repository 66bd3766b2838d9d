// What the replay viewer shows of where playback stands: "Replay End" once
// no further frame will be read (the recorded round ended, or the
// recording's last frame has played), and the time played against the
// recording's length ("1:23 / 4:56").
#pragma once

#include <cstddef>
#include <cstdint>

// 1 while a replay plays and its playback reads no more frames: a frame
// brought the round's end, or every frame of the data has been read.
int ReplayPlayedOut();

// "m:ss / m:ss" of the ticks played and the recording's length in ticks
// (60 a second, the rewind keys' second); minutes go past 59 as they come.
// A length that is an estimate is marked: "m:ss / ~m:ss".
void FormatReplayClock(char* out, size_t size, int32_t playedTicks, int32_t lengthTicks, int lengthCounted);

// The viewer's lines over the world while replayPlaying is set: "Replay
// End" (white, size 16, centred at (512, 240)) once played out, and the
// clock at the foot of the screen unless the HUD is hidden.
void DrawReplayProgress();
