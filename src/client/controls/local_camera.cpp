// The first-person camera step. Each step the position closes half its
// distance to the head, the orientation springs toward the head's through a
// damped turn rate, and on foot it then turns toward the aim and look
// direction by at most an eighth of pi. The step from the human record and
// the step from the render copy differ only where their sources differ
// (listed in HeadSource and in TurnTowardTarget).
#include "controls/local_camera.h"

#include <cmath>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "net/prediction.h"
#include "net/render_interpolation.h"
#include "sim/game_tick.h"
#include "sim/player.h"

LocalCameraRecord LocalCamera = {-1, {0, 0, 0}, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, {0, 0, 0}};

// The game the camera was placed in: a new game forgets the human even when
// the local player gets one with the same index.
static int32_t cameraGameSerial;

namespace {

constexpr Mat3 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
constexpr float HEAD_FOLLOW = 0.5f;                 // share of the distance closed per step
constexpr float SPIN_GAIN = 0.125f;                 // share of the turn to the head added to the rate
constexpr float SPIN_DAMPING = 0.5f;
constexpr float TURN_THRESHOLD = 1.5258789e-5f;     // about 1/65536: smaller turns are skipped
constexpr float LOOK_STEP_LIMIT = 0.39269908169875f;   // pi / 8
constexpr float COLLAPSED_ROW = 0.5f;               // a shorter first row is no orientation

// What one step reads of the human, from the record or its render copy.
struct HeadSource
{
    Vec3 headPosition;
    Mat3 headRotation;
    bool onFoot;
    bool fromRenderCopy;   // quaternion turns the short way; four half turns seated
    float aimBaseYaw;
    float twistYaw;        // how far the upper body already turned toward the aim
    float twistPitch;
    float lookWeight;      // 0 none .. 1 full look turn
    float yaw;
    float halfLookPitch;   // the pitch of both look-turn pitch turns
};

// Turns m about its own row r by angle.
void TurnAboutRow(Mat3* m, int r, float angle)
{
    const Vec3 axis = Mat3Row(*m, r);
    ZDRotateAndNormalizeMat3(m, &axis, angle);
}

// The world rotation vector that turns `basis` toward `target`. From the
// record it is read off the relative rotation (either sign of its
// quaternion, so possibly the long way); from the render copy it comes from
// the two orientations' quaternions on the shorter way.
Vec3 TurnTowardTarget(const Mat3& target, const Mat3& basis, bool fromRenderCopy)
{
    if (fromRenderCopy) {
        Vec3 axis;
        const float angle = ViewTurnBetween(&target, &basis, &axis);
        return Vec3{axis.x * angle, axis.y * angle, axis.z * angle};
    }
    Mat3 relative;
    ZDMultiplyMat3Transpose(&relative, &target, &basis);   // basis x transpose(target)
    Quat q;
    ZDMakeQuatFromMat3(&q, &relative);
    Vec3 n{-q.x, -q.y, -q.z};
    const float length = VecLength(n);
    n = length != 0.0f ? Vec3{n.x / length, n.y / length, n.z / length} : Vec3{0, 0, 0};
    const float w = q.w < -1.0f ? -1.0f : q.w > 1.0f ? 1.0f : q.w;
    const float t = (float)(2.0 * std::acos((double)w));
    const Vec3 r{n.x * t, n.y * t, n.z * t};
    const Vec3 a = Mat3Row(basis, 0), b = Mat3Row(basis, 1), c = Mat3Row(basis, 2);
    return Vec3{r.x * a.x + r.y * b.x + r.z * c.x, r.x * a.y + r.y * b.y + r.z * c.y,
                r.x * a.z + r.y * b.z + r.z * c.z};
}

void Step(int human, const HeadSource& s, const float* in)
{
    LocalCameraRecord* cam = &LocalCamera;
    if (human != cam->human) {
        cam->spin = Vec3{0, 0, 0};
        cam->position = s.headPosition;
        cam->basis = s.headRotation;
    }

    // The aim yaw offset, brought up to the human's current aim base.
    float y = 0.0f;
    if (s.onFoot)
        y = AngleDifference(in[PLAYER_INPUT_AIM_YAW], AngleDifference(s.aimBaseYaw, in[PLAYER_INPUT_AIM_BASE_SEEN]));

    Mat3 target = s.headRotation;
    if (VecLength(Mat3Row(cam->basis, 0)) < COLLAPSED_ROW) {
        target = IDENTITY;
        cam->basis = IDENTITY;
    }
    if (s.onFoot) {
        TurnAboutRow(&target, 1, y - s.twistYaw);
    } else if (s.fromRenderCopy) {
        const float yaw = (in[PLAYER_INPUT_LOOK_YAW] - s.twistYaw) / 2.0f;
        const float pitch = (in[PLAYER_INPUT_LOOK_PITCH] - s.twistPitch) / 2.0f;
        TurnAboutRow(&target, 1, yaw);
        TurnAboutRow(&target, 0, pitch);
        TurnAboutRow(&target, 1, yaw);
        TurnAboutRow(&target, 0, pitch);
    } else {
        TurnAboutRow(&target, 1, in[PLAYER_INPUT_PENDING_YAW]);
    }

    cam->position.x += HEAD_FOLLOW * (s.headPosition.x - cam->position.x);
    cam->position.y += HEAD_FOLLOW * (s.headPosition.y - cam->position.y);
    cam->position.z += HEAD_FOLLOW * (s.headPosition.z - cam->position.z);

    const Vec3 r = TurnTowardTarget(target, cam->basis, s.fromRenderCopy);
    cam->spin = Vec3{SPIN_DAMPING * (cam->spin.x + r.x * SPIN_GAIN), SPIN_DAMPING * (cam->spin.y + r.y * SPIN_GAIN),
                     SPIN_DAMPING * (cam->spin.z + r.z * SPIN_GAIN)};
    const float spinLength = VecLength(cam->spin);
    if (spinLength > TURN_THRESHOLD) {
        const Vec3 axis{cam->spin.x / spinLength, cam->spin.y / spinLength, cam->spin.z / spinLength};
        ZDRotateAndNormalizeMat3(&cam->basis, &axis, spinLength);
    }

    if (s.onFoot && s.lookWeight > 0.0f) {
        // The look turn fades out as the camera tips over: none once its up
        // row points sideways or down.
        const float up = cam->basis.m[4];
        const float f = up > 0.0f ? up * up * up : 0.0f;
        const float pendingYaw = in[PLAYER_INPUT_PENDING_YAW];
        const float pendingPitch = in[PLAYER_INPUT_PENDING_PITCH];
        Mat3 look = IDENTITY;
        TurnAboutRow(&look, 1, s.yaw + y + pendingYaw / 2.0f);
        TurnAboutRow(&look, 0, s.halfLookPitch + 0.75f * pendingPitch);
        TurnAboutRow(&look, 1, pendingYaw / 2.0f);
        TurnAboutRow(&look, 0, s.halfLookPitch + 0.25f * pendingPitch);
        const Vec3 toLook = TurnTowardTarget(look, cam->basis, s.fromRenderCopy);
        const float length = VecLength(toLook);
        const float half = length / 2.0f;
        if (half > TURN_THRESHOLD) {
            const Vec3 axis{toLook.x / length, toLook.y / length, toLook.z / length};
            const float limit = LOOK_STEP_LIMIT * f * s.lookWeight;
            ZDRotateAndNormalizeMat3(&cam->basis, &axis, half < limit ? half : limit);
        }
    }
    cam->human = human;
}

// The local player's human, or -1 (which also empties the camera).
int LocalHuman()
{
    if (cameraGameSerial != gameSerial) {
        LocalCamera.human = -1;
        cameraGameSerial = gameSerial;
    }
    int h = -1;
    if (localPlayer >= 0 && localPlayer < MAX_PLAYERS)
        h = players[localPlayer].humanIndex;
    if (h < 0 || h >= MAX_HUMANS || !humans[h].inUse) {
        LocalCamera.human = -1;
        return -1;
    }
    return h;
}

// The heading the body has turned to (the base the aim yaw offset is
// measured from).
float AimBaseYaw(const Human& h)
{
    return h.turnAngle;
}

} // namespace

void ComputeLocalCamera(int steps)
{
    for (int k = 0; k < steps; k++) {
        const int h = LocalHuman();
        if (h == -1)
            return;
        const Human& human = humans[h];
        HeadSource s;
        s.headPosition = human.bones[BONE_HEAD].position;
        s.headRotation = human.bones[BONE_HEAD].rotation;
        s.onFoot = human.vehicleIndex == -1;
        s.fromRenderCopy = false;
        s.aimBaseYaw = AimBaseYaw(human);
        // The human's copy of the aim input is how far its upper body has
        // been told to turn already.
        s.twistYaw = human.lookYawInput;
        s.twistPitch = human.lookPitchInput;
        // The human turns toward its aim only while it stands on its feet;
        // that flag is the posture flag of the look turn.
        s.lookWeight = human.turnEnabled != 0 ? 1.0f : 0.0f;
        s.yaw = human.yaw;
        s.halfLookPitch = human.pitch / 2.0f;
        Step(h, s, players[localPlayer].inputs);
    }
}

void ComputeLocalCameraFromSkeleton()
{
    const int h = LocalHuman();
    if (h == -1)
        return;
    const TickHuman& copy = renderState.humans[h];
    const float* in = players[localPlayer].inputs;
    HeadSource s;
    s.headPosition = copy.bones[BONE_HEAD].position;
    s.headRotation = copy.bones[BONE_HEAD].worldRotation;
    s.onFoot = humans[h].vehicleIndex == -1;
    s.fromRenderCopy = true;
    s.aimBaseYaw = copy.viewAngleC;
    s.twistYaw = copy.viewAngleA;
    s.twistPitch = copy.viewAngleB;
    s.lookWeight = copy.viewWeight;
    s.yaw = copy.yaw;
    s.halfLookPitch = in[PLAYER_INPUT_AIM_PITCH] / 2.0f;
    Step(h, s, in);
}

void TakeLocalCameraFromRenderState()
{
    LocalCamera.position = localViewPosition;
    LocalCamera.basis = interpolatedViewBasis;
}

void ResetLocalCamera()
{
    LocalCamera.human = -1;
    LocalCamera.position = Vec3{0, 0, 0};
    LocalCamera.basis = IDENTITY;
    LocalCamera.spin = Vec3{0, 0, 0};
    cameraGameSerial = gameSerial;
}
