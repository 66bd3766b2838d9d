/*
 * Draws the small body figure of the HUD, tinted by injury. DrawHealthSilhouette works in two
 * passes: the first walks the skeleton from bone 0 outward and builds each bone's rotation and
 * position on those of its parent, the second turns each result into a flat capsule by dropping z.
 * Every bone gets an outline, and a fill whose strength depends on the health of its body part.
 */
#include <cmath>

#include "foundation/math.h"
#include "hud/hud_draw.h"
#include "hud/hud_panels.h"
#include "hud/hud_shapes.h"
#include "hud/hud_state.h"
#include "humans/human.h"
#include "net/render_interpolation.h"

namespace {

constexpr float SILHOUETTE_SCALE = 64;      // screen units per world unit
// A bleeding part with more health than this is filled as if it had 87.
constexpr int BLEEDING_HEALTH = 87;

// Body part of each bone: torso, head, first arm, second arm, first leg, second leg.
constexpr int bonePart[HUMAN_BONE_COUNT] = {0, 0, 0, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};

// v x M with row vectors, M row-major.
Vec3 RowTimes(const Vec3& v, const Mat3& m)
{
    return Vec3{v.x * m.m[0] + v.y * m.m[3] + v.z * m.m[6], v.x * m.m[1] + v.y * m.m[4] + v.z * m.m[7],
                v.x * m.m[2] + v.y * m.m[5] + v.z * m.m[8]};
}

}  // namespace

// Two straight ramps that meet at 50: health 25 gives (1, 0.5, 0) and 75 gives (1, 1, 0.5).
// Nothing is clamped, so the input has to lie within 0 to 100.
void SilhouetteColour(int health, float out[3])
{
    if (health < 50) {
        out[0] = 1;
        out[1] = 0.02f * (float)health;
        out[2] = 0;
    } else {
        out[0] = 1;
        out[1] = 1;
        out[2] = 0.02f * (float)(health - 50);
    }
}

void DrawHealthSilhouette(int human, float x, float y)
{
    if (!HudHumanInUse(human))
        return;
    const Human& h = humans[human];
    const TickHuman& pose = renderState.humans[human];

    Mat3 heading = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 up = {0, 1, 0};
    ZDRotateAndNormalizeMat3(&heading, &up, h.yaw);
    Mat3 rotation[HUMAN_BONE_COUNT];
    Vec3 position[HUMAN_BONE_COUNT];
    // The root expressed in the heading's frame, so that turning cancels.
    ZDMultiplyMat3Transpose(&rotation[0], &heading, &pose.bones[0].worldRotation);
    position[0] = Vec3{0, 0, 0};
    for (int k = 1; k < HUMAN_BONE_COUNT; k++) {
        int parent = boneTemplates[k].parent;
        // A parent always comes first; anything else is a broken template.
        if (parent < 0 || parent >= k)
            parent = 0;
        // With row vectors the left factor acts first: the bone's own turn, then everything its
        // parent has gathered.
        ZDMultiplyMat3(&rotation[k], &pose.bones[k].localRotation, &rotation[parent]);
        const Vec3 J = boneTemplates[k].jointAnchor;
        const Vec3 O = boneTemplates[k].offset;
        const Vec3 a = RowTimes(J, rotation[parent]);
        // The joint J turns with the parent, and the rest of the way to the bone's centre, O - J,
        // turns with the bone itself. Without any rotation J cancels out and the bone sits at its
        // parent's position plus O.
        const Vec3 b = RowTimes(Vec3{O.x - J.x, O.y - J.y, O.z - J.z}, rotation[k]);
        position[k] = Vec3{position[parent].x + a.x + b.x, position[parent].y + a.y + b.y, position[parent].z + a.z + b.z};
    }

    for (int v = 0; v < HUMAN_BONE_COUNT; v++) {
        int health = h.partHealth[bonePart[v]];
        const BoneTemplate& t = boneTemplates[v];
        // Row n of a rotation is where axis n ends up, so axis 1 reads m[3] to m[5]. An axis
        // outside 0 to 2 becomes 0, which keeps the index inside the matrix.
        const int axis = t.capsuleAxis >= 0 && t.capsuleAxis <= 2 ? t.capsuleAxis : 0;
        const Vec3 d = {rotation[v].m[axis * 3], rotation[v].m[axis * 3 + 1], rotation[v].m[axis * 3 + 2]};
        const float half = 0.5f * t.capsuleLength;
        const float x0 = x + SILHOUETTE_SCALE * (position[v].x - half * d.x);
        // Screen y grows downward while the pose's y points up, hence the minus.
        const float y0 = y - SILHOUETTE_SCALE * (position[v].y - half * d.y);
        const float x1 = x + SILHOUETTE_SCALE * (position[v].x + half * d.x);
        const float y1 = y - SILHOUETTE_SCALE * (position[v].y + half * d.y);
        const float radius = SILHOUETTE_SCALE * t.capsuleRadius;

        float colour[3];
        SilhouetteColour(health, colour);
        // The capsule routines draw on the bound texture.
        HudBindWhite();
        HudBatchColor(colour[0], colour[1], colour[2], 0.5f);
        DrawHudCapsuleOutline(x0, y0, x1, y1, radius);

        float alpha;
        // The fill turns pure red with alpha 0.02 * 13 = 0.26. The outline is already drawn and
        // keeps the colour of the real health.
        if (h.bleeding && health > BLEEDING_HEALTH) {
            health = BLEEDING_HEALTH;
            colour[0] = 1;
            colour[1] = 0;
            colour[2] = 0;
            alpha = 0.02f * (float)(100 - BLEEDING_HEALTH);
        } else if (health > 99) {
            // A part at full health that does not bleed shows its outline alone.
            continue;
        } else {
            // The fill thickens with injury: 75 gives alpha 0.5, 50 gives 1, and anything lower
            // stays at 1.
            alpha = health > 49 ? 0.02f * (float)(100 - health) : 1.0f;
        }
        HudBatchColor(colour[0], colour[1], colour[2], alpha);
        DrawHudCapsule(x0, y0, x1, y1, radius);
    }
}
