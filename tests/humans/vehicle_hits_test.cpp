// Vehicles pushing and hitting a human's bones: a flat vehicle roof under
// one bone, moving up into it.
#include <cstring>

#include "foundation/vec3_ops.h"
#include "humans/on_foot.h"
#include "humans_fixture.h"
#include "items/positional_sound.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "sim/weapon_rules.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"

namespace {

// Checks what one call of CollideHumanWithVehicle does when a roof moving up meets a single bone:
// the health lost, the contact joint made, and who is credited with a death. The fixture fills a
// one-polygon vehicle model; a test then places the vehicle, makes a human with the chosen bone
// sunk in the roof and runs the collision. Inputs and results all sit in global tables, so the
// table-driven tests tear down and set up again for each row.
constexpr int TYPE = 3;
constexpr int VEHICLE = 5;
const Vec3 SQUARE[4] = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};

class VehicleHitsTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        // Cleared first, so that whatever the lines below do not assign is 0.
        std::memset(&vehicleModels[TYPE], 0, sizeof(VehicleModel));
        VehicleModel& m = vehicleModels[TYPE];
        for (int i = 0; i < 4; ++i)
            m.centredVertices[i] = SQUARE[i];
        m.centredVertexCount = 4;
        m.polygonCount = 1;
        // Four corners; the fifth index repeats corner 0 and so closes the outline.
        m.polygons[0] = VehicleModelPolygon{4, {0, 1, 2, 3, 0}, 0};
    }

    void TearDown() override
    {
        // The model table is global, so the roof is wiped here and cannot reach a later test in
        // the same process.
        std::memset(&vehicleModels[TYPE], 0, sizeof(VehicleModel));
        HumansTest::TearDown();
    }

    // The roof at y = 0 around (20, 0, 20), moving up at speed.
    void PlaceVehicle(float speed)
    {
        Vehicle& v = vehicles[VEHICLE];
        v.inUse = 1;
        v.type = TYPE;
        v.position = Vec3{20, 0, 20};
        v.rotation = IdentityMat3();
        // Minimum x, y, z, then maximum x, y, z: 2 to either side of the position, as in SQUARE,
        // and 1 above and below the roof.
        const float box[6] = {18, -1, 18, 22, 1, 22};
        for (int i = 0; i < 6; ++i)
            v.bounds[i] = box[i];
        const Vec3 velocity{0, speed, 0};
        const float inertia[3] = {1, 1, 1};
        v.bodyIndex = CreateRigidBody(0, &v.position, &v.rotation, &velocity, 1000.0f, inertia);
        ASSERT_NE(v.bodyIndex, -1);
    }

    // A human high above, with one bone laid level and half sunk in the roof.
    int MakeWithBoneOnRoof(int bone)
    {
        const Mat3 identity = IdentityMat3();
        const Vec3 at{20, 6, 20};
        const int h = CreateHuman(&at, &identity, -1);
        // An ASSERT_ macro returns without a value, which a function returning int does not allow,
        // hence EXPECT_NE.
        EXPECT_NE(h, -1);
        HumanBone* b = &humans[h].bones[bone];
        // The centre is half a radius above the roof: a radius of 0.1 would put it at 0.05 and the
        // capsule's underside at -0.05.
        b->position = Vec3{20, 0.5f * boneTemplates[bone].capsuleRadius, 20};
        b->rotation = IdentityMat3();
        // With the bone at rest the closing speed is simply the vehicle's speed.
        b->velocity = Vec3{0, 0, 0};
        // The position is held both in the bone and in its rigid body, so the two are moved
        // together.
        rigidBodies[b->bodyIndex].position = b->position;
        return h;
    }
};

// Harm, where there is any, is 120: a health of 100 drops to -20 and 130 to 10. The speeds bracket
// the limits, the chest being unhurt at 0.2 and hurt at 0.5, the thigh unhurt at 0.3 and hurt at
// 0.4.
TEST_F(VehicleHitsTest, HarmByBoneAndClosingSpeed)
{
    struct Case
    {
        const char* name;
        int bone;
        float speed;
        int recent;
        int eliminator;
        int32_t startHealth, wantHealth;
    } cases[] = {
        {"chest at 0.5", BONE_CHEST, 0.5f, -1, 0, 100, -20},
        {"chest at 0.2: not above", BONE_CHEST, 0.2f, -1, 0, 100, 100},
        {"hand at 0.5", BONE_RIGHT_HAND, 0.5f, -1, 0, 100, 100},
        {"forearm at 0.5", BONE_LEFT_FOREARM, 0.5f, -1, 0, 100, 100},
        {"thigh at 0.3", BONE_LEFT_THIGH, 0.3f, -1, 0, 100, 100},
        {"thigh at 0.4", BONE_LEFT_THIGH, 0.4f, -1, 0, 100, -20},
        {"shin at 0.4", BONE_RIGHT_SHIN, 0.4f, -1, 0, 100, -20},
        {"the vehicle he left", BONE_CHEST, 0.5f, VEHICLE, 0, 100, 100},
        {"eliminator", BONE_CHEST, 0.5f, -1, 1, 100, 100},
        {"a strong body survives", BONE_CHEST, 0.5f, -1, 0, 130, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PlaceVehicle(c.speed);
        const int h = MakeWithBoneOnRoof(c.bone);
        humans[h].health = c.startHealth;
        humans[h].recentVehicle = c.recent;
        humans[h].eliminatorFlag = c.eliminator;
        // Notes the slot the contact is expected to take. This must come after the human is made,
        // because his own joints use up slots, and directly before the collision.
        const int contact = FindFreeJoint();
        CollideHumanWithVehicle(h, VEHICLE);
        EXPECT_EQ(humans[h].health, c.wantHealth);
        // Pushed in every case: a body contact between bone and vehicle.
        ASSERT_EQ(joints[contact].inUse, 1);
        EXPECT_EQ(joints[contact].kind, JOINT_BODY_CONTACT);
    }
}

struct KillRecord
{
    // No row uses player -9, so an untouched field differs from one set with player -1.
    int crimeOwner = -9, crimeVictim = -9, crimePoints = 0, teamOwner = -9, teamDamage = 0;
};
// At namespace scope because the recording lambdas below capture nothing.
KillRecord killRecord;

// Credit needs a driver, a victim with a player, and a victim still alive before the hit. A shared
// corporation adds team damage on top of the crime points; it does not replace them.
TEST_F(VehicleHitsTest, AKillIsCreditedToTheLastDriver)
{
    struct Case
    {
        const char* name;
        int driver, victim;
        int driverCorp, victimCorp;
        int32_t startHealth;
        bool crime, team;
    } cases[] = {
        {"driver kills a player", 1, 2, 3, 4, 100, true, false},
        {"team mate", 1, 2, 3, 3, 100, true, true},
        {"no last driver", -1, 2, 3, 3, 100, false, false},
        {"victim without a player", 1, -1, 3, 3, 100, false, false},
        {"already dead: no new kill", 1, 2, 3, 3, -10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        killRecord = KillRecord{};
        weaponRuleCalls.addCrimePoints = [](int o, int v, int p) {
            killRecord.crimeOwner = o;
            killRecord.crimeVictim = v;
            killRecord.crimePoints = p;
        };
        weaponRuleCalls.applyTeamDamage = [](int o, int d) {
            killRecord.teamOwner = o;
            killRecord.teamDamage = d;
        };
        isHost = 1;
        effectSounds.bodyHit[1] = 7;
        PlaceVehicle(0.5f);
        vehicles[VEHICLE].driverPlayer = c.driver;
        players[1].corporation = c.driverCorp;
        players[2].corporation = c.victimCorp;
        const int h = MakeWithBoneOnRoof(BONE_CHEST);
        humans[h].playerIndex = c.victim;
        humans[h].health = c.startHealth;
        const int before = gameEventWrite;
        CollideHumanWithVehicle(h, VEHICLE);
        EXPECT_EQ(killRecord.crimePoints, c.crime ? 100 : 0);
        if (c.crime) {
            EXPECT_EQ(killRecord.crimeOwner, 1);
            EXPECT_EQ(killRecord.crimeVictim, 2);
        }
        EXPECT_EQ(killRecord.teamDamage, c.team ? 100 : 0);
        bool thud = false;
        // Only events written since the call are searched, and the thud is known by sound 7, set
        // above.
        for (int e = before; e < gameEventWrite; e++)
            if (gameEvents[e].type == EVENT_SOUND && gameEvents[e].args[0] == 7) {
                float pitch = 0;
                // The event arguments carry the pitch as raw float bits, so it is copied out
                // bytewise, not converted.
                std::memcpy(&pitch, &gameEvents[e].args[5], sizeof pitch);
                thud = pitch == 0.5f;
            }
        // The thud depends on the victim being alive, not on anyone being credited: the rows
        // without a driver or a player expect it too.
        EXPECT_EQ(thud, c.startHealth > 0);
    }
}

TEST_F(VehicleHitsTest, AVehicleNotInUseIsIgnored)
{
    const int h = MakeWithBoneOnRoof(BONE_CHEST);
    const int contact = FindFreeJoint();
    CollideHumanWithVehicle(h, VEHICLE);
    CollideHumanWithVehicle(h, -1);
    // -1 and MAX_VEHICLES are the nearest indices outside the table on either side.
    CollideHumanWithVehicle(h, MAX_VEHICLES);
    EXPECT_EQ(joints[contact].inUse, 0);
    EXPECT_EQ(humans[h].health, 100);
}

} // namespace
