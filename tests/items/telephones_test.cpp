#include "items/item.h"
#include "items/positional_sound.h"
#include "items/telephones.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "weapons_fixture.h"

namespace {

class PhoneTest : public WeaponsTest {
protected:
    void SetUp() override
    {
        WeaponsTest::SetUp();
        isHost = 1;
        effectSounds.phoneRing = 40;
        effectSounds.busyTone = 41;
        const int numbers[4] = {1111, 2222, 3333, 4444};
        for (int k = 0; k < 4; k++) {
            items[k].inUse = 1;
            items[k].type = k == 3 ? ITEM_PAY_PHONE : ITEM_CELL_PHONE;
            items[k].phoneNumber = numbers[k];
            items[k].linkedPhone = -1;
        }
    }
    // One tick of every phone; `pressed` phones press their button this tick.
    void Tick(std::initializer_list<int> pressed = {})
    {
        for (int k = 0; k < 4; k++) {
            items[k].useInput = 0;
            for (int p : pressed)
                if (p == k)
                    items[k].useInput = 1;
            if (items[k].inUse)
                StepTelephone(k);
            items[k].previousUseInput = items[k].useInput;
        }
        gameTick += 1;
    }
    void Dial(int phone, int number)
    {
        Tick({phone});
        ASSERT_EQ(items[phone].phoneState, PHONE_DIALLING);
        items[phone].dialedNumber = number;
        Tick();
    }
    int Sounds(int slot)
    {
        int n = 0;
        for (int e = 0; e < gameEventWrite; e++)
            n += gameEvents[e].type == EVENT_ITEM_SOUND && gameEvents[e].args[0] == slot;
        return n;
    }
};

TEST_F(PhoneTest, ANumberIsDialledAtItsFourthDigitAndRingsBothPhones)
{
    Tick({0});
    items[0].dialedNumber = 222;   // three digits: not yet
    Tick();
    EXPECT_EQ(items[0].phoneState, PHONE_DIALLING);
    items[0].dialedNumber = 2222;
    Tick();
    EXPECT_EQ(items[0].phoneState, PHONE_RINGING);
    EXPECT_EQ(items[0].linkedPhone, 1);
    EXPECT_EQ(items[0].cooldown, PHONE_DIAL_LOCK);
    EXPECT_EQ(items[0].dialedNumber, 0);
    EXPECT_EQ(items[1].phoneState, PHONE_RINGING);
    EXPECT_EQ(items[1].linkedPhone, -1);
    EXPECT_EQ(items[1].shownNumber, 1111);
}

TEST_F(PhoneTest, AnUnknownNumberLeavesTheCallerDialling)
{
    Dial(0, 9999);
    EXPECT_EQ(items[0].phoneState, PHONE_DIALLING);
    EXPECT_EQ(items[0].dialedNumber, 0);
    EXPECT_EQ(items[0].linkedPhone, -1);
}

TEST_F(PhoneTest, AnsweringConnectsAndEitherEndHangsUp)
{
    for (int hanger = 0; hanger < 2; hanger++) {
        SCOPED_TRACE(hanger);
        Tick();   // every button up
        Dial(0, 2222);
        Tick({1});
        EXPECT_EQ(items[0].phoneState, PHONE_CONNECTED);
        EXPECT_EQ(items[1].phoneState, PHONE_CONNECTED);
        EXPECT_EQ(items[1].linkedPhone, 0);
        EXPECT_EQ(items[1].shownNumber, 1111);
        EXPECT_EQ(items[0].shownNumber, 2222);
        Tick();   // a connected call holds with no press
        EXPECT_EQ(items[0].phoneState, PHONE_CONNECTED);
        Tick({hanger});
        for (int k = 0; k < 2; k++) {
            EXPECT_EQ(items[k].phoneState, PHONE_IDLE);
            EXPECT_EQ(items[k].linkedPhone, -1);
            EXPECT_EQ(items[k].shownNumber, 0);
        }
    }
}

TEST_F(PhoneTest, AnUnansweredCallRingsEvery128TicksFor768Ticks)
{
    gameTick = 1;
    Dial(0, 2222);
    int ticks = 0;
    while (items[0].phoneState == PHONE_RINGING && ticks < 2000) {
        Tick();
        ticks++;
    }
    EXPECT_EQ(ticks, 768);
    EXPECT_EQ(items[1].phoneState, PHONE_IDLE);
    EXPECT_EQ(items[1].shownNumber, 0);
    // 768 ticks hold six multiples of 128: two ring events each (called, caller).
    EXPECT_EQ(Sounds(40), 12);
}

TEST_F(PhoneTest, CallingALinkedPhoneGivesTheBusyToneFor360Ticks)
{
    Dial(0, 2222);
    Dial(2, 1111);   // phone 0 is linked to 1
    ASSERT_EQ(items[2].phoneState, PHONE_BUSY);
    int ticks = 0;
    while (items[2].phoneState == PHONE_BUSY && ticks < 1000) {
        Tick();
        ticks++;
    }
    EXPECT_EQ(ticks, PHONE_BUSY_TICKS);
    EXPECT_EQ(Sounds(41), PHONE_BUSY_TICKS / 64);
    // A press ends the busy tone at once.
    Dial(2, 1111);
    Tick({2});
    EXPECT_EQ(items[2].phoneState, PHONE_IDLE);
}

TEST_F(PhoneTest, TwoCallersOfOnePhoneLeaveNoDanglingConnection)
{
    Dial(0, 3333);
    Dial(1, 3333);   // phone 2's own link stays -1 until it answers
    ASSERT_EQ(items[1].phoneState, PHONE_RINGING);
    Tick({2});
    // The higher caller keeps the line; the other is let go.
    EXPECT_EQ(items[2].linkedPhone, 1);
    EXPECT_EQ(items[2].shownNumber, 2222);
    EXPECT_EQ(items[1].phoneState, PHONE_CONNECTED);
    EXPECT_EQ(items[0].phoneState, PHONE_IDLE);
    EXPECT_EQ(items[0].linkedPhone, -1);
}

TEST_F(PhoneTest, AConnectedPhoneWhosePartnerVanishedGoesIdleAndAPressThenAnswers)
{
    Dial(0, 2222);
    Tick({1});
    ASSERT_EQ(items[0].phoneState, PHONE_CONNECTED);
    items[1].inUse = 0;
    // The press of the tick in which the call drops is an answer attempt;
    // nobody rings, so the phone simply ends idle.
    Tick({0});
    EXPECT_EQ(items[0].phoneState, PHONE_IDLE);
    EXPECT_EQ(items[0].linkedPhone, -1);
}

} // namespace
