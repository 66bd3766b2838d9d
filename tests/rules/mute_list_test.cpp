// The mute list: phone numbers kept beside the per-slot flags, so that muting
// follows the person and not the slot.
#include <algorithm>

#include "rules/mute_list.h"
#include "rules_fixture.h"
#include "sim/player.h"

namespace {

int Listed(int32_t phone)
{
    return (int)std::count(muteList, muteList + muteListCount, phone);
}

TEST_F(RulesTest, MutingAndUnmutingKeepsTheListInStepWithTheFlag)
{
    players[3].phoneNumber = 5550003;
    players[4].phoneNumber = 5550004;
    ToggleMutePlayer(3);
    ToggleMutePlayer(4);
    EXPECT_EQ(playerMuted[3], 1);
    ASSERT_EQ(muteListCount, 2);
    EXPECT_EQ(Listed(5550003), 1);
    ToggleMutePlayer(3);
    EXPECT_EQ(playerMuted[3], 0);
    ASSERT_EQ(muteListCount, 1);
    EXPECT_EQ(muteList[0], 5550004) << "the last entry fills the gap";
    ToggleMutePlayer(4);
    EXPECT_EQ(muteListCount, 0);
    EXPECT_EQ(playerMuted[4], 0);
}

TEST_F(RulesTest, UnmutingTakesEveryCopyOfTheNumberOut)
{
    // Copies can stand anywhere, the last one included: each removal moves the
    // last entry into the gap, which is tested again.
    const int32_t start[] = {7, 9, 7, 8, 7, 7};
    std::copy(std::begin(start), std::end(start), muteList);
    muteListCount = 6;
    players[2].phoneNumber = 7;
    playerMuted[2] = 1;
    ToggleMutePlayer(2);
    EXPECT_EQ(playerMuted[2], 0);
    ASSERT_EQ(muteListCount, 2);
    EXPECT_EQ(Listed(9), 1);
    EXPECT_EQ(Listed(8), 1);
}

TEST_F(RulesTest, MutingAListedNumberSetsTheFlagOnly)
{
    muteList[0] = 1234;
    muteListCount = 1;
    players[6].phoneNumber = 1234;   // rejoined, before his state arrived
    ToggleMutePlayer(6);
    EXPECT_EQ(playerMuted[6], 1);
    EXPECT_EQ(muteListCount, 1);
}

TEST_F(RulesTest, AFullListMutesTheSlotWithoutRecordingTheNumber)
{
    for (int k = 0; k < MUTE_LIST_CAPACITY; k++)
        muteList[k] = 100000 + k;
    muteListCount = MUTE_LIST_CAPACITY;
    players[1].phoneNumber = 42;
    ToggleMutePlayer(1);
    EXPECT_EQ(playerMuted[1], 1);
    EXPECT_EQ(muteListCount, MUTE_LIST_CAPACITY);
    EXPECT_EQ(Listed(42), 0);
    RefreshPlayerMute(1);   // his next state
    EXPECT_EQ(playerMuted[1], 0);
}

TEST_F(RulesTest, PlayerIndicesOutsideTheSlotsChangeNothing)
{
    for (int p : {-1, 256, 1000}) {
        ToggleMutePlayer(p);
        RefreshPlayerMute(p);
    }
    EXPECT_EQ(muteListCount, 0);
    for (int p = 0; p < MUTE_PLAYER_COUNT; p++)
        ASSERT_EQ(playerMuted[p], 0) << p;
}

TEST_F(RulesTest, AStateFollowsTheNumberNotTheSlot)
{
    players[5].phoneNumber = 5551234;
    ToggleMutePlayer(5);
    // He leaves; someone else takes slot 5 and he comes back as slot 9.
    players[5].phoneNumber = 5559999;
    players[9].phoneNumber = 5551234;
    RefreshPlayerMute(5);
    RefreshPlayerMute(9);
    EXPECT_EQ(playerMuted[5], 0) << "the newcomer in his old slot is heard";
    EXPECT_EQ(playerMuted[9], 1) << "he is muted again under his new slot";
}

}  // namespace
