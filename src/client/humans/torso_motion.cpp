// The torso summary that the control, posture and leg steps read instead of
// the raw bones: centre, smoothed velocity, spin and pelvis orientation.
#include <cmath>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"

namespace {

constexpr int TORSO_BONES = 3;   // pelvis, waist, chest

Vec3 Average(const Vec3& sum, float mass)
{
    return mass > 0.0f ? Vec3{sum.x / mass, sum.y / mass, sum.z / mass} : sum;
}

} // namespace

void UpdateTorsoMotion(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    const HumanBone* bones = h->bones;

    float torsoMass = 0.0f;
    Vec3 centre{0.0f, 0.0f, 0.0f};
    Vec3 velocity{0.0f, 0.0f, 0.0f};
    Vec3 spin{0.0f, 0.0f, 0.0f};
    for (int k = 0; k < TORSO_BONES; k++)
        torsoMass += bones[k].mass;
    for (int k = 0; k < TORSO_BONES; k++)
        VecAddTo(&centre, VecScale(bones[k].position, bones[k].mass));
    h->torsoCentre = Average(centre, torsoMass);

    for (int k = 0; k < TORSO_BONES; k++)
        VecAddTo(&velocity, VecScale(bones[k].velocity, bones[k].mass));
    velocity = Average(velocity, torsoMass);
    h->torsoVelocity = VecScale(VecAdd(h->torsoVelocity, velocity), 0.5f);
    h->torsoRelativeVelocity = VecSub(h->torsoVelocity, h->groundVelocity);

    for (int k = 0; k < TORSO_BONES; k++)
        VecAddTo(&spin, VecScale(bones[k].angularVelocity, bones[k].mass));
    spin = Average(spin, torsoMass);
    h->torsoSpin = VecScale(VecAdd(h->torsoSpin, spin), 0.5f);

    // Two passes of eight bones, each summed on its own before they meet.
    Vec3 halves[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float masses[2] = {0.0f, 0.0f};
    for (int k = 0; k < HUMAN_BONE_COUNT; k++) {
        VecAddTo(&halves[k / 8], VecScale(bones[k].angularVelocity, bones[k].mass));
        masses[k / 8] += bones[k].mass;
    }
    h->bodySpin = Average(VecAdd(halves[0], halves[1]), masses[0] + masses[1]);

    // The pelvis orientation moves half-way toward the bone's every call, on
    // the stored quaternion's side so the blend never passes through zero.
    h->torsoBasis = bones[BONE_PELVIS].rotation;
    Quat q;
    ZDMakeQuatFromMat3(&q, &h->torsoBasis);
    const Quat& s = h->torsoOrientation;
    if (q.x * s.x + q.y * s.y + q.z * s.z + q.w * s.w < 0.0f)
        q = Quat{-q.x, -q.y, -q.z, -q.w};
    const Quat sum{s.x + q.x, s.y + q.y, s.z + q.z, s.w + q.w};
    const float squared = sum.x * sum.x + sum.y * sum.y + sum.z * sum.z + sum.w * sum.w;
    const double length = std::sqrt(0.25 * (double)squared);
    Quat blended{0.0f, 0.0f, 0.0f, 1.0f};
    if (length != 0.0) {
        const double inv = 1.0 / length;
        blended = Quat{(float)(0.5f * sum.x * inv), (float)(0.5f * sum.y * inv), (float)(0.5f * sum.z * inv),
                       (float)(0.5f * sum.w * inv)};
    }
    h->torsoOrientation = blended;
    ZDMakeMat3FromQuat(&h->torsoBasis, &h->torsoOrientation);
}
