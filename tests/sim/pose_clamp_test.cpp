// The debug pose's clamp of rotation links into a posed human's bones: it
// follows the controlling player's debug pose bit, never the keyboard, and
// its limit depends on the bones the link joins.
#include "foundation/input_state.h"
#include "sim/joint.h"
#include "sim/joint_solver.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "one_row.h"
#include "sim_fixture.h"

namespace {

constexpr int POSED_HUMAN = 4;
constexpr int POSING_PLAYER = 1;

class PoseClampTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        players[POSING_PLAYER].inUse = 1;
        players[POSING_PLAYER].humanIndex = POSED_HUMAN;
    }

    int Body(int32_t kind, int32_t owner, int32_t part)
    {
        const Vec3 position{0, 0, 0};
        const Mat3 r = IdentityMat3();
        const float inertia[3] = {1, 1, 1};
        const int b = CreateRigidBody(kind, &position, &r, nullptr, 1.0f, inertia);
        rigidBodies[b].owner = owner;
        rigidBodies[b].ownerPart = part;
        return b;
    }

    // The angular momentum change of body a from one pass of a link whose
    // body b spins at 2 about z (shares are 0.5 for two unit bodies).
    float PassChange(int j, int a, int b)
    {
        rigidBodies[b].angularVelocity = Vec3{0, 0, 2};
        BuildRotationLinkRow(j);
        rigidBodies[a].angularMomentumChange = Vec3{0, 0, 0};
        rigidBodies[b].angularMomentumChange = Vec3{0, 0, 0};
        SolveOneRow(j);
        return rigidBodies[a].angularMomentumChange.z;
    }

    void SetPose(int player, bool on)
    {
        if (on)
            players[player].controlFlags |= PLAYER_CONTROL_DEBUG_POSE;
        else
            players[player].controlFlags &= ~PLAYER_CONTROL_DEBUG_POSE;
    }
};

TEST_F(PoseClampTest, ActsOnlyWhileThePlayersBitIsSet)
{
    const int a = Body(BODY_HUMAN_BONE, POSED_HUMAN, 0);
    const int b = Body(BODY_HUMAN_BONE, POSED_HUMAN, 10);
    const int j = LinkBodyRotations(a, b);
    // No bit: 0.875 x 2 with no limit.
    EXPECT_FLOAT_EQ(PassChange(j, a, b), 0.5f * 1.75f);
    // Every other control bit and a held key of no scancode change nothing.
    players[POSING_PLAYER].controlFlags = ~PLAYER_CONTROL_DEBUG_POSE;
    keyDown[0] = 1;
    EXPECT_FLOAT_EQ(PassChange(j, a, b), 0.5f * 1.75f);
    keyDown[0] = 0;
    // The bit: the drive clamped to 0.25 and the blend (0.25) as well.
    SetPose(POSING_PLAYER, true);
    EXPECT_FLOAT_EQ(PassChange(j, a, b), 0.5f * 0.5f);
    // Released: the next step builds the row without it.
    SetPose(POSING_PLAYER, false);
    EXPECT_FLOAT_EQ(PassChange(j, a, b), 0.5f * 1.75f);
}

TEST_F(PoseClampTest, TheLimitDependsOnTheBonesLaterRulesWinning)
{
    struct Case
    {
        int32_t partA;
        int32_t partB;
        float limit;
    } cases[] = {
        {0, 10, 0.25f},        // any bone
        {6, 10, 0.00390625f},  // held from the left hand
        {9, 12, 0.00390625f},  // or the right
        {0, 1, 0.015625f},     // waist
        {6, 1, 0.015625f},     // the spine rule wins over the hand rule
        {0, 2, 0.0078125f},    // chest
        {0, 3, 0.00390625f},   // head
    };
    for (const Case& c : cases) {
        SetUp();
        SetPose(POSING_PLAYER, true);
        const int a = Body(BODY_HUMAN_BONE, POSED_HUMAN, c.partA);
        const int b = Body(BODY_HUMAN_BONE, POSED_HUMAN, c.partB);
        const int j = LinkBodyRotations(a, b);
        // Both the drive (1.75) and the blend (0.25) exceed every limit.
        EXPECT_FLOAT_EQ(PassChange(j, a, b), 0.5f * 2.0f * c.limit) << c.partA << " to " << c.partB;
    }
}

TEST_F(PoseClampTest, ReplacesTheLinksOwnLimit)
{
    const int a = Body(BODY_HUMAN_BONE, POSED_HUMAN, 0);
    const int b = Body(BODY_HUMAN_BONE, POSED_HUMAN, 10);
    const int j = LinkBodyRotations(a, b);
    joints[j].angularLimit = 1.0f;
    // Own limit: 1.75 clamped to 1, plus the unclamped blend 0.25.
    EXPECT_FLOAT_EQ(PassChange(j, a, b), 0.5f * 1.25f);
    SetPose(POSING_PLAYER, true);
    EXPECT_FLOAT_EQ(PassChange(j, a, b), 0.5f * 0.5f);
}

// Only the links into the posed player's own human's bones are clamped.
TEST_F(PoseClampTest, OtherHumansAndOtherBodiesKeepTheNormalLink)
{
    SetPose(POSING_PLAYER, true);
    const int otherA = Body(BODY_HUMAN_BONE, POSED_HUMAN + 1, 0);
    const int otherB = Body(BODY_HUMAN_BONE, POSED_HUMAN + 1, 10);
    const int toOther = LinkBodyRotations(otherA, otherB);
    EXPECT_FLOAT_EQ(PassChange(toOther, otherA, otherB), 0.5f * 1.75f);

    // A held item: the link runs from the hand bone into the item.
    const int hand = Body(BODY_HUMAN_BONE, POSED_HUMAN, 6);
    const int item = Body(BODY_ITEM, 0, 0);
    const int toItem = LinkBodyRotations(hand, item);
    EXPECT_FLOAT_EQ(PassChange(toItem, hand, item), 0.5f * 1.75f);

    // A player who left the game poses nobody.
    const int a = Body(BODY_HUMAN_BONE, POSED_HUMAN, 0);
    const int b = Body(BODY_HUMAN_BONE, POSED_HUMAN, 10);
    const int j = LinkBodyRotations(a, b);
    players[POSING_PLAYER].inUse = 0;
    EXPECT_FLOAT_EQ(PassChange(j, a, b), 0.5f * 1.75f);
}

} // namespace
