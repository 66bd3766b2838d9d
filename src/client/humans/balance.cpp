// The balance point and the torso lean.
#include "humans/balance.h"

#include <cmath>

#include "foundation/clamp.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/body_frames.h"
#include "humans/ground_probes.h"
#include "humans/human.h"
#include "records/item.h"
#include "sim/game_state.h"

namespace {

constexpr int CONTROL_CROUCH = 0x8;
constexpr float CROUCH_HEIGHT = 0.625f;
constexpr float STAND_HEIGHT = 1.0f;
constexpr float CHARGED_STANCE_STEP = 0.125f;
constexpr float STANCE_STEP = 0.03125f;
constexpr float MAX_LEAD = 0.033333335f;
constexpr float LEASH = 0.0625f;
constexpr float LEASH_PER_SPEED = 1.875f;
constexpr float WALK_RATE = 0.0833333358f;
constexpr float SLOW_RATE = 0.025f;
constexpr float RUN_RATE = 0.05f;
constexpr float SIDEWAYS_CUT = 0.25f;
constexpr float BACKWARD_CUT = 0.5f;
constexpr float TIRING_SPEED = 0.05f;
constexpr int32_t TIRED_STAMINA = 7;
constexpr float UPRIGHT_TO_WALK = 0.5f;
constexpr float LEAN_GAIN = 0.0625f;
constexpr float LEAN_STEP = 1.0f / 128.0f;
constexpr float BACK_LEAN_SHARE = -0.125f;
constexpr float STILL_SPEED_SCALE = 120.0f;
constexpr float STILL_STEP = 0.03125f;
constexpr float DAMPING = 0.96875f;
constexpr float STILL_DAMPING = 0.5f;
constexpr float ACCELERATION = 0.00444444455f;
constexpr float DOOR_REACH = 0.875f;
constexpr float DOOR_PULL_RANGE = 0.5f;
constexpr float DOOR_NEAR = 0.5f;
constexpr float DOOR_FAR = 0.75f;
constexpr float DOOR_PUSH = 0.0625f;
constexpr float DOOR_KEEP = 0.6875f;
constexpr float DOOR_GAIN = 0.0625f;

// The door held in a hand: the first item of the left hand's slot when it
// holds anything, else of the right hand's; -1 when that item is not a door.
int HeldDoor(const Human& h)
{
    const HumanSlot& first = h.slots[SLOT_LEFT_HAND];
    const HumanSlot& second = h.slots[SLOT_RIGHT_HAND];
    const int item = first.count > 0 ? first.items[0] : (second.count > 0 ? second.items[0] : -1);
    if (item < 0 || item >= MAX_ITEMS || !items[item].inUse || items[item].type != ITEM_DOOR)
        return -1;
    return item;
}

// Where the body pulls the door to: an arm's reach from the hinge along the
// door's turn, at most half a unit from the door's handle (horizontally).
Vec3 DoorPullPoint(const Human& h, int item)
{
    const Item& door = items[item];
    const Vec3 handle = VecAdd(door.position, VecFromFrame(door.rotation, itemTypes[door.type].holdOffsets[0]));
    const Mat3 d = HeadingFrame(h.controlAxes[0]);
    Vec3 p{door.anchor.x + DOOR_REACH * d.m[0], 0.0f, door.anchor.z + DOOR_REACH * d.m[2]};
    const float dx = p.x - handle.x;
    const float dz = p.z - handle.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len > DOOR_PULL_RANGE) {
        p.x = handle.x + DOOR_PULL_RANGE * dx / len;
        p.z = handle.z + DOOR_PULL_RANGE * dz / len;
    }
    return p;
}

} // namespace

Vec3 WantedWalkVelocity(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    const float rate = h->speedMode == 0 ? WALK_RATE : (h->speedMode == 2 ? SLOW_RATE : RUN_RATE);
    const float height = h->jumpCharge != 0 ? 1.0f : h->stanceHeight;
    const Mat3 b = HeadingFrame(h->yaw + h->aimTurn);
    const Vec3 side = Mat3Row(b, 0);
    const Vec3 back = Mat3Row(b, 2);
    const Vec3 w = VecSub(VecScale(side, h->controlAxes[1]), VecScale(back, h->controlAxes[3]));
    const float len = VecLength(w);
    Vec3 n = len == 0.0f ? Vec3{0, 0, 0} : VecScale(w, 1.0f / len);
    n = VecSub(n, VecScale(side, SIDEWAYS_CUT * VecDot(n, side)));
    if (h->controlAxes[3] < 0.0f)
        n = VecSub(n, VecScale(back, BACKWARD_CUT * VecDot(n, back)));
    Vec3 v = VecScale(n, h->walkSpeed * rate * height);
    const float speed = VecLength(v);
    if (speed > TIRING_SPEED) {
        if ((gameTick & 15) == 0 && h->stamina > 0)
            h->stamina -= 1;
        if (h->stamina <= TIRED_STAMINA)
            v = VecScale(v, TIRING_SPEED / speed);
    }
    if (h->torsoBasis.m[4] < UPRIGHT_TO_WALK)
        v = Vec3{0, 0, 0};
    return v;
}

int UpdateBalancePoint(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];

    // 1. Stance height, quicker while a jump is charged.
    const float target = (h->controlFlags & CONTROL_CROUCH) ? CROUCH_HEIGHT : STAND_HEIGHT;
    const float step = h->jumpCharge > 0 ? CHARGED_STANCE_STEP : STANCE_STEP;
    if (h->stanceHeight < target - step)
        h->stanceHeight += step;
    else if (h->stanceHeight > target + step)
        h->stanceHeight -= step;
    else
        h->stanceHeight = target;

    const Mat3 a = HeadingFrame(h->yaw);
    // The pelvis and the world stand still until the balance height below,
    // so one probe under the pelvis serves both.
    const float pelvisGround = PelvisGroundHeight(human);
    // Nothing the probes see moves until the balance height either: a
    // balance probe from the first probe's place takes its result.
    GroundProbe firstAhead;
    SampleGroundAhead(human, pelvisGround, &firstAhead);

    // 4. The point may lead the torso's own motion only a little.
    const Vec3 d = VecSub(h->balanceVelocity, h->torsoRelativeVelocity);
    const float dLen = VecLength(d);
    if (dLen > MAX_LEAD)
        h->balanceVelocity = VecAdd(h->torsoRelativeVelocity, VecScale(d, MAX_LEAD / dLen));
    h->balanceVelocity.y = 0.0f;
    VecAddTo(&h->balancePoint, h->groundVelocity);

    // 6. Leash to the torso, longer the faster the point moves.
    const Vec3 r{h->balancePoint.x - h->torsoCentre.x, 0.0f, h->balancePoint.z - h->torsoCentre.z};
    const float limit = LEASH + LEASH_PER_SPEED * VecLength(h->balanceVelocity);
    const float rLen = VecLength(r);
    if (rLen > limit) {
        h->balancePoint.x = h->torsoCentre.x + r.x / rLen * limit;
        h->balancePoint.z = h->torsoCentre.z + r.z / rLen * limit;
    }

    const Vec3 v = WantedWalkVelocity(human);
    const Vec3 gap = VecSub(v, h->torsoRelativeVelocity);
    const float e = VecDot(gap, Mat3Row(a, 0));
    h->sideLean += Clamp(LEAN_GAIN * (e - h->sideLean), -LEAN_STEP, LEAN_STEP);
    const float f = VecDot(gap, Mat3Row(a, 2));
    const float g = f > 0.0f ? BACK_LEAN_SHARE * f : f;
    h->forwardLean += Clamp(LEAN_GAIN * (g - h->forwardLean), -LEAN_STEP, LEAN_STEP);

    const float goal = 1.0f - std::fmin(STILL_SPEED_SCALE * VecLength(h->balanceVelocity), 1.0f);
    h->stillness += Clamp(goal - h->stillness, -STILL_STEP, STILL_STEP);
    h->balanceVelocity = VecScale(h->balanceVelocity, DAMPING - STILL_DAMPING * h->stillness);

    // 12. Accelerate toward the wanted velocity; a body getting up does not.
    const float accel = h->moveMode == MOVE_LYING ? 0.0f : ACCELERATION;
    float ex = v.x - h->balanceVelocity.x;
    float ez = v.z - h->balanceVelocity.z;
    const float eLen = std::sqrt(ex * ex + ez * ez);
    if (eLen > accel) {
        ex = ex / eLen * accel;
        ez = ez / eLen * accel;
    }
    h->balanceVelocity.x += ex;
    h->balanceVelocity.z += ez;

    // 13. A held door: the body stops leaning and keeps about an arm's
    // length from the point the door is pulled toward.
    const int door = HeldDoor(*h);
    if (door != -1) {
        h->sideLean = 0.0f;
        h->forwardLean = 0.0f;
        const Vec3 pull = DoorPullPoint(*h, door);
        const float rx = h->balancePoint.x - pull.x;
        const float rz = h->balancePoint.z - pull.z;
        const float dist = std::sqrt(rx * rx + rz * rz);
        Vec3 push{0.0f, 0.0f, 0.0f};
        if (dist < DOOR_NEAR)
            push = VecScale(Mat3Row(a, 2), DOOR_PUSH + (DOOR_NEAR - dist));
        else if (dist > DOOR_FAR)
            push = Vec3{(DOOR_KEEP - dist) * rx / dist, 0.0f, (DOOR_KEEP - dist) * rz / dist};
        h->balanceVelocity =
            VecSub(VecAdd(h->balanceVelocity, VecScale(push, DOOR_GAIN)), VecScale(h->torsoRelativeVelocity, 0.5f));
    }

    h->balanceVelocity.y = 0.0f;
    VecAddTo(&h->balancePoint, h->balanceVelocity);
    UpdateBalanceHeight(human, pelvisGround, &firstAhead);
    return 0;
}
