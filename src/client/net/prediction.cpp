// View prediction. The view continues from the previous slot, so a store
// that fills several slots advances it once per slot with the same input.
// Angle tests are made in double precision with the fixed pi below.
#include "net/prediction.h"

#include <cmath>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "net/render_interpolation.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"

int32_t viewHuman = -1;

// The game the view was computed in: a game reset (which always moves the
// serial) starts the view afresh even when the local human keeps its index.
static int32_t viewGameSerial;

namespace {

constexpr double PI_D = 3.14159265359;
constexpr double TWO_PI_D = 6.28318530718;
constexpr Mat3 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
constexpr int CONTROL_LOOK_YAW = 4;
constexpr int CONTROL_LOOK_PITCH = 5;
constexpr int CONTROL_AIM_YAW = 6;
constexpr int CONTROL_AIM_PITCH = 7;
constexpr int CONTROL_TURN = 8;

// Turns m about its own row r by angle.
void TurnAboutRow(Mat3* m, int r, float angle)
{
    const Vec3 axis = Mat3Row(*m, r);
    ZDRotateAndNormalizeMat3(m, &axis, angle);
}

// Forward kinematics of the slot's human: every bone placed from its parent.
void PlaceBones(TickHuman* t)
{
    for (int k = 1; k < TICK_BONES; k++) {
        const BoneTemplate& tpl = boneTemplates[k];
        const int p = tpl.parent;
        VL_ASSERT(p >= 0 && p < k);
        TickBone* bone = &t->bones[k];
        const TickBone& parent = t->bones[p];
        ZDMultiplyMat3(&bone->worldRotation, &bone->localRotation, &parent.worldRotation);
        Vec3 toJoint, fromJoint;
        ZDMultiplyVec3Mat3(&toJoint, &tpl.jointAnchor, &parent.worldRotation);
        const Vec3 rest{tpl.offset.x - tpl.jointAnchor.x, tpl.offset.y - tpl.jointAnchor.y,
                        tpl.offset.z - tpl.jointAnchor.z};
        ZDMultiplyVec3Mat3(&fromJoint, &rest, &bone->worldRotation);
        bone->position = Vec3{parent.position.x + toJoint.x + fromJoint.x, parent.position.y + toJoint.y + fromJoint.y,
                              parent.position.z + toJoint.z + fromJoint.z};
    }
}

// The predicted turn: the input's look yaw less the human's turn that the
// input's turn value has not caught up with, wrapped once.
float YawDifference(const float* axes, const TickHuman& t)
{
    double a = axes[CONTROL_TURN];
    double b = t.viewAngleC;
    if (a - b >= PI_D)
        b += TWO_PI_D;
    if (b - a >= PI_D)
        a += TWO_PI_D;
    double d = axes[CONTROL_LOOK_YAW] - (b - a);
    if (d < -PI_D)
        d += TWO_PI_D;
    else if (d > PI_D)
        d -= TWO_PI_D;
    return (float)d;
}

// Turns basis about v's direction by |v|, by at most limit (none when
// limit is negative); nothing for a turn too small to matter.
void TurnBy(Mat3* basis, const Vec3& v, double limit)
{
    const float length = VecLength(v);
    if ((double)length <= VIEW_TURN_THRESHOLD)
        return;
    const Vec3 axis{v.x / length, v.y / length, v.z / length};
    const float angle = limit >= 0 && (double)length > limit ? (float)limit : length;
    ZDRotateAndNormalizeMat3(basis, &axis, angle);
}

}  // namespace

float ViewTurnBetween(const Mat3* target, const Mat3* current, Vec3* axis)
{
    Quat qt, qc;
    ZDMakeQuatFromMat3(&qt, target);
    ZDMakeQuatFromMat3(&qc, current);
    if (qt.x * qc.x + qt.y * qc.y + qt.z * qc.z + qt.w * qc.w < 0) {
        qc.x = -qc.x;
        qc.y = -qc.y;
        qc.z = -qc.z;
        qc.w = -qc.w;
    }
    const Vec3 r{qt.x * qc.w - qt.w * qc.x + qt.y * qc.z - qt.z * qc.y,
                 qt.y * qc.w - qt.w * qc.y + qt.z * qc.x - qt.x * qc.z,
                 qt.z * qc.w - qt.w * qc.z + qt.x * qc.y - qt.y * qc.x};
    const float w = qt.w * qc.w + qt.x * qc.x + qt.y * qc.y + qt.z * qc.z;
    const float length = VecLength(r);
    *axis = length != 0 ? Vec3{r.x / length, r.y / length, r.z / length} : Vec3{0, 0, 0};
    const double clamped = w < -1.0f ? -1.0 : w > 1.0f ? 1.0 : (double)w;
    return (float)(2.0 * std::acos(clamped));
}

int ExtrapolateTickState(int s)
{
    VL_ASSERT_INDEX(s, TICK_STATE_SLOTS);
    TickView* v = &tickStates[s].view;
    *v = tickStates[(s - 1) & TICK_STATE_MASK].view;
    if (viewGameSerial != gameSerial) {
        viewHuman = -1;
        viewGameSerial = gameSerial;
    }
    if (localPlayer < 0 || localPlayer >= MAX_PLAYERS) {
        viewHuman = -1;
        return 0;
    }
    const Player& player = players[localPlayer];
    const int h = player.humanIndex;
    if (h < 0 || h >= MAX_HUMANS) {
        viewHuman = -1;
        return 0;
    }
    TickHuman* t = &tickStates[s].humans[h];
    PlaceBones(t);
    const TickBone& head = t->bones[BONE_HEAD];
    if (viewHuman != h) {
        v->eye = head.position;
        v->basis = head.worldRotation;
        v->spin = Vec3{0, 0, 0};
    }

    const float* axes = player.inputs;
    const float d = YawDifference(axes, *t);
    Mat3 target = head.worldRotation;
    if (VecLength(Mat3Row(v->basis, 0)) < 0.5f) {
        target = IDENTITY;
        v->basis = IDENTITY;
    }
    const bool onFoot = humans[h].vehicleIndex == -1;
    if (onFoot) {
        TurnAboutRow(&target, 1, d - t->viewAngleA);
    } else {
        const float yaw = 0.5f * (axes[CONTROL_LOOK_YAW] - t->viewAngleA);
        const float pitch = 0.5f * (axes[CONTROL_LOOK_PITCH] - t->viewAngleB);
        TurnAboutRow(&target, 1, yaw);
        TurnAboutRow(&target, 0, pitch);
        TurnAboutRow(&target, 1, yaw);
        TurnAboutRow(&target, 0, pitch);
    }

    v->eye = Vec3{v->eye.x + (head.position.x - v->eye.x) * VIEW_EYE_FOLLOW,
                  v->eye.y + (head.position.y - v->eye.y) * VIEW_EYE_FOLLOW,
                  v->eye.z + (head.position.z - v->eye.z) * VIEW_EYE_FOLLOW};

    Vec3 axis;
    float angle = ViewTurnBetween(&target, &v->basis, &axis);
    v->spin = Vec3{(v->spin.x + axis.x * angle * VIEW_SPIN_GAIN) * VIEW_SPIN_DAMPING,
                   (v->spin.y + axis.y * angle * VIEW_SPIN_GAIN) * VIEW_SPIN_DAMPING,
                   (v->spin.z + axis.z * angle * VIEW_SPIN_GAIN) * VIEW_SPIN_DAMPING};
    TurnBy(&v->basis, v->spin, -1.0);

    if (onFoot && t->viewWeight > 0) {
        // Pulled toward the aim only while the view is upright, and the more
        // upright the harder.
        const float up = v->basis.m[4];
        const float weight = (up > 0 ? up * up * up : 0.0f) * t->viewWeight;
        Mat3 aim = IDENTITY;
        TurnAboutRow(&aim, 1, 0.5f * axes[CONTROL_AIM_YAW] + (t->yaw + d));
        TurnAboutRow(&aim, 0, 0.5f * axes[CONTROL_LOOK_PITCH] + 0.75f * axes[CONTROL_AIM_PITCH]);
        TurnAboutRow(&aim, 1, 0.5f * axes[CONTROL_AIM_YAW]);
        TurnAboutRow(&aim, 0, 0.5f * axes[CONTROL_LOOK_PITCH] + 0.25f * axes[CONTROL_AIM_PITCH]);
        angle = ViewTurnBetween(&aim, &v->basis, &axis);
        const float pull = angle * 0.5f * weight;
        TurnBy(&v->basis, Vec3{axis.x * pull, axis.y * pull, axis.z * pull}, (double)weight * VIEW_AIM_STEP_LIMIT);
    }
    viewHuman = h;
    return 0;
}

void ResetPrediction()
{
    viewHuman = -1;
    viewGameSerial = 0;
}
