// The audio engine: the playback and capture devices, the mixer thread that
// feeds the playback device, and the device lists the options screen offers.
#pragma once

#include <cstdint>

constexpr int AUDIO_DEVICE_LIST_CAPACITY = 64;   // "Default" and 63 system devices
constexpr int AUDIO_DEVICE_NAME_SIZE = 512;

// SDL audio device ids of the open playback and capture devices; 0 none.
extern uint32_t outputDevice;
extern uint32_t inputDevice;

// The device lists: entry 0 "Default" (the system's default device), names
// of 512 bytes, the chosen entry and the entry currently open.
extern char outputDeviceNames[AUDIO_DEVICE_LIST_CAPACITY][AUDIO_DEVICE_NAME_SIZE];
extern char inputDeviceNames[AUDIO_DEVICE_LIST_CAPACITY][AUDIO_DEVICE_NAME_SIZE];
extern int32_t outputDeviceCount;
extern int32_t inputDeviceCount;
extern int32_t outputDeviceChoice;
extern int32_t inputDeviceChoice;
extern int32_t outputDeviceOpen;
extern int32_t inputDeviceOpen;

// Opens the playback and capture devices and starts the mixer; returns 1 when
// a playback device is open.
int ZDInitAudio();

// The playback callback: the mixed float stereo samples into the stream.
void ZDAudioCallback(void* user, uint8_t* stream, int length);
// Rebuilds both device lists as start-up does; the new capture count.
int32_t ZDRefreshAudioDevices();
// One mixing pass into the half of the double buffer the callback does not
// play next (nothing while audio is off or that half is still unplayed).
void ZDMixBlock();
// Closes capture, then playback, then stops and joins the mixer thread
// (before SDL quits).
void ZDCloseAudio();
// Reopens the playback (capture 0) or capture device when its list's choice
// differs from the entry open: by name, NULL for "Default".
void ZDApplyAudioDeviceChoice(int capture);
// Frames per playback callback as granted (1024 while audio is on).
extern int32_t blockFrames;

// The device ids and lists back to the start-up state (nothing open, only
// "Default" listed and chosen).
void ResetAudioDevices();
