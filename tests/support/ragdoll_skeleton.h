// The ragdolls the physics hash test pins and the physics benchmarks measure: one skeleton's bones (parent,
// offset, joint point, mass, inertia) and where the skeletons lie. Shared so
// that every benchmark that steps ragdolls, ours or another engine's, builds
// the very same ones.
#pragma once

#include "foundation/math.h"
#include "humans/human.h"

namespace ragdoll {

struct BoneSetup
{
    int parent;
    Vec3 offset;
    Vec3 jointAnchor;
    float mass;
    Vec3 inertia;
};

// The skeleton of the human code: parent, offset from the parent, joint
// point in the parent's frame, mass and inertia per bone.
inline constexpr BoneSetup BONES[HUMAN_BONE_COUNT] = {
    {0, {0, 0, 0}, {0, -0.125f, 0}, 14, {56.19512f, 23.752577f, 21.73585f}},
    {0, {0, 0.25f, 0}, {0, 0.125f, 0}, 14, {56.19512f, 23.752577f, 21.73585f}},
    {1, {0, 0.25f, 0}, {0, 0.125f, 0}, 14, {56.19512f, 23.752577f, 21.73585f}},
    {2, {0, 0.28125f, 0}, {0, 0.1875f, 0}, 8, {46.08f, 46.08f, 46.08f}},
    {2, {-0.1875f, -0.1015625f, 0}, {-0.1875f, 0.0625f, 0}, 3, {47.93758f, 128, 47.93758f}},
    {4, {0, -0.328125f, 0}, {0, -0.1640625f, 0}, 2.5f, {47.93758f, 128, 47.93758f}},
    {5, {0, -0.2265625f, 0}, {0, -0.1640625f, 0}, 1.5f, {128, 128, 128}},
    {2, {0.1875f, -0.1015625f, 0}, {0.1875f, 0.0625f, 0}, 3, {47.93758f, 128, 47.93758f}},
    {7, {0, -0.328125f, 0}, {0, -0.1640625f, 0}, 2.5f, {47.93758f, 128, 47.93758f}},
    {8, {0, -0.2265625f, 0}, {0, -0.1640625f, 0}, 1.5f, {128, 128, 128}},
    {0, {-0.09375f, -0.25f, 0}, {-0.09375f, 0, 0}, 12, {23.752577f, 72, 23.752577f}},
    {10, {0, -0.5f, 0}, {0, -0.25f, 0}, 7, {23.752577f, 72, 23.752577f}},
    {11, {0, -0.25f, -0.0625f}, {0, -0.25f, 0}, 3, {39.724136f, 35.446156f, 92.16f}},
    {0, {0.09375f, -0.25f, 0}, {0.09375f, 0, 0}, 12, {23.752577f, 72, 23.752577f}},
    {13, {0, -0.5f, 0}, {0, -0.25f, 0}, 7, {23.752577f, 72, 23.752577f}},
    {14, {0, -0.25f, -0.0625f}, {0, -0.25f, 0}, 3, {39.724136f, 35.446156f, 92.16f}},
};

// Each bone touches the floor y = 0 at one point, this far below its centre.
inline constexpr float BONE_RADIUS = 0.125f;
// Skeletons lie in rows of this many, this far apart.
inline constexpr int SKELETONS_PER_ROW = 16;
inline constexpr float SKELETON_SPACING = 4.0f;
// Steps run before measuring, so that the measured steps are steady.
inline constexpr int SETTLE_STEPS = 30;

// Lying on the back: the rows are the body axes, the body y axis along
// world -z; a bone-local v goes to (x, z, -y).
inline constexpr Mat3 LYING{{1, 0, 0, 0, 0, -1, 0, 1, 0}};

// Bone b's centre relative to the pelvis in the skeleton's own frame, summed
// from the pelvis down.
inline Vec3 BoneRestPosition(int b)
{
    if (b == 0)
        return Vec3{0, 0, 0};
    const Vec3 p = BoneRestPosition(BONES[b].parent);
    return Vec3{p.x + BONES[b].offset.x, p.y + BONES[b].offset.y, p.z + BONES[b].offset.z};
}

// Where bone b of skeleton h starts: the centre of mass in world space.
inline Vec3 BoneStartPosition(int h, int b)
{
    const Vec3 base{(float)(h % SKELETONS_PER_ROW) * SKELETON_SPACING, BONE_RADIUS,
                    (float)(h / SKELETONS_PER_ROW) * SKELETON_SPACING};
    const Vec3 local = BoneRestPosition(b);
    return Vec3{base.x + local.x, base.y + local.z, base.z - local.y};
}

} // namespace ragdoll
