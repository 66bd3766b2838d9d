// Ground probes ahead of a walking human.
#include "humans/ground_probes.h"

#include <cmath>
#include <cstring>

#include "collision/trace.h"
#include "foundation/clamp.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/body_frames.h"
#include "humans/human.h"
#include "humans/world_probe.h"
#include "records/vehicle.h"
#include "sim/rigid_body.h"

namespace {

// Probes the ground below and along a human's way and turns the hits into walking speed, ground
// rise and balance height. PelvisGroundHeight gives the starting height for both samplers, and
// SampleGroundAhead can save its first probe for UpdateBalanceHeight to reuse. The groundRise
// eased by the former also blends the standing height in the latter. Probe results pass through
// the shared traceHit, so each hit must be read before the next trace.
constexpr float PROBE_REACH = 0.75f;
constexpr float PELVIS_PROBE_DEPTH = 1.75f;
constexpr double MIN_PROBE_SPEED = 0.016666668;
constexpr double AHEAD_SPACING = 0.66666669;
constexpr int AHEAD_PROBES = 4;
constexpr float MAX_RISE_ROUGHNESS = 0.625f;
constexpr float MAX_SPREAD_ROUGHNESS = 0.5f;
constexpr float EASE_STEP = 0.03125f;
constexpr int BALANCE_PROBES = 8;
constexpr float BALANCE_SPACING = 3.75f;
constexpr float STILL_DRIFT = 0.015625f;
constexpr float FOOT_RISE_ALLOWANCE = 0.125f;
constexpr float BALANCE_BAND = 0.125f;
constexpr float BALANCE_EASE = 0.25f;

// The heading's third row: (-sin yaw, 0, cos yaw).
Vec3 HeadingRow(float yaw) { return Mat3Row(HeadingFrame(yaw), 2); }

int VerticalProbe(int human, const Vec3& q)
{
    const Vec3 from{q.x, q.y + PROBE_REACH, q.z};
    const Vec3 to{q.x, q.y - PROBE_REACH, q.z};
    return ProbeWorldForHuman(human, &from, &to);
}

// VerticalProbe, or the shared probe's result when it was made from the
// same place bit for bit (so from the same segment).
int VerticalProbeOrShared(int human, const Vec3& q, const GroundProbe* shared)
{
    // The byte comparison is stricter than a float one: 0.0 and -0.0 differ, which merely costs
    // another trace.
    if (shared && std::memcmp(&q, &shared->place, sizeof q) == 0) {
        // Callers read the hit from traceHit, so the saved result has to be put back there; other
        // traces may have run since.
        traceHit = shared->result;
        return shared->hit;
    }
    return VerticalProbe(human, q);
}

} // namespace

float PelvisGroundHeight(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    const Vec3 p = humans[human].bones[BONE_PELVIS].position;
    // A pelvis at height 10 finds ground down to 8.25.
    const Vec3 to{p.x, p.y - PELVIS_PROBE_DEPTH, p.z};
    return ProbeWorldForHuman(human, &p, &to) ? traceHit.point.y : p.y;
}

int SampleGroundAhead(int human, float pelvisGround, GroundProbe* first)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    const Vec3 heading = HeadingRow(h->yaw);
    const Vec3 p = h->bones[BONE_PELVIS].position;
    const float g0 = pelvisGround;

    Vec3 v{h->balanceVelocity.x, 0.0f, h->balanceVelocity.z};
    const float s = std::sqrt(v.x * v.x + v.z * v.z);
    // The way forward is minus the heading row. At speed 0, d is -0.0167, so v becomes a short
    // vector straight ahead and the probes still look forward.
    if ((double)s < MIN_PROBE_SPEED) {
        const float d = (float)((double)s - MIN_PROBE_SPEED);
        v = VecAdd(v, VecScale(heading, d));
    }
    const float len = VecLength(v);
    // A slow backward drift can cancel the forward push exactly; the zero direction then stacks
    // the four probes on one spot instead of dividing by zero.
    const Vec3 u = len == 0.0f ? Vec3{0, 0, 0} : VecScale(v, 1.0f / len);
    const Vec3 step{(float)(AHEAD_SPACING * u.x), (float)(AHEAD_SPACING * u.y), (float)(AHEAD_SPACING * u.z)};

    Vec3 q{p.x, g0, p.z};
    int count = 0;
    float lo = 65536.0f;
    float hi = -65536.0f;
    for (int i = 0; i < AHEAD_PROBES; i++) {
        const int hit = VerticalProbe(human, q);
        // Saved before q.y follows the hit, since the place has to be the one the probe was made
        // from. A miss is kept as well.
        if (i == 0 && first) {
            first->place = q;
            first->hit = hit;
            first->result = traceHit;
        }
        if (hit) {
            if (i == 0) {
                const int vehicle = traceHit.vehicle;
                // Only the probe under the pelvis decides what carries the human. Plain ground
                // clears both values; a miss leaves the previous ones.
                h->groundVelocity = Vec3{0, 0, 0};
                h->groundSpin = Vec3{0, 0, 0};
                if ((unsigned)vehicle < (unsigned)MAX_VEHICLES && vehicles[vehicle].inUse) {
                    h->groundVelocity = vehicles[vehicle].velocity;
                    if (IsRigidBodyInUse(vehicles[vehicle].bodyIndex))
                        h->groundSpin = rigidBodies[vehicles[vehicle].bodyIndex].angularVelocity;
                }
            }
            const float y = traceHit.point.y;
            // The next probe starts from the height just found, so the line can climb a slope by
            // up to 0.75 per step. After a miss the last height stays.
            q.y = y;
            count += 1;
            lo = std::fmin(lo, y);
            hi = std::fmax(hi, y);
        }
        q = VecAdd(q, step);
    }
    if (count == 0)
        return 0;
    const float t = std::fmax(std::fmin(std::fabs(hi - g0), MAX_RISE_ROUGHNESS),
                              std::fmin(std::fabs(hi - lo), MAX_SPREAD_ROUGHNESS));
    // With g0 at 0 and hits at 0, 0.1, 0.2 and 0.3, t is 0.3 and the goal 0.7; a walkSpeed of 1
    // drops by 0.03125 to 0.96875 in this call. The goal cannot fall below 0.375.
    h->walkSpeed += Clamp(1.0f - t - h->walkSpeed, -EASE_STEP, EASE_STEP);
    h->groundRise += Clamp((hi - g0) - h->groundRise, -EASE_STEP, EASE_STEP);
    return 0;
}

int UpdateBalanceHeight(int human, float pelvisGround, const GroundProbe* shared)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    const Vec3 heading = HeadingRow(h->yaw);
    const Vec3 p = h->bones[BONE_PELVIS].position;
    const float g0 = pelvisGround;

    // Subtracting the heading drifts the line forward, so at rest the probes still lie about 0.059
    // apart.
    const Vec3 step = VecScale(
        VecSub(Vec3{h->balanceVelocity.x, 0.0f, h->balanceVelocity.z}, VecScale(heading, STILL_DRIFT)),
        BALANCE_SPACING);
    // Starting one step behind the pelvis puts the eight probes at -1 to 6 steps along the way.
    Vec3 q{p.x - step.x, g0 - step.y, p.z - step.z};
    float heights[BALANCE_PROBES];
    int count = 0;
    for (int k = 0; k < BALANCE_PROBES; k++) {
        // The second probe, stepped back by the spacing and forward again,
        // mostly lands on the pelvis's own spot, where the first probe ahead
        // was made from the same height when the ground there is level.
        if (VerticalProbeOrShared(human, q, k == 1 ? shared : nullptr)) {
            q.y = traceHit.point.y;
            heights[count++] = q.y;
        }
        q = VecAdd(q, step);
    }

    float tilt = (float)((double)h->torsoBasis.m[4] * std::cos(0.5 * (double)h->pitch));
    // The floor keeps a torso lying down or upside down from shrinking the standing height to
    // nothing.
    tilt = std::fmax(tilt, 0.125f);
    const float k = h->speedMode != 0 ? 0.125f + 0.46875f * h->stanceHeight : 0.34375f + 0.21875f * h->stanceHeight;
    const float stand = (1.0f + tilt) * k;
    const float w = std::fmin(std::fmax(h->groundRise, 0.0f), 1.0f);
    // Example with an upright torso, pitch 0, stanceHeight 1 and speedMode 0: k is 0.5625 and
    // stand 1.125. With groundRise at 0.5 the target is halfway to 1.25, which is 1.1875.
    const float target = (1.0f - w) * stand + (0.3125f + 0.9375f * h->stanceHeight) * w;

    // Without a single hit the balance point eases toward the torso's own height.
    float result = h->torsoCentre.y;
    if (count > 0) {
        for (int foot = 0; foot < HUMAN_FOOT_COUNT; foot++) {
            const HumanFoot& f = h->feet[foot];
            if (f.state != FOOT_PLANTED || h->bones[BONE_LEFT_FOOT + 3 * foot].contactCount == 0)
                continue;
            // A ledge ahead cannot lift the mean far above a foot that bears on the ground: with
            // that foot's ground at 1, a probe height of 1.5 counts as 1.125. With both feet
            // planted the lower cap wins.
            const float cap = f.groundHeight + FOOT_RISE_ALLOWANCE;
            for (int i = 0; i < count; i++)
                if (heights[i] > cap)
                    heights[i] = cap;
        }
        float sum = 0.0f;
        for (int i = 0; i < count; i++)
            sum += heights[i];
        result = sum / (float)count + target;
    }
    // The old height is pulled into the band before easing, not the new one after. With the torso
    // at 2, an old height of 2.5 and a result of 2.2, e is 2.125 and the new height 2.14375.
    const float e = Clamp(h->balancePoint.y, h->torsoCentre.y - BALANCE_BAND, h->torsoCentre.y + BALANCE_BAND);
    h->balancePoint.y = e + BALANCE_EASE * (result - e);
    return 0;
}
