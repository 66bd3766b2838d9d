/*
 * Holds the program's settings as plain globals and sets them all back to zero on request. Having
 * static storage and no initialisers, they are already zero before any code runs, so the reset
 * below brings back exactly that start-up state.
 */
#include "foundation/settings_values.h"

#include <cstring>

int screenWidth;
int screenHeight;
int colorDepth;
int depthBits;
int stencilBits;
int fullscreen;
int joystick;
int soundEnabled;
int soundVolume;
int musicVolume;
int gamePort;
int serverMaxBytesPerSecond;
// Each text occupies a fixed array of SETTING_TEXT_SIZE bytes, terminating NUL included, so at
// most SETTING_TEXT_SIZE - 1 characters fit.
char playerName[SETTING_TEXT_SIZE];
char serverName[SETTING_TEXT_SIZE];
char adminPassword[SETTING_TEXT_SIZE];
char serverPassword[SETTING_TEXT_SIZE];
int gameType;
int invertMouse;
int maxNumOfPlayers;
int roundTime;
int setCpuAffinity;
int voiceChat;
int voiceHoldToTalk;
int voiceKey;
int voiceMouseButton;
int voiceMin;
int voiceBoost;
int help;
int occlusion;
int verticalSync;
int playerGender;
int playerHead;
int playerSkinColor;
int playerHairColor;
int playerHairStyle;
int playerEyeColor;
int manualHands;
int floatDepthBuffer;
int frameSmoothing;
int spriteModels;

int mouseSpeed;
float mouseLookScale;
int serverHasPassword;
int useServerAccounts;
int controlKeys[2];

// Works by naming each global in turn, so a setting added above needs its own line here or its old
// value survives the reset.
void ClearSettingsValues()
{
    screenWidth = 0;
    screenHeight = 0;
    colorDepth = 0;
    depthBits = 0;
    stencilBits = 0;
    fullscreen = 0;
    joystick = 0;
    soundEnabled = 0;
    soundVolume = 0;
    musicVolume = 0;
    gamePort = 0;
    serverMaxBytesPerSecond = 0;
    // The whole array is zeroed, not just its first byte, so no tail of a longer earlier name or
    // password stays behind the NUL.
    std::memset(playerName, 0, sizeof playerName);
    std::memset(serverName, 0, sizeof serverName);
    std::memset(adminPassword, 0, sizeof adminPassword);
    std::memset(serverPassword, 0, sizeof serverPassword);
    gameType = 0;
    invertMouse = 0;
    maxNumOfPlayers = 0;
    roundTime = 0;
    setCpuAffinity = 0;
    voiceChat = 0;
    voiceHoldToTalk = 0;
    voiceKey = 0;
    voiceMouseButton = 0;
    voiceMin = 0;
    voiceBoost = 0;
    help = 0;
    occlusion = 0;
    verticalSync = 0;
    playerGender = 0;
    playerHead = 0;
    playerSkinColor = 0;
    playerHairColor = 0;
    playerHairStyle = 0;
    playerEyeColor = 0;
    manualHands = 0;
    floatDepthBuffer = 0;
    frameSmoothing = 0;
    spriteModels = 0;
    mouseSpeed = 0;
    mouseLookScale = 0.0f;
    serverHasPassword = 0;
    useServerAccounts = 0;
    // sizeof covers both elements because controlKeys is an array here, not a pointer.
    std::memset(controlKeys, 0, sizeof controlKeys);
}
