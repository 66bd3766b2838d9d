// What the HUD layers share: the view of the frame (handed over by the main
// loop, which owns the camera), the few input switches the HUD reads, the
// team colours, the score list of the round-end pages, and the small helpers
// every layer uses to read replicated tables safely.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int HUD_SCREEN_WIDTH = 1024;
constexpr int HUD_SCREEN_HEIGHT = 576;
constexpr int HUD_TEAM_COLOURS = 3;
constexpr int HUD_PHONE_TEXT_SIZE = 16;
constexpr int HUD_MONEY_TEXT_SIZE = 32;

// Font slots the HUD selects.
constexpr int HUD_FONT_VCR = 0;
constexpr int HUD_FONT_OSD = 1;
constexpr int HUD_FONT_ROCKWELL = 2;

// Game modes and round states as the rules number them.
constexpr int32_t HUD_MODE_PRACTICE = 0;
constexpr int32_t HUD_MODE_RACE = 2;
constexpr int32_t HUD_MODE_ROUND = 3;
constexpr int32_t HUD_MODE_WORLD = 4;
constexpr int32_t HUD_MODE_ELIMINATOR = 5;
constexpr int32_t HUD_MODE_ESCORT = 6;
constexpr int32_t HUD_MODE_VERSUS = 7;
constexpr int32_t HUD_ROUND_WAITING = 1;
constexpr int32_t HUD_ROUND_RUNNING = 2;
constexpr int32_t HUD_ROUND_OVER = 3;

// Eliminator roles (held in Player.corporation in that mode).
constexpr int32_t HUD_ROLE_CIVILIAN = 0;
constexpr int32_t HUD_ROLE_ELIMINATOR = 1;
constexpr int32_t HUD_ROLE_PROTECTOR = 2;

// The frame's view and switches the HUD reads. The main loop fills the view
// before the HUD layers; the map and aim switches belong to the local input
// step, which sets them here.
struct HudView
{
    Vec3 cameraPosition;
    Mat3 cameraBasis;          // rows right, up, back
    float cameraFocalScale;    // 1 - zoom while the view follows the local human, else 1
    int32_t spectateTarget;    // the human a spectator watches, -1 none
    int32_t bigMapShown;       // the large map (C)
    int32_t mapToggleM;        // the small map (M)
    int32_t aimMode;           // the aim key is held
    int32_t versusMoveDelay;   // seconds a Versus round holds everyone at the start
};

extern HudView hudView;

// One listed player of a round-end page.
struct ScoreEntry
{
    int32_t player;
    int32_t worth;
};

constexpr int SCORE_LIST_SIZE = 256;

extern const float teamColours[HUD_TEAM_COLOURS][3];
extern ScoreEntry scoreList[SCORE_LIST_SIZE];
extern int32_t scoreListCount;
extern int32_t scoreboardMouseWasDown;     // the left button at the end of the last page draw
extern int32_t playerNetWorth[256];        // each listed player's worth as the last page drew it

// "%03d-%04d" of a phone number (both parts taken as unsigned).
void FormatPhoneNumber(char* out, int size, int32_t number);
// "$1,234,567": a dollar sign and the amount with comma groups.
void FormatMoney(char* out, int size, const char* prefix, int32_t amount);
// The player's name, or "" for an index outside 0..255.
const char* HudPlayerName(int player);
// True when the index names a player record in use.
bool HudPlayerInUse(int player);
// The human index of a player when it names a human in use, else -1.
int HudPlayerHuman(int player);
// True for a human index 0..255 in use.
bool HudHumanInUse(int human);
// True for an item index 0..1023 in use.
bool HudItemInUse(int item);
// The first item of a human's carrying slot, -1 when empty or out of range.
int HudSlotItem(int human, int slot);
// True when the item type is a gun (false outside the type table).
bool HudTypeIsGun(int type);
// True when the item type counts rounds or uses.
bool HudTypeHasCapacity(int type);
// The player's carrying-slot summary: count (0 outside 0..6) and first code.
int HudSummaryCount(int player, int slot);
int32_t HudSummaryCode(int player, int slot, int entry);

// Copies the local input step's map and aim switches into hudView (called
// by the main loop once per frame before the HUD layers).
void TakeHudInputSwitches();
// Every HUD table back to the start-up state.
void ResetHud();
