// Hold points: the gun's hand point from the shoulder, the door handle
// target, and the contacts keeping a held gun out of the body.
#include "foundation/vec3_ops.h"
#include "humans/hold_points.h"
#include "humans_fixture.h"
#include "items/item.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"

namespace {

constexpr int TYPE = ITEM_AK47;

// Contacts made for this step only (lifetime 0).
int CountStepContacts()
{
    int n = 0;
    for (int j = 0; j < MAX_JOINTS; j++)
        if (joints[j].inUse && joints[j].lifetime == 0)
            n++;
    return n;
}

class HoldPointsTest : public HumansTest
{
protected:
    int human = -1;

    void SetUp() override
    {
        HumansTest::SetUp();
        const Vec3 start{0.0f, 10.0f, 0.0f};
        const Mat3 r = IdentityMat3();
        human = CreateHuman(&start, &r, 0);
        ASSERT_NE(human, -1);
        itemTypes[TYPE].aimPoint = Vec3{0.0f, -0.0625f, 0.375f};
        itemTypes[TYPE].holdOffsets[0] = Vec3{0.0f, -0.09375f, 0.0625f};
        itemTypes[TYPE].holdOffsets[1] = Vec3{0.0f, -0.0625f, -0.125f};
    }
};

TEST_F(HoldPointsTest, ShoulderPointShiftsBySpeedCombineAndSeat)
{
    const Vec3 j = boneTemplates[BONE_RIGHT_UPPER_ARM].jointAnchor;
    // Hold offset equal to the grip: the adjusted shoulder point, whatever the turn.
    itemTypes[TYPE].holdOffsets[0] = itemTypes[TYPE].aimPoint;
    struct Case
    {
        int speedMode, actionKind, vehicle;
        float dy;
    };
    const Case cases[] = {
        {0, -1, -1, -0.25f}, {1, -1, -1, -0.25f}, {2, -1, -1, 0.0f},
        {0, 1, -1, 0.0f},    {0, -1, 4, 0.0f},    {2, -1, 4, 0.25f},
    };
    const Mat3 turn = AxisAngleMat3(Vec3{0.6f, 0.0f, 0.8f}, 1.1f);
    for (const Case& c : cases) {
        humans[human].speedMode = c.speedMode;
        humans[human].actionKind = c.actionKind;
        humans[human].vehicleIndex = c.vehicle;
        Vec3 out;
        ComputeItemHoldPoint(&out, human, 0, TYPE, &turn);
        ExpectVec3Near(out, j.x - 0.0625f, j.y + c.dy, j.z - 0.09375f, 1e-6f);
    }
    humans[human].vehicleIndex = -1;
}

TEST_F(HoldPointsTest, HoldOffsetMinusGripIsCarriedByTheRotation)
{
    const Vec3 j = boneTemplates[BONE_RIGHT_UPPER_ARM].jointAnchor;
    humans[human].speedMode = 2;
    // A quarter turn about y: row 0 = (0, 0, -1), row 2 = (1, 0, 0).
    const Mat3 turn{{0, 0, -1, 0, 1, 0, 1, 0, 0}};
    Vec3 out;
    ComputeItemHoldPoint(&out, human, 1, TYPE, &turn);
    // o - g = (0, 0, -0.5) -> -0.5 along row 2.
    ExpectVec3Near(out, j.x - 0.0625f - 0.5f, j.y, j.z - 0.09375f, 1e-6f);
}

TEST_F(HoldPointsTest, DoorHandleTarget)
{
    const int item = 11;
    Item& door = items[item];
    door.inUse = 1;
    door.type = ITEM_DOOR;
    door.rotation = IdentityMat3();
    door.anchor = Vec3{2.0f, 10.0f, 3.0f};
    itemTypes[ITEM_DOOR].holdOffsets[0] = Vec3{0.0f, 0.0f, 0.0f};
    HumanBone& chest = humans[human].bones[BONE_CHEST];
    chest.position = Vec3{0.0f, 0.0f, 0.0f};
    chest.rotation = IdentityMat3();
    struct Case
    {
        float angle;
        Vec3 handle;
        Vec3 expected;
    };
    const Case cases[] = {
        // Target within 1/16 of the handle: the target itself, hinge height + 0.5.
        {0.0f, {2.875f, 9.0f, 3.03f}, {2.875f, 10.5f, 3.0f}},
        // Far: 1/16 toward the target, at the handle's height.
        {0.0f, {2.875f, 9.0f, 4.0f}, {2.875f, 9.0f, 4.0f - 0.0625f}},
        // A quarter turn points the target along world z.
        {1.5707964f, {2.0f, 10.5f, 3.875f}, {2.0f, 10.5f, 3.875f}},
    };
    for (const Case& c : cases) {
        humans[human].controlAxes[0] = c.angle;
        door.position = c.handle;
        Vec3 out;
        EXPECT_EQ(ComputeDoorHandTarget(&out, human, item), 0);
        ExpectVec3Near(out, c.expected.x, c.expected.y, c.expected.z, 1e-5f);
    }
    // In the chest's frame: a chest moved up by 1 sees the target 1 lower.
    chest.position = Vec3{0.0f, 1.0f, 0.0f};
    humans[human].controlAxes[0] = 0.0f;
    door.position = Vec3{2.875f, 9.0f, 3.03f};
    Vec3 out;
    ComputeDoorHandTarget(&out, human, item);
    ExpectVec3Near(out, 2.875f, 9.5f, 3.0f, 1e-5f);
}

TEST_F(HoldPointsTest, GunTouchingTheBodyGetsContactsAndAFarOneNone)
{
    const int item = 12;
    Item& gun = items[item];
    gun.inUse = 1;
    gun.type = TYPE;
    gun.rotation = IdentityMat3();
    const float inertia[3] = {1.0f, 1.0f, 1.0f};
    const Vec3 far{50.0f, 50.0f, 50.0f};
    gun.bodyIndex = CreateRigidBody(BODY_ITEM, &far, &gun.rotation, nullptr, 1.0f, inertia);
    ASSERT_NE(gun.bodyIndex, -1);

    gun.position = far;
    const int before = CountStepContacts();
    AddItemBodyContacts(human, item);
    EXPECT_EQ(CountStepContacts(), before);

    // On the upper arm's contact segment: both arm offsets are within reach.
    const HumanBone& arm = humans[human].bones[BONE_RIGHT_UPPER_ARM];
    const Vec3 ax = Mat3Row(arm.rotation, boneTemplates[BONE_RIGHT_UPPER_ARM].capsuleAxis);
    gun.position = VecAdd(arm.position, VecScale(ax, 0.25f));
    AddItemBodyContacts(human, item);
    EXPECT_GE(CountStepContacts(), before + 2);
}

} // namespace
