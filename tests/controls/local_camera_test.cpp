// The first-person camera step: placing at a new head, the half-distance
// follow, the damped spring toward the head's orientation, the look turn
// and its eighth-of-pi limit, and the frame taking its orientation from the
// camera record.
#include <cmath>

#include "app/camera.h"
#include "controls/local_camera.h"
#include "controls_fixture.h"
#include "net/render_interpolation.h"
#include "sim/game_tick.h"

namespace {

constexpr Mat3 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
constexpr float PI_8 = 0.39269908169875f;

// The identity turned about its own row `row` by angle, as the camera turns.
Mat3 Turned(int row, float angle)
{
    Mat3 m = IDENTITY;
    const Vec3 axis{m.m[3 * row], m.m[3 * row + 1], m.m[3 * row + 2]};
    ZDRotateAndNormalizeMat3(&m, &axis, angle);
    return m;
}

float Length(const Vec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Angle of the turn between two orientations.
float AngleBetween(const Mat3& a, const Mat3& b)
{
    float trace = 0.0f;
    for (int r = 0; r < 3; r++)
        trace += a.m[3 * r] * b.m[3 * r] + a.m[3 * r + 1] * b.m[3 * r + 1] + a.m[3 * r + 2] * b.m[3 * r + 2];
    const double c = std::fmax(-1.0, std::fmin(1.0, ((double)trace - 1.0) / 2.0));
    return (float)std::acos(c);
}

void ExpectMat3Near(const Mat3& got, const Mat3& want, float tolerance)
{
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(got.m[i], want.m[i], tolerance) << "element " << i;
}

class LocalCameraTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        PlaceHead(Vec3{1, 2, 3}, IDENTITY);
        H().turnEnabled = 0;
    }
    void PlaceHead(const Vec3& position, const Mat3& rotation)
    {
        H().bones[BONE_HEAD].position = position;
        H().bones[BONE_HEAD].rotation = rotation;
    }
};

TEST_F(LocalCameraTest, NoStepsOrNegativeStepsChangeNothing)
{
    LocalCamera.human = 9;
    LocalCamera.position = Vec3{7, 8, 9};
    LocalCamera.spin = Vec3{0.1f, 0, 0};
    for (int steps : {0, -1, -50}) {
        ComputeLocalCamera(steps);
        EXPECT_EQ(LocalCamera.human, 9);
        EXPECT_FLOAT_EQ(LocalCamera.position.x, 7.0f);
        EXPECT_FLOAT_EQ(LocalCamera.spin.x, 0.1f);
    }
}

// The reset brings back the start-up record whatever a game left in it:
// no human, at the origin, unturned and still.
TEST_F(LocalCameraTest, TheResetBringsBackTheStartUpRecord)
{
    LocalCamera.human = 4;
    LocalCamera.position = Vec3{7, -8, 9.5f};
    LocalCamera.basis = Turned(1, 0.7f);
    LocalCamera.spin = Vec3{0.1f, -0.2f, 0.3f};
    ResetLocalCamera();
    EXPECT_EQ(LocalCamera.human, -1);
    EXPECT_EQ(LocalCamera.position.x, 0.0f);
    EXPECT_EQ(LocalCamera.position.y, 0.0f);
    EXPECT_EQ(LocalCamera.position.z, 0.0f);
    ExpectMat3Near(LocalCamera.basis, IDENTITY, 0.0f);
    EXPECT_EQ(Length(LocalCamera.spin), 0.0f);
}

TEST_F(LocalCameraTest, ANewHumanPlacesTheCameraAtItsHeadWithNoTurnRate)
{
    const Mat3 head = Turned(1, 0.7f);
    PlaceHead(Vec3{1, 2, 3}, head);
    LocalCamera.spin = Vec3{0.3f, 0.2f, 0.1f};
    ComputeLocalCamera(1);
    EXPECT_EQ(LocalCamera.human, TEST_HUMAN);
    EXPECT_FLOAT_EQ(LocalCamera.position.x, 1.0f);
    EXPECT_FLOAT_EQ(LocalCamera.position.y, 2.0f);
    EXPECT_FLOAT_EQ(LocalCamera.position.z, 3.0f);
    EXPECT_NEAR(LocalCamera.spin.x, 0.0f, 1e-6f);
    EXPECT_NEAR(LocalCamera.spin.y, 0.0f, 1e-6f);
    ExpectMat3Near(LocalCamera.basis, head, 1e-5f);

    // Another human of the local player: placed at once, turn rate dropped.
    ComputeLocalCamera(1);
    LocalCamera.spin = Vec3{0.3f, 0.2f, 0.1f};
    humans[TEST_HUMAN + 1] = humans[TEST_HUMAN];
    humans[TEST_HUMAN + 1].bones[BONE_HEAD].position = Vec3{40, 50, 60};
    P().humanIndex = TEST_HUMAN + 1;
    ComputeLocalCamera(1);
    EXPECT_EQ(LocalCamera.human, TEST_HUMAN + 1);
    EXPECT_FLOAT_EQ(LocalCamera.position.x, 40.0f);
    EXPECT_NEAR(Length(LocalCamera.spin), 0.0f, 1e-6f);
}

TEST_F(LocalCameraTest, ThePositionClosesHalfTheDistanceToTheHeadPerStep)
{
    ComputeLocalCamera(1);
    PlaceHead(Vec3{9, 2, -5}, IDENTITY);
    ComputeLocalCamera(1);
    EXPECT_FLOAT_EQ(LocalCamera.position.x, 5.0f);
    EXPECT_FLOAT_EQ(LocalCamera.position.y, 2.0f);
    EXPECT_FLOAT_EQ(LocalCamera.position.z, -1.0f);
    ComputeLocalCamera(2);
    EXPECT_FLOAT_EQ(LocalCamera.position.x, 8.0f);
    EXPECT_FLOAT_EQ(LocalCamera.position.z, -4.0f);
}

TEST_F(LocalCameraTest, WithoutALocalPlayerOrHumanTheCameraIsEmpty)
{
    ComputeLocalCamera(1);
    ASSERT_EQ(LocalCamera.human, TEST_HUMAN);
    P().humanIndex = -1;
    ComputeLocalCamera(1);
    EXPECT_EQ(LocalCamera.human, -1);

    P().humanIndex = TEST_HUMAN;
    ComputeLocalCamera(1);
    localPlayer = -1;
    ComputeLocalCamera(3);
    EXPECT_EQ(LocalCamera.human, -1);
}

TEST_F(LocalCameraTest, ANewGameForgetsTheHumanEvenWithTheSameIndex)
{
    ComputeLocalCamera(1);
    PlaceHead(Vec3{21, 2, 3}, IDENTITY);
    gameSerial++;
    ComputeLocalCamera(1);
    EXPECT_FLOAT_EQ(LocalCamera.position.x, 21.0f);
}

// The turn rate takes one eighth of the remaining turn and halves: from rest
// a turn of 0.64 toward the head gives a first step of 0.04, and the camera
// ends up at the head's orientation, not away from it.
TEST_F(LocalCameraTest, TheOrientationSpringsTowardTheHeadThroughADampedRate)
{
    ComputeLocalCamera(1);
    const Mat3 head = Turned(1, 0.64f);
    PlaceHead(Vec3{1, 2, 3}, head);
    ComputeLocalCamera(1);
    EXPECT_NEAR(AngleBetween(LocalCamera.basis, IDENTITY), 0.04f, 1e-5f);
    EXPECT_NEAR(AngleBetween(LocalCamera.basis, head), 0.60f, 1e-5f);
    EXPECT_NEAR(Length(LocalCamera.spin), 0.04f, 1e-6f);
    ComputeLocalCamera(200);
    EXPECT_LT(AngleBetween(LocalCamera.basis, head), 1e-3f);
}

TEST_F(LocalCameraTest, ACollapsedBasisIsReplacedByTheIdentity)
{
    ComputeLocalCamera(1);
    LocalCamera.basis = Mat3{{0.1f, 0, 0, 0, 1, 0, 0, 0, 1}};
    PlaceHead(Vec3{1, 2, 3}, Turned(1, 1.0f));
    ComputeLocalCamera(1);
    // The head's orientation is dropped too: nothing to turn toward.
    ExpectMat3Near(LocalCamera.basis, IDENTITY, 1e-6f);
}

// On foot, with a yaw aim offset the upper body has not taken yet, the
// target is the head turned by what is left.
TEST_F(LocalCameraTest, OnFootTheTargetIsTurnedByTheAimTheBodyHasNotTaken)
{
    ComputeLocalCamera(1);
    P().inputs[PLAYER_INPUT_AIM_YAW] = 0.9f;
    H().lookYawInput = 0.26f;
    ComputeLocalCamera(300);
    ExpectMat3Near(LocalCamera.basis, Turned(1, 0.64f), 1e-3f);
}

TEST_F(LocalCameraTest, SeatedTheTargetIsTurnedByThePendingYaw)
{
    Seat(0, 0);
    ComputeLocalCamera(1);
    P().inputs[PLAYER_INPUT_PENDING_YAW] = -0.5f;
    P().inputs[PLAYER_INPUT_AIM_YAW] = 2.0f;   // not read in a seat
    H().turnEnabled = 1;                       // no look turn in a seat
    H().yaw = 1.0f;
    ComputeLocalCamera(300);
    ExpectMat3Near(LocalCamera.basis, Turned(1, -0.5f), 1e-3f);
}

// The look turn closes half the angle to the look direction, by at most an
// eighth of pi a step.
TEST_F(LocalCameraTest, TheLookTurnIsHalfTheAngleUpToAnEighthOfPi)
{
    struct Case
    {
        float yaw;
        float turned;
    } cases[] = {{0.5f, 0.25f}, {-0.5f, -0.25f}, {1.0f, PI_8}, {-2.0f, -PI_8}};
    for (const Case& c : cases) {
        ResetLocalCamera();
        H().turnEnabled = 0;
        ComputeLocalCamera(1);
        H().turnEnabled = 1;
        H().yaw = c.yaw;
        ComputeLocalCamera(1);
        ExpectMat3Near(LocalCamera.basis, Turned(1, c.turned), 1e-5f);
    }
}

TEST_F(LocalCameraTest, TheLookTurnWaitsForThePostureFlag)
{
    ComputeLocalCamera(1);
    H().yaw = 1.0f;
    ComputeLocalCamera(1);
    ExpectMat3Near(LocalCamera.basis, IDENTITY, 1e-6f);
}

TEST_F(LocalCameraTest, TheLookTurnPitchesWithTheBodyAndThePendingPitch)
{
    ComputeLocalCamera(1);
    H().turnEnabled = 1;
    H().pitch = 0.2f;
    P().inputs[PLAYER_INPUT_PENDING_PITCH] = 0.2f;
    // Half the body pitch twice plus all of the pending pitch: 0.4; half of
    // that is the step.
    ComputeLocalCamera(1);
    ExpectMat3Near(LocalCamera.basis, Turned(0, 0.2f), 1e-5f);
}

// Lying on his back the camera's up row points down: no look turn, while
// the spring toward the head still acts.
TEST_F(LocalCameraTest, LyingOnTheBackTheLookTurnDoesNothing)
{
    const Mat3 onBack = Turned(0, 3.0f);
    PlaceHead(Vec3{1, 2, 3}, onBack);
    ComputeLocalCamera(1);
    H().turnEnabled = 1;
    H().yaw = 1.0f;
    ComputeLocalCamera(1);
    ExpectMat3Near(LocalCamera.basis, onBack, 1e-5f);

    PlaceHead(Vec3{1, 2, 3}, Turned(0, 2.5f));
    ComputeLocalCamera(1);
    EXPECT_NEAR(AngleBetween(LocalCamera.basis, onBack), 0.5f / 16.0f, 1e-4f);
}

class LocalCameraSkeletonTest : public LocalCameraTest
{
protected:
    void SetUp() override
    {
        LocalCameraTest::SetUp();
        TickHuman* copy = &renderState.humans[TEST_HUMAN];
        copy->inUse = 1;
        copy->bones[BONE_HEAD].position = Vec3{4, 5, 6};
        copy->bones[BONE_HEAD].worldRotation = IDENTITY;
    }
    TickHuman& Copy() { return renderState.humans[TEST_HUMAN]; }
};

TEST_F(LocalCameraSkeletonTest, TakesTheHeadFromTheRenderCopy)
{
    ComputeLocalCameraFromSkeleton();
    EXPECT_EQ(LocalCamera.human, TEST_HUMAN);
    EXPECT_FLOAT_EQ(LocalCamera.position.x, 4.0f);
    Copy().bones[BONE_HEAD].position = Vec3{8, 5, 6};
    ComputeLocalCameraFromSkeleton();
    EXPECT_FLOAT_EQ(LocalCamera.position.x, 6.0f);

    const Mat3 head = Turned(1, 0.64f);
    Copy().bones[BONE_HEAD].worldRotation = head;
    ComputeLocalCameraFromSkeleton();
    EXPECT_NEAR(AngleBetween(LocalCamera.basis, IDENTITY), 0.04f, 1e-5f);
    for (int k = 0; k < 200; k++)
        ComputeLocalCameraFromSkeleton();
    EXPECT_LT(AngleBetween(LocalCamera.basis, head), 1e-3f);
}

// The render copy's look weight both gates the look turn and scales its
// limit.
TEST_F(LocalCameraSkeletonTest, TheLookWeightScalesTheLimit)
{
    ComputeLocalCameraFromSkeleton();
    Copy().yaw = 1.0f;
    ComputeLocalCameraFromSkeleton();
    ExpectMat3Near(LocalCamera.basis, IDENTITY, 1e-6f);

    Copy().viewWeight = 0.5f;
    ComputeLocalCameraFromSkeleton();
    ExpectMat3Near(LocalCamera.basis, Turned(1, PI_8 * 0.5f), 1e-5f);
}

// Seated, the target turns by the look input less what the body took, in
// two half turns of each.
TEST_F(LocalCameraSkeletonTest, SeatedTheTargetTurnsByTheLookTheBodyHasNotTaken)
{
    Seat(0, 0);
    ComputeLocalCameraFromSkeleton();
    P().inputs[PLAYER_INPUT_LOOK_YAW] = 0.7f;
    Copy().viewAngleA = 0.3f;
    for (int k = 0; k < 300; k++)
        ComputeLocalCameraFromSkeleton();
    ExpectMat3Near(LocalCamera.basis, Turned(1, 0.4f), 1e-3f);
}

// From the render copy the spring takes the same shortest turn, from the
// quaternions of the two orientations: a camera turned off every axis goes
// a sixteenth of the way to a head turned off every axis another way, 1.6635
// apart, on the first step.
TEST_F(LocalCameraSkeletonTest, TheSpringTurnsATurnedCameraAlongTheShortestTurnToATurnedHead)
{
    const Mat3 start{{2.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3, 2.0f / 3, -1.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3}};
    const Mat3 head{{-1.0f / 81, -76.0f / 81, -28.0f / 81, 44.0f / 81, 23.0f / 81, -64.0f / 81, 68.0f / 81, -16.0f / 81,
                     41.0f / 81}};
    const float apart = std::acos((198.0f / 243 - 1.0f) / 2.0f);
    Copy().bones[BONE_HEAD].worldRotation = start;
    ComputeLocalCameraFromSkeleton();
    Copy().bones[BONE_HEAD].worldRotation = head;
    ComputeLocalCameraFromSkeleton();
    EXPECT_NEAR(AngleBetween(LocalCamera.basis, start), apart / 16.0f, 2e-4f);
    EXPECT_NEAR(AngleBetween(LocalCamera.basis, head), apart * 15.0f / 16.0f, 2e-4f);
}

// Seated, with a head turned off every axis (rows (16, -4, 13) / 21,
// (8, 19, -4) / 21, (-11, 8, 16) / 21) and both look inputs beyond what the
// body took (yaw 0.7 - 0.3, pitch -0.5 - 0.1): the camera settles on the head
// turned about its own row 1 by 0.2, its own row 0 by -0.3, row 1 by 0.2 and
// row 0 by -0.3.
TEST_F(LocalCameraSkeletonTest, SeatedATurnedHeadIsTurnedByHalfTheLookYawAndPitchTwice)
{
    Seat(0, 0);
    const Mat3 head{{16.0f / 21, -4.0f / 21, 13.0f / 21, 8.0f / 21, 19.0f / 21, -4.0f / 21, -11.0f / 21, 8.0f / 21,
                     16.0f / 21}};
    Copy().bones[BONE_HEAD].worldRotation = head;
    ComputeLocalCameraFromSkeleton();
    P().inputs[PLAYER_INPUT_LOOK_YAW] = 0.7f;
    P().inputs[PLAYER_INPUT_LOOK_PITCH] = -0.5f;
    Copy().viewAngleA = 0.3f;
    Copy().viewAngleB = 0.1f;
    for (int k = 0; k < 300; k++)
        ComputeLocalCameraFromSkeleton();
    Mat3 want = head;
    const float turns[4][2] = {{1, 0.2f}, {0, -0.3f}, {1, 0.2f}, {0, -0.3f}};
    for (const auto& t : turns) {
        const int row = (int)t[0];
        const Vec3 axis{want.m[3 * row], want.m[3 * row + 1], want.m[3 * row + 2]};
        ZDRotateAndNormalizeMat3(&want, &axis, t[1]);
    }
    ExpectMat3Near(LocalCamera.basis, want, 1e-3f);
}

TEST_F(LocalCameraTest, TheFirstPersonFrameTakesItsOrientationFromTheCamera)
{
    H().health = 100;
    const Mat3 view = Turned(1, 0.3f);
    interpolatedViewBasis = view;
    localViewPosition = Vec3{3, 4, 5};
    UpdateFrameCamera();
    ExpectMat3Near(LocalCamera.basis, view, 0.0f);
    EXPECT_FLOAT_EQ(LocalCamera.position.y, 4.0f);
    ExpectMat3Near(cameraBasis, view, 0.0f);
}

// The spring toward the head from a camera turned off every axis (rows
// (2, -1, 2) / 3, (2, 2, -1) / 3, (-1, 2, 2) / 3) to a head turned off every
// axis another way, about an axis with three unlike parts (the quaternion
// (6, 2, -4, 5) / 9: rows (-1, -76, -28) / 81, (44, 23, -64) / 81,
// (68, -16, 41) / 81): the two are acos((198/243 - 1) / 2) = 1.6635 apart. The turn rate is
// a world rotation vector along the one shortest turn between them, so the
// camera stays on that turn: after the first step it has gone a sixteenth
// of the way (rate 0.5 x (0 + 1/8 of the turn)) and the rest remains; after
// the second the rate is 0.5 x (1/16 + 1/8 x 15/16) of the turn more, in
// all 1/16 + 1/32 + 15/256 = 39/256.
TEST_F(LocalCameraTest, TheSpringTurnsATurnedCameraAlongTheShortestTurnToATurnedHead)
{
    const Mat3 start{{2.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3, 2.0f / 3, -1.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3}};
    const Mat3 head{{-1.0f / 81, -76.0f / 81, -28.0f / 81, 44.0f / 81, 23.0f / 81, -64.0f / 81, 68.0f / 81, -16.0f / 81,
                     41.0f / 81}};
    const float apart = std::acos((198.0f / 243 - 1.0f) / 2.0f);
    PlaceHead(Vec3{1, 2, 3}, start);
    ComputeLocalCamera(1);
    ASSERT_NEAR(AngleBetween(LocalCamera.basis, start), 0.0f, 1e-3f);
    PlaceHead(Vec3{1, 2, 3}, head);
    const float gone[2] = {apart / 16.0f, apart * 39.0f / 256.0f};
    for (int step = 0; step < 2; step++) {
        SCOPED_TRACE(step);
        ComputeLocalCamera(1);
        EXPECT_NEAR(AngleBetween(LocalCamera.basis, start), gone[step], 2e-4f);
        EXPECT_NEAR(AngleBetween(LocalCamera.basis, head), apart - gone[step], 2e-4f);
    }
}

// The look turn from a camera turned off every axis, at the head so that
// the spring rests: the look orientation is the identity turned about its
// own row 1 by yaw + y + pending yaw / 2, about its own row 0 by pitch / 2 +
// 0.75 pending pitch, about row 1 by pending yaw / 2 and about row 0 by
// pitch / 2 + 0.25 pending pitch. The camera turns along the shortest turn
// toward it by half the way, at most by the eighth of pi faded by the cube
// of its up row's height: (2/3)^3 for rows (2, -1, 2) / 3, (2, 2, -1) / 3,
// (-1, 2, 2) / 3, whose turn to the look is longer than twice the faded
// limit; (19/21)^3 for rows (16, -4, 13) / 21, (8, 19, -4) / 21,
// (-11, 8, 16) / 21, whose turn to the look is shorter.
TEST_F(LocalCameraTest, TheLookTurnOfATurnedCameraClosesHalfTheShortestTurnUpToItsFadedLimit)
{
    struct Case
    {
        Mat3 start;
        float up;
        float yaw, pitch, pendingYaw, pendingPitch;
        bool limited;
    };
    const Case cases[] = {
        {{{2.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3, 2.0f / 3, -1.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3}},
         2.0f / 3, 0.7f, 0.3f, 0.2f, -0.1f, true},
        {{{16.0f / 21, -4.0f / 21, 13.0f / 21, 8.0f / 21, 19.0f / 21, -4.0f / 21, -11.0f / 21, 8.0f / 21, 16.0f / 21}},
         19.0f / 21, 0.35f, 0.5f, 0.3f, 0.2f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        ResetLocalCamera();
        H().turnEnabled = 0;
        H().yaw = 0.0f;
        H().pitch = 0.0f;
        P().inputs[PLAYER_INPUT_PENDING_YAW] = 0.0f;
        P().inputs[PLAYER_INPUT_PENDING_PITCH] = 0.0f;
        PlaceHead(Vec3{1, 2, 3}, c.start);
        ComputeLocalCamera(1);
        Mat3 look = Turned(1, c.yaw + c.pendingYaw / 2);
        const float turns[3][2] = {{0, c.pitch / 2 + 0.75f * c.pendingPitch},
                                   {1, c.pendingYaw / 2},
                                   {0, c.pitch / 2 + 0.25f * c.pendingPitch}};
        for (const auto& t : turns) {
            const int row = (int)t[0];
            const Vec3 axis{look.m[3 * row], look.m[3 * row + 1], look.m[3 * row + 2]};
            ZDRotateAndNormalizeMat3(&look, &axis, t[1]);
        }
        const float apart = AngleBetween(c.start, look);
        const float limit = PI_8 * c.up * c.up * c.up;
        ASSERT_EQ(apart / 2 > limit, c.limited) << apart;
        const float turned = c.limited ? limit : apart / 2;
        H().turnEnabled = 1;
        H().yaw = c.yaw;
        H().pitch = c.pitch;
        P().inputs[PLAYER_INPUT_PENDING_YAW] = c.pendingYaw;
        P().inputs[PLAYER_INPUT_PENDING_PITCH] = c.pendingPitch;
        ComputeLocalCamera(1);
        EXPECT_NEAR(AngleBetween(LocalCamera.basis, c.start), turned, 2e-4f);
        EXPECT_NEAR(AngleBetween(LocalCamera.basis, look), apart - turned, 2e-4f);
    }
}

} // namespace
