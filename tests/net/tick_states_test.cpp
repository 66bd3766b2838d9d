// The tick-state store: which slots a store writes and fills for each jump
// of the tick, the fractions of the filled slots, the arrival-gap average,
// angles across pi, wheel spin accumulation and its wrap, and new or
// deleted entities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "identity_rotation.h"
#include "foundation/math.h"
#include "humans/human.h"
#include "humans/humans_reset.h"
#include "items/item.h"
#include "items/items_reset.h"
#include "net/net_reset.h"
#include "net/prediction.h"
#include "net/render_interpolation.h"
#include "net/tick_states.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float TWO_PI_STORED = 6.28318530718f;

class TickStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll()
    {
        ResetSimState();
        ResetHumansState();
        ResetItemsState();
        ResetVehicleTables();
        ResetNetState();
        SetupBoneTemplates();
    }
    // A store at tick after one at tick before.
    static void StoreAfter(int32_t before, int32_t tick)
    {
        lastTickSlot = before & TICK_STATE_MASK;
        lastStoredTick = before;
        gameTick = tick;
        StoreTickState();
    }
    static void LiveHuman(int h, float yaw, const Vec3& pelvis)
    {
        Human* human = &humans[h];
        human->inUse = 1;
        human->yaw = yaw;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++)
            human->bones[b].rotation = IDENTITY;
        human->bones[0].position = pelvis;
    }
};

// Items mark which slots a store wrote: an item in use everywhere carries
// the live x, the filled slots the blend between the two stores.
TEST_F(TickStoreTest, JumpsFillTheSkippedSlotsAtEvenFractions)
{
    struct Case
    {
        int32_t before, tick;
        int gap;
    };
    const Case cases[] = {
        {10, 11, 1},     // next tick: nothing filled
        {10, 13, 3},     // two slots skipped
        {10, 74, 64},    // a whole ring: the same slot, all 63 others refilled
        {10, 75, 1},     // 65 ticks acts like 1
        {40, 74, 34},    // slot 40 to slot 10: 41..63 and 0..9 filled
        {40, 10, 34},    // a tick that went back is taken modulo 64 too
    };
    for (const Case& c : cases) {
        ResetAll();
        items[5].inUse = 1;
        NoteItemInUse(5);
        items[5].rotation = IDENTITY;
        const int prev = c.before & TICK_STATE_MASK;
        const int slot = c.tick & TICK_STATE_MASK;
        for (int s = 0; s < TICK_STATE_SLOTS; s++)
            tickStates[s].items[5] = TickItem{1, Vec3{-1.0f, 0, 0}, IDENTITY};
        tickStates[prev].items[5].position.x = 0.0f;
        items[5].position = Vec3{64.0f, 0, 0};
        StoreAfter(c.before, c.tick);
        EXPECT_EQ(lastTickSlot, slot);
        EXPECT_EQ(lastStoredTick, c.tick);
        EXPECT_FLOAT_EQ(tickStates[slot].items[5].position.x, 64.0f);
        int filled = 0;
        for (int k = 1; k < c.gap; k++) {
            const int s = (prev + k) & TICK_STATE_MASK;
            const float t = (float)k / (float)c.gap;
            // Slot prev is the older end unless the store overwrote it.
            const float older = slot == prev ? 64.0f : 0.0f;
            EXPECT_NEAR(tickStates[s].items[5].position.x, older + (64.0f - older) * t, 1e-3f)
                << c.before << "->" << c.tick << " slot " << s;
            filled++;
        }
        EXPECT_EQ(filled, c.gap - 1);
        // Every slot outside the gap keeps its old value.
        for (int k = c.gap + 1; k < TICK_STATE_SLOTS; k++) {
            const int s = (prev + k) & TICK_STATE_MASK;
            if (s != prev) {
                EXPECT_FLOAT_EQ(tickStates[s].items[5].position.x, -1.0f) << c.before << "->" << c.tick << " slot " << s;
            }
        }
        EXPECT_FLOAT_EQ(tickArrivalGap, (float)c.gap * 0.125f) << c.before << "->" << c.tick;
    }
}

TEST_F(TickStoreTest, ArrivalGapAverageMovesAnEighthAndIsCapped)
{
    tickArrivalGap = 1.0f;
    StoreAfter(100, 164);
    EXPECT_FLOAT_EQ(tickArrivalGap, 8.875f);
    for (int i = 0; i < 100; i++)
        StoreAfter(100, 164);
    EXPECT_FLOAT_EQ(tickArrivalGap, 16.0f);
    StoreAfter(164, 165);
    EXPECT_FLOAT_EQ(tickArrivalGap, 16.0f + (1.0f - 16.0f) * 0.125f);
}

TEST_F(TickStoreTest, YawCrossingPiIsFilledTheShortWay)
{
    LiveHuman(2, 3.0f, Vec3{0, 0, 0});
    StoreAfter(20, 21);
    LiveHuman(2, -3.0f, Vec3{2, 4, 6});
    humans[2].turnAngle = -3.0f;
    tickStates[21].humans[2].viewAngleC = 3.0f;
    humans[2].turnEnabled = 1;
    StoreAfter(21, 23);
    const TickHuman& mid = tickStates[22].humans[2];
    EXPECT_EQ(mid.inUse, 1);
    EXPECT_NEAR(mid.yaw, 3.0f + (3.2831853f - 3.0f) * 0.5f, 1e-5f);
    EXPECT_NEAR(mid.yaw, 3.1415927f, 1e-5f);
    EXPECT_NEAR(mid.viewAngleC, 3.1415927f, 1e-5f);
    EXPECT_NEAR(mid.viewWeight, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.bones[0].position.y, 2.0f, 1e-6f);
    // The newest slot keeps the value as stored, and the other way round
    // goes the short way too.
    EXPECT_FLOAT_EQ(tickStates[23].humans[2].yaw, -3.0f);
    LiveHuman(2, 3.0f, Vec3{0, 0, 0});
    StoreAfter(23, 25);
    EXPECT_NEAR(tickStates[24].humans[2].yaw, -3.0f - (3.2831853f - 3.0f) * 0.5f, 1e-5f);
}

TEST_F(TickStoreTest, WheelSpinAccumulatesOverTheGapAndWrapsInTheNewestSlot)
{
    Vehicle* v = &vehicles[4];
    v->inUse = 1;
    NoteVehicleInUse(4);
    v->rotation = IDENTITY;
    v->steerAngle = 0.5f;
    v->wheels[0].spin = 0.2f;
    v->wheels[1].spin = -0.2f;
    tickStates[30].vehicles[4].inUse = 1;
    tickStates[30].vehicles[4].wheels[0].spinAngle = 3.0f;
    tickStates[30].vehicles[4].wheels[1].spinAngle = -3.0f;
    StoreAfter(30, 32);
    EXPECT_NEAR(tickStates[32].vehicles[4].wheels[0].spinAngle, 3.4 - 6.28318530718, 1e-5);
    EXPECT_NEAR(tickStates[32].vehicles[4].wheels[1].spinAngle, -3.4 + 6.28318530718, 1e-5);
    // The filled slot blends toward the angle before its wrap.
    EXPECT_NEAR(tickStates[31].vehicles[4].wheels[0].spinAngle, 3.2f, 1e-5f);
    EXPECT_NEAR(tickStates[31].vehicles[4].wheels[1].spinAngle, -3.2f, 1e-5f);
    EXPECT_NEAR(tickStates[31].vehicles[4].wheels[0].steerAngle, 0.5f * 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(tickStates[32].vehicles[4].wheels[0].steerAngle, 0.5f);
    EXPECT_FLOAT_EQ(tickStates[32].vehicles[4].wheels[2].steerAngle, 0.0f);
    // A stored angle within -pi..pi stays as it is.
    v->wheels[0].spin = 0.1f;
    StoreAfter(32, 33);
    EXPECT_NEAR(tickStates[33].vehicles[4].wheels[0].spinAngle, 3.4 - 6.28318530718 + 0.1, 1e-5);
    EXPECT_LT(std::fabs(tickStates[33].vehicles[4].wheels[1].spinAngle), TWO_PI_STORED / 2);
}

TEST_F(TickStoreTest, NewItemsGoEverywhereNewVehiclesStartWhereTheyAre)
{
    items[7].inUse = 1;
    NoteItemInUse(7);
    items[7].position = Vec3{5, 6, 7};
    items[7].rotation = IDENTITY;
    vehicles[8].inUse = 1;
    NoteVehicleInUse(8);
    vehicles[8].position = Vec3{9, 9, 9};
    vehicles[8].rotation = IDENTITY;
    StoreAfter(50, 53);
    for (int s = 0; s < TICK_STATE_SLOTS; s++) {
        EXPECT_FLOAT_EQ(tickStates[s].items[7].position.y, 6.0f) << s;
        // In-use words are the live table's in the filled slots only.
        EXPECT_EQ(tickStates[s].items[7].inUse, s == 51 || s == 52 || s == 53 ? 1 : 0) << s;
    }
    // The vehicle takes the new pose in the filled slots with the older
    // slot's in-use word (0).
    for (int s : {51, 52}) {
        EXPECT_FLOAT_EQ(tickStates[s].vehicles[8].position.x, 9.0f) << s;
        EXPECT_EQ(tickStates[s].vehicles[8].inUse, 0) << s;
    }
    EXPECT_EQ(tickStates[53].vehicles[8].inUse, 1);
    EXPECT_FLOAT_EQ(tickStates[54].vehicles[8].position.x, 0.0f);
}

TEST_F(TickStoreTest, DeletedEntitiesKeepTheirOldRecords)
{
    LiveHuman(1, 0.5f, Vec3{1, 2, 3});
    items[3].inUse = 1;
    NoteItemInUse(3);
    items[3].position = Vec3{4, 4, 4};
    items[3].rotation = IDENTITY;
    vehicles[2].inUse = 1;
    NoteVehicleInUse(2);
    vehicles[2].position = Vec3{8, 8, 8};
    vehicles[2].rotation = IDENTITY;
    StoreAfter(0, 1);
    tickStates[2] = tickStates[1];
    humans[1].inUse = 0;
    items[3].inUse = 0;
    vehicles[2].inUse = 0;
    StoreAfter(1, 2);
    EXPECT_EQ(tickStates[2].humans[1].inUse, 0);
    EXPECT_FLOAT_EQ(tickStates[2].humans[1].yaw, 0.5f);
    EXPECT_EQ(tickStates[2].items[3].inUse, 0);
    EXPECT_FLOAT_EQ(tickStates[2].items[3].position.x, 4.0f);
    EXPECT_EQ(tickStates[2].vehicles[2].inUse, 0);
    EXPECT_FLOAT_EQ(tickStates[2].vehicles[2].position.x, 8.0f);
}

// The prediction runs once per filled slot in ring order, then on the new
// slot: with no local player each call only copies the previous slot's view.
TEST_F(TickStoreTest, ViewIsCarriedThroughEveryFilledSlot)
{
    tickStates[60].view.eye = Vec3{1, 2, 3};
    tickStates[60].view.basis = IDENTITY;
    tickStates[60].view.spin = Vec3{0.5f, 0, 0};
    viewHuman = 4;
    StoreAfter(60, 66);
    for (int s : {61, 62, 63, 0, 1, 2}) {
        EXPECT_FLOAT_EQ(tickStates[s].view.eye.z, 3.0f) << s;
        EXPECT_FLOAT_EQ(tickStates[s].view.spin.x, 0.5f) << s;
    }
    EXPECT_FLOAT_EQ(tickStates[3].view.eye.z, 0.0f);
    EXPECT_EQ(viewHuman, -1);
}

// A capture copies every vehicle and item in use, however the records came
// into use and went, and clears the in-use word of every other record of
// the slot, whatever the slot held from its earlier turn. Held against the
// live tables record by record, over scattered uses and frees.
TEST_F(TickStoreTest, CaptureTakesEveryRecordInUseAndClearsTheRest)
{
    uint32_t r = 12345;
    auto next = [&r] {
        r = r * 1664525u + 1013904223u;
        return r >> 8;
    };
    for (int round = 0; round < 6; round++) {
        // The slot as an earlier turn of the ring could have left it.
        std::memset(&tickStates[9].vehicles, 0xA5, sizeof tickStates[9].vehicles);
        std::memset(&tickStates[9].items, 0xA5, sizeof tickStates[9].items);
        for (int k = 0; k < 40; k++) {
            const int v = (int)(next() % (round < 3 ? 64 : MAX_VEHICLES));
            Vehicle* vehicle = &vehicles[v];
            vehicle->inUse = (next() & 3) != 0;
            if (vehicle->inUse)
                NoteVehicleInUse(v);
            vehicle->position = Vec3{(float)v * 1.5f, (float)k - 3.0f, (float)round * 0.25f + 0.125f};
            vehicle->rotation = IDENTITY;
            vehicle->rotation.m[1] = (float)k * 0.01f;
            vehicle->steerAngle = 0.375f - (float)k * 0.0625f;
            for (int w = 0; w < TICK_WHEELS; w++) {
                vehicle->wheels[w].spin = (float)(w + 1) * 0.1f + (float)v;
                vehicle->wheels[w].heightOffset = -(float)w;
                vehicle->wheels[w].travel = (float)k * 0.5f;
            }
            const int i = (int)(next() % (round < 3 ? 100 : MAX_ITEMS));
            Item* item = &items[i];
            item->inUse = (next() & 3) != 0;
            if (item->inUse)
                NoteItemInUse(i);
            item->position = Vec3{-(float)i, (float)k * 2.0f + 0.5f, (float)round};
            item->rotation = IDENTITY;
            item->rotation.m[5] = -(float)k * 0.02f;
        }
        CaptureTickState(9, 8);
        for (int v = 0; v < MAX_VEHICLES; v++) {
            const TickVehicle& t = tickStates[9].vehicles[v];
            ASSERT_EQ(t.inUse, vehicles[v].inUse) << round << " vehicle " << v;
            if (!t.inUse)
                continue;
            EXPECT_EQ(std::memcmp(&t.position, &vehicles[v].position, sizeof t.position), 0) << v;
            EXPECT_EQ(std::memcmp(&t.rotation, &vehicles[v].rotation, sizeof t.rotation), 0) << v;
            for (int w = 0; w < TICK_WHEELS; w++) {
                EXPECT_EQ(t.wheels[w].spinSpeed, vehicles[v].wheels[w].spin) << v << " " << w;
                EXPECT_EQ(t.wheels[w].suspensionOffset,
                          vehicles[v].wheels[w].heightOffset + vehicles[v].wheels[w].travel)
                    << v << " " << w;
                EXPECT_EQ(t.wheels[w].steerAngle, w < 2 ? vehicles[v].steerAngle : 0.0f) << v << " " << w;
            }
        }
        for (int i = 0; i < MAX_ITEMS; i++) {
            const TickItem& t = tickStates[9].items[i];
            ASSERT_EQ(t.inUse, items[i].inUse) << round << " item " << i;
            if (!t.inUse)
                continue;
            EXPECT_EQ(std::memcmp(&t.position, &items[i].position, sizeof t.position), 0) << i;
            EXPECT_EQ(std::memcmp(&t.rotation, &items[i].rotation, sizeof t.rotation), 0) << i;
        }
    }
}

}  // namespace

namespace {

// A general rotation: turns of a, b and c radians about x, y and z in turn.
Mat3 Turned(float a, float b, float c)
{
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const float cc = std::cos(c), sc = std::sin(c);
    const Mat3 x = {{1, 0, 0, 0, ca, sa, 0, -sa, ca}};
    const Mat3 y = {{cb, 0, -sb, 0, 1, 0, sb, 0, cb}};
    const Mat3 z = {{cc, sc, 0, -sc, cc, 0, 0, 0, 1}};
    Mat3 xy, xyz;
    ZDMultiplyMat3(&xy, &x, &y);
    ZDMultiplyMat3(&xyz, &xy, &z);
    return xyz;
}

} // namespace

// Every bone of a live human is stored relative to its parent: its local
// rotation times the parent's world rotation gives the bone's own again,
// and the bits are those of the library's product of the two.
TEST_F(TickStoreTest, EachBoneIsStoredRelativeToItsParent)
{
    LiveHuman(5, 0.7f, Vec3{3.5f, -1.25f, 8.0f});
    Human* h = &humans[5];
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        h->bones[b].rotation = Turned(0.3f + 0.17f * (float)b, -0.6f + 0.11f * (float)b, 1.1f - 0.23f * (float)b);
    StoreAfter(10, 11);
    const TickHuman& t = tickStates[11].humans[5];
    EXPECT_EQ(std::memcmp(&t.bones[0].worldRotation, &h->bones[0].rotation, sizeof(Mat3)), 0);
    EXPECT_FLOAT_EQ(t.bones[0].position.y, -1.25f);
    int related = 0;
    for (int b = 1; b < HUMAN_BONE_COUNT; b++) {
        const int parent = boneTemplates[b].parent;
        const Mat3& local = t.bones[b].localRotation;
        if (parent < 0 || parent >= b) {
            EXPECT_EQ(std::memcmp(&local, &h->bones[b].rotation, sizeof(Mat3)), 0) << b;
            continue;
        }
        related++;
        Mat3 product;
        ZDMultiplyMat3Transpose(&product, &h->bones[parent].rotation, &h->bones[b].rotation);
        EXPECT_EQ(std::memcmp(&local, &product, sizeof(Mat3)), 0) << b;
        Mat3 world;
        ZDMultiplyMat3(&world, &local, &h->bones[parent].rotation);
        for (int k = 0; k < 9; k++)
            EXPECT_NEAR(world.m[k], h->bones[b].rotation.m[k], 1e-5f) << b << " " << k;
    }
    EXPECT_GE(related, HUMAN_BONE_COUNT - 2);
}

// The local rotations are the library's products to the bit for any nine
// numbers in the bone and parent matrices, not rotations alone: entries all
// different, of both signs and alike in size, so that a term taken from the
// wrong row or column, or summed in another order, shows in the rounding.
TEST_F(TickStoreTest, LocalRotationsAreTheLibrarysProductsForAnyMatrices)
{
    uint32_t r = 777;
    auto next = [&r] {
        r = r * 1664525u + 1013904223u;
        return (float)(int32_t)(r >> 9) * 1.0e-6f - 4.0f + (float)((r >> 3) & 7) * 0.001953125f;
    };
    for (int h = 0; h < 3; h++) {
        LiveHuman(h, 0.1f * (float)h, Vec3{1, 2, 3});
        for (int b = 0; b < HUMAN_BONE_COUNT; b++)
            for (int k = 0; k < 9; k++)
                humans[h].bones[b].rotation.m[k] = next() * (k % 3 == 0 ? 1.75f : k % 3 == 1 ? -0.625f : 1.0f);
    }
    StoreAfter(30, 31);
    int compared = 0;
    for (int h = 0; h < 3; h++) {
        for (int b = 1; b < HUMAN_BONE_COUNT; b++) {
            const int parent = boneTemplates[b].parent;
            if (parent < 0 || parent >= b)
                continue;
            Mat3 product;
            ZDMultiplyMat3Transpose(&product, &humans[h].bones[parent].rotation, &humans[h].bones[b].rotation);
            EXPECT_EQ(std::memcmp(&tickStates[31].humans[h].bones[b].localRotation, &product, sizeof product), 0)
                << h << " " << b;
            compared++;
        }
    }
    EXPECT_GE(compared, 3 * (HUMAN_BONE_COUNT - 2));
}

// The wheels' spin goes on over the gap for the vehicles in use now, by the
// live table: one that has just come into use accumulates from what its
// record held, one that has just gone keeps its record untouched.
TEST_F(TickStoreTest, WheelSpinGoesOnForTheVehiclesInUseNow)
{
    Vehicle* arriving = &vehicles[6];
    arriving->inUse = 1;
    NoteVehicleInUse(6);
    arriving->rotation = IDENTITY;
    arriving->wheels[0].spin = 0.3f;
    arriving->wheels[3].spin = -0.45f;
    tickStates[20].vehicles[6].wheels[0].spinAngle = 0.25f;
    tickStates[20].vehicles[6].wheels[3].spinAngle = -1.5f;
    Vehicle* leaving = &vehicles[9];
    leaving->inUse = 0;
    leaving->wheels[1].spin = 0.7f;
    tickStates[20].vehicles[9].inUse = 1;
    tickStates[20].vehicles[9].wheels[1].spinAngle = 1.0f;
    tickStates[22].vehicles[9].wheels[1].spinAngle = -2.0f;
    StoreAfter(20, 22);
    EXPECT_NEAR(tickStates[22].vehicles[6].wheels[0].spinAngle, 0.25f + 2 * 0.3f, 1e-6f);
    EXPECT_NEAR(tickStates[22].vehicles[6].wheels[3].spinAngle, -1.5f - 2 * 0.45f, 1e-6f);
    EXPECT_EQ(tickStates[22].vehicles[9].inUse, 0);
    EXPECT_FLOAT_EQ(tickStates[22].vehicles[9].wheels[1].spinAngle, -2.0f);
}
