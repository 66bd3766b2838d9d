// Recording and playing replays.
#pragma once

// Replay playback feeds the next recorded frame.
void StepReplayPlayback();
