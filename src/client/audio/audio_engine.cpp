// The audio engine: devices, device lists, the double buffer between the
// playback callback and the mixer thread.
//
// Threads: the playback callback (SDL's audio thread) owns playHalf, the
// mixer thread owns mixHalf; a half is handed over through halfReady, so the
// callback never reads a half the mixer is writing (a late mixer costs a
// block of silence, never a torn block). Voices, slots, listener and gain
// are read by the mixer under the audio lock.
#include "audio/audio_engine.h"

#include <SDL.h>

#include <atomic>
#include <cstring>

#include "audio/hrtf.h"
#include "audio/mixer.h"
#include "audio/sound_slots.h"
#include "audio/voice.h"
#include "foundation/clear_table.h"
#include "foundation/debug_console.h"

// These ids are 0 while no device is open, and the start, close and device-switch functions test
// for that.
uint32_t outputDevice = 0;
uint32_t inputDevice = 0;

char outputDeviceNames[AUDIO_DEVICE_LIST_CAPACITY][AUDIO_DEVICE_NAME_SIZE] = {"Default"};
char inputDeviceNames[AUDIO_DEVICE_LIST_CAPACITY][AUDIO_DEVICE_NAME_SIZE] = {"Default"};
int32_t outputDeviceCount = 1;
int32_t inputDeviceCount = 1;
int32_t outputDeviceChoice;
int32_t inputDeviceChoice;
int32_t outputDeviceOpen;
int32_t inputDeviceOpen;
int32_t blockFrames;

namespace {

// Capacity of one half in stereo frames. A callback asks for BLOCK_FRAMES of them, 1024 * 2
// channels * 4 bytes = 8192 bytes.
constexpr int32_t MIX_HALF_FRAMES = 32768;
constexpr int32_t BLOCK_FRAMES = 1024;

SDL_sem* mixerSemaphore;
SDL_Thread* mixerThread;
std::atomic<int> mixerQuit{0};
// Gate for the mixer thread: ZDMixBlock does nothing while it is 0. It is raised only after
// mixerBlockFrames has been stored.
std::atomic<int> mixerOutputOn{0};
std::atomic<int> mixerBlockFrames{0};
std::atomic<int> playHalf{0};
std::atomic<int> mixHalf{0};
// 1 means the half holds a mixed block not yet played. The mixer sets it and the callback clears
// it as it takes the block.
std::atomic<int> halfReady[2];
float mixBuffer[2][MIX_HALF_FRAMES * 2];

// Rebuilds one list from scratch, with "Default" fixed at entry 0.
void FillDeviceList(int capture, char names[][AUDIO_DEVICE_NAME_SIZE], int32_t* count)
{
    std::memset(names, 0, sizeof(char) * AUDIO_DEVICE_LIST_CAPACITY * AUDIO_DEVICE_NAME_SIZE);
    std::strcpy(names[0], "Default");
    // SDL returns a negative number when it cannot list the devices; that counts as none.
    int n = SDL_GetNumAudioDevices(capture);
    if (n < 0)
        n = 0;
    // Further devices are left out: the menu lists 63 at most.
    if (n > AUDIO_DEVICE_LIST_CAPACITY - 1)
        n = AUDIO_DEVICE_LIST_CAPACITY - 1;
    // Counted apart from i because unnamed devices are skipped. List positions therefore need not
    // match SDL's indices, and devices are opened by name.
    int32_t kept = 1;
    for (int i = 0; i < n; i++) {
        const char* name = SDL_GetAudioDeviceName(i, capture);
        if (name == nullptr)
            continue;
        // Copies at most 511 bytes; the last byte stays 0 from the memset, so a longer name is cut
        // but still terminated.
        std::strncpy(names[kept], name, AUDIO_DEVICE_NAME_SIZE - 1);
        kept++;
    }
    *count = kept;
}

// Opens the device paused, as SDL does, so no callback runs until the caller unpauses it. A null
// name means the system default.
uint32_t OpenPlayback(const char* name)
{
    SDL_AudioSpec want, have;
    std::memset(&want, 0, sizeof want);
    std::memset(&have, 0, sizeof have);
    want.freq = AUDIO_RATE;
    want.format = AUDIO_F32LSB;
    want.channels = 2;
    want.samples = BLOCK_FRAMES;
    want.callback = ZDAudioCallback;
    // With 0 allowed changes SDL converts to the requested format itself, so the callback can
    // write float stereo at AUDIO_RATE.
    uint32_t id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (id == 0) {
        vl_debug_log("No playback device: %s (the game runs silently)", SDL_GetError());
        return 0;
    }
    blockFrames = have.samples;
    if (have.channels != 2 || have.samples != BLOCK_FRAMES) {
        vl_debug_log("Playback device refused: %d channels of %d frames granted", have.channels, have.samples);
        SDL_CloseAudioDevice(id);
        return 0;
    }
    return id;
}

uint32_t OpenCapture(const char* name)
{
    SDL_AudioSpec want, have;
    std::memset(&want, 0, sizeof want);
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = BLOCK_FRAMES;
    want.callback = ZDWriteCapture;
    return SDL_OpenAudioDevice(name, 1, &want, &have, 0);
}

// Sleeps until a callback posts, then mixes at most one block. The quit flag is tested right after
// waking, so posts still pending do not delay the end.
int ZDAudioThread(void*)
{
    while (true) {
        SDL_SemWait(mixerSemaphore);
        if (mixerQuit.load(std::memory_order_acquire))
            return 0;
        ZDMixBlock();
    }
}

void StartMixerThread()
{
    if (mixerThread != nullptr)
        return;
    mixerQuit.store(0);
    // Starts at 0, so the thread sleeps until the first callback or the post from ZDCloseAudio.
    mixerSemaphore = SDL_CreateSemaphore(0);
    if (mixerSemaphore == nullptr)
        return;
    mixerThread = SDL_CreateThread(ZDAudioThread, "zd_audio_updatethread", nullptr);
}

// Both indices start at half 0 with nothing ready. The first two callbacks play silence; the mixer
// fills half 0 after the first, and the third callback plays it.
void ResetDoubleBuffer()
{
    ZDClearTable(mixBuffer, sizeof mixBuffer);
    playHalf.store(0);
    mixHalf.store(0);
    halfReady[0].store(0);
    halfReady[1].store(0);
}

}  // namespace

int32_t ZDRefreshAudioDevices()
{
    FillDeviceList(0, outputDeviceNames, &outputDeviceCount);
    FillDeviceList(1, inputDeviceNames, &inputDeviceCount);
    return inputDeviceCount;
}

// Without a playback device the game continues silently and 0 is returned. The mixer thread may be
// running already, but it sleeps because nothing wakes it.
int ZDInitAudio()
{
    masterGain = MASTER_GAIN_START;
    ZDLoadHrtf();
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        vl_debug_log("SDL audio did not start: %s (the game runs silently)", SDL_GetError());
        return 0;
    }
    ZDRefreshAudioDevices();
    ResetDoubleBuffer();
    StartMixerThread();
    outputDevice = OpenPlayback(nullptr);
    mixerBlockFrames.store(blockFrames);
    // The first capture device the system lists, by name, while the list
    // shows "Default".
    const char* captureName = SDL_GetNumAudioDevices(1) > 0 ? SDL_GetAudioDeviceName(0, 1) : nullptr;
    inputDevice = captureName != nullptr ? OpenCapture(captureName) : 0;
    samplesPerUnit = SAMPLES_PER_UNIT;
    ResetMixer();
    if (outputDevice == 0)
        return 0;
    // Raised only once the block size and the mixer state are set, and before the device is
    // unpaused, so the first callback already finds the mixer enabled.
    mixerOutputOn.store(1, std::memory_order_release);
    SDL_PauseAudioDevice(outputDevice, 0);
    if (inputDevice != 0)
        SDL_PauseAudioDevice(inputDevice, 0);
    vl_debug_log("Sound started: playback in blocks of %d frames, %s", blockFrames,
                 inputDevice != 0 ? "voice capture open" : "no voice capture");
    return 1;
}

void ZDAudioCallback(void*, uint8_t* stream, int length)
{
    if (stream == nullptr || length <= 0)
        return;
    const int half = playHalf.load(std::memory_order_relaxed);
    const size_t bytes = (size_t)length < sizeof mixBuffer[0] ? (size_t)length : sizeof mixBuffer[0];
    // Taking the flag and clearing it in one step means a block is played once. The acquire pairs
    // with the mixer's release, so the samples are complete when copied.
    if (halfReady[half].exchange(0, std::memory_order_acquire))
        std::memcpy(stream, mixBuffer[half], bytes);
    else
        std::memset(stream, 0, bytes);
    if (bytes < (size_t)length)
        std::memset(stream + bytes, 0, (size_t)length - bytes);
    // The index is switched before the post, so the woken mixer sees that the half just played is
    // free. It advances after a silent block too.
    playHalf.store(1 - half, std::memory_order_release);
    if (mixerSemaphore != nullptr)
        SDL_SemPost(mixerSemaphore);
}

void ZDMixBlock()
{
    const int n = mixerBlockFrames.load(std::memory_order_relaxed);
    const int half = mixHalf.load(std::memory_order_relaxed);
    // Equal indices mean the callback is due to play this half next, so the mixer leaves it alone
    // until the index has moved on.
    if (!mixerOutputOn.load(std::memory_order_acquire) || half == playHalf.load(std::memory_order_acquire))
        return;
    if (n < 1 || n > VOICE_OUT_FRAMES)
        return;
    ZDMixFrames(mixBuffer[half], n);
    // Published only after the samples are written; the release order makes them visible to a
    // callback that sees the flag.
    halfReady[half].store(1, std::memory_order_release);
    mixHalf.store(1 - half, std::memory_order_relaxed);
}

void ZDCloseAudio()
{
    // The devices go first: once SDL has closed one its callback no longer runs, so nothing can
    // post to the semaphore destroyed below. A second call finds everything cleared and does
    // nothing.
    if (inputDevice > 0)
        SDL_CloseAudioDevice(inputDevice);
    if (outputDevice > 0)
        SDL_CloseAudioDevice(outputDevice);
    inputDevice = 0;
    outputDevice = 0;
    mixerOutputOn.store(0, std::memory_order_release);
    if (mixerThread != nullptr) {
        // The flag is set before the post, so the thread sees it on waking. It must be joined
        // before its semaphore is destroyed.
        mixerQuit.store(1, std::memory_order_release);
        SDL_SemPost(mixerSemaphore);
        SDL_WaitThread(mixerThread, nullptr);
        mixerThread = nullptr;
    }
    if (mixerSemaphore != nullptr) {
        SDL_DestroySemaphore(mixerSemaphore);
        mixerSemaphore = nullptr;
    }
}

void ZDApplyAudioDeviceChoice(int capture)
{
    int32_t* choice = capture ? &inputDeviceChoice : &outputDeviceChoice;
    int32_t* open = capture ? &inputDeviceOpen : &outputDeviceOpen;
    uint32_t* device = capture ? &inputDevice : &outputDevice;
    const int32_t count = capture ? inputDeviceCount : outputDeviceCount;
    if (*choice == *open)
        return;
    // Stops new mixing passes while the playback device is replaced; it is raised again only if
    // the new device opens.
    if (!capture)
        mixerOutputOn.store(0, std::memory_order_release);
    if (*device != 0) {
        SDL_PauseAudioDevice(*device, 1);
        SDL_CloseAudioDevice(*device);
        *device = 0;
    }
    const char* name = nullptr;
    // Choice 0 or one outside the current list leaves the name null, which opens the system
    // default.
    if (*choice > 0 && *choice < count && *choice < AUDIO_DEVICE_LIST_CAPACITY)
        name = capture ? inputDeviceNames[*choice] : outputDeviceNames[*choice];
    if (capture) {
        *device = OpenCapture(name);
    } else {
        *device = OpenPlayback(name);
        // Stored before the mixer is enabled again, so its next pass uses the new device's block
        // size.
        mixerBlockFrames.store(blockFrames);
        if (*device != 0)
            mixerOutputOn.store(1, std::memory_order_release);
    }
    if (*device != 0)
        SDL_PauseAudioDevice(*device, 0);
    *open = *choice;
}

// Forgets the ids without closing anything, so open devices have to go through ZDCloseAudio first.
void ResetAudioDevices()
{
    outputDevice = 0;
    inputDevice = 0;
    std::memset(outputDeviceNames, 0, sizeof outputDeviceNames);
    std::memset(inputDeviceNames, 0, sizeof inputDeviceNames);
    std::strcpy(outputDeviceNames[0], "Default");
    std::strcpy(inputDeviceNames[0], "Default");
    outputDeviceCount = 1;
    inputDeviceCount = 1;
    outputDeviceChoice = 0;
    inputDeviceChoice = 0;
    outputDeviceOpen = 0;
    inputDeviceOpen = 0;
    blockFrames = 0;
}
