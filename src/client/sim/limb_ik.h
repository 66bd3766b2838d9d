// Limb control and bone contacts: how a human's jointed body (16 bones on
// rigid bodies, joined by bone joints) is tied to the rest of the simulation
// on the program that runs the physics.
//
// SolveLimbIK steers one limb, a chain of three bones hanging from a root
// bone, toward a goal: a two-segment inverse kinematics solution in which
// the bend of the middle joint follows from the distance to the goal. For
// each of the chain's three bone joints it writes the angular drive that
// turns the child bone toward its target (JointRow.direction), which the
// bone joint rows of the solver then follow over the next steps.
//
// SweepHumanBones makes the one-step contacts of one human's bones against
// the world's track triangles, the large items filed in the item grid under
// the human's box, and the bones of the other humans.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// SolveLimbIK flags.
constexpr int LIMB_FLAG_CALLER = 0x1;             // no effect here
constexpr int LIMB_FLAG_END_ORIENTATION = 0x2;    // end bone target from endOrientation
constexpr int LIMB_FLAG_POSITIVE_BEND = 0x4;      // bend positive, goal height not capped
constexpr int LIMB_FLAG_UNDO_BEND = 0x8;          // end target undoes the bend (identity base)
constexpr int LIMB_FLAG_CLAMP_SPIN = 0x10;        // clamp the first drive around the current spin

// Without LIMB_FLAG_POSITIVE_BEND the goal stays at least this far below the
// limb's base along the frame's y axis.
constexpr float LIMB_MIN_GOAL_DEPTH = -0.0625f;

// human 0..255; rootBone the bone the chain hangs from (2 for the arms, 0
// for the legs); upperBone b of the chain b, b + 1, b + 2. target is the
// goal of the limb's end from its base (world axes); frame the limb's
// reference axes; spin an angular velocity, half of which is added to every
// drive; reach the stretched limb's length; twist turns the limb's plane
// about the frame's y axis. endOrientation is read under flag 2 and may be
// negated in place. reachRadius[0] is the clamp radius under flag 0x10
// (the angle limits then see only the first joint's spare normal, never its
// drive); limits[k] becomes the angular limit of joint k; maxAngle bounds each
// joint's correction angle. Joints whose index is outside the joint table
// are skipped.
void SolveLimbIK(int human, int rootBone, int upperBone, const Vec3* target, const Mat3* frame, const Vec3* spin,
                 float reach, float twist, Quat* endOrientation, const float reachRadius[3], const float spare[3],
                 const float limits[3], float maxAngle, int flags);

// The bend angle of the middle joint for a goal at distance |target| and a
// limb of the given reach: -2 acos(d / reach) with d = min(|target|,
// |reach|), positive under LIMB_FLAG_POSITIVE_BEND. 0 for a reach of 0.
float LimbBendAngle(float targetLength, float reach, int flags);

// Makes the bone contacts of human h (0..255) for this step; always 0.
int SweepHumanBones(int human);

// The humans' step opens a round of sweeps around its walk over the humans:
// within the round each human's contact bone segments, once measured as the
// other human of a pair, serve every later pair that names him. In that walk
// a human's bones change only in his own step, and only the humans stepped
// before him sweep against him, so the kept segments are the ones a new
// measure would give. Outside a round every sweep measures afresh.
// The round also keeps every human's box as it was when the round opened,
// to pass over four humans of no overlap at a time; a human whose box may
// change inside the round (his record made anew, his box measured again)
// is named by NoteHumanBoxChanged and is then always tested by his own box.
void BeginHumanBoneSweeps();
void EndHumanBoneSweeps();
void NoteHumanBoxChanged(int human);
