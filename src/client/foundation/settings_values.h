#pragma once

// The values of config.txt as the whole program reads them: the 40 settings
// in file order and the values set or derived with them. They live below
// every folder because the drawing, the game tick, the gamepads, the audio
// and the network all read them; app/settings.cpp sets the defaults, loads
// and saves them, and the options menus change them.

constexpr int SETTING_TEXT_SIZE = 512;

// ---- The settings (keys in file order) ---------------------------------------

extern int screenWidth;             // "screenwidth="
extern int screenHeight;            // "screenheight="
extern int colorDepth;              // "colordepth="
extern int depthBits;               // "depthbits="
extern int stencilBits;             // "stencilbits="
extern int fullscreen;              // "fullscreen="
extern int joystick;                // "joystick="
extern int soundEnabled;            // "sound="
extern int soundVolume;             // "soundvolume="
extern int musicVolume;             // "musicvolume="
extern int gamePort;                // "port="
extern int serverMaxBytesPerSecond; // "servermaxbytespersecond="
extern char playerName[SETTING_TEXT_SIZE];     // "name="
extern char serverName[SETTING_TEXT_SIZE];     // "servername="
extern char adminPassword[SETTING_TEXT_SIZE];  // "adminpassword=" (never logged)
extern char serverPassword[SETTING_TEXT_SIZE]; // "serverpassword=" (never logged)
extern int gameType;                // "gametype="
extern int invertMouse;             // "invertmouse="
extern int maxNumOfPlayers;         // "maxnumofplayers="
extern int roundTime;               // "roundtime="
extern int setCpuAffinity;          // "setcpuaffinity="
extern int voiceChat;               // "voicechat=" (always 1)
extern int voiceHoldToTalk;         // "voiceholdtotalk="
extern int voiceKey;                // "voicekey="
extern int voiceMouseButton;        // "voicemb="
extern int voiceMin;                // "voicemin="
extern int voiceBoost;              // "voiceboost="
extern int help;                    // "help="
extern int occlusion;               // "occlusion="
extern int verticalSync;            // "verticalsync="
extern int playerGender;            // "playergender="
extern int playerHead;              // "playerhead="
extern int playerSkinColor;         // "playerskincolor="
extern int playerHairColor;         // "playerhaircolor="
extern int playerHairStyle;         // "playerhairstyle="
extern int playerEyeColor;          // "playereyecolor="
extern int manualHands;             // "manualhands="
extern int floatDepthBuffer;        // "floatdepthbuffer="
extern int frameSmoothing;          // "framesmoothing="
extern int spriteModels;            // "spritemodels="

// ---- Values set or derived with the settings ---------------------------------

extern int mouseSpeed;          // 100; no key
extern float mouseLookScale;    // 1.953125e-5 * mouseSpeed, negated when invertMouse (at load)
extern int serverHasPassword;   // 1 once serverPassword was seen non-empty; never cleared here
extern int useServerAccounts;   // 1 with the defaults
extern int controlKeys[2];      // scancodes 20 (Q) and 53 (grave accent)

// Every value above back to 0 / empty (the state before the defaults are set).
void ClearSettingsValues();

// The config.txt lines "maxnumofplayers=" and "roundtime=" were read from
// (0: not in the file), set by the settings loader: a server that takes
// either within its own range names the line in what it says.
extern int maxNumOfPlayersLine;
extern int roundTimeLine;
