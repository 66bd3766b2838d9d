#include <cstring>
#include <utility>
#include <vector>

#include "humans/human.h"
#include "items/bullets.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "sim/weapon_rules.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "weapons_fixture.h"

namespace {

std::vector<int> crimeDamage;
void RecordCrime(int, int, int points) { crimeDamage.push_back(points); }

// Human 0 with every bone far away but one, on the line of an AK-47 shot
// from (0, 50, 0) along -z, 5 units ahead.
class BulletHitTest : public WeaponsTest {
protected:
    void SetUp() override
    {
        WeaponsTest::SetUp();
        FlatGround();
        std::memcpy(saved, boneTemplates, sizeof saved);
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            boneTemplates[b].capsuleAxis = 1;
            boneTemplates[b].capsuleLength = 0.25f;
            boneTemplates[b].capsuleRadius = 0.1f;
        }
        isHost = 1;
        crimeDamage.clear();
        weaponRuleCalls.addCrimePoints = RecordCrime;
    }
    void TearDown() override
    {
        std::memcpy(boneTemplates, saved, sizeof saved);
        WeaponsTest::TearDown();
    }
    void Target(int bone, int player)
    {
        Human* h = &humans[0];
        h->inUse = 1;
        h->playerIndex = player;
        h->health = 100;
        const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        const float inertia[3] = {1, 1, 1};
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            h->bones[b].position = Vec3{1000.0f + 10.0f * b, 0, 0};
            h->bones[b].rotation = identity;
            h->bones[b].mass = 4;
            h->bones[b].bodyIndex = -1;
        }
        h->bones[bone].position = Vec3{0, 50, -5};
        h->bones[bone].bodyIndex = CreateRigidBody(0, &h->bones[bone].position, &identity, nullptr, 4, inertia);
    }
    int Shoot(int owner)
    {
        const Vec3 at{0, 50, 0};
        const Vec3 v{0, 0, -10.66667f};
        const int i = CreateBullet(0, &at, &v, owner);
        UpdateBullets();
        return i;
    }
    BoneTemplate saved[HUMAN_BONE_COUNT];
};

TEST_F(BulletHitTest, HitsDealDamageByBoneAndSpareTheShootersOwnLimbsAndGodMode)
{
    struct Case {
        const char* what;
        int bone;
        int victim;     // the human's player
        int owner;      // the bullet's player
        int god;
        bool hit;
        int damage;     // seen by the crime rules; -1 none reported
    };
    const Case cases[] = {
        {"torso", 1, 2, 1, 0, true, 31},
        {"head", 3, 2, 1, 0, true, 124},
        {"own forearm", 5, 1, 1, 0, false, -1},
        {"own hand", 9, 1, 1, 0, false, -1},
        {"own upper arm", 7, 1, 1, 0, true, 31},
        {"another's forearm", 5, 2, 1, 0, true, 31},
        {"god mode", 1, 2, 1, 1, false, -1},
        {"no player", 1, -1, 1, 0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bulletCount = 0;
        crimeDamage.clear();
        ResetSimTables();
        isHost = 1;
        Target(c.bone, c.victim);
        if (c.victim >= 0)
            players[c.victim].godMode = c.god;
        const int32_t eventsBefore = gameEventWrite;
        const int i = Shoot(c.owner);
        EXPECT_EQ(bullets[i].life == 0, c.hit);
        const RigidBody& body = rigidBodies[humans[0].bones[c.bone].bodyIndex];
        EXPECT_EQ(body.velocity.z < 0, c.hit);   // pushed along the shot
        if (c.damage >= 0) {
            ASSERT_EQ(crimeDamage.size(), 1u);
            EXPECT_EQ(crimeDamage[0], c.damage);
        } else {
            EXPECT_TRUE(crimeDamage.empty());
        }
        EXPECT_EQ(gameEventWrite - eventsBefore, c.hit ? 1 : 0);   // the blood impact
    }
}

TEST_F(BulletHitTest, AProtectedHumanIsStillHitPushedAndReportedButTakesNoDamage)
{
    Target(1, 2);
    humans[0].protectTicks = 50;
    const int partBefore = humans[0].partHealth[0];
    const int bodyBefore = humans[0].bodyHealth;
    const int i = Shoot(1);
    EXPECT_EQ(bullets[i].life, 0);
    ASSERT_EQ(crimeDamage.size(), 1u);
    EXPECT_EQ(crimeDamage[0], 31);
    EXPECT_LT(rigidBodies[humans[0].bones[1].bodyIndex].velocity.z, 0.0f);
    EXPECT_EQ(humans[0].bodyHealth, bodyBefore);
    EXPECT_EQ(humans[0].partHealth[0], partBefore);
}

// The blood impact shows for a hit of at least one point: a slow bullet
// that does 0 still strikes and pushes, but leaves no impact.
TEST_F(BulletHitTest, TheBloodImpactNeedsADamageOfAtLeastOne)
{
    struct Case {
        float speed;
        int damage;
    };
    const Case cases[] = {{0.8f, 0}, {1.06f, 1}, {1.4f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        bulletCount = 0;
        ResetSimTables();
        isHost = 1;
        Target(1, -1);
        humans[0].bones[1].position = Vec3{0, 50, -0.6f};
        const Vec3 at{0, 50, 0};
        const Vec3 v{0, 0, -c.speed};
        const int i = CreateBullet(0, &at, &v, -1);
        const int32_t before = gameEventWrite;
        UpdateBullets();
        ASSERT_EQ(bullets[i].life, 0);
        EXPECT_EQ(BulletHumanDamage(bullets[i].mass, VecLength(bullets[i].velocity), -1), c.damage);
        EXPECT_EQ(gameEventWrite - before, c.damage >= 1 ? 1 : 0);
    }
}

// The bullets of one step share the work of each human's capsules; each
// still finds every human where he is: the humans of one step apart, a
// human moved between two steps, and one that a hit's rules moved before
// the next bullet of the same step.
void MoveHumanOneBone(int, int, int)
{
    humans[1].bones[1].position = Vec3{9, 50, -5};
}

TEST_F(BulletHitTest, EveryBulletFindsEachHumanWhereHeIsNow)
{
    const Vec3 v{0, 0, -10.66667f};
    auto shootAt = [&](float x) {
        const Vec3 at{x, 50, 0};
        return CreateBullet(0, &at, &v, 1);
    };
    // Human 1 like human 0, his one bone on the line x = 6.
    Target(1, 2);
    humans[1] = humans[0];
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        humans[1].bones[b].position = Vec3{2000.0f + 10.0f * b, 0, 0};
    humans[1].bones[1].position = Vec3{6, 50, -5};
    humans[1].playerIndex = -1;

    // One step, both humans.
    int first = shootAt(0), second = shootAt(6);
    UpdateBullets();
    EXPECT_EQ(bullets[first].life, 0);
    EXPECT_EQ(bullets[second].life, 0);

    // Human 0 moved to the line x = 3 before the next step.
    bulletCount = 0;
    humans[0].bones[1].position = Vec3{3, 50, -5};
    first = shootAt(0);
    second = shootAt(3);
    UpdateBullets();
    EXPECT_GT(bullets[first].life, 0) << "a shot where he stood";
    EXPECT_EQ(bullets[second].life, 0) << "a shot where he stands";

    // The first hit's rules move human 1 to x = 9; the next bullet of the
    // same step finds him there.
    bulletCount = 0;
    weaponRuleCalls.addCrimePoints = MoveHumanOneBone;
    first = shootAt(3);
    second = shootAt(9);
    UpdateBullets();
    EXPECT_EQ(bullets[first].life, 0);
    EXPECT_EQ(bullets[second].life, 0) << "a shot where the rules put him";
}

std::vector<std::pair<int, int>> teamDamage;
void RecordTeamDamage(int shooter, int damage) { teamDamage.push_back({shooter, damage}); }

// A hit on a team mate goes to the team-damage rule with the shooter and the
// damage; other teams, oneself and the Eliminator mode do not.
TEST_F(BulletHitTest, TeamDamageIsReportedForAHitOnATeamMateOnly)
{
    struct Case {
        const char* what;
        int ownerCorporation;
        int victimCorporation;
        int victim;
        int mode;
        bool reported;
    };
    const Case cases[] = {
        {"team mate", 2, 2, 2, GAME_MODE_ROUND, true},
        {"other team", 2, 3, 2, GAME_MODE_ROUND, false},
        {"oneself", 2, 2, 1, GAME_MODE_ROUND, false},
        {"Eliminator team mate", 2, 2, 2, GAME_MODE_ELIMINATOR, false},
        {"no victim player", 2, 2, -1, GAME_MODE_ROUND, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bulletCount = 0;
        crimeDamage.clear();
        teamDamage.clear();
        ResetSimTables();
        isHost = 1;
        gameMode = c.mode;
        weaponRuleCalls.applyTeamDamage = RecordTeamDamage;
        Target(1, c.victim);
        players[1].corporation = c.ownerCorporation;
        if (c.victim >= 0)
            players[c.victim].corporation = c.victimCorporation;
        Shoot(1);
        if (c.reported) {
            ASSERT_EQ(teamDamage.size(), 1u);
            EXPECT_EQ(teamDamage[0].first, 1);
            EXPECT_EQ(teamDamage[0].second, 31);
        } else {
            EXPECT_TRUE(teamDamage.empty());
        }
    }
}

TEST_F(BulletHitTest, OnAClientBulletsFlyThroughHumans)
{
    Target(1, 2);
    isHost = 0;
    const int i = Shoot(1);
    EXPECT_EQ(bullets[i].life, BULLET_LIFE);
    EXPECT_TRUE(crimeDamage.empty());
}

// A car of a model type 5 units down the line of fire: a panel (its glass)
// 2 units in front of a collision face. The first bullet breaks the glass
// and leaves the car whole; the next one passes where the glass was and
// damages the car through the face behind it.
TEST_F(BulletHitTest, AModelCarsGlassBreaksAndTheNextBulletDamagesTheBodyBehindIt)
{
    constexpr int TYPE = 3;
    std::memset(&vehicleTypes[TYPE], 0, sizeof(VehicleType));
    std::memset(&vehicleModels[TYPE], 0, sizeof(VehicleModel));
    vehicleTypes[TYPE].hasModelFile = 1;
    VehicleModel& m = vehicleModels[TYPE];
    // A face in the model's z = 0 plane, facing +z (toward the shooter).
    const Vec3 face[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    m.collisionVertexCount = 4;
    m.collisionFaceCount = 1;
    m.collisionFaces[0].cornerCount = 4;
    for (int k = 0; k < 4; k++) {
        m.collisionVertices[k] = face[k];
        m.collisionFaces[0].corners[k] = k;
    }
    m.panelCount = 2;
    m.panels[0] = VehiclePanel{{{5, -1, 2}, {6, -1, 2}, {6, 1, 2}, {5, 1, 2}}};  // off the line of fire
    m.panels[1] = VehiclePanel{{{-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}}};
    Vehicle& car = vehicles[0];
    car.inUse = 1;
    car.type = TYPE;
    car.health = 100;
    car.position = Vec3{0, 50, -5};
    car.rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const float box[6] = {-2, 48, -8, 7, 52, -2};
    std::memcpy(car.bounds, box, sizeof box);

    const int32_t before = gameEventWrite;
    const int first = Shoot(-1);
    EXPECT_EQ(bullets[first].life, 0);
    EXPECT_EQ(car.partBroken[1], 1);
    EXPECT_EQ(car.partBroken[0], 0);
    EXPECT_EQ(car.health, 100);
    ASSERT_EQ(gameEventWrite, before + 1);
    EXPECT_EQ(gameEvents[before].type, EVENT_VEHICLE_CHANGE);
    EXPECT_EQ(gameEvents[before].args[1], VEHICLE_CHANGE_PART_BROKEN);
    EXPECT_EQ(gameEvents[before].args[2], 1);

    // An AK-47 bullet at about 10.15 units per tick: trunc(0.01 x 10.15 x 90 - 2) = 7.
    ExpireBullets();
    ASSERT_EQ(bulletCount, 0);
    Shoot(-1);
    EXPECT_EQ(car.health, 93);
    EXPECT_EQ(car.partBroken[1], 1);
}

} // namespace
