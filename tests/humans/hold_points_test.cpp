// Hold points: the gun's hand point from the shoulder, the door handle
// target, and the contacts keeping a held gun out of the body.
#include <cmath>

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

namespace {

// The contacts between one bone's body and the gun's made this step.
int CountBoneContacts(int boneBody, int gunBody)
{
    int n = 0;
    for (int j = 0; j < MAX_JOINTS; j++)
        if (joints[j].inUse && joints[j].lifetime == 0 && joints[j].kind == JOINT_BODY_CONTACT &&
            jointRows[j].indexA == boneBody && jointRows[j].indexB == gunBody)
            n++;
    return n;
}

// A frame whose first row is the unit vector a: the other two rows span
// the plane across a.
Mat3 FrameAlong(const Vec3& a)
{
    const Vec3 other = std::fabs(a.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 r1 = VecNormalized(VecCross(a, other));
    const Vec3 r2 = VecCross(a, r1);
    return Mat3{{a.x, a.y, a.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z}};
}

} // namespace

// Each body segment a held gun is kept off reaches a contact range (1/8)
// around it: the upper arm's runs along its axis (its second row) from
// 0.1640625 to 0.2890625, the chest's across the chest (its first row) from
// 0.125 left of its centre to 0.0625 right of it, 1/16 out along its second
// row. The gun lies flat across one of the bone's rows through its grip,
// so the gap along that row is the whole distance.
TEST_F(HoldPointsTest, AGunIsKeptOffTheArmAndChestSegmentsOutToTheContactRange)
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
    const float armLow = 0.1640625f, armHigh = 0.2890625f;
    const float chestLeft = -0.125f, chestRight = 0.0625f, chestOut = 0.0625f;
    const struct {
        int bone;
        Vec3 grip;    // in the bone's frame, from its centre
        int across;   // the bone's row the gun lies across
        bool touches;
    } cases[] = {
        {BONE_RIGHT_UPPER_ARM, Vec3{0, armLow - 0.1f, 0}, 1, true},
        {BONE_RIGHT_UPPER_ARM, Vec3{0, armLow - 0.15f, 0}, 1, false},
        {BONE_RIGHT_UPPER_ARM, Vec3{0, armHigh + 0.1f, 0}, 1, true},
        {BONE_RIGHT_UPPER_ARM, Vec3{0, armHigh + 0.15f, 0}, 1, false},
        {BONE_CHEST, Vec3{chestLeft - 0.1f, chestOut, 0}, 0, true},
        {BONE_CHEST, Vec3{chestLeft - 0.15f, chestOut, 0}, 0, false},
        {BONE_CHEST, Vec3{chestRight + 0.1f, chestOut, 0}, 0, true},
        {BONE_CHEST, Vec3{chestRight + 0.15f, chestOut, 0}, 0, false},
        {BONE_CHEST, Vec3{0, chestOut + 0.1f, 0}, 1, true},
        {BONE_CHEST, Vec3{0, chestOut + 0.15f, 0}, 1, false},
        {BONE_CHEST, Vec3{0, chestOut - 0.1f, 0}, 1, true},
        {BONE_CHEST, Vec3{0, chestOut - 0.15f, 0}, 1, false},
    };
    for (const auto& c : cases) {
        const HumanBone& b = humans[human].bones[c.bone];
        gun.rotation = FrameAlong(Mat3Row(b.rotation, c.across));
        gun.position = VecAdd(b.position, VecFromFrame(b.rotation, c.grip));
        AddItemBodyContacts(human, item);
        EXPECT_EQ(CountBoneContacts(b.bodyIndex, gun.bodyIndex), c.touches ? 2 : 0)
            << "bone " << c.bone << " grip " << c.grip.x << " " << c.grip.y;
        for (int j = 0; j < MAX_JOINTS; j++)
            if (joints[j].inUse && joints[j].lifetime == 0)
                DeleteJoint(j);
    }
}
