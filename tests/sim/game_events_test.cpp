// The game event ring: record layout of every posted type, ring wrap,
// host-only posting, and the shared pack/unpack functions of the packed
// layouts, including refusals of out-of-range received fields.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "rules/corporation_events.h"
#include "sim/event_packing.h"
#include "sim/player.h"
#include "sim/sim_calls.h"
#include "simb_fixture.h"

namespace {

// Posts game events as the host would and checks what lands in the shared ring, either by reading
// the slot's raw words or by passing them through the matching unpack function. The tests share
// the simulation's global state: the host flag, the tick, the write index and the item and player
// tables. Many of them read slot 0 after their first post, so the write index has to stand at 0
// when a test body starts, and later posts are found in the slots that follow. The received side
// is tried with hand-made events whose fields lie outside their ranges; these must be refused or
// clamped.
class GameEventTest : public SimCoreTest
{
protected:
    // The base set-up runs first, so the values set here are the last ones written before a test
    // body. Without the host flag every post would return 0; the client test clears it again for
    // that reason. The tick is a number a leftover slot is unlikely to hold, and the layout test
    // looks for it in the posted events.
    void SetUp() override
    {
        SimCoreTest::SetUp();
        isHost = 1;
        gameTick = 777;
    }

    // A mission record with the given text.
    static void SetMissionText(int32_t* words, const std::string& text)
    {
        // The text lives inside the record's array of words, so it is reached as bytes from its
        // first word on.
        char* t = reinterpret_cast<char*>(words + MISSION_TEXT_WORD);
        std::memset(t, 0, MISSION_TEXT_SIZE);
        // The clearing above terminates a text shorter than the field. A text of the full 1024
        // bytes leaves no room for a NUL, which the chunk count test uses on purpose; a longer one
        // is cut.
        std::memcpy(t, text.data(), std::min(text.size(), (size_t)MISSION_TEXT_SIZE));
    }
};

// All components of both points are exact in binary and none is zero or shared, so they can be
// compared with a tolerance of 0, and swapped points or axes would show.
const Vec3 P{1.5f, -2.0f, 3.25f};
const Vec3 Q{-0.5f, 4.0f, 8.0f};

struct LayoutCase
{
    const char* name;
    // Kept as a callable because the post must run inside the loop, after the slot has been filled
    // with the marker.
    std::function<int()> post;
    int32_t type;
    // The number of entries also tells how many words the type uses: the word just after them must
    // still hold the marker.
    std::vector<int32_t> args;   // args[0..n-1] expected
    // Compared when it is not all zero, or when the type is one of those listed in the loop's
    // condition. For the other types an empty point means that it is not checked.
    Vec3 pointA;
    Vec3 pointB;
};

TEST_F(GameEventTest, EveryPostingOperationWritesItsLayout)
{
    // The item state and player state posts are given just an index and take their other words
    // from these table entries, so each field gets its own recognisable value.
    items[5].inUse = 1;
    items[5].phoneState = 3;
    items[5].shownNumber = 2222;
    players[9].inUse = 1;
    players[9].money = 1234;
    players[9].shares = 56;
    players[9].phoneNumber = 5550001;

    // Stands for a null vector passed to a post: the event must then carry zeros, not the marker
    // left in the slot.
    const Vec3 zero{0, 0, 0};
    // Some expected words are written as plain numbers where the call uses a named constant, so a
    // changed constant fails here as well. Packed words are written as sums of their fields: the
    // sale's first word is 3 + 16 * 2 = 35, and the first word of the prop set is 1 + 300 * 65536
    // = 19660801, with 1 in the low half and 300 in the high half.
    const std::vector<LayoutCase> cases = {
        {"shot", [] { return PostShotEvent(2, &P, &Q, 17); }, EVENT_SHOT, {2, 17}, P, Q},
        {"impact", [] { return PostImpactEvent(0, IMPACT_HUMAN, &P, nullptr); }, EVENT_IMPACT, {0, 1}, P, zero},
        {"impact with direction", [] { return PostImpactEvent(0, IMPACT_BODY, &P, &Q); }, EVENT_IMPACT, {0, 3}, P, Q},
        {"vehicle created", [] { return PostVehicleCreatedEvent(12, 4, 1); }, EVENT_VEHICLE_CREATED, {12, 4, 1}, {}, {}},
        {"vehicle change", [] { return PostVehicleEvent(300, VEHICLE_CHANGE_PART_DAMAGED, 7, &P, &Q); },
         EVENT_VEHICLE_CHANGE, {300, 1, 7}, P, Q},
        {"vehicle change, null vectors", [] { return PostVehicleEvent(3, 2, 55, nullptr, nullptr); },
         EVENT_VEHICLE_CHANGE, {3, 2, 55}, zero, zero},
        {"item state", [] { return PostItemStateEvent(5); }, EVENT_ITEM_STATE, {5, 3, 2222, 0}, {}, {}},
        {"player state", [] { return PostPlayerStateEvent(9); }, EVENT_PLAYER_STATE, {9, 1234, 56, 5550001}, {}, {}},
        {"doors", [] { return PostDoorEvent(4, 1); }, EVENT_DOORS, {4, 1}, {}, {}},
        {"sale", [] { return PostSaleEvent(3, 2, 70, 80); }, EVENT_SALE, {3 + 16 * 2, 70, 80, 0}, {}, {}},
        {"prop set", [] { return PostPropSetEvent(1, 300, 12, 4000, 0x80001234, 1); }, EVENT_PROP_SET,
         {1 + 300 * 65536, 12 + 4000 * 65536, (int32_t)0x80001234, 1}, {}, {}},
        {"prop hit", [] { return PostPropHitEvent(0, 10, 20, 30, 0x80000042, 3, &P, nullptr); }, EVENT_PROP_HIT,
         {0 + 10 * 65536, 20 + 30 * 65536, (int32_t)0x80000042, 3}, P, zero},
        {"block change", [] { return PostBlockChangeEvent(2, 5, 6, 7, 0x42000009); }, EVENT_ITEM_SET_CELL,
         {2 + 5 * 65536, 6 + 7 * 65536, 0x42000009}, {}, {}},
        {"explosion", [] { return PostExplosionEvent(&P); }, EVENT_EXPLOSION, {0}, P, {}},
        {"player message", [] { return PostPlayerMessageEvent(8, 1, 2, 0x3FF, &Q); }, EVENT_PLAYER_MESSAGE,
         {8, 1, 2, 0x3FF}, Q, {}},
        {"player message, null vector", [] { return PostPlayerMessageEvent(8, 0, 2, 5, nullptr); },
         EVENT_PLAYER_MESSAGE, {8, 0, 2, 5}, zero, {}},
    };

    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the post, which moves the write index on; the slot to examine is the old
        // one.
        const int32_t index = gameEventWrite;
        // Fill the slot with a marker first: fields a type does not use keep it.
        std::memset(&gameEvents[index], 0x5A, sizeof(GameEvent));
        ASSERT_EQ(c.post(), 1);
        EXPECT_EQ(gameEventWrite, NextGameEventIndex(index));
        const GameEvent& e = gameEvents[index];
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.tick, 777);
        for (size_t k = 0; k < c.args.size(); k++)
            EXPECT_EQ(e.args[k], c.args[k]) << "args[" << k << "]";
        // A type that does not write the point leaves the marker in it, so a row with an empty
        // point must be skipped here. The listed types write the point even when it is zero, so
        // for them zero is a real expectation.
        if (c.pointA.x != 0 || c.pointA.y != 0 || c.pointA.z != 0 || c.type == EVENT_IMPACT ||
            c.type == EVENT_VEHICLE_CHANGE || c.type == EVENT_PLAYER_MESSAGE || c.type == EVENT_PROP_HIT) {
            ExpectVec3Near(e.pointA, c.pointA.x, c.pointA.y, c.pointA.z, 0.0f);
        }
        if (c.type == EVENT_SHOT || c.type == EVENT_IMPACT || c.type == EVENT_VEHICLE_CHANGE ||
            c.type == EVENT_PROP_HIT)
            ExpectVec3Near(e.pointB, c.pointB.x, c.pointB.y, c.pointB.z, 0.0f);
        // The word after the last used one keeps the marker.
        if (c.args.size() < 4) {
            // Four bytes of 0x5A read as one word. Rows with four arguments are left out by the
            // condition above, since the word after them is outside the four being compared.
            EXPECT_EQ((uint32_t)e.args[c.args.size()], 0x5A5A5A5Au);
        }
    }
}

TEST_F(GameEventTest, SoundEventsCarryVolumeAndPitchAsFloatWords)
{
    // Slot 0 alone gets the marker, so the check for an unused word is made on the first event and
    // not on the second.
    std::memset(&gameEvents[0], 0x5A, sizeof(GameEvent));
    ASSERT_EQ(PostSoundEvent(31, &P, 0.75f, 1.25f), 1);
    const GameEvent& s = gameEvents[0];
    EXPECT_EQ(s.type, EVENT_SOUND);
    EXPECT_EQ(s.args[0], 31);
    ExpectVec3Near(s.pointA, P.x, P.y, P.z, 0.0f);
    // The float's bits travel in an integer word, so the value comes back exactly and can be
    // compared without a tolerance.
    EXPECT_EQ(EventWordFloat(s.args[4]), 0.75f);
    EXPECT_EQ(EventWordFloat(s.args[5]), 1.25f);
    // Words 1..3 are not used by the type and keep what the slot held.
    EXPECT_EQ((uint32_t)s.args[2], 0x5A5A5A5Au);

    ASSERT_EQ(PostItemSoundEvent(8, 600, 1.0f, 0.5f), 1);
    const GameEvent& i = gameEvents[1];
    EXPECT_EQ(i.type, EVENT_ITEM_SOUND);
    EXPECT_EQ(i.args[0], 8);
    EXPECT_EQ(i.args[1], 600);
    EXPECT_EQ(EventWordFloat(i.args[4]), 1.0f);
    EXPECT_EQ(EventWordFloat(i.args[5]), 0.5f);
}

TEST_F(GameEventTest, RingWrapsFrom65535ToZero)
{
    // The last slot of the ring. The first post must fill it and bring the index back to 0, and
    // the second must then overwrite the oldest slot.
    gameEventWrite = 65535;
    ASSERT_EQ(PostDoorEvent(1, 0), 1);
    EXPECT_EQ(gameEvents[65535].type, EVENT_DOORS);
    EXPECT_EQ(gameEventWrite, 0);
    ASSERT_EQ(PostDoorEvent(2, 1), 1);
    EXPECT_EQ(gameEvents[0].args[0], 2);
    EXPECT_EQ(gameEventWrite, 1);
    EXPECT_EQ(NextGameEventIndex(65535), 0);
    // 0x1FFFF + 1 is 131072, twice the ring's 65536 slots, so it comes out as 0. The index is
    // reduced to the ring's size rather than just compared with 65535.
    EXPECT_EQ(NextGameEventIndex(0x1FFFF), 0);
}

TEST_F(GameEventTest, NothingIsPostedOnAClient)
{
    isHost = 0;
    // A start away from 0 lets the check below tell an index that was left alone from one that was
    // reset.
    gameEventWrite = 40;
    // The item, the player and the mission record are marked in use, so the refusals come from the
    // host flag and not from an empty entry.
    items[5].inUse = 1;
    players[1].inUse = 1;
    int32_t mission[MISSION_RECORD_WORDS] = {1};
    float prices[CORPORATION_COUNT] = {1, 2, 3, 4, 5, 6};
    int32_t tenths[CORPORATION_COUNT] = {};
    // A post returns how many events it wrote, so one sum covers all the calls. The text chunks
    // count too: on the host even an empty mission text would add 1.
    const int posted = PostShotEvent(0, &P, &Q, 1) + PostImpactEvent(0, 0, &P, &Q) + PostTextEvent(0, "hi", -1, 0) +
                       PostVehicleCreatedEvent(1, 2, 3) + PostVehicleEvent(1, 0, 0, &P, &Q) + PostItemStateEvent(5) +
                       PostPlayerInfoEvent(1) + PostPlayerStateEvent(1) + PostSoundEvent(1, &P, 1, 1) +
                       PostDoorEvent(0, 1) + PostCorporationSlotEventFrom(0, 0, mission) +
                       PostStockPricesEventFrom(prices, tenths) + PostSaleEvent(1, 1, 1, 1) +
                       PostPropSetEvent(0, 1, 1, 1, 1, 0) + PostPropHitEvent(0, 1, 1, 1, 1, 1, &P, &Q) +
                       PostBlockChangeEvent(0, 1, 1, 1, 1) + PostItemSoundEvent(1, 5, 1, 1) +
                       PostExplosionEvent(&P) + PostPlayerMessageEvent(1, 0, 0, 0, &P) +
                       PostCorporationTextEventFrom(0, 0, 0, 64, mission) + PostCorporationTextEventsFrom(0, 0, mission);
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(gameEventWrite, 40);
    // On the host an item state post also raises this counter, so a client must leave that side
    // effect out as well as the event.
    EXPECT_EQ(itemChangeCounter[5], 0);
    EXPECT_EQ(gameEvents[40].type, 0);
}

TEST_F(GameEventTest, TextLinesAreCutTo63BytesAndTerminated)
{
    const std::string longText(100, 'x');
    ASSERT_EQ(PostTextEvent(TEXT_CHANNEL_DEATH, longText.c_str(), -1, 0), 1);
    GameEvent& e = gameEvents[0];
    EXPECT_EQ(e.type, EVENT_TEXT);
    // The length word holds the cut length, not the 100 bytes passed in: 63 bytes and a NUL fill
    // the event's 64-byte text.
    EXPECT_EQ(e.args[0], 63);
    EXPECT_EQ(e.args[1], TEXT_CHANNEL_DEATH);
    EXPECT_EQ(e.args[2], -1);
    EXPECT_EQ(std::string(e.text), std::string(63, 'x'));

    ASSERT_EQ(PostTextEvent(TEXT_CHANNEL_SPEECH, "hello", 12, 2), 1);
    EXPECT_EQ(gameEvents[1].args[0], 5);
    EXPECT_EQ(gameEvents[1].args[2], 12);
    EXPECT_EQ(gameEvents[1].args[3], 2);
    EXPECT_STREQ(gameEvents[1].text, "hello");

    // A null text is accepted and posted as an empty line of length 0.
    ASSERT_EQ(PostTextEvent(TEXT_CHANNEL_NOTICE, nullptr, -1, 0), 1);
    EXPECT_EQ(gameEvents[2].args[0], 0);
    EXPECT_STREQ(gameEvents[2].text, "");

    // A received line with a forged length is clamped and terminated.
    GameEvent forged{};
    // The whole field is filled with no NUL in it, so the terminator found below can only have
    // been put there by the unpack function. A length of 200 is brought down to 63 and one of -5
    // up to 0.
    std::memset(forged.text, 'y', sizeof forged.text);
    forged.args[0] = 200;
    EXPECT_EQ(UnpackTextLine(&forged), 63);
    EXPECT_EQ(std::strlen(forged.text), 63u);
    forged.args[0] = -5;
    EXPECT_EQ(UnpackTextLine(&forged), 0);
}

TEST_F(GameEventTest, ItemStateEventRaisesTheChangeCounterAndRefusesBadItems)
{
    items[7].inUse = 1;
    EXPECT_EQ(PostItemStateEvent(7), 1);
    EXPECT_EQ(itemChangeCounter[7], 1);
    // Item numbers run from 0 to 1023, so these are the nearest bad values on either side. The
    // write index of 1 checked below shows that neither refusal used a slot.
    EXPECT_EQ(PostItemStateEvent(1024), 0);
    EXPECT_EQ(PostItemStateEvent(-1), 0);
    EXPECT_EQ(gameEventWrite, 1);
    EXPECT_EQ(UnpackItemStateItem(gameEvents[0].args), 7);
}

TEST_F(GameEventTest, PlayerInfoPacksFlagsCorporationLooksAndName)
{
    Player* p = &players[3];
    p->inUse = 1;
    p->isBot = 1;
    p->corporation = 7;
    p->humanIndex = 42;
    // The values differ from one another, so a choice unpacked into the wrong place would show.
    const int32_t looks[10] = {1, 5, 9, 13, 6, 31, 15, 14, 7, 11};
    std::memcpy(p->appearance, looks, sizeof looks);
    std::memset(p->name, 'n', sizeof p->name);
    p->name[31] = 0;
    ASSERT_EQ(PostPlayerInfoEvent(3), 1);
    const GameEvent& e = gameEvents[0];
    EXPECT_EQ(e.type, EVENT_PLAYER_INFO);
    // The number above the low byte, 35, has to carry both flags and the corporation, since the
    // other three words are taken up by the human index and the looks.
    EXPECT_EQ(e.args[0], 3 + 256 * 35);   // 8963
    EXPECT_EQ(e.args[1], 42);
    // Looks 0, 8, 1 and 3 in that order, starting at bits 0, 1, 6 and 9: 1 + 14 + 320 + 6656 =
    // 6991. The 7 here is look 8, which happens to equal the corporation's number.
    EXPECT_EQ(e.args[2], 1 + 2 * 7 + 64 * 5 + 512 * 13);
    // Looks 4, 2, 5, 6, 7 and 9, starting at bits 0, 3, 7, 12, 16 and 20.
    EXPECT_EQ(e.args[3], 6 + 8 * 9 + 128 * 31 + 4096 * 15 + 65536 * 14 + 1048576 * 11);
    EXPECT_EQ(std::strlen(e.text), 31u);

    PlayerInfoFields back{};
    ASSERT_EQ(UnpackPlayerInfo(&e, &back), 1);
    EXPECT_EQ(back.player, 3);
    EXPECT_EQ(back.isBot, 1);
    EXPECT_EQ(back.inUse, 1);
    EXPECT_EQ(back.corporation, 7);
    EXPECT_EQ(back.humanIndex, 42);
    for (int k = 0; k < 10; k++)
        EXPECT_EQ(back.appearance[k], looks[k]) << k;
    EXPECT_EQ(std::string(back.name), std::string(31, 'n'));

    // A choice too wide for its field does not spill into its neighbour.
    int32_t wide[10] = {3, 9, 0, 0, 0, 0, 0, 0, 0, 0};
    int32_t w2 = 0;
    int32_t w3 = 0;
    PackAppearance(wide, &w2, &w3);
    int32_t narrow[10];
    UnpackAppearance(w2, w3, narrow);
    // Look 0 has one bit, so 3 is cut to 1; look 1 has three bits, so 9 is cut to 1. Uncut, 3
    // would add 1 to look 8, and 9 * 64 = 576 would add 512, which is 1 in look 3. The two zero
    // checks below watch those neighbours.
    EXPECT_EQ(narrow[0], 1);
    EXPECT_EQ(narrow[1], 1);
    EXPECT_EQ(narrow[8], 0);
    EXPECT_EQ(narrow[3], 0);

    // No corporation (17) and no human travel too.
    p->corporation = CORPORATION_NONE;
    p->humanIndex = -1;
    ASSERT_EQ(PostPlayerInfoEvent(3), 1);
    ASSERT_EQ(UnpackPlayerInfo(&gameEvents[1], &back), 1);
    EXPECT_EQ(back.corporation, CORPORATION_NONE);
    EXPECT_EQ(back.humanIndex, -1);

    // A forged human index is refused; a player outside the table posts nothing.
    GameEvent forged = gameEvents[1];
    // Human indexes end at 255, so 256 is the first bad one, while -1 has just been accepted as
    // meaning no human.
    forged.args[1] = 256;
    EXPECT_EQ(UnpackPlayerInfo(&forged, &back), 0);
    EXPECT_EQ(PostPlayerInfoEvent(256), 0);
}

TEST_F(GameEventTest, MissionSlotRoundTripCarriesTheTimeInSeconds)
{
    // The words are filled with distinct values so that each can be followed into its packed field
    // and back.
    int32_t m[MISSION_RECORD_WORDS] = {};
    m[0] = 1;
    m[3] = 9;
    m[15] = 200;
    m[7] = 5;
    m[8] = 14;
    m[16] = 1234;
    m[17] = 3600 * 60 + 59;   // ticks; sent in whole seconds
    m[18] = 4;
    m[19] = 150000;
    ASSERT_EQ(PostCorporationSlotEventFrom(5, 6, m), 1);
    const GameEvent& e = gameEvents[0];
    EXPECT_EQ(e.type, EVENT_MISSION_STATE);
    // Bit 0 is the in-use flag, bits 1 to 3 the record, bits 4 to 7 the corporation, then word 3
    // from bit 8 and word 15 from bit 16.
    EXPECT_EQ(e.args[0], 1 + 16 * 5 + 2 * 6 + 256 * 9 + 65536 * 200);
    EXPECT_EQ(e.args[1], 5 + 16 * 14 + 256 * 1234);
    // Word 18 holds 4 but travels as 5 in the upper half, and comes back as 4 below. The lower
    // half is the time: 216059 ticks at 60 to the second give 3600 whole seconds.
    EXPECT_EQ(e.args[2], 65536 * 5 + 3600);
    EXPECT_EQ(e.args[3], 150000);

    int32_t back[MISSION_RECORD_WORDS] = {};
    int corp = -1;
    int slot = -1;
    ASSERT_EQ(UnpackMissionSlot(e.args, &corp, &slot, back), 1);
    EXPECT_EQ(corp, 5);
    EXPECT_EQ(slot, 6);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[3], 9);
    EXPECT_EQ(back[15], 200);
    EXPECT_EQ(back[7], 5);
    EXPECT_EQ(back[8], 14);
    EXPECT_EQ(back[16], 1234);
    // The 59 ticks beyond the last whole second are lost on the way, so the round trip gives
    // 216000 and not 216059.
    EXPECT_EQ(back[17], 3600 * 60);
    EXPECT_EQ(back[18], 4);
    EXPECT_EQ(back[19], 150000);

    // A record not in use sets word 0 only.
    int32_t unused[MISSION_RECORD_WORDS] = {};
    unused[19] = 77;
    // The first word names corporation 2, record 0, with the in-use bit clear. The other words are
    // filled with junk that must not reach the record.
    int32_t args[4] = {0 + 16 * 2, 0xFFFF, 0x7FFFFFFF, 5};
    ASSERT_EQ(UnpackMissionSlot(args, &corp, &slot, unused), 1);
    EXPECT_EQ(unused[0], 0);
    EXPECT_EQ(unused[19], 77);

    // Corporations 6..15 do not exist: the event is refused.
    for (int c = 6; c < 16; c++) {
        // The corporation field is four bits wide and can hold up to 15, so a received word can
        // name corporations beyond the six that exist, 0 to 5.
        int32_t bad[4] = {1 + 16 * c, 0, 0, 0};
        EXPECT_EQ(UnpackMissionSlot(bad, &corp, &slot, back), 0) << c;
    }
    // When the rules hold no such record, nothing is posted.
    const struct {
        // A corporation below and one above the range, then a record below and one above it. This
        // call looks the record up by itself, unlike the one that is handed the words.
        int corporation, slot;
    } missing[] = {{-1, 3}, {6, 2}, {4, -1}, {1, CORPORATION_MISSION_SLOTS}};
    const int32_t writeBefore = gameEventWrite;
    for (const auto& c : missing)
        EXPECT_EQ(PostCorporationSlotEvent(c.corporation, c.slot), 0) << c.corporation << " " << c.slot;
    EXPECT_EQ(gameEventWrite, writeBefore);

    // The record field is 3 bits wide: records 8..15 (and corporations that
    // do not exist) are not posted, so no client's record 0..7 or other
    // corporation is overwritten with them.
    const int32_t before = gameEventWrite;
    // Record 8 times 2 is 16, the lowest bit of the corporation field. Simply added in, record 8
    // of corporation 2 would read as record 0 of corporation 3.
    for (int s = 8; s < CORPORATION_MISSION_SLOTS; s++)
        EXPECT_EQ(PostCorporationSlotEventFrom(2, s, m), 0) << s;
    EXPECT_EQ(PostCorporationSlotEventFrom(6, 0, m), 0);
    EXPECT_EQ(PostCorporationSlotEventFrom(-1, 0, m), 0);
    EXPECT_EQ(gameEventWrite, before);
    // Record 7 is the greatest the field can hold. The refusals above used no slot, so this event
    // is found at the saved index.
    ASSERT_EQ(PostCorporationSlotEventFrom(0, 7, m), 1);
    ASSERT_EQ(UnpackMissionSlot(gameEvents[before].args, &corp, &slot, back), 1);
    EXPECT_EQ(corp, 0);
    EXPECT_EQ(slot, 7);
}

TEST_F(GameEventTest, MissionTextChunkCounts)
{
    struct Case
    {
        // The counts follow (length + 1) / 64 + 1, held to 16. A length of 62 gives 63 / 64 + 1 =
        // 1, while 63 gives 64 / 64 + 1 = 2: a text that fills its chunks exactly, NUL included,
        // still gets one more. For 1023 the sum would be 17 and is cut to 16.
        int length;
        int chunks;
    } cases[] = {{0, 1}, {62, 1}, {63, 2}, {64, 2}, {126, 2}, {127, 3}, {958, 15}, {959, 16}, {1023, 16}, {1024, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(MissionTextChunkCount(c.length), c.chunks) << c.length;

    int32_t m[MISSION_RECORD_WORDS] = {};
    SetMissionText(m, "");
    EXPECT_EQ(PostCorporationTextEventsFrom(2, 3, m), 1);
    EXPECT_EQ(gameEvents[0].type, EVENT_MISSION_TEXT);
    EXPECT_EQ(gameEvents[0].args[0], 2 + 256 * 3);
    EXPECT_EQ(gameEvents[0].args[1], 0);
    // The byte count is a full 64 even for an empty text.
    EXPECT_EQ(gameEvents[0].args[2], 64);

    SetMissionText(m, std::string(63, 'a'));
    EXPECT_EQ(PostCorporationTextEventsFrom(2, 3, m), 2);
    // The empty text used slot 0, so the two chunks of this text are in slots 1 and 2.
    EXPECT_EQ(gameEvents[2].args[1], 1);

    // A full text (no NUL in its 1024 bytes) stops at chunk 15, inside the text.
    SetMissionText(m, std::string(1024, 'z'));
    // With the start at 100, chunk n lies in slot 100 + n, so the last of the 16 is in slot 115.
    gameEventWrite = 100;
    EXPECT_EQ(PostCorporationTextEventsFrom(1, 0, m), 16);
    EXPECT_EQ(gameEvents[115].args[1], 15);
    EXPECT_EQ(std::string(gameEvents[115].text, 64), std::string(64, 'z'));
    // Chunk 16 would begin at byte 16 * 64 = 1024, just past the end of the text.
    EXPECT_EQ(PostCorporationTextEventFrom(1, 0, 16, 64, m), 0);
}

TEST_F(GameEventTest, MissionTextChunkRoundTripStaysInsideTheText)
{
    int32_t m[MISSION_RECORD_WORDS] = {};
    std::string text;
    // The letters repeat every 26 and chunks begin every 64 bytes, so neighbouring chunks start on
    // different letters and one copied to the wrong place would show. The 200 letters need 201 /
    // 64 + 1 = 4 chunks.
    for (int i = 0; i < 200; i++)
        text += (char)('a' + i % 26);
    SetMissionText(m, text);
    // Record 11 can be sent here though a mission state event would refuse it: the text event
    // keeps the record above bit 8, not in three bits.
    const int chunks = PostCorporationTextEventsFrom(4, 11, m);
    ASSERT_EQ(chunks, 4);

    int32_t back[MISSION_RECORD_WORDS] = {};
    EXPECT_EQ(back[0], 0);
    for (int n = 0; n < chunks; n++) {
        int corp = -1;
        int slot = -1;
        ASSERT_EQ(UnpackMissionTextChunk(&gameEvents[n], &corp, &slot, back), 1);
        EXPECT_EQ(corp, 4);
        EXPECT_EQ(slot, 11);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back + MISSION_TEXT_WORD)), text);
    EXPECT_EQ(back[0], 1);   // a received chunk marks the record in use

    // The last chunk of the last record: the copy and its NUL stay inside the
    // 1024-byte text, and the words after the text are untouched.
    struct Guarded
    {
        int32_t words[MISSION_RECORD_WORDS];
        int32_t after;
    } g{};
    g.after = 0x12345678;
    GameEvent e{};
    // Corporation 5 and record 15, the greatest of each. Chunk 15 begins at byte 960 and its 64
    // bytes reach exactly to byte 1023.
    e.args[0] = 5 + 256 * 15;
    e.args[1] = 15;
    e.args[2] = 64;
    std::memset(e.text, 'q', sizeof e.text);
    int corp = -1;
    int slot = -1;
    ASSERT_EQ(UnpackMissionTextChunk(&e, &corp, &slot, g.words), 1);
    EXPECT_EQ(g.after, 0x12345678);
    const char* t = reinterpret_cast<const char*>(g.words + MISSION_TEXT_WORD);
    EXPECT_EQ(t[960], 'q');
    EXPECT_EQ(t[1022], 'q');
    // The final byte is given up for the terminator, so the last 'q' stands at 1022.
    EXPECT_EQ(t[1023], 0);

    // Refused: a chunk beyond the text, a count above 64 or below 0, a
    // corporation that does not exist.
    const int32_t bad[][3] = {{5 + 256 * 15, 16, 64}, {5, 0, 65}, {5, 0, -1}, {6, 0, 64}, {15, 3, 10}};
    for (const auto& b : bad) {
        GameEvent f{};
        f.args[0] = b[0];
        f.args[1] = b[1];
        f.args[2] = b[2];
        EXPECT_EQ(UnpackMissionTextChunk(&f, &corp, &slot, g.words), 0) << b[0] << " " << b[1] << " " << b[2];
    }
    EXPECT_EQ(g.after, 0x12345678);
    int32_t untouched[MISSION_RECORD_WORDS] = {};
    GameEvent refused{};
    // Corporation 6, record 0. A refused chunk must not mark the record in use, which an accepted
    // one does.
    refused.args[0] = 6;
    EXPECT_EQ(UnpackMissionTextChunk(&refused, &corp, &slot, untouched), 0);
    EXPECT_EQ(untouched[0], 0);
}

TEST_F(GameEventTest, StockPricesCarryFiveCorporationsInTenths)
{
    // The values cover a fraction of a tenth (12.34), less than one tenth (0.05, which becomes 0),
    // and 3276.7, whose 32767 tenths are the most a signed 16-bit half can hold.
    const float prices[CORPORATION_COUNT] = {12.34f, 7.0f, 0.05f, 100.0f, 3276.7f, 55.5f};
    int32_t tenths[CORPORATION_COUNT] = {};
    ASSERT_EQ(PostStockPricesEventFrom(prices, tenths), 1);
    const GameEvent& e = gameEvents[0];
    EXPECT_EQ(e.type, EVENT_STOCK_PRICES);
    // Two prices share a word, the first in the low half and the second in the high half: 123 +
    // 65536 * 70 = 4587643. The fifth price has the third word to itself.
    EXPECT_EQ(e.args[0], 123 + 65536 * 70);
    EXPECT_EQ(e.args[1], 0 + 65536 * 1000);
    EXPECT_EQ(e.args[2], 32767);
    // All six prices are kept in tenths, though only five travel.
    EXPECT_EQ(tenths[0], 123);
    EXPECT_EQ(tenths[5], 555);

    // Every price is written, whatever the array held.
    int32_t back[STOCK_EVENT_PRICES] = {-1, -1, -1, -1, -1};
    UnpackStockPrices(e.args, back);
    const int32_t expected[STOCK_EVENT_PRICES] = {123, 70, 0, 1000, 32767};
    for (int k = 0; k < STOCK_EVENT_PRICES; k++)
        EXPECT_EQ(back[k], expected[k]) << k;

    // A price too large for its half does not spill into its neighbour.
    const int32_t wide[STOCK_EVENT_PRICES] = {70000, 5, 0, 0, 0};
    int32_t args[3];
    PackStockPrices(args, wide);
    UnpackStockPrices(args, back);
    // 70000 is 65536 + 4464, so without a mask it would carry 1 into the high half and turn the 5
    // into 6.
    EXPECT_EQ(back[1], 5);
    // Converting a float beyond the integer's range is undefined in C++, so huge prices have to be
    // held at the limits before the conversion.
    EXPECT_EQ(StockPriceTenths(-1.0e12f), INT32_MIN);
    EXPECT_EQ(StockPriceTenths(1.0e12f), INT32_MAX);
}

TEST_F(GameEventTest, PropHitPartsBeyondSevenBreakNothing)
{
    // Parts 0..7 have a broken bit (bits 16..23 of the prop word); 8 and up
    // would land on the rotation and kind bits, and -1 is no part.
    ASSERT_EQ(PostPropHitEvent(0, 1, 2, 3, (int32_t)0x80000042, 7, &P, &Q), 1);
    // Part 7 is the last with a broken bit, 16 + 7 = 23, and must come through a real post
    // unchanged.
    EXPECT_EQ(UnpackPropHitPart(gameEvents[0].args), 7);
    struct Case
    {
        int32_t part;
        int expected;
    } cases[] = {{0, 0}, {3, 3}, {7, 7}, {8, -1}, {13, -1}, {15, -1}, {1022, -1}, {-1, -1}, {INT32_MIN, -1}};
    // The part is placed straight into word 3, as a received event would bring it. Numbers outside
    // 0 to 7 all come back as -1, including the lowest integer.
    for (const Case& c : cases) {
        const int32_t args[4] = {0, 0, 0, c.part};
        EXPECT_EQ(UnpackPropHitPart(args), c.expected) << c.part;
    }
}

TEST_F(GameEventTest, CellAndPresenceWordsRoundTrip)
{
    int32_t words[2];
    // A z of 65535 uses all 16 bits of its field, so it has to come back as 65535 and not as -1
    // from a sign extension.
    PackEventCell(words, 3, 4095, 511, 65535);
    int map, x, y, z;
    UnpackEventCell(words, &map, &x, &y, &z);
    EXPECT_EQ(map, 3);
    EXPECT_EQ(x, 4095);
    EXPECT_EQ(y, 511);
    EXPECT_EQ(z, 65535);

    int32_t args[4];
    PackItemPresence(args, 1023, 1, 45, 7, -1, 3);
    // The item takes the low ten bits, the present flag bit 10, and the type starts at bit 11:
    // 1023 + 1024 + 92160 = 94207. The greatest item number fills its field without touching the
    // flag.
    EXPECT_EQ(args[0], 1023 + 1024 + 2048 * 45);
    int present = 0;
    int type = 0;
    EXPECT_EQ(UnpackItemPresenceItem(args, &present, &type), 1023);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(type, 45);

    int human, player;
    int32_t presence[4] = {200, 1, 17, 0};
    ASSERT_EQ(UnpackHumanPresence(presence, &human, &present, &player), 1);
    EXPECT_EQ(human, 200);
    EXPECT_EQ(player, 17);
    // Each bad array has one field out of range, human 256 here and player 300 below, so the two
    // range checks are tried separately.
    int32_t badHuman[4] = {256, 1, 1, 0};
    int32_t badPlayer[4] = {5, 1, 300, 0};
    EXPECT_EQ(UnpackHumanPresence(badHuman, &human, &present, &player), 0);
    EXPECT_EQ(UnpackHumanPresence(badPlayer, &human, &present, &player), 0);
}

} // namespace
