// The arms of one human for one tick: what each hand holds, where the hand
// should be and how it should turn (in the chest's axes), and the limb
// solve that drives the arm there. Arm 0 is the left arm (hand slot 1),
// arm 1 the right (hand slot 0).
#pragma once

#include "foundation/math.h"
#include "humans/upper_body.h"

struct ArmPose
{
    int item;           // held item, -1 none
    int hold;           // 0 the carrying hand, 1 a supporting hand (or papers on the left)
    bool gunHand;
    Mat3 frame;         // the hand frame H, chest axes
    Vec3 target;        // the hand target T, chest axes, from the shoulder joint
    float angleLimit;   // the limb solve's max angle
    Quat orientation;   // conj(quat(H)), the end orientation of the solve
};

// The hand slot an arm takes its item from.
inline int ArmToSlot(int arm) { return 1 - arm; }

// The pose of arm 0 or 1.
ArmPose ComputeArmPose(int human, int arm, const UpperBodyState& state);

// Drives arm 0 or 1 toward its pose with the limb solver; an empty arm of a
// body whose legs hang is solved again hanging limp.
void DriveArm(int human, int arm, const UpperBodyState& state, const ArmPose& pose);
