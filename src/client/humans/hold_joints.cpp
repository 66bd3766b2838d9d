/*
 * Ties a held item to a hand bone through the shared joint table. LinkItemToHand first claims a
 * point joint that fixes the position, then works out the turn still missing between the item and
 * its hold orientation and hands a share of it to a rotation link. Both bodies must be in use, or
 * no joint is claimed.
 */
#include "humans/hold_joints.h"

#include <cmath>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "records/item.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"

namespace {

constexpr int TYPE_DOOR = 28;
constexpr int TYPE_COMPUTER = 39;
constexpr float POINT_GAIN_A = 0.25f;
constexpr float POINT_GAIN_B = 0.375f;
constexpr float ROTATION_GAIN_A = 0.0625f;
constexpr float ROTATION_GAIN_B = 0.5f;
constexpr float ROTATION_DRIVE_LIMIT = 0.26666668f;
constexpr float ROTATION_TARGET_SHARE = 0.25f;

} // namespace

int LinkItemToHand(int human, int handBone, int item, const Vec3* anchorBone, const Vec3* anchorItem,
                   const float holdRotation[4])
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(handBone, HUMAN_BONE_COUNT);
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    const Item& it = items[item];
    if (it.type == TYPE_COMPUTER)
        return 0;
    const HumanBone& bone = humans[human].bones[handBone];
    if (!IsRigidBodyInUse(bone.bodyIndex) || !IsRigidBodyInUse(it.bodyIndex))
        return 0;

    const int point = ClaimJoint(JOINT_POINT, 0, 0);
    if (point < 0)
        return 0;
    Joint* p = &joints[point];
    p->bodyA = bone.bodyIndex;
    p->bodyB = it.bodyIndex;
    p->gains[0] = POINT_GAIN_A;
    p->gains[1] = POINT_GAIN_B;
    p->anchorA = *anchorBone;
    p->anchorB = *anchorItem;
    if (it.type == TYPE_DOOR)
        return 0;

    // If this claim fails, the point joint made above stays: the item is still held at its anchor
    // but is not turned.
    const int link = ClaimJoint(JOINT_ROTATION_LINK, 0, 0);
    if (link < 0)
        return 0;
    // The item's orientation in the hand's axes, turned by the hold turn.
    Mat3 r;
    ZDMultiplyMat3Transpose(&r, &it.rotation, &bone.rotation);
    if (std::fabs(holdRotation[3]) > 0.0f) {
        const Vec3 axis{holdRotation[0], holdRotation[1], holdRotation[2]};
        ZDRotateAndNormalizeMat3(&r, &axis, holdRotation[3]);
    }
    Quat q;
    ZDMakeQuatFromMat3(&q, &r);
    // Either sign may come out of the conversion; the one with w >= 0 turns
    // the item the short way (at most half a turn) back into the hand.
    if (q.w < 0.0f)
        q = Quat{-q.x, -q.y, -q.z, -q.w};
    // The negated vector part gives the axis of the turn back. An item already in its hold
    // orientation has length 0, and the zero axis then asks for no turn instead of dividing by
    // zero.
    const Vec3 n{-q.x, -q.y, -q.z};
    const float length = VecLength(n);
    const Vec3 axis = length != 0.0f ? VecScale(n, 1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
    // Rounding can push w just past 1, where acos gives NaN, hence the clamp. For w = 0.7071 the
    // angle is about 1.5708, a quarter turn.
    const float angle = (float)(2.0 * std::acos((double)std::fmin(std::fmax(q.w, -1.0f), 1.0f)));
    const Vec3 w = VecFromFrame(bone.rotation, VecScale(axis, angle));

    Joint* l = &joints[link];
    l->bodyA = bone.bodyIndex;
    l->bodyB = it.bodyIndex;
    l->gains[0] = ROTATION_GAIN_A;
    l->gains[1] = ROTATION_GAIN_B;
    l->angularLimit = ROTATION_DRIVE_LIMIT;
    // Asks for a quarter of the missing turn: 1.5708 gives 0.3927. jointRows shares its index with
    // joints.
    jointRows[link].direction = VecScale(w, ROTATION_TARGET_SHARE);
    return 0;
}
