// The player table and the bot spawn slots. Every simulation table follows
// one convention: a fixed array of records that live for the whole run;
// each record starts with an int32 in-use word; a claim scans from index 0
// for the first free record, clears everything but the in-use word, sets it
// and stores the creation values; a full table gives -1 and changes nothing.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_PLAYERS = 256;
constexpr int MAX_BOT_SPAWN_SLOTS = 1024;
constexpr int PLAYER_COMMAND_RING_SIZE = 64;
constexpr int PLAYER_NAME_SIZE = 32;
constexpr int PLAYER_APPEARANCE_COUNT = 10;
constexpr int PLAYER_PHONE_MENU_SIZE = 64;
constexpr int PLAYER_HANDS_SUMMARY_SLOTS = 7;
constexpr int PLAYER_SAVED_INVENTORY_RECORDS = 8;
constexpr int PLAYER_SAVED_INVENTORY_WORDS = 25;
constexpr int MAX_BOT_WAYPOINTS = 64;

constexpr int32_t PLAYER_START_MONEY = 50000;
constexpr int32_t CORPORATION_BOTS = 7;
constexpr int32_t CORPORATION_NONE = 17;
// Player.menu value of the team choice.
constexpr int32_t PLAYER_MENU_TEAM_CHOICE = 2;

// Player.inputs slots. Their meaning depends on Player.controlMode: on foot
// (1), in a car or passenger seat (2), or driving another vehicle (3).
constexpr int PLAYER_INPUT_COUNT = 9;
constexpr int PLAYER_INPUT_DOOR_ANGLE = 0;     // on foot: yaw of a held door
constexpr int PLAYER_INPUT_STRAFE = 1;         // on foot: -1 left .. +1 right
constexpr int PLAYER_INPUT_FORWARD = 3;        // on foot: -1 back .. +1 forward
constexpr int PLAYER_INPUT_AIM_YAW = 4;        // on foot: aim yaw from the aim base
constexpr int PLAYER_INPUT_AIM_PITCH = 5;      // on foot: aim pitch, positive down
constexpr int PLAYER_INPUT_PENDING_YAW = 6;    // on foot: look yaw still to drain into the aim
constexpr int PLAYER_INPUT_PENDING_PITCH = 7;  // on foot: look pitch still to drain into the aim
constexpr int PLAYER_INPUT_AIM_BASE_SEEN = 8;  // on foot: the human's aim base last compensated
constexpr int PLAYER_INPUT_LEVER_COLUMN = 0;   // car: gear lever column 0..2
constexpr int PLAYER_INPUT_STEERING = 1;       // car: -0.75 .. 0.75
constexpr int PLAYER_INPUT_LEVER_ROW = 2;      // car: gear lever row -1, 0, 1
constexpr int PLAYER_INPUT_THROTTLE = 3;       // car: -1 .. 1, negative brakes
constexpr int PLAYER_INPUT_LOOK_YAW = 4;       // car and helicopter: look yaw
constexpr int PLAYER_INPUT_LOOK_PITCH = 5;     // car and helicopter: look pitch
constexpr int PLAYER_INPUT_CYCLIC_PITCH = 0;   // helicopter: negated vertical cyclic
constexpr int PLAYER_INPUT_TAIL_ROTOR = 1;     // helicopter: -1, 0, 1
constexpr int PLAYER_INPUT_CYCLIC_ROLL = 2;    // helicopter: horizontal cyclic
constexpr int PLAYER_INPUT_COLLECTIVE = 3;     // helicopter: -1 .. 1
// Player.aimInputs slots: the decaying sums of mouse motion.
constexpr int PLAYER_AIM_INPUT_COUNT = 2;
constexpr int PLAYER_AIM_SWING_X = 0;
constexpr int PLAYER_AIM_SWING_Y = 1;
constexpr int PLAYER_MENU_TEXT_SIZE = 16;

// Player.controlFlags bits, rebuilt by the controls every frame.
constexpr int32_t PLAYER_CONTROL_FIRE = 0x1;           // left button (the fire latch)
constexpr int32_t PLAYER_CONTROL_FREE_LOOK = 0x2;      // on foot: free look; car: gear lever held
constexpr int32_t PLAYER_CONTROL_SPACE = 0x4;          // jump / hand brake
constexpr int32_t PLAYER_CONTROL_CROUCH = 0x8;         // Left Ctrl
constexpr int32_t PLAYER_CONTROL_SECOND_HAND = 0x10;   // Left Shift: the second hand is active
constexpr int32_t PLAYER_CONTROL_AIM = 0x20;           // aim mode
constexpr int32_t PLAYER_CONTROL_SLOT_1 = 0x40;        // slot keys 1..4 of a player without a human
constexpr int32_t PLAYER_CONTROL_SLOT_2 = 0x80;
constexpr int32_t PLAYER_CONTROL_SLOT_3 = 0x100;
constexpr int32_t PLAYER_CONTROL_SLOT_4 = 0x200;
constexpr int32_t PLAYER_CONTROL_USE = 0x800;          // E: use, enter or leave
constexpr int32_t PLAYER_CONTROL_RELOAD = 0x1000;      // R
constexpr int32_t PLAYER_CONTROL_SWAP = 0x2000;        // F
constexpr int32_t PLAYER_CONTROL_DELETE = 0x40000;     // Delete
constexpr int32_t PLAYER_CONTROL_HANG = 0x80000;       // Z
// Developer pose key (the developer key step only): the steered links into
// the bones of this player's human are held to small turns in the physics.
constexpr int32_t PLAYER_CONTROL_DEBUG_POSE = 0x100000;

// One command sent from a player's client to the hosting program.
struct PlayerCommand
{
    int32_t kind;      // 0 menu choice, 1 text, 2 held-item input, 3 hand action, 4 ban, 5 rating
    int32_t a;
    int32_t b;
    int32_t c;
    int32_t d;
    char text[64];
};

struct PlayerHandsSummary
{
    int32_t count;
    int32_t codes[8];  // item type in the low byte, state bits above
};

struct PlayerPhoneMenuEntry
{
    int32_t code;      // action in the low 16 bits, argument in the high 16; -1 the shown tab
    char text[64];     // NUL-terminated label
    int32_t value;     // the price shown with the entry
};


struct PlayerLookPoint
{
    Vec3 offset;
    Vec3 scale;
};

struct Player
{
    int32_t inUse;
    char name[PLAYER_NAME_SIZE];   // byte 31 is always NUL
    int32_t phoneNumber;
    int32_t isAdmin;
    int32_t adminAttempts;
    int32_t accountIndex;
    int32_t money;
    int32_t corporationFunds;
    int32_t budget;
    int32_t score;
    int32_t crimePoints;
    int32_t godMode;
    int32_t corporation;           // 0..5; CORPORATION_BOTS; CORPORATION_NONE
    int32_t shares;
    int32_t humanIndex;
    float inputs[PLAYER_INPUT_COUNT];          // by PLAYER_INPUT_* slot
    float aimInputs[PLAYER_AIM_INPUT_COUNT];   // the mouse swing, by PLAYER_AIM_SWING_*
    int32_t controlFlags;                      // PLAYER_CONTROL_* bits
    float scale;
    float zoom;        // aiming zoom: 0, 0.0625 or 0.5 (set by the aiming controls)
    int32_t talking;   // 1 while this player's voice is being transmitted
    int32_t menu;
    int32_t menuChoice;
    int32_t commandWrite;
    int32_t commandRead;
    PlayerCommand commands[PLAYER_COMMAND_RING_SIZE];
    PlayerHandsSummary handsSummary[PLAYER_HANDS_SUMMARY_SLOTS];
    int32_t savedInventory[PLAYER_SAVED_INVENTORY_RECORDS][PLAYER_SAVED_INVENTORY_WORDS];
    int32_t phoneMenuCount;
    PlayerPhoneMenuEntry phoneMenu[PLAYER_PHONE_MENU_SIZE];
    // A private word of the owning player's display: the game reset clears
    // it and the state message carries its low 8 bits to his client.
    int32_t resetWord;
    int32_t isBot;
    // Bot control memory: the spawn-kind flag, the mark and the aim and path
    // words (their meaning belongs to the bot control; the targets a bot
    // keeps are the vehicles' bot memory).
    int32_t botFlags;
    int32_t botMark;
    int32_t botWords[16];
    PlayerLookPoint lookPoints[2];
    int32_t appearance[PLAYER_APPEARANCE_COUNT];
    char echoText[64];
    // Game rules words: the respawn wait, the control mode the controls set
    // (0 no living human, 1 on foot, 2 in a car or passenger seat, 3 driving
    // another vehicle), the aim state, last step's flags, the health the HUD
    // shows, the wait between commands, the mode's role, and the practice
    // opponent's route.
    int32_t respawnDelay;
    int32_t controlMode;
    int32_t aimState;
    int32_t previousControlFlags;
    int32_t healthShown;
    int32_t commandDelay;
    int32_t role;
    int32_t botTarget;
    int32_t routeState;
    int32_t routeCount;
    Vec3 routePoint;
    // The session's words: the account's id at the master server, 1 while
    // the player's client is connected, and the pair of words of the server
    // id the host's player chose (kept for the account file).
    int32_t accountId;
    int32_t connected;
    uint32_t idPair[2];
    // Round, team-mode and World rules words: ready for the next game, the
    // team's manager, the wait before another team change, the purchase
    // counters of the current period (items bought in shops and at the
    // base, cars bought at dealers, $5 and $10 bills drawn from banks), the
    // race progress, when a mission bot leaves (worldClock, 0 never), its
    // mission, and the body kept over the end of a World day. The suit and
    // necklace bought in shops are his look words PLAYER_LOOK_CLOTHING and
    // PLAYER_LOOK_NECKLACE, so that his next body and every client see them.
    int32_t ready;
    int32_t isManager;
    int32_t teamChangeDelay;
    int32_t shopPurchases;
    int32_t carPurchases;
    int32_t phonePurchases;
    int32_t checkpointsPassed;
    int32_t checkpointMask;
    int32_t raceTime;
    int32_t leaveTime;
    int32_t missionExpiry;
    int32_t missionSerial;
    // Where he stood when the last World day ended: valid flag, place,
    // heading, the vehicle index at saving time (-1 on foot) and its seat.
    int32_t savedValid;
    Vec3 savedPosition;
    float savedHeading;
    int32_t savedVehicle;
    int32_t savedSeat;
    int32_t shopBuilding;  // the shop building the player stands in, -1 none
    // Bot patrol words: pursuer flag, the waypoint walked to and the loop,
    // and the ticks spent in a wreck.
    int32_t botPursues;
    int32_t botWaypoint;
    int32_t botWaypointCount;
    Vec3 botWaypoints[MAX_BOT_WAYPOINTS];
    int32_t botWreckTicks;
    // The local controls' words: movement mode (0 run, 1 walk, 2 aim), the
    // zoom the mode or the wheel asks for, the item of the active hand last
    // frame, the aim-mode look pitch (this machine only), last frame's
    // control mode, the pad's gear (0 drive, -1 reverse) and the text that
    // goes with a menu choice.
    int32_t moveMode;
    float zoomTarget;
    int32_t lastHeldItem;
    float lookPitchTarget;
    int32_t prevControlMode;
    int32_t padGear;
    char menuText[PLAYER_MENU_TEXT_SIZE];
    // The carrying slot (2..6, pockets 1..5) the hands panel shows as
    // chosen, with a larger number; 0 none. Nothing chooses one yet.
    int32_t selectedPocket;
};

// The Player.appearance words, in record order (the order the player-info
// event carries them): the character choices, then the uniform switch, the
// clothing look and the uniform colour the rules set, the head model, and the
// necklace bought in a shop.
constexpr int PLAYER_LOOK_GENDER = 0;
constexpr int PLAYER_LOOK_SKIN_COLOUR = 1;
constexpr int PLAYER_LOOK_HAIR_COLOUR = 2;
constexpr int PLAYER_LOOK_HAIR_STYLE = 3;
constexpr int PLAYER_LOOK_EYE_COLOUR = 4;
constexpr int PLAYER_LOOK_UNIFORM_ON = 5;
constexpr int PLAYER_LOOK_CLOTHING = 6;
constexpr int PLAYER_LOOK_UNIFORM_COLOUR = 7;
constexpr int PLAYER_LOOK_HEAD = 8;
constexpr int PLAYER_LOOK_NECKLACE = 9;
static_assert(PLAYER_LOOK_NECKLACE < PLAYER_APPEARANCE_COUNT);

struct BotSpawnSlot
{
    int32_t inUse;
    int32_t kind;          // 0 armed guard, 1 unarmed chaser
    int32_t playerIndex;
    int32_t humanIndex;
    int32_t respawnTimer;
    Vec3 home;
    float heading;
    int32_t waypointCount;
    Vec3 waypoints[MAX_BOT_WAYPOINTS];
};

extern Player players[MAX_PLAYERS];
extern BotSpawnSlot botSpawnSlots[MAX_BOT_SPAWN_SLOTS];

// This client's player record, -1 none (the session start and the controls
// set it; the tick, the camera and the HUD read it).
extern int32_t localPlayer;

// Claims a player record with the starting values (money, no corporation,
// no human, random looks); draws exactly seven numbers from vl_rand. -1 when
// the table is full (then nothing is drawn).
int CreatePlayer();

// Claims a bot spawn slot; -1 when full.
int CreateBotSpawnSlot(int kind, const Vec3* home, float heading);

// Clears the player and bot spawn tables and sets localPlayer to -1.
void ResetPlayerTables();
