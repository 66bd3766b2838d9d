// The render clock trails the newest tick by a smoothed margin: it slows
// near the newest tick and hurries when it falls further behind than ticks
// usually take to arrive, so frames drawn between irregular tick arrivals
// still move evenly. Each frame blends the two stored tick states around
// the clock.
//
// [SECTION] Storing
// [SECTION] The clock
// [SECTION] Blending
#include "net/render_interpolation.h"

#include <cmath>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/clock.h"
#include "foundation/invariant.h"
#include "foundation/settings_values.h"
#include "humans/human.h"
#include "items/item.h"
#include "render/static_instances.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"

TickState tickStates[TICK_STATE_SLOTS];
TickState renderState;
int32_t lastTickSlot;
int32_t renderClock;
uint32_t renderClockTime;
float tickArrivalGap;
Vec3 localViewPosition;
Mat3 localViewBasis = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
HumanRenderState humanRenderStates[RENDER_STATE_COUNT];
Mat3 interpolatedViewBasis = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

static_assert(TICK_HUMANS == MAX_HUMANS && TICK_BONES == HUMAN_BONE_COUNT, "one tick record per human and bone");
static_assert(TICK_VEHICLES == MAX_VEHICLES && TICK_ITEMS == MAX_ITEMS, "one tick record per vehicle and item");

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.28318530717959f;
constexpr Mat3 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
// How many humans ahead of the one being stored the capture asks for bones.
constexpr int CAPTURE_PREFETCH_AHEAD = 2;

Vec3 Lerp(const Vec3& a, const Vec3& b, float t)
{
    return Vec3{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

float LerpFloat(float a, float b, float t)
{
    return a + t * (b - a);
}

// From a towards b along the shorter arc; the result is not wrapped back.
float BlendAngle(float a, float b, float t)
{
    if (a - b >= PI)
        b += TWO_PI;
    const float start = a;
    if (b - a >= PI)
        a += TWO_PI;
    return start + t * (b - a);
}

Mat3 BlendRotation(const Mat3& a, const Mat3& b, float t)
{
    Mat3 out;
    ZDBlendRotations(&out, &a, &b, t);
    return out;
}

bool UsableBasis(const Mat3& m)
{
    return m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2] >= 0.25f;
}

// The bone's rotation relative to its parent's: bone x parent transposed,
// term for term as ZDMultiplyMat3Transpose(out, parent, bone) forms it (the
// stored values are the same bits), without a call for each of the 15
// bones of every human.
inline void LocalRotation(Mat3* out, const Mat3& parent, const Mat3& bone)
{
#pragma GCC unroll 3
    for (int i = 0; i < 3; i++) {
#pragma GCC unroll 3
        for (int j = 0; j < 3; j++)
            out->m[3 * i + j] = bone.m[3 * i + 0] * parent.m[3 * j + 0] + bone.m[3 * i + 1] * parent.m[3 * j + 1]
                                + bone.m[3 * i + 2] * parent.m[3 * j + 2];
    }
}

}  // namespace

// [SECTION] Storing

void CaptureTickState(int slot, int previous)
{
    VL_ASSERT_INDEX(slot, TICK_STATE_SLOTS);
    VL_ASSERT_INDEX(previous, TICK_STATE_SLOTS);
    TickState* s = &tickStates[slot];
    // Each bone's parent, -1 for one that hangs from none; read once, since
    // the stores below might be taken to change the templates.
    int parents[HUMAN_BONE_COUNT];
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        const int parent = boneTemplates[b].parent;
        parents[b] = parent >= 0 && parent < b ? parent : -1;
    }
    for (int h = 0; h < MAX_HUMANS; h++) {
        const Human& human = humans[h];
        TickHuman* out = &s->humans[h];
        // The bones' rotations lie a few cache lines apart in each large
        // human record, and the rest of the tick has mostly pushed them out
        // of the cache: those of the human after next are asked for now.
        if (h + CAPTURE_PREFETCH_AHEAD < MAX_HUMANS && humans[h + CAPTURE_PREFETCH_AHEAD].inUse) {
            const Human& ahead = humans[h + CAPTURE_PREFETCH_AHEAD];
            for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
                __builtin_prefetch(&ahead.bones[b].rotation.m[0]);
                __builtin_prefetch(&ahead.bones[b].rotation.m[8]);
            }
        }
        out->inUse = human.inUse;
        if (!human.inUse)
            continue;
        out->yaw = human.yaw;
        out->viewAngleC = human.turnAngle;
        out->viewAngleA = human.lookYawInput;
        out->viewAngleB = human.lookPitchInput;
        out->viewWeight = (float)human.turnEnabled;
        out->bones[0].position = human.bones[0].position;
        out->bones[0].worldRotation = human.bones[0].rotation;
        // The local rotations come from the world ones, which both the
        // simulation and the snapshot reader keep current.
        for (int b = 1; b < HUMAN_BONE_COUNT; b++) {
            TickBone* bone = &out->bones[b];
            if (parents[b] >= 0)
                LocalRotation(&bone->localRotation, human.bones[parents[b]].rotation, human.bones[b].rotation);
            else
                bone->localRotation = human.bones[b].rotation;
        }
    }
    // Records at or above the in-use bounds are not in use: their words in
    // the slot are cleared without reading the live records, each a page
    // or more apart.
    const int vehicleBound = vehicleInUseBound < 0 ? 0 : vehicleInUseBound < MAX_VEHICLES ? vehicleInUseBound : MAX_VEHICLES;
    for (int v = vehicleBound; v < MAX_VEHICLES; v++)
        s->vehicles[v].inUse = 0;
    for (int v = 0; v < vehicleBound; v++) {
        const Vehicle& vehicle = vehicles[v];
        TickVehicle* out = &s->vehicles[v];
        out->inUse = vehicle.inUse;
        if (!vehicle.inUse)
            continue;
        out->position = vehicle.position;
        out->rotation = vehicle.rotation;
        // The spin angle is the store's to accumulate, so it is left alone.
        // The suspension offset is the mount's extension plus the spring's
        // travel, where the drawn wheel stands on its rest place.
        for (int w = 0; w < TICK_WHEELS; w++) {
            out->wheels[w].spinSpeed = vehicle.wheels[w].spin;
            out->wheels[w].suspensionOffset = vehicle.wheels[w].heightOffset + vehicle.wheels[w].travel;
            out->wheels[w].steerAngle = w < 2 ? vehicle.steerAngle : 0.0f;
        }
    }
    const int itemBound = itemInUseBound < 0 ? 0 : itemInUseBound < MAX_ITEMS ? itemInUseBound : MAX_ITEMS;
    for (int i = itemBound; i < MAX_ITEMS; i++)
        s->items[i].inUse = 0;
    for (int i = 0; i < itemBound; i++) {
        TickItem* out = &s->items[i];
        out->inUse = items[i].inUse;
        if (!items[i].inUse)
            continue;
        out->position = items[i].position;
        out->rotation = items[i].rotation;
        if (tickStates[previous].items[i].inUse)
            continue;
        for (int k = 0; k < TICK_STATE_SLOTS; k++) {
            tickStates[k].items[i].position = out->position;
            tickStates[k].items[i].rotation = out->rotation;
        }
    }
}

void NoteTickArrival(int32_t ticksSincePrevious)
{
    tickArrivalGap += ((float)ticksSincePrevious - tickArrivalGap) * 0.125f;
    if (tickArrivalGap < 0)
        tickArrivalGap = 0;
    if (tickArrivalGap > TICK_ARRIVAL_GAP_MAX)
        tickArrivalGap = TICK_ARRIVAL_GAP_MAX;
}

// [SECTION] Blending

namespace {

void BlendHuman(TickHuman* out, const TickHuman& a, const TickHuman& b, float t)
{
    out->inUse = a.inUse;
    out->yaw = BlendAngle(a.yaw, b.yaw, t);
    out->viewAngleC = BlendAngle(a.viewAngleC, b.viewAngleC, t);
    out->viewAngleA = LerpFloat(a.viewAngleA, b.viewAngleA, t);
    out->viewAngleB = LerpFloat(a.viewAngleB, b.viewAngleB, t);
    out->viewWeight = LerpFloat(a.viewWeight, b.viewWeight, t);
    out->bones[0].position = Lerp(a.bones[0].position, b.bones[0].position, t);
    out->bones[0].worldRotation = BlendRotation(a.bones[0].worldRotation, b.bones[0].worldRotation, t);
    // The other bones hang from their parents, so a blended pose keeps the
    // skeleton's joints together where blending positions would not.
    for (int bone = 1; bone < TICK_BONES; bone++) {
        const BoneTemplate& tpl = boneTemplates[bone];
        const int parent = tpl.parent >= 0 && tpl.parent < bone ? tpl.parent : 0;
        TickBone* o = &out->bones[bone];
        const TickBone& p = out->bones[parent];
        o->localRotation = BlendRotation(a.bones[bone].localRotation, b.bones[bone].localRotation, t);
        ZDMultiplyMat3(&o->worldRotation, &o->localRotation, &p.worldRotation);
        Vec3 toJoint, fromJoint;
        ZDMultiplyVec3Mat3(&toJoint, &tpl.jointAnchor, &p.worldRotation);
        const Vec3 rest = {tpl.offset.x - tpl.jointAnchor.x, tpl.offset.y - tpl.jointAnchor.y,
                           tpl.offset.z - tpl.jointAnchor.z};
        ZDMultiplyVec3Mat3(&fromJoint, &rest, &o->worldRotation);
        o->position = Vec3{p.position.x + toJoint.x + fromJoint.x, p.position.y + toJoint.y + fromJoint.y,
                           p.position.z + toJoint.z + fromJoint.z};
    }
}

void BlendVehicle(TickVehicle* out, const TickVehicle& a, const TickVehicle& b, float t)
{
    out->inUse = a.inUse;
    out->position = Lerp(a.position, b.position, t);
    out->rotation = BlendRotation(a.rotation, b.rotation, t);
    for (int w = 0; w < TICK_WHEELS; w++) {
        out->wheels[w].spinAngle = a.wheels[w].spinAngle + t * b.wheels[w].spinSpeed;
        out->wheels[w].steerAngle = LerpFloat(a.wheels[w].steerAngle, b.wheels[w].steerAngle, t);
        out->wheels[w].suspensionOffset = LerpFloat(a.wheels[w].suspensionOffset, b.wheels[w].suspensionOffset, t);
    }
}

}  // namespace

// [SECTION] The clock

void UpdateRenderInterpolation()
{
    const int32_t step = slowMotion ? RENDER_STEP_SLOW : RENDER_STEP;
    const uint32_t now = vl_GetTicks();
    int32_t elapsed = (int32_t)(now - renderClockTime);
    renderClockTime = now;
    if (elapsed < 0)
        elapsed = 0;
    if (elapsed > RENDER_MAX_FRAME_STEPS * step)
        elapsed = RENDER_MAX_FRAME_STEPS * step;

    const int64_t target = (int64_t)step * gameTick;
    int64_t r = (int64_t)renderClock + elapsed;
    if ((double)r > (double)target - step / 8.0)
        r -= step >> 3;
    if ((double)r < (double)target - ((double)tickArrivalGap + 0.125) * step)
        r += step >> 4;
    if (r > target)
        r = target;
    if (r < target - (int64_t)RENDER_MAX_LAG_TICKS * step)
        r = target - (int64_t)RENDER_MAX_LAG_TICKS * step;
    if (replayPlaying && r < target - step)
        r = target - step;
    renderClock = (int32_t)r;

    // The quotient is cut toward zero: a clock a little before tick 0 (the
    // first frames of a game) shows tick 0, not a blend with slot 63, which
    // holds no tick of this game yet.
    int64_t i = r / step;
    if (i > gameTick)
        i = gameTick;
    float t = (float)(r - (int64_t)step * i) / (float)step;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    int slotA = (int)(i & TICK_STATE_MASK);
    int slotB = (int)((i + 1) & TICK_STATE_MASK);
    if (frameSmoothing == 0 || debugObjectPass) {
        t = 1;
        slotA = slotB = gameTick & TICK_STATE_MASK;
    }

    const TickState& a = tickStates[slotA];
    const TickState& b = tickStates[slotB];
    for (int h = 0; h < MAX_HUMANS; h++) {
        if (!humans[h].inUse)
            continue;
        BlendHuman(&renderState.humans[h], a.humans[h], b.humans[h], t);
        humanRenderStates[h].position = renderState.humans[h].bones[BONE_PELVIS].position;
        humanRenderStates[h].eyePosition = renderState.humans[h].bones[BONE_HEAD].position;
    }
    for (int v = 0; v < MAX_VEHICLES; v++)
        if (vehicles[v].inUse)
            BlendVehicle(&renderState.vehicles[v], a.vehicles[v], b.vehicles[v], t);
    for (int k = 0; k < MAX_ITEMS; k++) {
        if (!items[k].inUse)
            continue;
        renderState.items[k].inUse = a.items[k].inUse;
        renderState.items[k].position = Lerp(a.items[k].position, b.items[k].position, t);
        renderState.items[k].rotation = BlendRotation(a.items[k].rotation, b.items[k].rotation, t);
    }
    // A view never computed (a zeroed slot) has no basis to blend.
    const Mat3 basisA = UsableBasis(a.view.basis) ? a.view.basis : IDENTITY;
    const Mat3 basisB = UsableBasis(b.view.basis) ? b.view.basis : IDENTITY;
    localViewPosition = Lerp(a.view.eye, b.view.eye, t);
    localViewBasis = BlendRotation(basisA, basisB, t);
    renderState.view.eye = localViewPosition;
    renderState.view.basis = localViewBasis;
    interpolatedViewBasis = localViewBasis;
}

void ResetRenderInterpolation()
{
    // 30 MB of tick states, most of it never touched: cleared page by page.
    ZDClearTable(tickStates, sizeof tickStates);
    ZDClearTable(&renderState, sizeof renderState);
    renderClock = 0;
    renderClockTime = 0;
    tickArrivalGap = 0;
    lastTickSlot = 0;
    localViewPosition = Vec3{0, 0, 0};
    localViewBasis = IDENTITY;
    std::memset(humanRenderStates, 0, sizeof humanRenderStates);
    interpolatedViewBasis = IDENTITY;
}
