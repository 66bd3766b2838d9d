// The tick-state store. On a client the tick can jump by several ticks
// between two stores (late or lost state messages); the skipped slots are
// filled by interpolation so that the renderer finds one slot per tick.
// Angles are unwrapped and wrapped in double precision with the fixed pi
// below, so that a host, a client and a replay fill the same values.
#include "net/tick_states.h"

#include "foundation/invariant.h"
#include "foundation/math.h"
#include "humans/human.h"
#include "items/item.h"
#include "net/prediction.h"
#include "net/render_interpolation.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "vehicles/vehicle.h"

namespace {

constexpr double PI_D = 3.14159265359;
constexpr double TWO_PI_D = 6.28318530718;

Vec3 Lerp(const Vec3& a, const Vec3& b, float t)
{
    return Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

float LerpFloat(float a, float b, float t)
{
    return a + (b - a) * t;
}

// From older towards newer along the shorter way round; not wrapped back,
// so a yaw crossing pi goes on past it rather than sweeping through zero.
float FillAngle(float older, float newer, float t)
{
    double a = older;
    double b = newer;
    if (a - b >= PI_D)
        b += TWO_PI_D;
    if (b - a >= PI_D)
        a += TWO_PI_D;
    return (float)(older + (b - a) * t);
}

void FillHuman(TickHuman* d, const TickHuman& o, const TickHuman& n, float t)
{
    d->yaw = FillAngle(o.yaw, n.yaw, t);
    d->viewAngleC = FillAngle(o.viewAngleC, n.viewAngleC, t);
    d->viewAngleA = LerpFloat(o.viewAngleA, n.viewAngleA, t);
    d->viewAngleB = LerpFloat(o.viewAngleB, n.viewAngleB, t);
    d->viewWeight = LerpFloat(o.viewWeight, n.viewWeight, t);
    d->bones[0].position = Lerp(o.bones[0].position, n.bones[0].position, t);
    ZDBlendRotations(&d->bones[0].worldRotation, &o.bones[0].worldRotation, &n.bones[0].worldRotation, t);
    for (int b = 1; b < TICK_BONES; b++)
        ZDBlendRotations(&d->bones[b].localRotation, &o.bones[b].localRotation, &n.bones[b].localRotation, t);
}

void FillVehicle(TickVehicle* d, const TickVehicle& o, const TickVehicle& n, float t)
{
    // A vehicle that was not there before starts where it is now.
    if (!o.inUse) {
        d->position = n.position;
        d->rotation = n.rotation;
        for (int w = 0; w < TICK_WHEELS; w++)
            d->wheels[w] = n.wheels[w];
        return;
    }
    d->position = Lerp(o.position, n.position, t);
    ZDBlendRotations(&d->rotation, &o.rotation, &n.rotation, t);
    for (int w = 0; w < TICK_WHEELS; w++) {
        d->wheels[w].spinAngle = LerpFloat(o.wheels[w].spinAngle, n.wheels[w].spinAngle, t);
        d->wheels[w].steerAngle = LerpFloat(o.wheels[w].steerAngle, n.wheels[w].steerAngle, t);
        d->wheels[w].suspensionOffset = LerpFloat(o.wheels[w].suspensionOffset, n.wheels[w].suspensionOffset, t);
        d->wheels[w].spinSpeed = LerpFloat(o.wheels[w].spinSpeed, n.wheels[w].spinSpeed, t);
    }
}

void FillItem(TickItem* d, const TickItem& o, const TickItem& n, float t)
{
    if (!o.inUse) {
        d->position = n.position;
        d->rotation = n.rotation;
        return;
    }
    d->position = Lerp(o.position, n.position, t);
    ZDBlendRotations(&d->rotation, &o.rotation, &n.rotation, t);
}

float WrapOnce(float angle)
{
    double a = angle;
    if (a < -PI_D)
        a += TWO_PI_D;
    else if (a > PI_D)
        a -= TWO_PI_D;
    return (float)a;
}

}  // namespace

void FillTickState(int slot, int older, int newer, float t)
{
    VL_ASSERT_INDEX(slot, TICK_STATE_SLOTS);
    VL_ASSERT_INDEX(older, TICK_STATE_SLOTS);
    VL_ASSERT_INDEX(newer, TICK_STATE_SLOTS);
    TickState* d = &tickStates[slot];
    const TickState& o = tickStates[older];
    const TickState& n = tickStates[newer];
    // The in-use words of humans and items come from the live tables, those
    // of vehicles from the older slot; the readers go by the live tables.
    for (int h = 0; h < TICK_HUMANS; h++) {
        d->humans[h].inUse = humans[h].inUse;
        if (humans[h].inUse)
            FillHuman(&d->humans[h], o.humans[h], n.humans[h], t);
    }
    for (int v = 0; v < TICK_VEHICLES; v++) {
        d->vehicles[v].inUse = o.vehicles[v].inUse;
        if (vehicles[v].inUse)
            FillVehicle(&d->vehicles[v], o.vehicles[v], n.vehicles[v], t);
    }
    for (int i = 0; i < TICK_ITEMS; i++) {
        d->items[i].inUse = items[i].inUse;
        if (items[i].inUse)
            FillItem(&d->items[i], o.items[i], n.items[i], t);
    }
}

void StoreTickState()
{
    const int slot = gameTick & TICK_STATE_MASK;
    const int prev = lastTickSlot & TICK_STATE_MASK;
    lastTickSlot = slot;
    lastStoredTick = gameTick;
    CaptureTickState(slot, prev);

    // The same slot again is a whole turn of the ring. The slot's in-use
    // words of the vehicles are the live table's, just copied, and nothing
    // below changes them: the compact copy is read instead of a word in
    // each of the large vehicle records.
    const TickVehicle* stored = tickStates[slot].vehicles;
    const int gap = slot > prev ? slot - prev : slot - prev + TICK_STATE_SLOTS;
    for (int v = 0; v < TICK_VEHICLES; v++) {
        if (!stored[v].inUse)
            continue;
        TickWheel* wheels = tickStates[slot].vehicles[v].wheels;
        const TickWheel* before = tickStates[prev].vehicles[v].wheels;
        for (int w = 0; w < TICK_WHEELS; w++)
            wheels[w].spinAngle = before[w].spinAngle + wheels[w].spinSpeed * (float)gap;
    }
    NoteTickArrival(gap);

    const float step = 1.0f / (float)gap;
    float t = step;
    for (int s = (prev + 1) & TICK_STATE_MASK; s != slot; s = (s + 1) & TICK_STATE_MASK) {
        FillTickState(s, prev, slot, t);
        ExtrapolateTickState(s);
        t += step;
    }
    ExtrapolateTickState(slot);

    for (int v = 0; v < TICK_VEHICLES; v++) {
        if (!stored[v].inUse)
            continue;
        for (int w = 0; w < TICK_WHEELS; w++)
            tickStates[slot].vehicles[v].wheels[w].spinAngle = WrapOnce(tickStates[slot].vehicles[v].wheels[w].spinAngle);
    }
}
