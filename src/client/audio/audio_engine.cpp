#include "audio/audio_engine.h"

#include <cstring>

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
}
