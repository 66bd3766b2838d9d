// The skeleton's bone templates: where each bone sits relative to its parent
// in the rest pose, where its joint is, its box, mass, angle limits and
// collision capsule. Filled once at world start-up.
#include "humans/human.h"

#include "foundation/invariant.h"

namespace {

// k x pi / d rounded once to the nearest float.
constexpr float PiTimes(double k, double d) { return (float)(k * 3.14159265358979323846 / d); }
constexpr float BONE_MARGIN = 0.0625f;
// Inertia of a bone box of sides s (with the margin added): k / (sa^2 + sb^2)
// about each axis.
constexpr float BONE_INERTIA_NUMERATOR = 9.0f;

struct LeftBone
{
    int bone;
    int parent;
    Vec3 offset;
    Vec3 jointAnchor;
    Vec3 halfExtents;
    float mass;
    Vec3 angleMin;
    Vec3 angleMax;
    int capsuleAxis;
    float capsuleLength;
    float capsuleRadius;
};

// The spine, head, left arm and left leg; the right limbs mirror the left.
const LeftBone BONES[] = {
    {BONE_PELVIS, 0, {0, 0, 0}, {0, -0.125f, 0}, {0.25f, 0.125f, 0.09375f}, 14, {0, 0, 0}, {0, 0, 0}, 0, 0.1875f,
     0.125f},
    {BONE_WAIST, 0, {0, 0.25f, 0}, {0, 0.125f, 0}, {0.25f, 0.125f, 0.09375f}, 14, {-PiTimes(1, 4), -PiTimes(1, 4), -PiTimes(1, 8)},
     {PiTimes(1, 8), PiTimes(1, 4), PiTimes(1, 8)}, 0, 0.125f, 0.125f},
    {BONE_CHEST, 1, {0, 0.25f, 0}, {0, 0.125f, 0}, {0.25f, 0.125f, 0.09375f}, 14, {-PiTimes(1, 4), -PiTimes(1, 4), -PiTimes(1, 8)},
     {PiTimes(1, 8), PiTimes(1, 4), PiTimes(1, 8)}, 0, 0.125f, 0.125f},
    {BONE_HEAD, 2, {0, 0.28125f, 0}, {0, 0.1875f, 0}, {0.125f, 0.125f, 0.125f}, 8,
     {-PiTimes(1, 4), -PiTimes(3, 8), -PiTimes(3, 16)}, {PiTimes(1, 4), PiTimes(3, 8), PiTimes(3, 16)}, 1, 0.0625f, 0.109375f},
    {BONE_LEFT_UPPER_ARM, 2, {-0.1875f, -0.1015625f, 0}, {-0.1875f, 0.0625f, 0}, {0.0625f, 0.1640625f, 0.0625f}, 3,
     {-PiTimes(1, 2), -PiTimes(3, 8), -PiTimes(1, 2)}, {PiTimes(1, 2), PiTimes(3, 8), PiTimes(1, 2)}, 1, 0.25f, 0.0625f},
    {BONE_LEFT_FOREARM, 4, {0, -0.328125f, 0}, {0, -0.1640625f, 0}, {0.0625f, 0.1640625f, 0.0625f}, 2.5f, {0, 0, 0},
     {PiTimes(1, 2), 0, 0}, 1, 0.25f, 0.0625f},
    {BONE_LEFT_HAND, 5, {0, -0.2265625f, 0}, {0, -0.1640625f, 0}, {0.0625f, 0.0625f, 0.0625f}, 1.5f,
     {-PiTimes(1, 2), -PiTimes(1, 4), -PiTimes(5, 8)}, {PiTimes(1, 2), PiTimes(1, 4), PiTimes(5, 8)}, 1, 0.0625f, 0.0625f},
    {BONE_LEFT_THIGH, 0, {-0.09375f, -0.25f, 0}, {-0.09375f, 0, 0}, {0.09375f, 0.25f, 0.09375f}, 12,
     {-PiTimes(7, 16), -PiTimes(1, 8), -PiTimes(1, 8)}, {PiTimes(1, 2), PiTimes(1, 8), PiTimes(1, 8)}, 1, 0.375f, 0.09375f},
    {BONE_LEFT_SHIN, 10, {0, -0.5f, 0}, {0, -0.25f, 0}, {0.09375f, 0.25f, 0.09375f}, 7, {-PiTimes(7, 8), 0, 0},
     {0, 0, 0}, 1, 0.28125f, 0.0625f},
    {BONE_LEFT_FOOT, 11, {0, -0.25f, -0.0625f}, {0, -0.25f, 0}, {0.09375f, 0.0625f, 0.1875f}, 3,
     {-PiTimes(1, 4), -PiTimes(1, 4), -PiTimes(1, 8)}, {PiTimes(1, 4), PiTimes(1, 4), PiTimes(1, 8)}, 2, 0.125f, 0.0625f},
};

// Left bone -> right bone; the right chains hang from the right-side copies.
constexpr int MIRROR_SHIFT_ARM = BONE_RIGHT_UPPER_ARM - BONE_LEFT_UPPER_ARM;
constexpr int MIRROR_SHIFT_LEG = BONE_RIGHT_THIGH - BONE_LEFT_THIGH;

void WriteTemplate(BoneTemplate* t, const LeftBone& b, int parent, float mirror)
{
    t->parent = parent;
    t->offset = Vec3{mirror * b.offset.x, b.offset.y, b.offset.z};
    t->jointAnchor = Vec3{mirror * b.jointAnchor.x, b.jointAnchor.y, b.jointAnchor.z};
    t->margin = BONE_MARGIN;
    t->halfExtents = b.halfExtents;
    t->mass = b.mass;
    const float sx = 2.0f * b.halfExtents.x + BONE_MARGIN;
    const float sy = 2.0f * b.halfExtents.y + BONE_MARGIN;
    const float sz = 2.0f * b.halfExtents.z + BONE_MARGIN;
    t->inertia = Vec3{BONE_INERTIA_NUMERATOR / (sy * sy + sz * sz), BONE_INERTIA_NUMERATOR / (sx * sx + sz * sz),
                      BONE_INERTIA_NUMERATOR / (sx * sx + sy * sy)};
    t->angleMin = b.angleMin;
    t->angleMax = b.angleMax;
    t->capsuleAxis = b.capsuleAxis;
    t->capsuleLength = b.capsuleLength;
    t->capsuleRadius = b.capsuleRadius;
}

} // namespace

void SetupBoneTemplates()
{
    for (const LeftBone& b : BONES) {
        WriteTemplate(&boneTemplates[b.bone], b, b.parent, 1.0f);
        int shift = 0;
        if (b.bone >= BONE_LEFT_UPPER_ARM && b.bone <= BONE_LEFT_HAND)
            shift = MIRROR_SHIFT_ARM;
        else if (b.bone >= BONE_LEFT_THIGH && b.bone <= BONE_LEFT_FOOT)
            shift = MIRROR_SHIFT_LEG;
        if (shift == 0)
            continue;
        // The first bone of a limb hangs from the same spine bone on both
        // sides; the others from the mirrored bone before them.
        const int parent = (b.bone == BONE_LEFT_UPPER_ARM || b.bone == BONE_LEFT_THIGH) ? b.parent : b.parent + shift;
        WriteTemplate(&boneTemplates[b.bone + shift], b, parent, -1.0f);
    }
}

Vec3 BoneRestOffset(int bone)
{
    VL_ASSERT_INDEX(bone, HUMAN_BONE_COUNT);
    Vec3 offset = boneTemplates[bone].offset;
    int p = boneTemplates[bone].parent;
    // The pelvis (offset 0) ends every chain; a bounded walk guards against a
    // template table that was never filled.
    for (int guard = 0; p != BONE_PELVIS && guard < HUMAN_BONE_COUNT; guard++) {
        VL_ASSERT_INDEX(p, HUMAN_BONE_COUNT);
        offset.x += boneTemplates[p].offset.x;
        offset.y += boneTemplates[p].offset.y;
        offset.z += boneTemplates[p].offset.z;
        p = boneTemplates[p].parent;
    }
    return offset;
}
