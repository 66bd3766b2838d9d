// The upper body of one human for one tick: the spine and head turned
// toward the aim, and how firmly the spine and arm joints hold.
#pragma once

// The values the upper-body steps share within one call.
struct UpperBodyState
{
    float armStrength[2];   // per arm (0 the left): 1, or 0.01 x its part health below 100
    bool gunInHand;
    bool seated;
    float lean;             // sideways turn of the upper body while a gun is held
    float seatYaw;          // the look angles while seated, 0 on foot
    float seatPitch;
};

// The shared values of this tick (the wind-up, strengths, gait reset, gun,
// lean and seat angles), then the spine aim and the joint softening.
// Always 0.
int ControlHuman(int human);

// ControlHuman for a dead or unconscious body with both hands empty: the
// limp joints of the same tick replace every drive, limit and correction
// the control would set on the spine and arm joints, and no hand holds an
// item to link, so only the wind-up and the gait reset are kept. Always 0.
int ControlLimpHuman(int human);

// The values of ControlHuman's first steps, without driving anything.
UpperBodyState MeasureUpperBody(int human);

// Drives the waist, chest and head joints toward the aim.
void AimSpineAndHead(int human, const UpperBodyState& state);

// Limit corrections and weak motors on the spine and arm joints while the
// legs hang or the human is in pain.
void SoftenJoints(int human);
