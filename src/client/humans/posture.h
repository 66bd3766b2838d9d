// The posture step: keeps a human on foot on its feet. It decides whether
// the body is supported, moves the balance point, plans and drives the
// steps of both feet and hands each leg to the limb solver.
#pragma once

#include "foundation/math.h"

// One tick of posture for a human in mode 0, 1 or 5. Always 0.
int UpdateHumanPosture(int human);

// UpdateHumanPosture for a dead or unconscious body: the same support,
// balance, step and foot-contact state, without the leg targets and limb
// solver calls, whose drives the limp joints of the same tick replace.
// Always 0.
int UpdateLimpHumanPosture(int human);

// Which foot steps, when a swing lands, when a free foot plants, and lying
// down and getting up. hip and ankle: the joint points of this tick.
int PlanHumanSteps(int human, const Vec3 hip[2], const Vec3 ankle[2]);

// For one planted foot: where its hip should be next tick, the leg's spin
// drive and the hip joint's extra drive.
int DriveSupportLeg(int human, int foot, Vec3* hipTarget, Vec3* footSpin, const Vec3& hip, const Vec3& ankle,
                    const Vec3& balance, const Mat3& torsoTarget, float weight);

// Moves a stepping foot's target along its curved path toward the landing.
int UpdateSwingFoot(int human, int foot, const Vec3& hip, const Mat3& heading);
