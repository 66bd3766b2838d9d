// Stand-ins for the human code until it lands: the per-step work and the
// preview do nothing, no angle is limited. ClampReachTarget is small and
// fully fixed by its contract, so it is complete here; the human code takes
// it over. Each body is deleted when the real function of the same name is
// written (a second definition would not link); this file goes with the last
// of them.
#include <cmath>

#include "humans/character_preview.h"
#include "humans/human.h"
#include "humans/joint_limits.h"
#include "humans/seated_humans.h"

void UpdateHumanBounds() {}

void UpdateHumans() {}

void PlaceSeatedHumans() {}

void ClampReachTarget(int human, int boneA, int boneB, Vec3* v, float radius, float scale)
{
    if ((unsigned)human >= (unsigned)MAX_HUMANS || (unsigned)boneA >= (unsigned)HUMAN_BONE_COUNT ||
        (unsigned)boneB >= (unsigned)HUMAN_BONE_COUNT)
        return;
    const Vec3& wa = humans[human].bones[boneA].angularVelocity;
    const Vec3& wb = humans[human].bones[boneB].angularVelocity;
    const Vec3 centre{scale * (wa.x - wb.x), scale * (wa.y - wb.y), scale * (wa.z - wb.z)};
    const Vec3 d{v->x - centre.x, v->y - centre.y, v->z - centre.z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(len > radius))
        return;
    const float s = radius / len;
    v->x = centre.x + d.x * s;
    v->y = centre.y + d.y * s;
    v->z = centre.z + d.z * s;
}

int LimitJointAngles(int, int, int, Vec3*)
{
    return 0;
}

void DrawCharacterPreview() {}
