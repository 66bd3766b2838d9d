// Stand-ins for the audio engine and voice chat until they land: silence,
// nothing captured, nothing routed or drawn. Each body is deleted when the
// real function of the same name is written (a second definition would not
// link); this file goes with the last of them.
#include <cstring>

#include "audio/audio_engine.h"
#include "audio/sound_scene.h"
#include "audio/voice.h"

// No devices are opened yet.
int ZDInitAudio() { return 0; }

void ZDAudioCallback(void*, uint8_t* stream, int length)
{
    if (stream != nullptr && length > 0)
        std::memset(stream, 0, (size_t)length);
}

void UpdateAudioScene(const Vec3*, const Mat3*, const Vec3*) {}

void ZDWriteCapture(void*, uint8_t*, int) {}
void CaptureVoice(int) {}
void DestroyVoiceCodec() {}
void UpdateProximityVoice(int, int) {}
void DrawVoiceIndicators() {}
