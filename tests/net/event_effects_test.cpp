// The game event player: what each event type produces on the host and on a
// client, the 100-tick freshness rule for sounds and feed lines, the replay
// seek's present, and the state that events carry to a client.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/debug_console.h"
#include "humans/human.h"
#include "humans/humans_reset.h"
#include "items/bullets.h"
#include "items/debris.h"
#include "items/item.h"
#include "items/items_reset.h"
#include "items/message_feed.h"
#include "items/particles.h"
#include "items/positional_sound.h"
#include "net/event_effects.h"
#include "net/net_reset.h"
#include "rules/corporation.h"
#include "rules/mute_list.h"
#include "rules/rules_reset.h"
#include "sim/event_packing.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "sim/sim_reset.h"
#include "vehicles/extrapolation.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "support/temp_dir.h"

namespace {

constexpr int EXPLOSION_SLOT = 5;
constexpr int SOUND_SLOT = 9;
constexpr int FIRE_SLOT_BASE = 100;
const Vec3 FAR_POINT = {1000, 0, 0};   // beyond the clear range: no sight line is traced

std::vector<int> played;

int RecordSound(int slot, const Vec3*, float, float, int)
{
    played.push_back(slot);
    return 0;
}
int AllLoaded(int) { return 1; }

class EventEffectsTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll()
    {
        ResetSimState();
        ResetItemsState();
        ResetHumansState();
        ResetVehicleTables();
        ResetRulesState();
        ResetNetState();
        ResetPositionalSound();
        played.clear();
        soundOutput = RecordSound;
        soundSlotLoaded = AllLoaded;
        effectSounds.explosion = EXPLOSION_SLOT;
        effectSounds.defaultShot = 7;
        for (int t = 0; t < FIRE_SOUND_TYPES; t++)
            for (int k = 0; k < FIRE_SOUND_VARIANTS; k++)
                effectSounds.fire[t * FIRE_SOUNDS_PER_TYPE + k] = FIRE_SLOT_BASE + t;
        gameTick = 10000;
    }
    // Appends an event to the ring as the receive code would.
    static GameEvent* Push(int type, int32_t age)
    {
        GameEvent* e = &gameEvents[gameEventWrite];
        std::memset(e, 0, sizeof *e);
        e->type = type;
        e->tick = gameTick - age;
        e->pointA = FAR_POINT;
        NoteEventArrival(gameEventWrite, gameTick);
        gameEventWrite = NextGameEventIndex(gameEventWrite);
        return e;
    }
    static int Count(int slot)
    {
        int n = 0;
        for (int s : played)
            n += s == slot;
        return n;
    }
};

}  // namespace

TEST_F(EventEffectsTest, ExplosionsMakeParticlesAlwaysAndSoundOnlyWhileFresh)
{
    struct Case {
        int32_t age;
        bool replay;
        int32_t seekTick;
        int sounds;
    };
    const Case cases[] = {
        {99, false, 0, 1},
        {100, false, 0, 0},
        {-5, false, 0, 0},        // from the future: the unsigned age is huge
        {0, true, 10099, 1},     // a replay seeking ahead takes its target as the present
        {0, true, 10100, 0},
        {99, true, 5000, 1},      // a target behind the tick is not the present
    };
    for (const Case& c : cases) {
        ResetAll();
        replayPlaying = c.replay;
        replaySeekTick = c.seekTick;
        Push(EVENT_EXPLOSION, c.age);
        PlayEventEffects();
        SCOPED_TRACE("age " + std::to_string(c.age) + " seek " + std::to_string(c.seekTick));
        EXPECT_EQ(particleCount, 128);
        EXPECT_EQ(Count(EXPLOSION_SLOT), c.sounds);
        EXPECT_EQ(gameEventRead, gameEventWrite);
    }
}

TEST_F(EventEffectsTest, AFullParticleTableStillPlaysTheSound)
{
    particleCount = MAX_PARTICLES;
    Push(EVENT_EXPLOSION, 0);
    PlayEventEffects();
    EXPECT_EQ(particleCount, MAX_PARTICLES);
    EXPECT_EQ(Count(EXPLOSION_SLOT), 1);
}

TEST_F(EventEffectsTest, TextLinesEnterTheFeedByFreshnessAndChannel)
{
    struct Case {
        int channel;
        int32_t age;
        int muted;
        bool shown;
    };
    const Case cases[] = {
        {TEXT_CHANNEL_NOTICE, 5, 0, true},
        {TEXT_CHANNEL_NOTICE, 5000, 0, false},
        {TEXT_CHANNEL_DEATH, 5000, 0, true},
        {TEXT_CHANNEL_GAME_TEXT, 5, 0, false},      // a game text makes no feed line
        {TEXT_CHANNEL_NOTICE, 5, 1, false},         // the sender is muted
        {TEXT_CHANNEL_SPEECH, 5, 1, true},          // muting hides notices only
        {TEXT_CHANNEL_PRIVATE, 5, 0, true},
        {9, 5, 0, false},
    };
    for (const Case& c : cases) {
        ResetAll();
        playerMuted[4] = c.muted;
        GameEvent* e = Push(EVENT_TEXT, c.age);
        e->args[1] = c.channel;
        e->args[2] = 4;
        std::memset(e->text, 'y', sizeof e->text);   // unterminated from the wire
        std::memcpy(e->text, "hello", 5);
        e->args[0] = 5;
        PlayEventEffects();
        SCOPED_TRACE("channel " + std::to_string(c.channel) + " age " + std::to_string(c.age));
        EXPECT_EQ(feedIndex, c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(feedMessages[0].kind, c.channel);
            EXPECT_EQ(feedMessages[0].subject, 4);
        }
    }
}

// A joined client whose step came late (a slow frame) takes many state
// messages at once: its tick jumps past the lines they brought. A line is
// judged by its age when it arrived, not when the late step plays it; its
// sound-making neighbours keep the present, and the host and a replay judge
// text by the present too.
TEST_F(EventEffectsTest, ALateStepStillShowsTheLinesThatArrivedFresh)
{
    struct Case {
        int32_t ageOnArrival;
        int32_t stepLate;   // ticks the step that plays them came after their message
        bool host, replay;
        bool shown;
        int sounds;
    };
    const Case cases[] = {
        {5, 0, false, false, true, 1},
        {5, 437, false, false, true, 0},     // the slow frame: the line stays, the sound is old
        {99, 1250, false, false, true, 0},
        {100, 0, false, false, false, 0},    // sent late (a join): old on arrival
        {-3, 40, false, false, false, 1},    // from after its own message: no age
        {5, 437, true, false, false, 0},     // the host plays in the step it posts
        {5, 437, false, true, false, 0},     // a replay judges by its present
    };
    for (const Case& c : cases) {
        ResetAll();
        isHost = c.host;
        replayPlaying = c.replay;
        GameEvent* e = Push(EVENT_TEXT, c.ageOnArrival);
        e->args[1] = TEXT_CHANNEL_NOTICE;
        e->args[2] = -1;
        std::memcpy(e->text, "1. Quince", 10);
        e->args[0] = 9;
        Push(EVENT_EXPLOSION, c.ageOnArrival);
        gameTick += c.stepLate;
        PlayEventEffects();
        SCOPED_TRACE("age " + std::to_string(c.ageOnArrival) + " late " + std::to_string(c.stepLate) +
                     (c.host ? " host" : "") + (c.replay ? " replay" : ""));
        EXPECT_EQ(feedIndex, c.shown ? 1 : 0);
        EXPECT_EQ(Count(EXPLOSION_SLOT), c.sounds);
    }
    isHost = 0;
    replayPlaying = 0;
}

// A game text line is the game's new game-wide text, on the host and on a
// client and at any age; no other channel touches it. A line of 63
// characters is kept whole and ended.
TEST_F(EventEffectsTest, AGameTextLineReplacesTheGameWideTextAtAnyAge)
{
    const std::string longest(63, 'q');
    struct Case {
        int channel;
        int32_t age;
        int host;
        std::string text;
        std::string after;
    };
    const Case cases[] = {
        {TEXT_CHANNEL_GAME_TEXT, 5, 0, "Harbour sale at noon", "Harbour sale at noon"},
        {TEXT_CHANNEL_GAME_TEXT, 5000, 0, "Closing time", "Closing time"},
        {TEXT_CHANNEL_GAME_TEXT, 7, 1, longest, longest},
        {TEXT_CHANNEL_GAME_TEXT, 7, 1, "", ""},
        {TEXT_CHANNEL_NOTICE, 5, 0, "Harbour sale at noon", "Buy Stuff"},
        {TEXT_CHANNEL_DEATH, 5000, 1, "Jo has died", "Buy Stuff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("channel " + std::to_string(c.channel) + " age " + std::to_string(c.age) + " " + c.text);
        ResetAll();
        isHost = c.host;
        std::snprintf(gameWideText, sizeof gameWideText, "%s", "Buy Stuff");
        GameEvent* e = Push(EVENT_TEXT, c.age);
        e->args[1] = c.channel;
        e->args[2] = -1;
        std::memset(e->text, 'y', sizeof e->text);   // unterminated from the wire
        std::memcpy(e->text, c.text.data(), c.text.size());
        e->args[0] = (int32_t)c.text.size();
        PlayEventEffects();
        EXPECT_EQ(std::string(gameWideText), c.after);
        EXPECT_EQ(feedIndex, c.channel == TEXT_CHANNEL_GAME_TEXT ? 0 : 1);
    }
}

// Each spoken line that joins the feed is logged with its speaker and its
// length (not its words), once, when the copy plays it: what a whole-program
// run waits for before it looks for the label. A stale line, a notice and a
// phone line are not logged as spoken.
TEST_F(EventEffectsTest, ASpokenLineShownIsLoggedWithItsSpeakerAndLength)
{
    TempDir dir;
    const std::string log = dir.file("effects.log");
    vl_debug_log_name = log.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    struct Case {
        int channel;
        int32_t age;
        int speaker;
        const char* text;
    };
    const Case cases[] = {
        {TEXT_CHANNEL_SPEECH, 5, 7, "hullo"},
        {TEXT_CHANNEL_SPEECH, 5000, 9, "stale"},
        {TEXT_CHANNEL_NOTICE, 5, 11, "notice"},
        {TEXT_CHANNEL_PHONE, 5, 13, "ring"},
        {TEXT_CHANNEL_SPEECH, 0, 12, "hi you"},
    };
    for (const Case& c : cases) {
        GameEvent* e = Push(EVENT_TEXT, c.age);
        e->args[1] = c.channel;
        e->args[2] = c.speaker;
        std::memset(e->text, 'y', sizeof e->text);   // unterminated from the wire
        std::memcpy(e->text, c.text, std::strlen(c.text));
        e->args[0] = (int32_t)std::strlen(c.text);
    }
    PlayEventEffects();
    vl_debug_console_stop(0);
    vl_debug_reset();
    vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;
    vl_debug_to_stderr = 1;
    const std::string logged = ReadWholeFile(log);
    const size_t first = logged.find("] Spoken line of human 7 shown: 5 characters\r\n");
    const size_t second = logged.find("] Spoken line of human 12 shown: 6 characters\r\n");
    EXPECT_NE(first, std::string::npos) << logged;
    EXPECT_NE(second, std::string::npos) << logged;
    EXPECT_LT(first, second) << "in the order played";
    size_t lines = 0;
    for (size_t at = logged.find("Spoken line"); at != std::string::npos; at = logged.find("Spoken line", at + 1))
        lines++;
    EXPECT_EQ(lines, 2u) << logged;
    EXPECT_EQ(logged.find("hullo"), std::string::npos) << "the words stay out of the log";
    // The notice is logged by its length too; the stale line says why it
    // was not shown.
    EXPECT_NE(logged.find("] Notice line shown: 6 characters\r\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("] Text line of channel 1 not shown: it was old when it came\r\n"), std::string::npos)
        << logged;
}

// A player's state carries his phone number: the mute flag follows the
// number, so a muted player who rejoins under another slot stays muted and
// the newcomer in his old slot is heard.
TEST_F(EventEffectsTest, APlayerStateWorksTheMuteFlagOutFromThePhoneNumber)
{
    players[4].phoneNumber = 5550104;
    ToggleMutePlayer(4);
    auto state = [](int player, int32_t phone) {
        GameEvent* e = Push(EVENT_PLAYER_STATE, 0);
        e->args[0] = player;
        e->args[3] = phone;
    };
    state(4, 5550999);
    state(8, 5550104);
    PlayEventEffects();
    EXPECT_EQ(playerMuted[4], 0);
    EXPECT_EQ(playerMuted[8], 1);
    GameEvent* e = Push(EVENT_TEXT, 0);
    e->args[0] = 2;
    e->args[1] = TEXT_CHANNEL_NOTICE;
    e->args[2] = 8;
    std::memcpy(e->text, "hi", 3);
    PlayEventEffects();
    EXPECT_EQ(feedIndex, 0) << "the rejoined player's chat stays hidden";
}

TEST_F(EventEffectsTest, ShotsMakeABulletOnlyOnClients)
{
    for (int host = 0; host <= 1; host++) {
        ResetAll();
        isHost = host;
        items[3].inUse = 1;
        items[3].type = 9;   // the Uzi
        items[3].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        GameEvent* e = Push(EVENT_SHOT, 0);
        e->args[0] = 0;
        e->args[1] = 3;
        e->pointB = Vec3{0, 0, -1};
        PlayEventEffects();
        SCOPED_TRACE(host ? "host" : "client");
        EXPECT_EQ(bulletCount, host ? 0 : 1);
        EXPECT_EQ(debrisCount, 1);                       // the casing
        EXPECT_EQ(Count(FIRE_SLOT_BASE + 9), 1);
    }
}

TEST_F(EventEffectsTest, ShotOfAGunWithoutFireSetPlaysTheDefault)
{
    GameEvent* e = Push(EVENT_SHOT, 0);
    e->args[1] = 2000;   // no such item: no casing, the default sound
    isHost = 1;
    PlayEventEffects();
    EXPECT_EQ(debrisCount, 0);
    EXPECT_EQ(Count(7), 1);
}

TEST_F(EventEffectsTest, SoundEventsPlayWhileFresh)
{
    GameEvent* e = Push(EVENT_SOUND, 10);
    e->args[0] = SOUND_SLOT;
    e->args[4] = EventFloatWord(0.5f);
    e->args[5] = EventFloatWord(1.0f);
    e = Push(EVENT_SOUND, 150);
    e->args[0] = SOUND_SLOT;
    e = Push(EVENT_ITEM_SOUND, 0);   // its item is not in use
    e->args[0] = SOUND_SLOT;
    e->args[1] = 12;
    PlayEventEffects();
    EXPECT_EQ(Count(SOUND_SLOT), 1);
}

TEST_F(EventEffectsTest, RoleMessagesReachOnlyTheLocalPlayer)
{
    localPlayer = 2;
    for (int p : {2, 3}) {
        GameEvent* e = Push(EVENT_PLAYER_MESSAGE, 0);
        e->args[0] = p;
        e->args[1] = 0;
        e->args[2] = 2;
    }
    players[3].corporation = 17;
    PlayEventEffects();
    EXPECT_EQ(players[2].corporation, 2);
    EXPECT_EQ(players[3].corporation, 17);
}

TEST_F(EventEffectsTest, StockPricesLeaveTheSixthCorporation)
{
    SetCorporationPriceTenths(5, 777);
    GameEvent* e = Push(EVENT_STOCK_PRICES, 0);
    const int32_t tenths[STOCK_EVENT_PRICES] = {1001, 1002, 1003, 1004, 1005};
    PackStockPrices(e->args, tenths);
    PlayEventEffects();
    for (int c = 0; c < STOCK_EVENT_PRICES; c++)
        EXPECT_EQ(stockRecords[c].priceTimesTen, 1001 + c);
    EXPECT_EQ(stockRecords[5].priceTimesTen, 777);
}

TEST_F(EventEffectsTest, ClientsTakeTheStateTheHostIgnores)
{
    for (int host = 0; host <= 1; host++) {
        ResetAll();
        isHost = host;
        items[40].position = Vec3{5, 5, 5};
        players[6].lookPoints[1].offset = Vec3{-0.25f, 0.5f, -0.75f};
        players[6].lookPoints[1].scale = Vec3{2, 3, 4};
        items[40].samplePosition = Vec3{6, 6, 6};
        GameEvent* e = Push(EVENT_ITEM_PRESENCE, 0);
        PackItemPresence(e->args, 40, 1, 12, 7, -1, 3);
        e = Push(EVENT_PLAYER_STATE, 0);
        e->args[0] = 6;
        e->args[1] = 12345;
        e->args[2] = 9;
        e->args[3] = 5551212;
        e = Push(EVENT_HUMAN_PRESENCE, 0);
        e->args[0] = 11;
        e->args[1] = 1;
        e->args[2] = 6;
        e = Push(EVENT_VEHICLE_CREATED, 0);
        e->args[0] = 500;
        e->args[1] = 4;
        e->args[2] = 2;
        PlayEventEffects();
        SCOPED_TRACE(host ? "host" : "client");
        if (host) {
            EXPECT_EQ(items[40].inUse, 0);
            EXPECT_EQ(players[6].money, 0);
            EXPECT_EQ(humans[11].inUse, 0);
            EXPECT_EQ(vehicles[500].inUse, 0);
            continue;
        }
        EXPECT_EQ(items[40].inUse, 1);
        EXPECT_EQ(items[40].type, 12);
        EXPECT_EQ(items[40].holderHuman, 7);
        EXPECT_EQ(items[40].parentItem, -1);
        EXPECT_EQ(items[40].slot, 3);
        EXPECT_FLOAT_EQ(items[40].position.x, 0);
        EXPECT_FLOAT_EQ(items[40].samplePosition.y, 0);
        EXPECT_EQ(players[6].money, 12345);
        EXPECT_EQ(players[6].shares, 9);
        EXPECT_EQ(players[6].phoneNumber, 5551212);
        EXPECT_EQ(humans[11].inUse, 1);
        EXPECT_EQ(humans[11].playerIndex, 6);
        EXPECT_EQ(players[6].humanIndex, 11);
        EXPECT_FLOAT_EQ(humans[11].eyes[1][0], -0.25f);
        EXPECT_FLOAT_EQ(humans[11].eyes[1][2], -0.75f);
        EXPECT_FLOAT_EQ(humans[11].eyes[1][5], 4);
        EXPECT_EQ(vehicles[500].inUse, 1);
        EXPECT_EQ(vehicles[500].health, 100);
        EXPECT_EQ(vehicles[500].type, 4);
        EXPECT_EQ(vehicles[500].spawnKind, 2);
    }
}

// A body made present again starts without samples: the carry-on between
// snapshots leaves it where it is instead of moving it to where its record
// was last sampled. One already present keeps its samples.
TEST_F(EventEffectsTest, ABodyShownAnewIsNotCarriedFromItsOldSamples)
{
    isHost = 0;
    gameTick = 100;
    for (int wasPresent = 0; wasPresent <= 1; wasPresent++) {
        SCOPED_TRACE(wasPresent ? "already present" : "shown anew");
        humans[11].inUse = wasPresent;
        humans[11].netTick = 40;
        humans[11].netPreviousTick = 39;
        humans[11].netPosition = Vec3{900, 0, 900};
        GameEvent* e = Push(EVENT_HUMAN_PRESENCE, 0);
        e->args[0] = 11;
        e->args[1] = 1;
        e->args[2] = -1;
        PlayEventEffects();
        ASSERT_EQ(humans[11].inUse, 1);
        EXPECT_EQ(humans[11].netTick, wasPresent ? 40 : NO_SAMPLE_TICK);
        EXPECT_EQ(humans[11].netPreviousTick, wasPresent ? 39 : NO_SAMPLE_TICK);
    }
}

// Part changes of a vehicle: a client writes them into its copy (a model
// body loses a panel, a node-built body a face; a burst tyre shrinks), the
// host has already made them and changes nothing; a part index beyond the
// record is refused; the glass sound plays everywhere but for the train.
TEST_F(EventEffectsTest, VehiclePartChangesReachTheClientsCopy)
{
    const VehicleType savedModel = vehicleTypes[4], savedPlain = vehicleTypes[5];
    vehicleTypes[4].hasModelFile = 1;
    vehicleTypes[5].hasModelFile = 0;
    effectSounds.glassBreak = SOUND_SLOT;
    for (int host = 0; host <= 1; host++) {
        SCOPED_TRACE(host ? "host" : "client");
        ResetAll();
        vehicleTypes[4].hasModelFile = 1;
        vehicleTypes[5].hasModelFile = 0;
        effectSounds.glassBreak = SOUND_SLOT;
        isHost = host;
        for (int v : {20, 21}) {
            vehicles[v].inUse = 1;
            vehicles[v].type = v == 20 ? 4 : 5;
            for (int p = 0; p < VEHICLE_MAX_PARTS; p++)
                vehicles[v].parts[p].hitPoints = 8;
            vehicles[v].wheels[3].radius = 0.4f;
        }
        vehicles[20].partBroken[9] = 1;
        vehicles[21].parts[12].hitPoints = 0;
        struct Change { int v; int subtype; int part; };
        const Change changes[] = {
            {20, VEHICLE_CHANGE_PART_BROKEN, 7},          // model: panel 7 loose
            {21, VEHICLE_CHANGE_PART_BROKEN, 7},          // nodes: face 7 gone
            {20, VEHICLE_CHANGE_PART_DAMAGED, 3},         // tyre 3 bursts
            {21, VEHICLE_CHANGE_PART_HEALTH_ZERO, 5},
            {21, VEHICLE_CHANGE_PART_HEALTH_EIGHT, 12},
            {20, VEHICLE_CHANGE_PART_FLAG_CLEAR, 9},
            {20, VEHICLE_CHANGE_PART_BROKEN, VEHICLE_MAX_PARTS},   // refused
            {21, VEHICLE_CHANGE_PART_HEALTH_ZERO, -1},             // refused
        };
        for (const Change& c : changes) {
            GameEvent* e = Push(EVENT_VEHICLE_CHANGE, 0);
            e->args[0] = c.v;
            e->args[1] = c.subtype;
            e->args[2] = c.part;
        }
        PlayEventEffects();
        EXPECT_EQ(Count(SOUND_SLOT), 2);   // the two breaks in range; the refused one is silent
        const bool client = !host;
        EXPECT_EQ(vehicles[20].partBroken[7], client ? 1 : 0);
        EXPECT_EQ(vehicles[20].parts[7].hitPoints, 8);
        EXPECT_EQ(vehicles[21].parts[7].hitPoints, client ? 0 : 8);
        EXPECT_EQ(vehicles[21].partBroken[7], 0);
        EXPECT_EQ(vehicles[20].wheels[3].tag & 1, client ? 1 : 0);
        EXPECT_EQ(vehicles[20].wheels[3].kind, client ? 1 : 0);
        EXPECT_FLOAT_EQ(vehicles[20].wheels[3].radius, client ? 0.3f : 0.4f);
        EXPECT_EQ(vehicles[21].parts[5].hitPoints, client ? 0 : 8);
        EXPECT_EQ(vehicles[21].parts[12].hitPoints, client ? 8 : 0);
        EXPECT_EQ(vehicles[20].partBroken[9], client ? 0 : 1);
        EXPECT_EQ(vehicles[21].parts[VEHICLE_MAX_PARTS - 1].hitPoints, 8);
    }
    // The train's broken part makes no glass sound.
    ResetAll();
    effectSounds.glassBreak = SOUND_SLOT;
    vehicles[30].inUse = 1;
    vehicles[30].type = VEHICLE_TRAIN;
    GameEvent* e = Push(EVENT_VEHICLE_CHANGE, 0);
    e->args[0] = 30;
    e->args[1] = VEHICLE_CHANGE_PART_BROKEN;
    e->args[2] = 0;
    PlayEventEffects();
    EXPECT_EQ(Count(SOUND_SLOT), 0);
    vehicleTypes[4] = savedModel;
    vehicleTypes[5] = savedPlain;
}

// A vehicle created in a record that held a wreck starts whole on a client.
TEST_F(EventEffectsTest, ACreatedVehicleStartsWhole)
{
    vehicles[40].partBroken[3] = 1;
    vehicles[40].parts[4].hitPoints = 0;
    vehicles[40].latestSample.tick = 77;
    vehicles[40].previousSample.tick = 76;
    GameEvent* e = Push(EVENT_VEHICLE_CREATED, 0);
    e->args[0] = 40;
    e->args[1] = 2;
    PlayEventEffects();
    EXPECT_EQ(vehicles[40].partBroken[3], 0);
    EXPECT_EQ(vehicles[40].parts[4].hitPoints, 8);
    EXPECT_EQ(vehicles[40].latestSample.tick, -1);
    EXPECT_EQ(vehicles[40].previousSample.tick, -1);
}

// A vehicle made on the host after the client joined (an admin's "/car")
// has its type's seats on the client, where the seated humans are put on
// them: a record never used before, and one that held a vehicle of another
// type with more seats.
TEST_F(EventEffectsTest, ACreatedVehicleHasItsTypesSeats)
{
    const VehicleType saved = vehicleTypes[2];
    vehicleTypes[2].seatCount = 2;
    vehicleTypes[2].seats[0] = Vec3{-0.4f, 0.3f, 0.1f};
    vehicleTypes[2].seats[1] = Vec3{0.4f, 0.3f, 0.1f};
    vehicles[41].seatCount = 4;
    for (int s = 0; s < 4; s++)
        vehicles[41].seats[s] = Vec3{9, 9, 9};
    for (int v : {40, 41}) {
        GameEvent* e = Push(EVENT_VEHICLE_CREATED, 0);
        e->args[0] = v;
        e->args[1] = 2;
        e->args[2] = 1;
    }
    PlayEventEffects();
    for (int v : {40, 41}) {
        SCOPED_TRACE(v);
        ASSERT_EQ(vehicles[v].seatCount, 2);
        for (int s = 0; s < 2; s++) {
            EXPECT_FLOAT_EQ(vehicles[v].seats[s].x, vehicleTypes[2].seats[s].x);
            EXPECT_FLOAT_EQ(vehicles[v].seats[s].y, vehicleTypes[2].seats[s].y);
            EXPECT_FLOAT_EQ(vehicles[v].seats[s].z, vehicleTypes[2].seats[s].z);
        }
    }
    vehicleTypes[2] = saved;
}

TEST_F(EventEffectsTest, PlayerInfoNamesAndLooksAPlayer)
{
    Player& p = players[9];
    PlayerInfoFields f{};
    f.player = 9;
    f.inUse = 1;
    f.isBot = 1;
    f.corporation = 3;
    f.humanIndex = 14;
    for (int k = 0; k < 10; k++)
        f.appearance[k] = k % 2;
    std::memset(f.name, 'n', sizeof f.name - 1);
    GameEvent* e = Push(EVENT_PLAYER_INFO, 0);
    PackPlayerInfo(e, &f);
    PlayEventEffects();
    EXPECT_EQ(p.inUse, 1);
    EXPECT_EQ(p.isBot, 1);
    EXPECT_EQ(p.corporation, 3);
    EXPECT_EQ(p.humanIndex, 14);
    EXPECT_EQ(std::string(p.name), std::string(31, 'n'));
    EXPECT_FLOAT_EQ(p.lookPoints[1].offset.x, -0.046875f);
    EXPECT_FLOAT_EQ(p.lookPoints[0].offset.z, -0.15f);
    for (int k = 0; k < 10; k++)
        EXPECT_EQ(p.appearance[k], k % 2) << k;
}

TEST_F(EventEffectsTest, TheReadIndexWrapsWithTheRing)
{
    gameEventRead = gameEventWrite = GAME_EVENT_RING_SIZE - 1;
    Push(EVENT_EXPLOSION, 0);
    Push(EVENT_EXPLOSION, 0);
    ASSERT_EQ(gameEventWrite, 1);
    PlayEventEffects();
    EXPECT_EQ(gameEventRead, 1);
    EXPECT_EQ(Count(EXPLOSION_SLOT), 2);
}
