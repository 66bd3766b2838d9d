// A human on flat ground with the real physics step: it stands, walks and
// runs on its own legs.
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/vec3_ops.h"
#include "game/entity_step.h"
#include "humans/balance.h"
#include "humans/posture.h"
#include "humans_fixture.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "world/land.h"
#include "world/terrain.h"
#include "world/world_memory.h"

namespace {

class PostureTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
        isHost = 1;
        float lowest = 1e9f;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++)
            lowest = std::fmin(lowest, BoneRestOffset(b).y);
        const Mat3 identity = IdentityMat3();
        const Vec3 at{20, -lowest + 0.02f, 20};
        h = CreateHuman(&at, &identity, -1);
        ASSERT_NE(h, -1);
        humans[h].stanceHeight = 1.0f;
        humans[h].walkSpeed = 1.0f;
    }

    void TearDown() override
    {
        ResetWorldMemory();
        HumansTest::TearDown();
    }

    void Run(int ticks)
    {
        for (int t = 0; t < ticks; t++) {
            StepPhysics();
            gameTick++;
            for (int b = 0; b < HUMAN_BONE_COUNT; b++)
                ASSERT_TRUE(IsFiniteVec3(rigidBodies[humans[h].bones[b].bodyIndex].position)) << t << " " << b;
        }
    }

    static float Horizontal(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    float PelvisUp() const { return humans[h].bones[BONE_PELVIS].rotation.m[4]; }

    int h = -1;
};

TEST_F(PostureTest, AHumanStandsStillOnFlatGround)
{
    const Vec3 start = humans[h].bones[BONE_PELVIS].position;
    const float startY = start.y;
    Run(600);
    EXPECT_LT(Horizontal(humans[h].bones[BONE_PELVIS].position, start), 0.25f) << "stays in place";
    EXPECT_GT(PelvisUp(), 0.875f) << "upright";
    EXPECT_GT(humans[h].bones[BONE_PELVIS].position.y, startY - 0.3f) << "not sunk to the ground";
    EXPECT_EQ(humans[h].moveMode, MOVE_SUPPORTED);
    EXPECT_NE(humans[h].feet[0].state, FOOT_FREE);
}

} // namespace

namespace {

TEST_F(PostureTest, WalkingAndRunningMoveItForward)
{
    struct Case
    {
        const char* name;
        int32_t speedMode;
        float minDistance;
    } cases[] = {
        // Slow 1/40 and fast 1/12 units per tick asked for 300 ticks.
        {"slow walk", 2, 5.0f},
        {"run", 0, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Run(30);
        const Vec3 start = humans[h].bones[BONE_PELVIS].position;
        for (int t = 0; t < 300; t++) {
            humans[h].controlAxes[3] = 1.0f;
            humans[h].speedMode = c.speedMode;
            Run(1);
        }
        const Vec3 end = humans[h].bones[BONE_PELVIS].position;
        // Facing along -z at heading 0.
        EXPECT_LT(end.z, start.z - c.minDistance);
        EXPECT_NEAR(end.x, start.x, 0.5f * (start.z - end.z));
        EXPECT_GT(PelvisUp(), 0.7f) << "still upright";
    }
}

} // namespace

namespace {

// Let go at full pace, the walk stops by itself: the wish to walk is gone in
// the same tick, the body runs on only on its momentum (the balance point
// may not drop far below the torso's own speed at once) and is at rest within
// two seconds, a couple of metres on, not walking on at pace.
TEST_F(PostureTest, LetGoAtFullPaceTheBodyComesToRestWithinTwoSeconds)
{
    Run(30);
    for (int t = 0; t < 300; t++) {
        humans[h].controlAxes[3] = 1.0f;
        Run(1);
    }
    const Vec3 letGo = humans[h].bones[BONE_PELVIS].position;
    humans[h].controlAxes[3] = 0.0f;
    const Vec3 wanted = WantedWalkVelocity(h);
    EXPECT_EQ(VecLength(wanted), 0.0f) << "no walk is wished once the control is zero";

    // Distance over each second after letting go (60 ticks).
    float perSecond[3] = {};
    for (int s = 0; s < 3; s++) {
        const Vec3 from = humans[h].bones[BONE_PELVIS].position;
        for (int t = 0; t < 60; t++) {
            humans[h].controlAxes[3] = 0.0f;
            Run(1);
        }
        perSecond[s] = Horizontal(humans[h].bones[BONE_PELVIS].position, from);
    }
    const float total = Horizontal(humans[h].bones[BONE_PELVIS].position, letGo);
    // At pace he would cover 5 units a second.
    EXPECT_LT(perSecond[0], 3.0f) << "the first second after letting go";
    EXPECT_LT(perSecond[1], 0.5f) << "the second second";
    EXPECT_LT(perSecond[2], 0.1f) << "the third second: at rest";
    EXPECT_LT(total, 3.0f);
    EXPECT_GT(total, 0.5f) << "a body at full pace does not stop dead";
    EXPECT_GT(PelvisUp(), 0.7f) << "still upright";
}

} // namespace

namespace {

// The tables one posture step writes, kept whole so that a step can be made
// again from the very same state and its outcome compared bit for bit.
struct PostureTables
{
    std::vector<unsigned char> human, jointTable, rowTable, bodyTable;

    void Take(int h)
    {
        human.assign((const unsigned char*)&humans[h], (const unsigned char*)&humans[h] + sizeof(Human));
        jointTable.assign((const unsigned char*)joints, (const unsigned char*)joints + sizeof joints);
        rowTable.assign((const unsigned char*)jointRows, (const unsigned char*)jointRows + sizeof jointRows);
        bodyTable.assign((const unsigned char*)rigidBodies, (const unsigned char*)rigidBodies + sizeof rigidBodies);
    }

    void Put(int h) const
    {
        std::memcpy(&humans[h], human.data(), sizeof(Human));
        std::memcpy(joints, jointTable.data(), sizeof joints);
        std::memcpy(jointRows, rowTable.data(), sizeof jointRows);
        std::memcpy(rigidBodies, bodyTable.data(), sizeof rigidBodies);
    }

    bool operator==(const PostureTables& o) const
    {
        return human == o.human && jointTable == o.jointTable && rowTable == o.rowTable && bodyTable == o.bodyTable;
    }
};

// Raises (or lowers back) the four terrain samples around world (x, z).
void SetTerrainAround(float x, float z, float height)
{
    const int sx = (int)std::floor(x - TERRAIN_ORIGIN_XZ);
    const int sz = (int)std::floor(z - TERRAIN_ORIGIN_XZ);
    for (int dz = 0; dz <= 1; dz++)
        for (int dx = 0; dx <= 1; dx++)
            SetTerrainHeight(sx + dx, sz + dz, height);
}

// A planted foot that holds the ground takes the height its contact found
// this tick for its leg's target, whatever ground lies just under it; a
// planted foot without contact takes the ground found under it. The foot
// is set apart from the body so that only its own leg can see the ground
// under it: a bump there leaves a holding foot's posture the same to the
// bit, and moves a loose one's.
TEST_F(PostureTest, APlantedFootHoldingTheGroundTakesItsContactHeightNotTheGroundBelow)
{
    const struct
    {
        int foot;
        int contact;
    } cases[] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "foot " << c.foot << " contact " << c.contact);
        TearDown();
        SetUp();
        // A general pose: a few ticks of a sideways walk on a turned heading.
        humans[h].yaw = 0.61f;
        for (int t = 0; t < 40; t++) {
            humans[h].controlAxes[1] = 0.4f;
            humans[h].controlAxes[3] = 1.0f;
            Run(1);
        }
        Human* hu = &humans[h];
        const Vec3 pelvis = hu->bones[BONE_PELVIS].position;
        const Vec3 apart{pelvis.x + 3.7f, 0.043f, pelvis.z - 1.3f};
        for (int f = 0; f < HUMAN_FOOT_COUNT; f++) {
            HumanFoot* F = &hu->feet[f];
            F->state = FOOT_PLANTED;
            F->plantHeading = 0.55f + 0.2f * (float)f;
            F->plantWeight = 0.75f;
            F->looseTicks = 0;
            F->contactJoint = -1;
            // The foot set apart steps first unless its lift timer still runs.
            F->liftTimer = f == c.foot ? 5 : 0;
            F->groundHeight = 0.013f;
            hu->bones[BONE_LEFT_FOOT + 3 * f].contactCount = 1;
        }
        hu->moveMode = MOVE_SUPPORTED;
        hu->bones[BONE_LEFT_FOOT + 3 * c.foot].position = apart;
        hu->bones[BONE_LEFT_FOOT + 3 * c.foot].contactCount = c.contact;
        ASSERT_GT(hu->torsoBasis.m[4], 0.5f);

        PostureTables start;
        start.Take(h);
        PostureTables flat;
        UpdateHumanPosture(h);
        flat.Take(h);
        ASSERT_EQ(humans[h].feet[c.foot].state, FOOT_PLANTED);

        start.Put(h);
        SetTerrainAround(apart.x, apart.z, 0.11f);
        PostureTables bump;
        UpdateHumanPosture(h);
        bump.Take(h);
        SetTerrainAround(apart.x, apart.z, 0.0f);

        start.Put(h);
        humans[h].feet[c.foot].groundHeight = 0.021f;
        PostureTables higherContact;
        UpdateHumanPosture(h);
        higherContact.Take(h);

        if (c.contact) {
            EXPECT_TRUE(flat == bump) << "a holding foot does not look under itself";
            EXPECT_FALSE(flat == higherContact) << "a holding foot follows its contact's height";
        } else {
            EXPECT_FALSE(flat == bump) << "a loose foot follows the ground under it";
        }
    }
}

} // namespace

namespace {

// Off the ground, an upright pelvis's facing becomes the heading; a tipped
// pelvis, or a body still standing on a foot, leaves the heading alone.
TEST_F(PostureTest, OffTheGroundAnUprightBodyTakesThePelvissFacingAsItsHeading)
{
    const Vec3 uprightAxis = VecNormalized(Vec3{0.1f, 1.0f, -0.05f});
    const Vec3 tippedAxis = VecNormalized(Vec3{1.0f, 0.2f, 0.0f});
    const struct
    {
        const char* name;
        int32_t moveMode;
        int32_t firstFoot;
        Vec3 axis;
        float angle;
        bool takesFacing;
    } cases[] = {
        {"losing the ground upright", MOVE_SUPPORTED, FOOT_FREE, uprightAxis, 0.83f, true},
        {"in the air upright", MOVE_UNSUPPORTED, FOOT_FREE, uprightAxis, -2.1f, true},
        {"in the air tipped", MOVE_UNSUPPORTED, FOOT_FREE, tippedAxis, 0.9f, false},
        {"standing on a foot", MOVE_SUPPORTED, FOOT_PLANTED, uprightAxis, 1.3f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Human* hu = &humans[h];
        hu->moveMode = c.moveMode;
        hu->feet[0].state = c.firstFoot;
        hu->feet[1].state = FOOT_FREE;
        hu->footContact = 0;
        hu->yaw = 0.29f;
        const Mat3 turned = AxisAngleMat3(c.axis, c.angle);
        hu->bones[BONE_PELVIS].rotation = turned;
        hu->torsoBasis = turned;
        UpdateHumanPosture(h);
        const float facing = std::atan2(-turned.m[6], turned.m[8]);
        if (c.takesFacing) {
            EXPECT_EQ(hu->moveMode, MOVE_UNSUPPORTED);
            EXPECT_EQ(hu->yaw, facing);
        } else {
            EXPECT_EQ(hu->yaw, 0.29f);
        }
    }
}

} // namespace
