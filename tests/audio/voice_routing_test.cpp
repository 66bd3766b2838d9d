#include <cmath>
#include <cstdlib>

#include "audio/voice_routing.h"
#include "audio_fixture.h"
#include "foundation/settings_values.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/item_logic.h"
#include "net/client_state.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "world/land.h"
#include "world/world_memory.h"

namespace {

constexpr int LISTENER = 1;   // player, human and client record
constexpr int CLIENT = 1;

class VoiceRoutingTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        voiceChat = 1;
        roundState = ROUND_STATE_RUNNING;
        Person(LISTENER, 10, Vec3{0, 10, 0});
    }
    void TearDown() override
    {
        if (ground)
            ResetWorldMemory();
        AudioTest::TearDown();
    }
    // Player p with human h at head (h -1: a spectator).
    void Person(int p, int h, const Vec3& head, int corporation = 0)
    {
        players[p].inUse = 1;
        players[p].humanIndex = h;
        players[p].corporation = corporation;
        if (h < 0)
            return;
        humans[h].inUse = 1;
        humans[h].health = 100;
        humans[h].corporation = corporation;
        humans[h].bones[BONE_HEAD].position = head;
    }
    void Speak(int p, int range)
    {
        playerVoices[p].silent = 0;
        playerVoices[p].rangeMode = range;
    }
    // Ground at height 0 everywhere: a listener below it is behind a wall.
    void Ground()
    {
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
        ground = true;
    }
    bool Hears(int speaker, int relay = -1)
    {
        for (const VoiceSlot& s : clientStates[CLIENT].voiceSlots)
            if (s.active && s.speakerPlayer == speaker && s.relayItem == relay)
                return true;
        return false;
    }
    int Item(int i, int type, int holder, int slot, const Vec3& at)
    {
        items[i].inUse = 1;
        items[i].type = type;
        items[i].holderHuman = holder;
        items[i].slot = slot;
        items[i].position = at;
        return i;
    }
    // Speaker 2, 500 units away, talks into phone `held` (in his hand slot
    // 0) in a connected call with phone `other` lying at otherAt.
    void PhoneCall(int held, int other, const Vec3& otherAt)
    {
        Person(2, 20, Vec3{500, 10, 0});
        Speak(2, 0);
        Item(held, ITEM_CELL_PHONE, 20, 0, Vec3{500, 10, 0});
        Item(other, ITEM_CELL_PHONE, -1, -1, otherAt);
        items[held].linkedPhone = other;
        items[other].linkedPhone = held;
        items[held].phoneState = 3;
    }
    void ClearSlots()
    {
        for (VoiceSlot& s : clientStates[CLIENT].voiceSlots)
            s = VoiceSlot{};
    }
    bool ground = false;
};

TEST_F(VoiceRoutingTest, SpeechCarriesEightSixtyFourOrOneHundredTwentyEightUnitsInTheOpen)
{
    struct Case {
        int range;
        float distance;
        bool heard;
    };
    const Case cases[] = {
        {0, 7.9f, true}, {0, 8.1f, false}, {1, 63.9f, true}, {1, 64.1f, false},
        {2, 127.9f, true}, {2, 128.5f, false},   // beyond 128 the occlusion halves it too
        {3, 100.0f, true},                       // a 2-bit range of 3 counts as a yell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range * 1000 + c.distance);
        ResetVoiceState();
        ClearSlots();
        Person(2, 20, Vec3{c.distance, 10, 0});
        Speak(2, c.range);
        UpdateProximityVoice(CLIENT, LISTENER);
        EXPECT_EQ(Hears(2), c.heard);
    }
}

TEST_F(VoiceRoutingTest, BehindAWallAWhisperCarriesFourUnitsAndAYellSixtyFour)
{
    Ground();
    // In the middle of the land, away from its edges.
    constexpr float MID = 1000.0f;
    // The listener's head is under the ground, the speakers above it.
    humans[10].bones[BONE_HEAD].position = Vec3{MID, -1, MID};
    struct Case {
        int range;
        float distance;
        bool heard;
    };
    const Case cases[] = {{0, 3.5f, true}, {0, 4.5f, false}, {2, 63.0f, true}, {2, 65.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range * 1000 + c.distance);
        ClearSlots();
        const float across = std::sqrt(c.distance * c.distance - 4.0f);   // head 2 units above ground level -1
        Person(2, 20, Vec3{MID + across, 1, MID});
        Speak(2, c.range);
        UpdateProximityVoice(CLIENT, LISTENER);
        EXPECT_EQ(Hears(2), c.heard);
    }
    // A heard speaker who steps behind the wall fades by 1/8 per update.
    ClearSlots();
    humans[10].bones[BONE_HEAD].position = Vec3{MID, 10, MID};
    Person(2, 20, Vec3{MID + 3, 1, MID});
    Speak(2, 2);
    UpdateProximityVoice(CLIENT, LISTENER);
    ASSERT_TRUE(Hears(2));
    humans[10].bones[BONE_HEAD].position = Vec3{MID, -1, MID};
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_FLOAT_EQ(clientStates[CLIENT].voiceSlots[0].gain, 1.0f - 0.5f * 0.125f);
}

TEST_F(VoiceRoutingTest, SilentDeadMutedOrSwitchedOffSpeakersAreNotHeard)
{
    Person(2, 20, Vec3{2, 10, 0});
    Speak(2, 1);
    UpdateProximityVoice(CLIENT, LISTENER);
    ASSERT_TRUE(Hears(2));
    playerVoices[2].silent = 1;
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_FALSE(Hears(2));
    Speak(2, 1);
    humans[20].health = 0;
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_FALSE(Hears(2));
    humans[20].health = 100;
    voiceChat = 0;
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_FALSE(Hears(2));
    // A player never hears himself.
    voiceChat = 1;
    Speak(LISTENER, 1);
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_FALSE(Hears(LISTENER));
    EXPECT_TRUE(Hears(2));
}

TEST_F(VoiceRoutingTest, AfterTheRoundEveryoneHearsEveryoneAtFourUnits)
{
    roundState = ROUND_STATE_OVER;
    Person(2, 20, Vec3{500, 10, 0});
    Person(3, -1, Vec3{});
    Speak(2, 0);
    Speak(3, 0);
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_TRUE(Hears(2));
    EXPECT_TRUE(Hears(3));
    EXPECT_FLOAT_EQ(clientStates[CLIENT].voiceSlots[0].distance, 4.0f);
    // Slots are not dropped by distance then.
    humans[20].bones[BONE_HEAD].position = Vec3{5000, 0, 0};
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_TRUE(Hears(2));
}

TEST_F(VoiceRoutingTest, ASpectatorListensAtAnAcceptedViewOnly)
{
    // Listener 1 is a spectator of team 0 following human 30.
    players[LISTENER].humanIndex = -1;
    Person(3, 30, Vec3{100, 10, 0}, 0);   // a team mate, followed
    Person(2, 20, Vec3{103, 10, 0}, 1);   // the other team, near the followed human
    Person(4, -1, Vec3{}, 0);             // another spectator
    Speak(2, 1);
    Speak(4, 0);
    clientStates[CLIENT].followedHuman = 30;
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_TRUE(Hears(2));
    EXPECT_TRUE(Hears(4));   // spectators hear each other at 4 units

    // Following the other team's human while a round runs is refused: no
    // listening point, so nobody with a human is heard.
    ClearSlots();
    clientStates[CLIENT].followedHuman = 20;
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_FALSE(Hears(2));
    EXPECT_TRUE(Hears(4));
    // So are a dead, free or out-of-range choice.
    const int refused[] = {-1, 255, 256, 77, 1000000};
    for (int view : refused)
        EXPECT_EQ(AcceptedViewHuman(view, LISTENER), -1) << view;
    humans[30].health = 0;
    EXPECT_EQ(AcceptedViewHuman(30, LISTENER), -1);
    humans[30].health = 50;
    EXPECT_EQ(AcceptedViewHuman(30, LISTENER), 30);
}

TEST_F(VoiceRoutingTest, APhoneCallCarriesTheVoiceToWithinOneUnitOfTheOtherPhone)
{
    // Speaker 2 far away holds phone 40 in a call with phone 41, which lies
    // half a unit from the listener.
    PhoneCall(40, 41, Vec3{0.5f, 10, 0});
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_TRUE(Hears(2, 41));
    EXPECT_FALSE(Hears(2));
    // Not connected, not in hand slot 0, or the listener 1.5 units away: dropped.
    items[40].phoneState = 2;
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_FALSE(Hears(2, 41));
    items[40].phoneState = 3;
    items[40].slot = 1;
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_FALSE(Hears(2, 41));
    items[40].slot = 0;
    items[41].position = Vec3{1.5f, 10, 0};
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_FALSE(Hears(2, 41));
}

TEST_F(VoiceRoutingTest, AWalkieTalkieReachesEveryOtherSetOnItsChannel)
{
    Person(2, 20, Vec3{500, 10, 0});
    Speak(2, 0);
    Item(50, ITEM_WALKIE_TALKIE, 20, 1, Vec3{500, 10, 0});
    Item(51, ITEM_WALKIE_TALKIE, -1, -1, Vec3{0, 10, 0.75f});
    Item(52, ITEM_WALKIE_TALKIE, -1, -1, Vec3{0, 10, -3});   // too far from the listener
    items[50].transmitting = 1;
    items[50].channel = 5 + 128;   // a channel past the lists wraps into them
    walkieChannels[5].count = 3;
    walkieChannels[5].items[0] = 50;
    walkieChannels[5].items[1] = 51;
    walkieChannels[5].items[2] = 52;
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_TRUE(Hears(2, 51));
    EXPECT_FALSE(Hears(2, 52));
    items[50].transmitting = 0;
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_FALSE(Hears(2, 51));
}

// Each item is told a phone or a walkie-talkie by its own row, whatever
// lies in the rows next to it: a sending set between a bandage and an
// empty row, or a phone, still reaches its channel.
TEST_F(VoiceRoutingTest, AWalkieTalkieIsToldByItsOwnRowNotItsNeighbours)
{
    Person(2, 20, Vec3{500, 10, 0});
    Speak(2, 0);
    const int nextRows[] = {-1, ITEM_BANDAGE, ITEM_CELL_PHONE};
    for (int next : nextRows) {
        ClearSlots();
        Item(59, ITEM_BANDAGE, -1, -1, Vec3{0, 10, 0.5f});
        Item(60, ITEM_WALKIE_TALKIE, 20, 1, Vec3{500, 10, 0});
        items[61] = ::Item{};
        if (next >= 0)
            Item(61, next, -1, -1, Vec3{0, 10, -0.5f});
        Item(80, ITEM_WALKIE_TALKIE, -1, -1, Vec3{0, 10, 0.75f});
        items[60].transmitting = 1;
        items[60].channel = 2;
        walkieChannels[2].count = 2;
        walkieChannels[2].items[0] = 60;
        walkieChannels[2].items[1] = 80;
        UpdateProximityVoice(CLIENT, LISTENER);
        EXPECT_TRUE(Hears(2, 80)) << next;
    }
}

// Within 128 units in any direction a voice is traced to the listener (in
// the open: clear); past them, up and down counted like across, it counts
// as occluded without a trace.
TEST_F(VoiceRoutingTest, PastOneHundredTwentyEightUnitsEveryWayAVoiceCountsAsOccluded)
{
    const Vec3 listener{0, 10, 0};
    const struct {
        Vec3 offset;
        float factor;
    } cases[] = {
        {Vec3{100, 0, 0}, 1.0f},  {Vec3{0, 100, 0}, 1.0f},  {Vec3{0, 0, -100}, 1.0f}, {Vec3{73, 73, 73}, 1.0f},
        {Vec3{130, 0, 0}, 0.5f},  {Vec3{0, -130, 0}, 0.5f}, {Vec3{0, 0, 130}, 0.5f},  {Vec3{80, 80, 80}, 0.5f},
        {Vec3{0, 91, 91}, 0.5f},  {Vec3{91, 91, 0}, 0.5f},
    };
    for (const auto& c : cases) {
        const Vec3 point{listener.x + c.offset.x, listener.y + c.offset.y, listener.z + c.offset.z};
        EXPECT_EQ(OcclusionFactor(&point, &listener), c.factor) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    }
}

// A call carries from whichever player row holds the phone, the first too.
TEST_F(VoiceRoutingTest, ACallCarriesFromAnyPlayerRowTheFirstToo)
{
    for (int speaker : {0, 2, 7}) {
        ClearSlots();
        Person(speaker, 20 + speaker, Vec3{500, 10, 0});
        Speak(speaker, 0);
        Item(40, ITEM_CELL_PHONE, 20 + speaker, 0, Vec3{500, 10, 0});
        Item(41, ITEM_CELL_PHONE, -1, -1, Vec3{0.5f, 10, 0});
        items[40].linkedPhone = 41;
        items[41].linkedPhone = 40;
        items[40].phoneState = 3;
        UpdateProximityVoice(CLIENT, LISTENER);
        EXPECT_TRUE(Hears(speaker, 41)) << speaker;
        players[speaker].inUse = 0;
    }
}

TEST_F(VoiceRoutingTest, EightSlotsAreFilledThenOnlyACloserSpeakerReplacesTheWorst)
{
    for (int p = 2; p < 10; p++) {
        Person(p, 20 + p, Vec3{10.0f + p, 10, 0});
        Speak(p, 2);
    }
    UpdateProximityVoice(CLIENT, LISTENER);
    for (int p = 2; p < 10; p++)
        EXPECT_TRUE(Hears(p)) << p;
    // A ninth farther than all: not heard. A tenth nearer: takes the slot of
    // the nearest (smallest ratio) only when that is worse than its own.
    Person(10, 40, Vec3{30, 10, 0});
    Speak(10, 2);
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_FALSE(Hears(10));
    Person(11, 41, Vec3{1, 10, 0});
    Speak(11, 2);
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_TRUE(Hears(11));
    EXPECT_FALSE(Hears(2));   // the nearest of the eight, at 12 units, gave way
    EXPECT_EQ(ChooseVoiceSlot(CLIENT, 1000.0f), -1);
}

TEST_F(VoiceRoutingTest, AFullListenerTakesANearerSpeakerByHisDistanceOverHisGain)
{
    Ground();
    constexpr float MID = 1000.0f;
    // Eight yell from 12 to 19 units and fill the slots; then one more
    // speaks. In the open every gain is 1 and the best ratio 12 / 1.01; with
    // the listener's head under the ground every voice comes through it at
    // half the gain, the best ratio 12 / 0.51.
    struct Case {
        bool throughGround;
        float distance;
        bool heard;
    };
    const Case cases[] = {
        {false, 8.0f, true},     // 8 beats 11.9
        {false, 12.5f, false},
        {true, 11.0f, true},     // 22 beats 23.5
        {true, 12.5f, false},    // 25 does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance + (c.throughGround ? 1000.0f : 0.0f));
        const float listenerY = c.throughGround ? -1.0f : 1.0f;
        humans[10].bones[BONE_HEAD].position = Vec3{MID, listenerY, MID};
        // Speakers a unit above the ground, d units from the listener's head.
        auto place = [&](int p, int h, float d) {
            const float rise = 1.0f - listenerY;
            Person(p, h, Vec3{MID + std::sqrt(d * d - rise * rise), 1, MID});
            Speak(p, 2);
        };
        ClearSlots();
        players[11].inUse = 0;
        for (int p = 2; p < 10; p++)
            place(p, 20 + p, 10.0f + p);
        UpdateProximityVoice(CLIENT, LISTENER);
        for (int p = 2; p < 10; p++)
            ASSERT_TRUE(Hears(p)) << p;
        place(11, 41, c.distance);
        humans[41].bones[BONE_HEAD].position.z += 0.25f;   // not on the line of the others
        UpdateProximityVoice(CLIENT, LISTENER);
        EXPECT_EQ(Hears(11), c.heard);
    }
}

TEST_F(VoiceRoutingTest, APassOverEveryClientRelaysThroughThePhonesAndWalkieTalkiesFoundAtItsStart)
{
    // A call from far away by phone 40 to phone 1001 beside the listener,
    // and a walkie-talkie 700 sending to set 701, among other items.
    PhoneCall(40, 1001, Vec3{0.5f, 10, 0});
    Person(3, 30, Vec3{-500, 10, 0});
    Speak(3, 0);
    Item(700, ITEM_WALKIE_TALKIE, 30, 1, Vec3{-500, 10, 0});
    Item(701, ITEM_WALKIE_TALKIE, -1, -1, Vec3{0, 10, 0.75f});
    items[700].transmitting = 1;
    items[700].channel = 6;
    walkieChannels[6].count = 2;
    walkieChannels[6].items[0] = 700;
    walkieChannels[6].items[1] = 701;
    for (int i = 100; i < 110; i++)
        Item(i, ITEM_BANDAGE, -1, -1, Vec3{0.1f * (float)(i - 100), 10, 0.3f});
    BeginVoiceRoutingPass();
    UpdateProximityVoice(CLIENT, LISTENER);
    EndVoiceRoutingPass();
    EXPECT_TRUE(Hears(2, 1001));
    EXPECT_TRUE(Hears(3, 701));
    // After the pass every item is looked at again: a call made since
    // carries too.
    ClearSlots();
    items[1001].linkedPhone = -1;
    PhoneCall(40, 41, Vec3{0.5f, 10, 0});
    UpdateProximityVoice(CLIENT, LISTENER);
    EXPECT_TRUE(Hears(2, 41));
}

// A pass takes the speaking players it found at its start instead of
// reading every player for every listener: each listener keeps the very
// slots (speaker, human, distance, gain) he would keep on his own, among
// speakers in and out of range, silent, dead, gone or spectating, with
// more of them than slots.
TEST_F(VoiceRoutingTest, APassOverEveryClientKeepsTheSlotsEachListenerKeepsAlone)
{
    Ground();
    const int listeners[3] = {LISTENER, 5, 17};
    Person(5, 15, Vec3{3.5f, 1.7f, -2.25f});
    Person(17, 27, Vec3{-40.0f, -0.5f, 13.0f});
    for (int p = 2; p < 30; p++) {
        if (p == 5 || p == 17)
            continue;
        const float a = 0.7f * (float)p, r = 2.0f + 3.3f * (float)p;
        Person(p, 40 + p, Vec3{r * std::cos(a), (p % 4 == 0) ? -1.5f : 1.0f + 0.1f * (float)p, r * std::sin(a) - 7.0f});
        Speak(p, p % 3);
    }
    playerVoices[9].silent = 1;
    humans[40 + 12].health = 0;
    players[21].inUse = 0;
    Person(23, -1, Vec3{});
    Speak(23, 1);
    Speak(5, 2);
    Speak(17, 0);
    VoiceSlot alone[3][VOICE_SLOTS_PER_CLIENT];
    for (int pass = 0; pass < 2; pass++) {
        for (int k = 0; k < 3; k++)
            for (VoiceSlot& s : clientStates[k + 1].voiceSlots)
                s = VoiceSlot{};
        // Two rounds: the second keeps or drops the slots the first opened.
        for (int round = 0; round < 2; round++) {
            if (pass)
                BeginVoiceRoutingPass();
            for (int k = 0; k < 3; k++)
                UpdateProximityVoice(k + 1, listeners[k]);
            if (pass)
                EndVoiceRoutingPass();
        }
        for (int k = 0; k < 3; k++) {
            int open = 0;
            for (int j = 0; j < VOICE_SLOTS_PER_CLIENT; j++) {
                const VoiceSlot& s = clientStates[k + 1].voiceSlots[j];
                open += s.active;
                if (!pass) {
                    alone[k][j] = s;
                    continue;
                }
                SCOPED_TRACE(k * 100 + j);
                const VoiceSlot& t = alone[k][j];
                EXPECT_EQ(s.active, t.active);
                EXPECT_EQ(s.speakerPlayer, t.speakerPlayer);
                EXPECT_EQ(s.speakerHuman, t.speakerHuman);
                EXPECT_EQ(s.distance, t.distance);
                EXPECT_EQ(s.gain, t.gain);
            }
            EXPECT_GT(open, 2) << k;
        }
    }
}

// A speaker already carried keeps his one slot: listening again, in a
// round or after it, opens no second slot for him.
TEST_F(VoiceRoutingTest, ASpeakerAlreadyHeardTakesNoSecondSlot)
{
    for (const int state : {ROUND_STATE_RUNNING, ROUND_STATE_OVER}) {
        SCOPED_TRACE(state);
        roundState = state;
        ClearSlots();
        Person(2, 20, Vec3{3, 10, 1});
        Speak(2, 1);
        Person(3, 30, Vec3{-5, 10, 2});
        Speak(3, 2);
        for (int round = 0; round < 3; round++)
            UpdateProximityVoice(CLIENT, LISTENER);
        for (const int speaker : {2, 3}) {
            int slots = 0;
            for (const VoiceSlot& s : clientStates[CLIENT].voiceSlots)
                slots += s.active && s.speakerPlayer == speaker;
            EXPECT_EQ(slots, 1) << speaker;
        }
    }
}

// The routing's own start: until the first pass opens, every item is
// looked at, so a call relays before any pass or reset has run. The check
// runs in a new process of this binary (no other test has touched the
// routing there), with every record as the process starts: zero.
TEST(VoiceRoutingStartTest, BeforeTheFirstPassACallRelaysThroughEveryItem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto callFromAfar = [] {
        voiceChat = 1;
        roundState = ROUND_STATE_RUNNING;
        players[1].inUse = 1;
        players[1].humanIndex = 10;
        humans[10].inUse = 1;
        humans[10].health = 100;
        humans[10].bones[BONE_HEAD].position = Vec3{0, 10, 0};
        players[2].inUse = 1;
        players[2].humanIndex = 20;
        humans[20].inUse = 1;
        humans[20].health = 100;
        humans[20].bones[BONE_HEAD].position = Vec3{500, 10, 0};
        for (int i : {40, 41}) {
            items[i].inUse = 1;
            items[i].type = ITEM_CELL_PHONE;
            items[i].linkedPhone = 81 - i;
        }
        items[40].holderHuman = 20;
        items[40].slot = 0;
        items[40].phoneState = 3;
        items[40].position = Vec3{500, 10, 0};
        items[41].holderHuman = -1;
        items[41].position = Vec3{0.5f, 10, 0};
        UpdateProximityVoice(CLIENT, LISTENER);
        for (const VoiceSlot& s : clientStates[CLIENT].voiceSlots)
            if (s.active && s.speakerPlayer == 2 && s.relayItem == 41)
                std::_Exit(0);
        std::_Exit(1);
    };
    EXPECT_EXIT(callFromAfar(), testing::ExitedWithCode(0), "");
}

}  // namespace
