// The garage door of a corporation's base, worked by releasing the use
// button with an empty right hand while looking at it from inside the base.
#include "foundation/vec3_ops.h"
#include "humans/hand_upkeep.h"
#include "humans_fixture.h"
#include "rules/corporation.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "world/block_map.h"
#include "world/block_types.h"
#include "world/block_type_setup.h"
#include "world/hull_shape.h"

namespace {

constexpr int DOOR_SHAPE = 6;       // the fixture shape of a garage door
constexpr int CORPORATION = 2;

class GarageDoorTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        const Vec3 origin{0, 0, 0};
        InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
        // A door across cell (2, 0, 2), whose base point is (10, 0, 10):
        // a slab from z 11 to 12, the height of the cell.
        ResetHullShapes();
        AddBoxToHull(DOOR_SHAPE, 0, 2, 1.5f, 4, 4, 1);
        hullShapes[DOOR_SHAPE].bound = 4;
        StoreCell(0, 2, 0, 2, 0);
        SetFixtureCell(0, 2, 0, 2, DOOR_SHAPE);

        isHost = 1;
        gameMode = GAME_MODE_WORLD;
        roundState = ROUND_STATE_RUNNING;
        player = 3;
        players[player].inUse = 1;
        players[player].corporation = CORPORATION;
        corporations[CORPORATION].baseBoxMin = Vec3{4, 0, 12};
        corporations[CORPORATION].baseBoxMax = Vec3{16, 4, 20};
        corporations[CORPORATION].doorOpen = 0;
        // Standing in the base, two units from the door, facing it (-z).
        const Vec3 at{10, 1, 14};
        const Mat3 identity = IdentityMat3();
        h = CreateHuman(&at, &identity, player);
        ASSERT_NE(h, -1);
        humans[h].position = at;  // the human tick keeps it; no tick runs here
    }

    void TearDown() override
    {
        ResetEverything();
        HumansTest::TearDown();
    }

    // One press-and-release of the use button; the door events it posted.
    int Release()
    {
        humans[h].previousControlFlags = 0x1;
        humans[h].controlFlags = 0;
        const int32_t before = gameEventWrite;
        UpdateHumanHands(h);
        return gameEventWrite - before;
    }

public:
    int player = -1;
    int h = -1;
};

TEST_F(GarageDoorTest, ReleasingUseAtTheDoorFromInsideTheBaseOpensIt)
{
    ASSERT_EQ(Release(), 1);
    const GameEvent& e = gameEvents[(gameEventWrite - 1) & GAME_EVENT_INDEX_MASK];
    EXPECT_EQ(e.type, EVENT_DOORS);
    EXPECT_EQ(e.args[0], CORPORATION);
    EXPECT_EQ(e.args[1], 1);
    EXPECT_EQ(corporations[CORPORATION].doorOpen, 1);
    // An open fixture door is not closed by it.
    EXPECT_EQ(Release(), 0);
    EXPECT_EQ(corporations[CORPORATION].doorOpen, 1);
}

TEST_F(GarageDoorTest, TheDoorStaysShutOutsideARunningGameOrTheOwnBase)
{
    struct Case
    {
        const char* what;
        void (*change)(GarageDoorTest*);
    };
    const Case cases[] = {
        {"round not running", [](GarageDoorTest*) { roundState = 1; }},
        {"Eliminator", [](GarageDoorTest*) { gameMode = GAME_MODE_ELIMINATOR; }},
        {"no corporation", [](GarageDoorTest* t) { players[t->player].corporation = 17; }},
        {"another corporation's base",
         [](GarageDoorTest* t) { players[t->player].corporation = CORPORATION + 1; }},
        {"outside the base",
         [](GarageDoorTest*) { corporations[CORPORATION].baseBoxMin = Vec3{30, 0, 30}; corporations[CORPORATION].baseBoxMax = Vec3{40, 4, 40}; }},
        {"looking away", [](GarageDoorTest* t) { humans[t->h].bones[BONE_HEAD].rotation = Mat3{{-1, 0, 0, 0, 1, 0, 0, 0, -1}}; }},
        {"no player", [](GarageDoorTest* t) { humans[t->h].playerIndex = -1; }},
    };
    for (const Case& c : cases) {
        ResetEverything();
        SetupBoneTemplates();
        SetUp();
        c.change(this);
        EXPECT_EQ(Release(), 0) << c.what;
        EXPECT_EQ(corporations[CORPORATION].doorOpen, 0) << c.what;
    }
}

} // namespace
