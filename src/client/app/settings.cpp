// config.txt: defaults, load, the values limited on load, and save.
#include "app/settings.h"

#include "app/app_main.h"
#include "app/menu_screens.h"
#include "app/rule_files.h"
#include "app/settings_check.h"
#include "draw/view.h"
#include "foundation/clamp.h"
#include "foundation/debug_console.h"
#include "foundation/game_random.h"
#include "foundation/input_state.h"
#include "foundation/platform.h"
#include "foundation/safe_file.h"
#include "foundation/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The keys of the file in order, each with its variable. Rows 13 to 16 are
// texts; every other row is an integer.
struct ConfigRow {
    const char* key;
    int* value;        // integer rows
    char* text;        // text rows
    int readSize;      // text rows: bytes kept on reading, NUL included
};

const ConfigRow CONFIG_ROWS[CONFIG_KEY_COUNT] = {
    {"screenwidth=", &screenWidth, nullptr, 0},
    {"screenheight=", &screenHeight, nullptr, 0},
    {"colordepth=", &colorDepth, nullptr, 0},
    {"depthbits=", &depthBits, nullptr, 0},
    {"stencilbits=", &stencilBits, nullptr, 0},
    {"fullscreen=", &fullscreen, nullptr, 0},
    {"joystick=", &joystick, nullptr, 0},
    {"sound=", &soundEnabled, nullptr, 0},
    {"soundvolume=", &soundVolume, nullptr, 0},
    {"musicvolume=", &musicVolume, nullptr, 0},
    {"port=", &gamePort, nullptr, 0},
    {"servermaxbytespersecond=", &serverMaxBytesPerSecond, nullptr, 0},
    {"name=", nullptr, playerName, PLAYER_NAME_READ_SIZE},
    {"servername=", nullptr, serverName, SETTING_TEXT_READ_SIZE},
    {"adminpassword=", nullptr, adminPassword, SETTING_TEXT_READ_SIZE},
    {"serverpassword=", nullptr, serverPassword, SETTING_TEXT_READ_SIZE},
    {"gametype=", &gameType, nullptr, 0},
    {"invertmouse=", &invertMouse, nullptr, 0},
    {"maxnumofplayers=", &maxNumOfPlayers, nullptr, 0},
    {"roundtime=", &roundTime, nullptr, 0},
    {"setcpuaffinity=", &setCpuAffinity, nullptr, 0},
    {"voicechat=", &voiceChat, nullptr, 0},
    {"voiceholdtotalk=", &voiceHoldToTalk, nullptr, 0},
    {"voicekey=", &voiceKey, nullptr, 0},
    {"voicemb=", &voiceMouseButton, nullptr, 0},
    {"voicemin=", &voiceMin, nullptr, 0},
    {"voiceboost=", &voiceBoost, nullptr, 0},
    {"help=", &help, nullptr, 0},
    {"occlusion=", &occlusion, nullptr, 0},
    {"verticalsync=", &verticalSync, nullptr, 0},
    {"playergender=", &playerGender, nullptr, 0},
    {"playerhead=", &playerHead, nullptr, 0},
    {"playerskincolor=", &playerSkinColor, nullptr, 0},
    {"playerhaircolor=", &playerHairColor, nullptr, 0},
    {"playerhairstyle=", &playerHairStyle, nullptr, 0},
    {"playereyecolor=", &playerEyeColor, nullptr, 0},
    {"manualhands=", &manualHands, nullptr, 0},
    {"floatdepthbuffer=", &floatDepthBuffer, nullptr, 0},
    {"framesmoothing=", &frameSmoothing, nullptr, 0},
    {"spritemodels=", &spriteModels, nullptr, 0},
};

constexpr int FIRST_TEXT_ROW = 12;   // "name="
constexpr int LAST_TEXT_ROW = 15;    // "serverpassword="

// Looks: each default is a random value modulo the number of choices.
constexpr int LOOKS_CHOICES[6] = {2, 5, 6, 12, 9, 8};
int* const LOOKS_SETTINGS[6] = {&playerGender, &playerHead, &playerSkinColor,
                                &playerHairColor, &playerHairStyle, &playerEyeColor};

constexpr int PLAYER_NAME_NUMBER_MASK = 511;
constexpr int PROFILE_PATH_SIZE = 1024;

// profileDir + "/" + name into out; 0 when it does not fit.
int ProfilePath(char* out, int size, const char* name)
{
    int n = std::snprintf(out, (size_t)size, "%s/%s", profileDir, name);
    return n > 0 && n < size;
}

void CopyText(char* out, const char* text)
{
    std::snprintf(out, SETTING_TEXT_SIZE, "%s", text);
}

} // namespace

const char* const CONFIG_KEYS[CONFIG_KEY_COUNT] = {
    "screenwidth=", "screenheight=", "colordepth=", "depthbits=", "stencilbits=", "fullscreen=",
    "joystick=", "sound=", "soundvolume=", "musicvolume=", "port=", "servermaxbytespersecond=",
    "name=", "servername=", "adminpassword=", "serverpassword=", "gametype=", "invertmouse=",
    "maxnumofplayers=", "roundtime=", "setcpuaffinity=", "voicechat=", "voiceholdtotalk=", "voicekey=",
    "voicemb=", "voicemin=", "voiceboost=", "help=", "occlusion=", "verticalsync=",
    "playergender=", "playerhead=", "playerskincolor=", "playerhaircolor=", "playerhairstyle=",
    "playereyecolor=", "manualhands=", "floatdepthbuffer=", "framesmoothing=", "spritemodels=",
};

int MakeAdminPassword(char* out, int size)
{
    if (!out || size < ADMIN_PASSWORD_RANDOM_BYTES * 2 + 1)
        return 0;
    out[0] = 0;
    unsigned char bytes[ADMIN_PASSWORD_RANDOM_BYTES];
    int have = 0;
    while (have < ADMIN_PASSWORD_RANDOM_BYTES) {
        ssize_t n = getrandom(bytes + have, (size_t)(ADMIN_PASSWORD_RANDOM_BYTES - have), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        have += (int)n;
    }
    if (have < ADMIN_PASSWORD_RANDOM_BYTES) {
        // Kernels without getrandom: the same source through its device.
        int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            have = 0;
            while (have < ADMIN_PASSWORD_RANDOM_BYTES) {
                ssize_t n = read(fd, bytes + have, (size_t)(ADMIN_PASSWORD_RANDOM_BYTES - have));
                if (n <= 0) {
                    if (n < 0 && errno == EINTR)
                        continue;
                    break;
                }
                have += (int)n;
            }
            close(fd);
        }
    }
    if (have < ADMIN_PASSWORD_RANDOM_BYTES)
        return 0;
    for (int i = 0; i < ADMIN_PASSWORD_RANDOM_BYTES; i++) {
        out[i * 2] = "0123456789abcdef"[bytes[i] >> 4];
        out[i * 2 + 1] = "0123456789abcdef"[bytes[i] & 15];
    }
    out[ADMIN_PASSWORD_RANDOM_BYTES * 2] = 0;
    std::memset(bytes, 0, sizeof bytes);
    return 1;
}

void SetDefaultSettings()
{
    screenWidth = DEFAULT_SCREEN_WIDTH;
    screenHeight = DEFAULT_SCREEN_HEIGHT;
    colorDepth = DEFAULT_COLOR_DEPTH;
    depthBits = DEFAULT_DEPTH_BITS;
    joystick = 1;
    stencilBits = DEFAULT_STENCIL_BITS;
    fullscreen = 0;
    soundEnabled = 1;
    gamePort = DEFAULT_GAME_PORT;
    serverMaxBytesPerSecond = 500000;
    soundVolume = 80;
    musicVolume = 80;
    roundTime = 10;
    maxNumOfPlayers = 16;
    mouseSpeed = 100;

    // The default name's number and the looks come from the game's generator
    // seeded with the time, as they always have.
    uint32_t seconds = (uint32_t)std::time(nullptr);
    vl_srand(seconds);
    int r = vl_rand();
    std::snprintf(playerName, SETTING_TEXT_SIZE, "Agent %d", r & PLAYER_NAME_NUMBER_MASK);

    gameType = DEFAULT_GAME_TYPE;
    CopyText(serverName, "Velmora Server");

    // The administrator password guards the host's chat commands, so it comes
    // from the kernel's random source, never from the clock-seeded generator.
    // The generator is still seeded and drawn once here so that the looks
    // below get the values they always got.
    vl_srand(seconds);
    (void)vl_rand();
    MakeAdminPassword(adminPassword, SETTING_TEXT_SIZE);

    voiceMin = 1024;
    voiceChat = 1;
    voiceHoldToTalk = 1;
    voiceKey = DEFAULT_VOICE_KEY;
    serverPassword[0] = 0;
    useServerAccounts = 1;
    voiceBoost = 100;
    help = 1;
    occlusion = 1;
    floatDepthBuffer = 1;
    reverseDepth = 1;
    verticalSync = 1;
    setCpuAffinity = 1;

    for (int i = 0; i < 6; i++)
        *LOOKS_SETTINGS[i] = vl_rand() % LOOKS_CHOICES[i];

    manualHands = 0;
    frameSmoothing = 1;
    spriteModels = 1;
    controlKeys[0] = 20;
    controlKeys[1] = 53;
}

namespace {

// The line of each key in the file just loaded (0: not in it), for the lines
// about values brought into range.
int loadedLine[CONFIG_KEY_COUNT];

int LineOf(const int* setting)
{
    for (int i = 0; i < CONFIG_KEY_COUNT; i++)
        if (CONFIG_ROWS[i].value == setting)
            return loadedLine[i];
    return 0;
}

int TextLineOf(const char* text)
{
    for (int i = 0; i < CONFIG_KEY_COUNT; i++)
        if (CONFIG_ROWS[i].text == text)
            return loadedLine[i];
    return 0;
}

// 1 when the last load found no adminpassword= line and drew a new one.
int adminPasswordDrawn;

const char* KeyOf(const int* setting)
{
    for (const ConfigRow& row : CONFIG_ROWS)
        if (row.value == setting)
            return row.key;
    return "";
}

} // namespace

void ClampLoadedSettings()
{
    // Values are kept as read, with three kinds of exception where the value
    // as read would break the program: each is told with its line.
    if (gameType != 3 && gameType != 4 && gameType != 5 && gameType != 7) {
        NoteSettingsLine(CONFIG_FILE_NAME, LineOf(&gameType),
                         "gametype=%d is not a mode a host can start; %d is used", gameType, DEFAULT_GAME_TYPE);
        gameType = DEFAULT_GAME_TYPE;
    }
    ClampVideoSettings();
    // A socket's port is 16 bits: another value would open another port.
    if (gamePort < GAME_PORT_MIN || gamePort > GAME_PORT_MAX) {
        NoteSettingsLine(CONFIG_FILE_NAME, LineOf(&gamePort), "port=%d is not a port (%d..%d); %d is used", gamePort,
                         GAME_PORT_MIN, GAME_PORT_MAX, DEFAULT_GAME_PORT);
        gamePort = DEFAULT_GAME_PORT;
    }
    // The round length in minutes is multiplied into ticks.
    LimitSetting(CONFIG_FILE_NAME, LineOf(&roundTime), "roundtime=", &roundTime, ROUND_MINUTES_MIN,
                 ROUND_MINUTES_LOAD_MAX, "a round must last and its ticks fit a number");
    // The looks select models and are packed into bit fields.
    for (int i = 0; i < 6; i++)
        LimitSetting(CONFIG_FILE_NAME, LineOf(LOOKS_SETTINGS[i]), KeyOf(LOOKS_SETTINGS[i]), LOOKS_SETTINGS[i], 0,
                     LOOKS_CHOICES[i] - 1, "the character menu's choices");
}

// [SECTION] Video settings

namespace {

// The settings that decide whether a window and its GL context can be made.
struct VideoSetting {
    const char* key;
    int* value;
    int low;
    int high;
    int defaultValue;
};

const VideoSetting VIDEO_SETTINGS[VIDEO_SETTING_COUNT] = {
    {"screenwidth", &screenWidth, SCREEN_WIDTH_MIN, SCREEN_SIZE_MAX, DEFAULT_SCREEN_WIDTH},
    {"screenheight", &screenHeight, SCREEN_HEIGHT_MIN, SCREEN_SIZE_MAX, DEFAULT_SCREEN_HEIGHT},
    {"colordepth", &colorDepth, COLOR_DEPTH_MIN, COLOR_DEPTH_MAX, DEFAULT_COLOR_DEPTH},
    {"depthbits", &depthBits, DEPTH_BITS_MIN, DEPTH_BITS_MAX, DEFAULT_DEPTH_BITS},
    {"stencilbits", &stencilBits, 0, STENCIL_BITS_MAX, DEFAULT_STENCIL_BITS},
};

} // namespace

void ClampVideoSettings()
{
    char key[32];
    for (const VideoSetting& v : VIDEO_SETTINGS) {
        std::snprintf(key, sizeof key, "%s=", v.key);
        LimitSetting(CONFIG_FILE_NAME, LineOf(v.value), key, v.value, v.low, v.high, "what a window can have");
    }
}

int ResetVideoSettingsToDefaults(char* out, int size)
{
    int used = 0;
    int replaced = 0;
    if (out && size > 0)
        out[0] = 0;
    for (const VideoSetting& v : VIDEO_SETTINGS) {
        if (*v.value == v.defaultValue)
            continue;
        if (out && used < size) {
            int n = std::snprintf(out + used, (size_t)(size - used), "%s%s=%d -> %d", replaced ? ", " : "", v.key,
                                  *v.value, v.defaultValue);
            if (n > 0)
                used += n;
        }
        *v.value = v.defaultValue;
        replaced++;
    }
    return replaced;
}

namespace {

void LoadConfig()
{
    SetDefaultSettings();
    ResetSettingsFiles();

    char path[PROFILE_PATH_SIZE];
    const bool named = ProfilePath(path, sizeof path, CONFIG_FILE_NAME);
    LoadSettingsFile(SETTINGS_FILE_CONFIG, named ? path : nullptr, CONFIG_FILE_NAME, CONFIG_KEYS, CONFIG_KEY_COUNT);

    for (int i = 0; i < FIRST_TEXT_ROW; i++)
        loadedLine[i] = ReadSettingInt(CONFIG_FILE_NAME, CONFIG_ROWS[i].key, CONFIG_ROWS[i].value);
    for (int i = FIRST_TEXT_ROW; i <= LAST_TEXT_ROW; i++)
        loadedLine[i] = ReadSettingText(CONFIG_FILE_NAME, CONFIG_ROWS[i].key, CONFIG_ROWS[i].text,
                                        CONFIG_ROWS[i].readSize);
    if (serverPassword[0])
        serverHasPassword = 1;
    for (int i = LAST_TEXT_ROW + 1; i < CONFIG_KEY_COUNT; i++)
        loadedLine[i] = ReadSettingInt(CONFIG_FILE_NAME, CONFIG_ROWS[i].key, CONFIG_ROWS[i].value);
    // A file without the line (the first start) keeps the password drawn
    // by the defaults above; SaveNewAdminPassword writes it at once.
    adminPasswordDrawn = TextLineOf(adminPassword) == 0 && adminPassword[0] != 0;
    maxNumOfPlayersLine = LineOf(&maxNumOfPlayers);
    roundTimeLine = LineOf(&roundTime);
    // Proximity voice is always on, whatever the file says.
    voiceChat = 1;

    ClampLoadedSettings();

    double scale = 1.953125e-5 * (double)mouseSpeed;
    mouseLookScale = (float)scale;
    if (invertMouse)
        mouseLookScale = -mouseLookScale;

    SerializeWorldConfig(0);
    SerializeRoundConfig(0);
    SerializeVersusConfig(0);
    // The modes, the reset and the money rules read their own copies.
    CopyRuleSettingsToReset();
}

// 1 when config.txt was written.
int SaveConfig()
{
    colorDepth = displayRequest.colorBits;
    depthBits = displayRequest.depthBits;
    stencilBits = displayRequest.stencilBits;
    fullscreen = fullscreenActive;

    char path[PROFILE_PATH_SIZE];
    if (!ProfilePath(path, sizeof path, CONFIG_FILE_NAME))
        return 0;
    // A file that could not be read whole and not be kept aside stays as it
    // is; the rule files go with it.
    if (!SettingsFileMaySave(SETTINGS_FILE_CONFIG)) {
        vl_debug_log("%s is not saved this run, nor are the rule files", CONFIG_FILE_NAME);
        return 0;
    }
    // Built in memory and saved whole, readable by its owner only since it
    // holds the passwords: a full disk keeps the old file, never an empty
    // one that would bring a new name and password at the next start.
    SaveStream out;
    FILE* file = ZDBeginSaveStream(&out);
    for (int i = 0; i < FIRST_TEXT_ROW; i++)
        SerializeConfigInt(CONFIG_ROWS[i].value, CONFIG_ROWS[i].key, file, 1);
    for (int i = FIRST_TEXT_ROW; i <= LAST_TEXT_ROW; i++)
        SerializeConfigString(CONFIG_ROWS[i].text, CONFIG_ROWS[i].key, SETTING_TEXT_SIZE, file, 1);
    if (serverPassword[0])
        serverHasPassword = 1;
    for (int i = LAST_TEXT_ROW + 1; i < CONFIG_KEY_COUNT; i++) {
        SerializeConfigInt(CONFIG_ROWS[i].value, CONFIG_ROWS[i].key, file, 1);
        if (CONFIG_ROWS[i].value == &voiceChat)
            voiceChat = 1;
    }
    // When config.txt could not be replaced, the rule files are not written
    // either: the two stay from one run.
    if (!ZDFinishSaveStream(&out, path, SAVE_MODE_PRIVATE))
        return 0;

    SerializeWorldConfig(1);
    SerializeRoundConfig(1);
    SerializeVersusConfig(1);
    return 1;
}

} // namespace

void SaveNewAdminPassword()
{
    if (!adminPasswordDrawn)
        return;
    adminPasswordDrawn = 0;
    char path[PROFILE_PATH_SIZE];
    // A damaged file stays as it is until the exit's save, as its note says.
    if (!ProfilePath(path, sizeof path, CONFIG_FILE_NAME) || !SettingsFileReadWhole(SETTINGS_FILE_CONFIG))
        return;
    // The password itself is never logged: the admin reads it from the file.
    if (SaveConfig())
        vl_debug_log("A new admin password was drawn and written to %s (adminpassword=)", path);
}

void SerializeConfig(int saving)
{
    if (saving)
        SaveConfig();
    else
        LoadConfig();
}
