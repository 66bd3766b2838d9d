// The render clock and the blend of two stored tick states: the clock's
// nudges and clamps (normal and slow motion, stalls, a clock that went
// back, replays), steady play, angles across pi, the bone chain rebuilt
// from the bone templates, smoothing off, and the newest tick itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "identity_rotation.h"
#include "foundation/clock.h"
#include "foundation/settings_values.h"
#include "humans/human.h"
#include "humans/humans_reset.h"
#include "items/item.h"
#include "items/items_reset.h"
#include "net/net_reset.h"
#include "net/render_interpolation.h"
#include "net/tick_states.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"

namespace {

class RenderClockTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override
    {
        ResetAll();
        vl_ResetClock();
    }
    static void ResetAll()
    {
        ResetSimState();
        ResetHumansState();
        ResetItemsState();
        ResetVehicleTables();
        ResetNetState();
        SetupBoneTemplates();
        frameSmoothing = 1;
        slowMotion = 0;
        replayPlaying = 0;
    }
    // One frame elapsed ms after the previous one, with the clock at clock.
    static void FrameAt(int32_t clock, int32_t elapsed)
    {
        vl_UseScriptedClock(100000);
        renderClockTime = (uint32_t)(100000 - elapsed);
        renderClock = clock;
        UpdateRenderInterpolation();
    }
    // A pose: every bone at rest under rotation r, the pelvis at root.
    static void Pose(TickHuman* h, const Vec3& root, const Mat3& r, float yaw)
    {
        h->inUse = 1;
        h->yaw = yaw;
        h->viewAngleC = yaw;
        for (int b = 0; b < TICK_BONES; b++) {
            Vec3 offset = BoneRestOffset(b);
            ZDMultiplyVec3Mat3(&offset, &offset, &r);
            h->bones[b].position = Vec3{root.x + offset.x, root.y + offset.y, root.z + offset.z};
            h->bones[b].worldRotation = r;
            h->bones[b].localRotation = IDENTITY;
        }
    }
};

}  // namespace

TEST_F(RenderClockTest, NudgesAndClamps)
{
    struct Case {
        const char* what;
        int32_t tick;
        int32_t clock;
        int32_t elapsed;
        float gap;
        int slow;
        int replay;
        int32_t want;
    };
    const Case cases[] = {
        {"past the newest tick: slowed, then held at it", 100, 1590, 16, 0, 0, 0, 1600},
        {"within an eighth of the newest tick: slowed by 2", 100, 1597, 2, 1, 0, 0, 1597},
        {"behind the usual gap: hurried by 1", 100, 1580, 16, 0, 0, 0, 1597},
        {"a wider gap lets it trail further", 100, 1560, 4, 2, 0, 0, 1565},
        {"inside the gap: left alone", 100, 1570, 0, 2, 0, 0, 1570},
        {"a stall counts 4 ticks, then the 20-tick clamp", 100, 1000, 1000, 0, 0, 0, 1280},
        {"a long frame advances at most 4 ticks", 100, 1500, 1000, 16, 0, 0, 1564},
        {"a clock that went back counts nothing", 100, 1590, -50, 0, 0, 0, 1591},
        {"slow motion hurries by 6", 100, 9950, 10, 0, 1, 0, 9966},
        {"slow motion slows by 12", 100, 9995, 0, 0, 1, 0, 9989},
        {"a replay is never more than a tick behind", 100, 1500, 0, 2, 0, 1, 1584},
    };
    for (const Case& c : cases) {
        ResetAll();
        gameTick = c.tick;
        tickArrivalGap = c.gap;
        slowMotion = c.slow;
        replayPlaying = c.replay;
        FrameAt(c.clock, c.elapsed);
        EXPECT_EQ(renderClock, c.want) << c.what;
    }
}

TEST_F(RenderClockTest, SteadyTicksKeepTheClockAGapBehind)
{
    vl_UseScriptedClock(5000);
    tickArrivalGap = 1;
    gameTick = 1000;
    renderClockTime = vl_GetTicks();
    float lastT = -1;
    int rises = 0;
    for (int frame = 0; frame < 400; frame++) {
        // 60 ticks a second and a 16 ms frame: a tick arrives every frame.
        gameTick++;
        vl_AdvanceScriptedClock(16);
        UpdateRenderInterpolation();
        if (frame < 300)
            continue;
        const float lag = (float)(RENDER_STEP * gameTick - renderClock) / RENDER_STEP;
        EXPECT_GE(lag, 1.0f);
        EXPECT_LE(lag, 1.25f);
        const float t = (float)(renderClock % RENDER_STEP) / RENDER_STEP;
        rises += t != lastT;
        lastT = t;
    }
    EXPECT_GT(rises, 0);
}

TEST_F(RenderClockTest, HeadingsBlendAcrossPi)
{
    gameTick = 10;
    tickArrivalGap = 1;
    humans[0].inUse = 1;
    Pose(&tickStates[9].humans[0], Vec3{0, 0, 0}, IDENTITY, 3.1f);
    Pose(&tickStates[10].humans[0], Vec3{0, 0, 0}, IDENTITY, -3.1f);
    FrameAt(152, 0);   // tick 9 and a half
    ASSERT_EQ(renderClock, 152);
    const float want = 3.1f + 0.5f * (-3.1f + 6.2831853f - 3.1f);
    EXPECT_NEAR(renderState.humans[0].yaw, want, 1e-5f);
    EXPECT_NEAR(renderState.humans[0].viewAngleC, want, 1e-5f);

    // And the other way round: from -3.1 towards 3.1 also through pi.
    Pose(&tickStates[9].humans[0], Vec3{0, 0, 0}, IDENTITY, -3.1f);
    Pose(&tickStates[10].humans[0], Vec3{0, 0, 0}, IDENTITY, 3.1f);
    FrameAt(152, 0);
    EXPECT_NEAR(std::cos(renderState.humans[0].yaw), std::cos(3.14159265f), 1e-4f);
}

// The view's pitch, its second angle and its weight blend straight between
// the two ticks, each on its own.
TEST_F(RenderClockTest, ViewAnglesAndWeightBlendStraight)
{
    gameTick = 10;
    tickArrivalGap = 1;
    humans[0].inUse = 1;
    TickHuman* a = &tickStates[9].humans[0];
    TickHuman* b = &tickStates[10].humans[0];
    Pose(a, Vec3{0, 0, 0}, IDENTITY, 0.4f);
    Pose(b, Vec3{0, 0, 0}, IDENTITY, 0.4f);
    a->viewAngleA = 0.2f;
    b->viewAngleA = 0.6f;
    a->viewAngleB = -0.3f;
    b->viewAngleB = 0.5f;
    a->viewWeight = 0.25f;
    b->viewWeight = 0.75f;
    FrameAt(152, 0);   // tick 9 and a half
    ASSERT_EQ(renderClock, 152);
    const TickHuman& out = renderState.humans[0];
    EXPECT_NEAR(out.viewAngleA, 0.4f, 1e-6f);
    EXPECT_NEAR(out.viewAngleB, 0.1f, 1e-6f);
    EXPECT_NEAR(out.viewWeight, 0.5f, 1e-6f);
}

// Each blended item takes its own in-use flag from the older tick, whatever
// its neighbour's.
TEST_F(RenderClockTest, ABlendedItemTakesItsOwnInUseFlag)
{
    gameTick = 10;
    tickArrivalGap = 1;
    items[3].inUse = 1;
    tickStates[9].items[3] = TickItem{1, Vec3{1, 2, 3}, IDENTITY};
    tickStates[10].items[3] = TickItem{1, Vec3{3, 2, 1}, IDENTITY};
    tickStates[9].items[4] = TickItem{0, Vec3{0, 0, 0}, IDENTITY};
    FrameAt(152, 0);
    EXPECT_EQ(renderState.items[3].inUse, 1);
    EXPECT_FLOAT_EQ(renderState.items[3].position.x, 2);
}

TEST_F(RenderClockTest, BonesHangFromTheirParents)
{
    gameTick = 10;
    tickArrivalGap = 1;
    humans[3].inUse = 1;
    // A quarter turn about the vertical, and a root that moves from x 0 to x 4.
    const Mat3 turn = {{0, 0, -1, 0, 1, 0, 1, 0, 0}};
    Pose(&tickStates[9].humans[3], Vec3{0, 1, 0}, turn, 0);
    Pose(&tickStates[10].humans[3], Vec3{4, 1, 0}, turn, 0);
    // The head bone of A bends: its local rotation is another quarter turn;
    // a blend halfway reaches an eighth.
    FrameAt(152, 0);
    const TickHuman& h = renderState.humans[3];
    EXPECT_NEAR(h.bones[0].position.x, 2, 1e-5f);
    for (int b = 1; b < TICK_BONES; b++) {
        Vec3 offset = BoneRestOffset(b);
        ZDMultiplyVec3Mat3(&offset, &offset, &turn);
        EXPECT_NEAR(h.bones[b].position.x, 2 + offset.x, 1e-4f) << b;
        EXPECT_NEAR(h.bones[b].position.y, 1 + offset.y, 1e-4f) << b;
        EXPECT_NEAR(h.bones[b].position.z, offset.z, 1e-4f) << b;
    }
    EXPECT_NEAR(humanRenderStates[3].position.x, 2, 1e-5f);
    EXPECT_NEAR(humanRenderStates[3].eyePosition.y, h.bones[BONE_HEAD].position.y, 1e-6f);
}

TEST_F(RenderClockTest, ALocalRotationTurnsTheChildAboutItsJoint)
{
    gameTick = 10;
    tickArrivalGap = 1;
    humans[0].inUse = 1;
    for (int s : {9, 10}) {
        Pose(&tickStates[s].humans[0], Vec3{0, 0, 0}, IDENTITY, 0);
        // Bone 1 turned a half turn about the vertical relative to the pelvis.
        tickStates[s].humans[0].bones[1].localRotation = Mat3{{-1, 0, 0, 0, 1, 0, 0, 0, -1}};
    }
    FrameAt(152, 0);
    const BoneTemplate& tpl = boneTemplates[1];
    const TickBone& bone = renderState.humans[0].bones[1];
    // Joint point, then the bone's own offset from it turned by its rotation.
    EXPECT_NEAR(bone.position.x, tpl.jointAnchor.x - (tpl.offset.x - tpl.jointAnchor.x), 1e-4f);
    EXPECT_NEAR(bone.position.y, tpl.jointAnchor.y + (tpl.offset.y - tpl.jointAnchor.y), 1e-4f);
    EXPECT_NEAR(bone.position.z, tpl.jointAnchor.z - (tpl.offset.z - tpl.jointAnchor.z), 1e-4f);
    EXPECT_NEAR(bone.worldRotation.m[0], -1, 1e-5f);
}

TEST_F(RenderClockTest, SmoothingOffShowsTheNewestTick)
{
    frameSmoothing = 0;
    gameTick = 70;   // slot 6
    tickArrivalGap = 1;
    items[5].inUse = 1;
    tickStates[6].items[5] = TickItem{1, Vec3{7, 8, 9}, IDENTITY};
    tickStates[5].items[5] = TickItem{1, Vec3{0, 0, 0}, IDENTITY};
    tickStates[7].items[5] = TickItem{1, Vec3{-1, -1, -1}, IDENTITY};
    FrameAt(70 * RENDER_STEP - 8, 0);
    EXPECT_FLOAT_EQ(renderState.items[5].position.x, 7);
    EXPECT_FLOAT_EQ(renderState.items[5].position.z, 9);
}

TEST_F(RenderClockTest, AtTheNewestTickTheOldSlotAfterItHasNoEffect)
{
    gameTick = 70;
    items[5].inUse = 1;
    items[6].inUse = 0;
    tickStates[6].items[5] = TickItem{1, Vec3{7, 8, 9}, IDENTITY};
    tickStates[7].items[5] = TickItem{1, Vec3{100, 100, 100}, IDENTITY};   // 63 ticks old
    tickStates[6].items[6] = TickItem{1, Vec3{5, 5, 5}, IDENTITY};
    renderState.items[6].position = Vec3{-3, -3, -3};
    FrameAt(70 * RENDER_STEP, 2);
    ASSERT_EQ(renderClock, 70 * RENDER_STEP);
    EXPECT_FLOAT_EQ(renderState.items[5].position.x, 7);
    EXPECT_FLOAT_EQ(renderState.items[5].position.y, 8);
    // An item not in use now keeps what it had.
    EXPECT_FLOAT_EQ(renderState.items[6].position.x, -3);
}

// At the start of a game the clock can stand a little before tick 0. The
// tick index is the quotient cut toward zero, so the picture is tick 0
// itself; slot 63, which holds no tick of this game yet, has no weight.
TEST_F(RenderClockTest, AClockJustBeforeTickZeroShowsTickZero)
{
    gameTick = 0;
    items[5].inUse = 1;
    tickStates[0].items[5] = TickItem{1, Vec3{7, 8, 9}, IDENTITY};
    tickStates[63].items[5] = TickItem{1, Vec3{-400, 250, 90}, IDENTITY};   // left by an earlier game
    FrameAt(0, 0);
    ASSERT_EQ(renderClock, -2);   // slowed by an eighth of a tick
    EXPECT_FLOAT_EQ(renderState.items[5].position.x, 7);
    EXPECT_FLOAT_EQ(renderState.items[5].position.y, 8);
    EXPECT_FLOAT_EQ(renderState.items[5].position.z, 9);
}

TEST_F(RenderClockTest, TheArrivalGapMovesAnEighthAndStaysInRange)
{
    NoteTickArrival(8);
    EXPECT_FLOAT_EQ(tickArrivalGap, 1.0f);
    NoteTickArrival(0);
    EXPECT_FLOAT_EQ(tickArrivalGap, 0.875f);
    for (int i = 0; i < 200; i++)
        NoteTickArrival(1000);
    EXPECT_FLOAT_EQ(tickArrivalGap, TICK_ARRIVAL_GAP_MAX);
    for (int i = 0; i < 200; i++)
        NoteTickArrival(-1000);
    EXPECT_FLOAT_EQ(tickArrivalGap, 0.0f);
}

TEST_F(RenderClockTest, AChildTurnsInItsParentsFrame)
{
    gameTick = 10;
    tickArrivalGap = 1;
    humans[0].inUse = 1;
    const Mat3 turn = {{0, 0, -1, 0, 1, 0, 1, 0, 0}};   // a quarter turn about y
    const Mat3 tilt = {{1, 0, 0, 0, 0, 1, 0, -1, 0}};   // a quarter turn about x
    for (int s : {9, 10}) {
        Pose(&tickStates[s].humans[0], Vec3{0, 0, 0}, turn, 0);
        tickStates[s].humans[0].bones[1].localRotation = tilt;
    }
    FrameAt(152, 0);
    Mat3 want, swapped;
    ZDMultiplyMat3(&want, &tilt, &turn);
    ZDMultiplyMat3(&swapped, &turn, &tilt);
    const TickBone& bone = renderState.humans[0].bones[1];
    bool differs = false;
    for (int k = 0; k < 9; k++) {
        EXPECT_NEAR(bone.worldRotation.m[k], want.m[k], 1e-5f) << k;
        differs = differs || std::fabs(want.m[k] - swapped.m[k]) > 0.5f;
    }
    EXPECT_TRUE(differs);   // the case tells the two orders apart
    const BoneTemplate& tpl = boneTemplates[1];
    Vec3 toJoint, fromJoint;
    const Vec3 rest = {tpl.offset.x - tpl.jointAnchor.x, tpl.offset.y - tpl.jointAnchor.y, tpl.offset.z - tpl.jointAnchor.z};
    ZDMultiplyVec3Mat3(&toJoint, &tpl.jointAnchor, &turn);
    ZDMultiplyVec3Mat3(&fromJoint, &rest, &want);
    EXPECT_NEAR(bone.position.x, toJoint.x + fromJoint.x, 1e-4f);
    EXPECT_NEAR(bone.position.y, toJoint.y + fromJoint.y, 1e-4f);
    EXPECT_NEAR(bone.position.z, toJoint.z + fromJoint.z, 1e-4f);
}

// A wheel's spin and suspension offset (the mount's extension plus the
// spring's travel) are captured, and the offset is blended linearly between
// two ticks; its spin angle is accumulated from
// the spin over the ticks between two stores and kept within -pi..pi; between
// two ticks it turns on from the older angle by the newer tick's spin, so a
// wheel whose angle wrapped still turns forward. Only the front pair steers.
TEST_F(RenderClockTest, WheelsTurnOnByTheNewerSpin)
{
    Vehicle* v = &vehicles[3];
    v->inUse = 1;
    NoteVehicleInUse(3);
    v->rotation = IDENTITY;
    v->wheelCount = 4;
    v->steerAngle = 0.25f;
    const float spins[4] = {0.2f, -0.1f, 0.0f, 0.5f}, newSpins[4] = {0.3f, -0.4f, 0.1f, 0.5f};
    const float angles[4] = {1.0f, -2.0f, 0.5f, 3.0f};
    for (int w = 0; w < 4; w++) {
        v->wheels[w].spin = spins[w];
        v->wheels[w].skid = 0.5f;   // not a place: never drawn from
        v->wheels[w].heightOffset = -0.0625f - 0.03125f * (float)w;
        v->wheels[w].travel = 0.125f * (float)w;
        tickStates[7].vehicles[3].wheels[w].spinAngle = angles[w];
    }
    lastTickSlot = 7;
    gameTick = 9;
    StoreTickState();   // two ticks after slot 7
    for (int w = 0; w < 4; w++) {
        EXPECT_FLOAT_EQ(tickStates[9].vehicles[3].wheels[w].spinSpeed, spins[w]) << w;
        EXPECT_FLOAT_EQ(tickStates[9].vehicles[3].wheels[w].suspensionOffset, -0.0625f + 0.09375f * (float)w) << w;
    }
    // Wheel 3: 3.0 + 2 x 0.5 = 4.0 wraps to 4.0 - 2 pi.
    const float at9[4] = {1.4f, -2.2f, 0.5f, 4.0f - 6.2831853f};
    for (int w = 0; w < 4; w++)
        EXPECT_NEAR(tickStates[9].vehicles[3].wheels[w].spinAngle, at9[w], 1e-5f) << w;

    for (int w = 0; w < 4; w++) {
        v->wheels[w].spin = newSpins[w];
        v->wheels[w].travel = 0.25f * (float)w + 0.1f;
    }
    v->steerAngle = 0.75f;
    gameTick = 10;
    StoreTickState();
    EXPECT_NEAR(tickStates[10].vehicles[3].wheels[1].spinAngle, -2.6f, 1e-5f);

    gameTick = 10;
    tickArrivalGap = 1;
    FrameAt(152, 0);   // tick 9 and a half
    ASSERT_EQ(renderClock, 152);
    for (int w = 0; w < 4; w++)
        EXPECT_NEAR(renderState.vehicles[3].wheels[w].spinAngle, at9[w] + 0.5f * newSpins[w], 1e-5f) << w;
    EXPECT_NEAR(renderState.vehicles[3].wheels[0].steerAngle, 0.5f, 1e-6f);
    EXPECT_NEAR(renderState.vehicles[3].wheels[1].steerAngle, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(renderState.vehicles[3].wheels[2].steerAngle, 0.0f);
    // Halfway from -0.0625 + 0.09375 w to 0.0375 + 0.21875 w.
    for (int w = 0; w < 4; w++)
        EXPECT_NEAR(renderState.vehicles[3].wheels[w].suspensionOffset, -0.0125f + 0.15625f * (float)w, 1e-6f) << w;

    // From slot 10 to itself is a whole turn of the ring: 64 ticks.
    tickStates[10].vehicles[3].wheels[2].spinAngle = 0.0f;
    v->wheels[2].spin = 0.01f;
    gameTick = 74;
    StoreTickState();
    EXPECT_NEAR(tickStates[10].vehicles[3].wheels[2].spinAngle, 0.64f, 1e-5f);
}
