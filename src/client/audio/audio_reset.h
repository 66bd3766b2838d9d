// The one reset of the audio folder.
#pragma once

// The device lists and the voice tables back to the start-up state.
void ResetAudioState();
