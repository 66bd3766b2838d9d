// Hold points: a gun's hand point from the right shoulder, a door's handle
// target, and the contacts that keep a held gun outside the body.
#include "humans/hold_points.h"

#include <cmath>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "records/item.h"
#include "sim/joint.h"
#include "sim/query_primitives.h"

namespace {

constexpr int32_t ACTION_COMBINE_ITEMS = 1;
constexpr float SHOULDER_BACK = 0.0625f;
constexpr float SHOULDER_IN = 0.09375f;
constexpr float LOW_HOLD = 0.25f;
constexpr float SEATED_RAISE = 0.25f;
constexpr float DOOR_REACH = 0.875f;
constexpr float DOOR_HEIGHT = 0.5f;
constexpr float DOOR_PULL = 0.0625f;
constexpr float CONTACT_RANGE = 0.125f;
constexpr float ARM_SEGMENT_START = 0.2890625f;
constexpr float ARM_SEGMENT_END = 0.1640625f;
constexpr float CHEST_FORWARD = 0.0625f;
constexpr float ITEM_SPAN = 0.0625f;
constexpr float CONTACT_FRICTION = 0.4f;
constexpr float CONTACT_DEPTH_FACTOR = 0.03125f;
constexpr float CONTACT_GAIN = 0.0625f;

// p in the chest bone's frame.
Vec3 IntoChestFrame(const Human& h, const Vec3& p)
{
    const HumanBone& chest = h.bones[BONE_CHEST];
    const Vec3 d = VecSub(p, chest.position);
    // The rows are the chest's axes in world space, so a dot product with each gives the
    // coordinate along that axis.
    return Vec3{VecDot(Mat3Row(chest.rotation, 0), d), VecDot(Mat3Row(chest.rotation, 1), d),
                VecDot(Mat3Row(chest.rotation, 2), d)};
}

} // namespace

void ComputeItemHoldPoint(Vec3* out, int human, int hold, int type, const Mat3* rotation)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(type, MAX_ITEM_TYPES);
    VL_ASSERT_INDEX(hold, 2);
    const Human& h = humans[human];
    // This joint's parent is the chest, so its anchor is already in chest axes and needs no
    // conversion.
    const Vec3 j = boneTemplates[BONE_RIGHT_UPPER_ARM].jointAnchor;
    Vec3 base{j.x - SHOULDER_BACK, j.y, j.z - SHOULDER_IN};
    if (h.actionKind != ACTION_COMBINE_ITEMS && h.speedMode <= 1)
        base.y -= LOW_HOLD;
    // For a seated human with speedMode 1 or less who is not combining items, this cancels the
    // lowering above: -0.25 + 0.25 = 0.
    if (h.vehicleIndex != -1)
        base.y += SEATED_RAISE;
    // The item's grip is the point a two-handed gun is aimed from.
    const Vec3 g = itemTypes[type].aimPoint;
    const Vec3 o = itemTypes[type].holdOffsets[hold];
    Vec3 p = base;
    p = VecSub(p, VecScale(Mat3Row(*rotation, 0), g.x));
    p = VecSub(p, VecScale(Mat3Row(*rotation, 1), g.y));
    p = VecSub(p, VecScale(Mat3Row(*rotation, 2), g.z));
    p = VecAdd(p, VecScale(Mat3Row(*rotation, 0), o.x));
    p = VecAdd(p, VecScale(Mat3Row(*rotation, 1), o.y));
    p = VecAdd(p, VecScale(Mat3Row(*rotation, 2), o.z));
    *out = p;
}

int ComputeDoorHandTarget(Vec3* out, int human, int item)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    const Human& h = humans[human];
    const Item& door = items[item];
    VL_ASSERT_INDEX(door.type, MAX_ITEM_TYPES);
    const Vec3 handle = VecAdd(door.position, VecFromFrame(door.rotation, itemTypes[door.type].holdOffsets[0]));
    Mat3 m{{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    const Vec3 up{0.0f, 1.0f, 0.0f};
    // The turn is about the vertical axis, so row 1 stays straight up and DOOR_HEIGHT is a plain
    // height above the hinge point.
    ZDRotateAndNormalizeMat3(&m, &up, h.controlAxes[0]);
    // anchor is the door's first hinge point.
    const Vec3 target = VecAdd(VecAdd(door.anchor, VecScale(Mat3Row(m, 0), DOOR_REACH)),
                               VecScale(Mat3Row(m, 1), DOOR_HEIGHT));
    const float dx = target.x - handle.x;
    const float dz = target.z - handle.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    Vec3 p = target;
    // Limits the pull to 0.0625 sideways from where the handle is now, at the handle's own height.
    // With dx = 0.3 and dz = 0.4, d is 0.5 and the hand goes 0.0375 and 0.05 from the handle. A
    // nearer target is used as it is, and d cannot be zero in the division.
    if (d > DOOR_PULL)
        p = Vec3{handle.x + DOOR_PULL * dx / d, handle.y, handle.z + DOOR_PULL * dz / d};
    *out = IntoChestFrame(h, p);
    return 0;
}

void AddItemBodyContacts(int human, int item)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    const Human& h = humans[human];
    const Item& it = items[item];
    VL_ASSERT_INDEX(it.type, MAX_ITEM_TYPES);
    const Vec3 g = itemTypes[it.type].aimPoint;
    const float shoulderX = boneTemplates[BONE_RIGHT_UPPER_ARM].jointAnchor.x;
    // Passes 0 and 1 test the upper arm, 2 and 3 the chest; within each pair the item's segment
    // ends first below and then above its aim point.
    for (int k = 0; k < 4; k++) {
        const int bone = k < 2 ? BONE_RIGHT_UPPER_ARM : BONE_CHEST;
        const HumanBone& b = h.bones[bone];
        const Vec3 ax = Mat3Row(b.rotation, boneTemplates[bone].capsuleAxis);
        Vec3 s1, s2;
        if (k < 2) {
            // Covers a stretch 0.125 long (0.2890625 - 0.1640625) on one side of the arm's centre,
            // not the whole bone.
            s1 = VecAdd(b.position, VecScale(ax, ARM_SEGMENT_START));
            s2 = VecAdd(b.position, VecScale(ax, ARM_SEGMENT_END));
        } else {
            const Vec3 off = VecScale(Mat3Row(b.rotation, 1), CHEST_FORWARD);
            // Starts 0.0625 beyond half the capsule length: a length of 0.25 would give -0.1875.
            const float start = -0.5f * boneTemplates[BONE_CHEST].capsuleLength - 0.0625f;
            s1 = VecAdd(VecAdd(b.position, VecScale(ax, start)), off);
            s2 = VecAdd(VecAdd(b.position, VecScale(ax, shoulderX - 0.125f)), off);
        }
        const float s = (k & 1) == 0 ? g.y - ITEM_SPAN : g.y + ITEM_SPAN;
        // The item's segment runs from its origin to the height of g.y minus or plus 0.0625 at the
        // depth of the aim point; g.x is not used.
        const Vec3 q1 = VecAdd(VecAdd(it.position, VecScale(Mat3Row(it.rotation, 2), g.z)),
                               VecScale(Mat3Row(it.rotation, 1), s));
        const Vec3 q2 = it.position;
        Vec3 a, c;
        float dist = 0.0f;
        FindClosestSegmentPoints(&a, &c, &dist, &s1, &s2, &q1, &q2, CONTACT_RANGE);
        if (!(dist < CONTACT_RANGE))
            continue;
        const Vec3 ab = VecSub(a, c);
        const float len = VecLength(ab);
        // Segments that touch or cross give no direction, so the normal stays zero instead of
        // being divided by zero.
        const Vec3 n = len == 0.0f ? Vec3{0.0f, 0.0f, 0.0f} : VecScale(ab, 1.0f / len);
        const Vec3 m = VecScale(VecAdd(a, c), 0.5f);
        const Vec3 armA = VecSub(m, b.position);
        const Vec3 armB = VecSub(m, it.position);
        // The contact sits midway between the closest points, with an arm from each body's centre.
        // The depth grows as the gap shrinks: a distance of 0.05 gives 0.075.
        AddBodyContact(b.bodyIndex, it.bodyIndex, &armA, &armB, &n, CONTACT_RANGE - dist, CONTACT_FRICTION,
                       CONTACT_DEPTH_FACTOR, CONTACT_GAIN);
    }
}
