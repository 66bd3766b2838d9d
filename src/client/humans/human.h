// The functions of the human table (records/human.h): the bone templates,
// creation and the skeleton joints, damage and vitals, and the per-step human
// behaviour that the physics step calls.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/human.h"

// Fills the bone template table (world start-up, before any human exists);
// calling it again writes the same values.
void SetupBoneTemplates();

// A bone's rest-pose centre relative to the pelvis (the offsets summed up
// the parent chain).
Vec3 BoneRestOffset(int bone);

// Makes a human at position (the pelvis) with rotation (rows = the body's
// axes; it faces along the negated third row), owned by player (-1 none):
// 16 bone bodies in the rest pose and the 15 skeleton joints. Returns the
// index, or -1 when no record or not 16 rigid bodies are free (then nothing
// changes).
int CreateHuman(const Vec3* position, const Mat3* rotation, int player);

// The 15 joints of a human whose bone bodies exist, in the fixed order.
void CreateSkeletonJoints(int human);

// One skeleton joint between parent bone a and child bone b at anchor (in
// a's frame); stored in b's jointIndex. The joint or -1.
int AttachBoneJoint(int human, int boneA, int boneB, const Vec3* anchor);

// One hit of amount on a bone: part health, body health, blood, pain and
// maybe an open wound.
void DamageHuman(int human, int bone, int amount);

// Regeneration, bleeding, pain from low blood and death by the vitals; once
// per tick for every human in use.
void UpdateHumanVitals(int human);

// The smoothed torso centre, velocity, spin and pelvis orientation, and the
// body's mean spin.
void UpdateTorsoMotion(int human);

// Clears the human table and the change counters to the start-up state.
// The bone templates are start-up data and are left as they are.
void ResetHumanTables();

// Per-step human work called by the physics step.
void UpdateHumanBounds();
void UpdateHumans();
