// The hand-action ring: its guards, the timing of each kind and the hand
// choices.
#include "humans/hand_actions.h"
#include "humans_fixture.h"
#include "items/carrying.h"
#include <cstring>

#include "items/item.h"
#include "items/positional_sound.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "foundation/vec3_ops.h"
#include "records/vehicle_type_names.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"
#include <cmath>

namespace {

constexpr int RIFLE = 3;
constexpr int RIFLE_MAGAZINE = 4;
constexpr int BANDAGE = 14;

class HandActionsTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        const Vec3 at{0, 1, 0};
        const Mat3 identity = IdentityMat3();
        h = CreateHuman(&at, &identity, -1);
        itemTypes[RIFLE].isGun = 1;
        itemTypes[RIFLE_MAGAZINE].fitsInto[RIFLE] = 1;
        itemTypes[RIFLE_MAGAZINE].slotAllowed[1] = 1;
        itemTypes[RIFLE_MAGAZINE].capacity = 30;
    }

    int MakeItem(int index, int type, Vec3 at = Vec3{50, 0, 50})
    {
        items[index].inUse = 1;
        items[index].type = type;
        items[index].holderHuman = -1;
        items[index].parentItem = -1;
        items[index].bodyIndex = -1;
        items[index].position = at;
        return index;
    }

    void Give(int item, int slot) { ASSERT_EQ(PutItem(item, -1, h, slot), 1); }

    int h = -1;
};

// The pitch of the last sound event of slot `sound`, or -1 when none was posted.
float LastSoundPitch(int sound)
{
    float pitch = -1.0f;
    for (int e = 0; e < gameEventWrite && e < GAME_EVENT_RING_SIZE; e++) {
        if (gameEvents[e].type != EVENT_SOUND || gameEvents[e].args[0] != sound)
            continue;
        std::memcpy(&pitch, &gameEvents[e].args[5], sizeof pitch);
    }
    return pitch;
}

constexpr int RELOAD_SLOT = 5;

TEST_F(HandActionsTest, TheRingKeepsSevenRequestsAndRefusesTheEighth)
{
    for (int k = 0; k < 7; k++)
        EXPECT_EQ(PushHandAction(h, HAND_ACTION_PICK_UP, 3, 0), 1) << k;
    EXPECT_EQ(PushHandAction(h, HAND_ACTION_PICK_UP, 3, 0), 0);
    // None was lost: seven ticks work through seven requests.
    int worked = 0;
    for (int t = 0; t < 10; t++) {
        ProcessHandActions(h);
        worked += humans[h].actionKind == HAND_ACTION_PICK_UP ? 1 : 0;
    }
    EXPECT_EQ(worked, 7);
    EXPECT_EQ(humans[h].actionKind, -1);
    EXPECT_EQ(PushHandAction(h, HAND_ACTION_PICK_UP, 3, 0), 1) << "room again";
}

TEST_F(HandActionsTest, RequestsWithHandsOrSlotsOutsideTheirRangeAreRefused)
{
    struct Case
    {
        int kind, hand, param, accepted;
    };
    const Case cases[] = {
        {HAND_ACTION_RELEASE, 0, 0, 1},    {HAND_ACTION_RELEASE, 3, 0, 1},     {HAND_ACTION_RELEASE, 4, 0, 0},
        {HAND_ACTION_RELEASE, -1, 0, 0},   {HAND_ACTION_RELEASE, 7, 0, 0},     {HAND_ACTION_COMBINE, 9, 0, 0},
        {HAND_ACTION_WORN_SLOT, 2, 4, 1},  {HAND_ACTION_WORN_SLOT, 2, 5, 0},   {HAND_ACTION_WORN_SLOT, 2, -1, 0},
        {HAND_ACTION_PICK_UP, 100000, 0, 0}, {HAND_ACTION_TAKE_COMPUTER, 77, 0, 1}, {5, 0, 0, 0},
        {-1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        humans[h].handActionRead = humans[h].handActionWrite = 0;
        EXPECT_EQ(PushHandAction(h, c.kind, c.hand, c.param), c.accepted) << c.kind << " " << c.hand << " " << c.param;
    }
}

TEST_F(HandActionsTest, AReleaseWaitsForTheSwingWindow)
{
    const int a = MakeItem(10, BANDAGE);
    Give(a, 0);
    humans[h].armSwing = 0.5f;
    PushHandAction(h, HAND_ACTION_RELEASE, 0, 0);
    PushHandAction(h, HAND_ACTION_RELEASE, 0, 0);
    const float swings[3] = {0.3527378f, 0.2054757f, 0.0582135f};
    for (int t = 0; t < 3; t++) {
        ProcessHandActions(h);
        EXPECT_NEAR(humans[h].armSwing, swings[t], 1e-6f);
        EXPECT_EQ(humans[h].slots[0].count, 1);
    }
    ProcessHandActions(h);
    EXPECT_EQ(humans[h].slots[0].count, 0);
    EXPECT_EQ(items[a].holderHuman, -1);
    EXPECT_EQ(humans[h].armSwing, 0.0f);
    // The second request finds the hand empty and goes.
    ProcessHandActions(h);
    EXPECT_EQ(humans[h].actionKind, HAND_ACTION_RELEASE);
    ProcessHandActions(h);
    EXPECT_EQ(humans[h].actionKind, -1);
}

TEST_F(HandActionsTest, ReloadingAGunThatHoldsAMagazine)
{
    const int gun = MakeItem(20, RIFLE);
    const int old = MakeItem(21, RIFLE_MAGAZINE);
    const int fresh = MakeItem(22, RIFLE_MAGAZINE);
    ASSERT_EQ(PutItem(gun, old, -1, 0), 1);
    Give(gun, 0);
    Give(fresh, 1);
    isHost = 1;
    effectSounds.reload = RELOAD_SLOT;
    ASSERT_EQ(PushHandAction(h, HAND_ACTION_COMBINE, 3, 0), 1);
    int oldOutOn = -1, freshInOn = -1;
    for (int t = 1; t <= 70 && freshInOn < 0; t++) {
        ProcessHandActions(h);
        if (oldOutOn < 0 && items[old].parentItem == -1)
            oldOutOn = t;
        if (items[fresh].parentItem == gun)
            freshInOn = t;
    }
    EXPECT_EQ(oldOutOn, 27);
    EXPECT_EQ(freshInOn, 57);
    EXPECT_EQ(humans[h].actionHand, 1);
    EXPECT_EQ(humans[h].slots[1].count, 0);
    EXPECT_EQ(LastSoundPitch(RELOAD_SLOT), 1.0f);
}

TEST_F(HandActionsTest, AnEmptyHandTakesTheMagazineOutAfterThirtyTicks)
{
    const int gun = MakeItem(20, RIFLE);
    const int mag = MakeItem(21, RIFLE_MAGAZINE);
    ASSERT_EQ(PutItem(gun, mag, -1, 0), 1);
    Give(gun, 0);
    isHost = 1;
    effectSounds.reload = RELOAD_SLOT;
    PushHandAction(h, HAND_ACTION_COMBINE, 3, 0);
    int takenOn = -1;
    for (int t = 1; t <= 40 && takenOn < 0; t++) {
        ProcessHandActions(h);
        if (humans[h].slots[1].count == 1)
            takenOn = t;
    }
    EXPECT_EQ(takenOn, 30);
    EXPECT_EQ(humans[h].slots[1].items[0], mag);
    EXPECT_EQ(LastSoundPitch(RELOAD_SLOT), 0.875f);
}

TEST_F(HandActionsTest, AWornSlotSwapEndsOnTheFifteenthTick)
{
    const int mag = MakeItem(30, RIFLE_MAGAZINE);
    Give(mag, 0);
    PushHandAction(h, HAND_ACTION_WORN_SLOT, 3, 1);
    int doneOn = -1;
    for (int t = 1; t <= 20 && doneOn < 0; t++) {
        ProcessHandActions(h);
        if (humans[h].slots[3].count == 1)
            doneOn = t;
    }
    EXPECT_EQ(doneOn, 15);
    EXPECT_EQ(humans[h].actionParam, 1);
    // Taking it out again prefers the right hand for a container type.
    PushHandAction(h, HAND_ACTION_WORN_SLOT, 2, 1);
    for (int t = 0; t < 15; t++)
        ProcessHandActions(h);
    EXPECT_EQ(humans[h].slots[0].count, 1);
    EXPECT_EQ(humans[h].slots[3].count, 0);
}

TEST_F(HandActionsTest, PickUpChoosesAHandAndElseASeat)
{
    // The head looks along -z: an item 1.0 ahead of the eyes is in view.
    const Vec3 head = humans[h].bones[BONE_HEAD].position;
    const int first = MakeItem(40, BANDAGE, Vec3{head.x, head.y, head.z - 1.0f});
    PushHandAction(h, HAND_ACTION_PICK_UP, 3, 0);
    ProcessHandActions(h);
    EXPECT_EQ(items[first].holderHuman, h);
    EXPECT_EQ(items[first].slot, 0);
    const int second = MakeItem(41, BANDAGE, Vec3{head.x, head.y, head.z - 1.0f});
    PushHandAction(h, HAND_ACTION_PICK_UP, 3, 0);
    ProcessHandActions(h);
    EXPECT_EQ(items[second].slot, 1);
    const int third = MakeItem(42, BANDAGE, Vec3{head.x, head.y, head.z - 1.0f});
    PushHandAction(h, HAND_ACTION_PICK_UP, 3, 0);
    ProcessHandActions(h);
    EXPECT_EQ(items[third].holderHuman, -1) << "both hands full";

    // Nothing in view: the nearest free seat within 1.375 of the view's
    // middle, skipping one another human holds.
    items[third].inUse = 0;
    vehicles[5].inUse = 1;
    vehicles[5].rotation = IdentityMat3();
    vehicles[5].seatCount = 2;
    const Vec3 middle{head.x, head.y, head.z - 0.75f};
    vehicles[5].position = middle;
    vehicles[5].seats[0] = Vec3{0.2f, 0, 0};
    vehicles[5].seats[1] = Vec3{1.0f, 0, 0};
    const Vec3 elsewhere{40, 1, 40};
    const Mat3 identity = IdentityMat3();
    const int other = CreateHuman(&elsewhere, &identity, -1);
    humans[other].vehicleIndex = 5;
    humans[other].seat = 0;
    PushHandAction(h, HAND_ACTION_PICK_UP, 3, 0);
    ProcessHandActions(h);
    EXPECT_EQ(humans[h].vehicleIndex, 5);
    EXPECT_EQ(humans[h].seat, 1);
}

// A car turned to a heading (forward (sin, 0, -cos)): its rows are its
// right, up and back axes in the world.
Mat3 Heading(float heading)
{
    const float c = std::cos(heading), s = std::sin(heading);
    Mat3 m = IdentityMat3();
    m.m[0] = c, m.m[1] = 0, m.m[2] = s;
    m.m[3] = 0, m.m[4] = 1, m.m[5] = 0;
    m.m[6] = -s, m.m[7] = 0, m.m[8] = c;
    return m;
}

// A head looking along a heading and pitch: its third row points backwards.
Mat3 View(float yaw, float pitch)
{
    const Vec3 back{-std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const Vec3 right{std::cos(yaw), 0, std::sin(yaw)};
    const Vec3 up = VecCross(back, right);
    Mat3 m;
    m.m[0] = right.x, m.m[1] = right.y, m.m[2] = right.z;
    m.m[3] = up.x, m.m[4] = up.y, m.m[5] = up.z;
    m.m[6] = back.x, m.m[7] = back.y, m.m[8] = back.z;
    return m;
}

// A player on foot beside a four-seat car's door, looking at the seat
// behind it, is seated there by E: the car's layout turned by its heading
// puts each seat by its own door, whichever way the car faces and wherever
// beside the door (up to 0.4 off the place 1.2 out from the seat) he
// stands, with his view off the seat by up to 0.08 either way. His head is
// 1.33 over the seat, as on the practice square.
TEST_F(HandActionsTest, EFromBesideADoorSeatsHimInTheSeatBehindItHoweverTheCarIsTurned)
{
    const BuiltInVehicleType& beamer = *GetBuiltInVehicleType(VEHICLE_BEAMER);
    ASSERT_EQ(beamer.seatCount, 4);
    constexpr int CAR = 9;
    const Vec3 carAt{37.25f, 4.5f, -12.75f};
    const float headings[] = {0.0f, 0.6435f, -2.2143f, 2.9f};
    // Where he stands from the place out from the seat, in the car's own
    // right and back axes.
    struct Stand {
        float right, back;
    };
    const Stand stands[] = {{0, 0}, {0, -0.4f}, {0, 0.4f}, {0.28f, 0.28f}, {-0.28f, -0.28f}};
    const float aimErrors[] = {0.0f, 0.08f, -0.08f};
    for (const float heading : headings) {
        const Mat3 turn = Heading(heading);
        vehicles[CAR] = Vehicle{};
        vehicles[CAR].inUse = 1;
        vehicles[CAR].position = carAt;
        vehicles[CAR].rotation = turn;
        vehicles[CAR].seatCount = beamer.seatCount;
        for (int s = 0; s < beamer.seatCount; s++)
            vehicles[CAR].seats[s] = beamer.seats[s];
        for (int seat = 0; seat < beamer.seatCount; seat++) {
            // Seats left of the middle have their door on the left.
            const float out = beamer.seats[seat].x < 0.0f ? -1.0f : 1.0f;
            const Vec3 seatAt = VecAdd(carAt, VecFromFrame(turn, beamer.seats[seat]));
            for (const Stand& stand : stands) {
                for (const float aimError : aimErrors) {
                    SCOPED_TRACE(::testing::Message() << "heading " << heading << " seat " << seat << " stand "
                                                      << stand.right << " " << stand.back << " aim " << aimError);
                    const Vec3 local{beamer.seats[seat].x + out * 1.2f + stand.right, beamer.seats[seat].y + 1.33f,
                                     beamer.seats[seat].z + stand.back};
                    const Vec3 head = VecAdd(carAt, VecFromFrame(turn, local));
                    const Vec3 to = VecSub(seatAt, head);
                    const float yaw = std::atan2(to.x, -to.z) + aimError;
                    const float pitch = std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z));
                    Human* hu = &humans[h];
                    hu->vehicleIndex = -1;
                    hu->seat = -1;
                    hu->bones[BONE_HEAD].position = head;
                    hu->bones[BONE_HEAD].rotation = View(yaw, pitch);
                    PushHandAction(h, HAND_ACTION_PICK_UP, 3, 0);
                    ProcessHandActions(h);
                    EXPECT_EQ(hu->vehicleIndex, CAR);
                    EXPECT_EQ(hu->seat, seat);
                }
            }
        }
    }
}

// The use key asks for the pick-up request: a computer or a table in view is
// not taken, and no seat is looked for either; the computer request (the
// left button let go with the right hand empty) takes a computer into the
// right hand, only while that hand is empty.
TEST_F(HandActionsTest, AComputerInViewIsLeftByThePickUpAndTakenByTheComputerRequest)
{
    constexpr int COMPUTER = 39, ARCADE = 40, TABLE = 41, TABLETEST2 = 42;
    const Vec3 head = humans[h].bones[BONE_HEAD].position;
    const Vec3 ahead{head.x + 0.125f, head.y - 0.0625f, head.z - 0.875f};
    // A car whose free seat lies at the middle of the view.
    vehicles[7].inUse = 1;
    vehicles[7].rotation = IdentityMat3();
    vehicles[7].seatCount = 1;
    vehicles[7].position = Vec3{head.x, head.y, head.z - 0.75f};
    vehicles[7].seats[0] = Vec3{0, 0, 0};
    struct Case {
        int type;
        bool taken;
    };
    const Case cases[] = {{COMPUTER, false}, {TABLE, false}, {TABLETEST2, false}, {ARCADE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const int item = MakeItem(60, c.type, ahead);
        PushHandAction(h, HAND_ACTION_PICK_UP, 3, 0);
        ProcessHandActions(h);
        EXPECT_EQ(items[item].holderHuman, c.taken ? h : -1);
        EXPECT_EQ(humans[h].vehicleIndex, -1) << "an item in view: no seat";
        EXPECT_EQ(humans[h].handActionRead, humans[h].handActionWrite);
        if (c.taken)
            TakeItemFromHuman(item, h, items[item].slot);
        items[item].inUse = 0;
    }

    const int computer = MakeItem(61, COMPUTER, ahead);
    const int bandage = MakeItem(62, BANDAGE);
    Give(bandage, 0);
    PushHandAction(h, HAND_ACTION_TAKE_COMPUTER, 0, 0);
    ProcessHandActions(h);
    EXPECT_EQ(items[computer].holderHuman, -1) << "the right hand is full";
    TakeItemFromHuman(bandage, h, 0);
    PushHandAction(h, HAND_ACTION_TAKE_COMPUTER, 1, 0);
    ProcessHandActions(h);
    EXPECT_EQ(items[computer].holderHuman, h);
    EXPECT_EQ(items[computer].slot, 0) << "always the right hand";
}

TEST_F(HandActionsTest, AnEmptyRingKeepsTheLastProgress)
{
    humans[h].actionProgress = 0.5f;
    humans[h].actionPercent = 50;
    humans[h].actionHand = 1;
    ProcessHandActions(h);
    EXPECT_EQ(humans[h].actionKind, -1);
    EXPECT_EQ(humans[h].actionProgress, 0.5f);
    EXPECT_EQ(humans[h].actionPercent, 50);
    EXPECT_EQ(humans[h].actionHand, 1);
}

} // namespace
