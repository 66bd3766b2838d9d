// The sound scene: listener, master gain, vehicle engine and tyre loops.
#include "audio/sound_scene.h"

#include <cstring>

#include "audio/game_sounds.h"
#include "audio/mixer.h"
#include "audio/sound_slots.h"
#include "audio/voice.h"
#include "audio/voice_routing.h"
#include "draw/front_end.h"
#include "foundation/settings_values.h"
#include "net/render_interpolation.h"
#include "records/vehicle_type_names.h"
#include "rules/game_rules.h"
#include "sim/game_state.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"

EngineSlot engineSlots[ENGINE_SLOT_COUNT];
int32_t engineSlotCount;
int32_t vehicleVoiceOwner[MIXER_VOICE_COUNT];

namespace {

constexpr float FADE_TICKS = 60.0f;             // the last second of a running round fades out
constexpr float ENGINE_RANGE_SQUARED = 65536.0f;   // 256 units
constexpr float ENGINE_BACK = 2.5f;
constexpr float ENGINE_DOWN = 0.25f;
constexpr float TYRE_FORWARD = 0.125f;
constexpr float TYRE_DOWN = 0.25f;
constexpr float TRAIN_VOLUME = 0.125f;
constexpr float CAR_VOLUME = 0.5f;
constexpr float SMOOTHING = 0.125f;
constexpr float ENGINE_MIX = 0.5f;
constexpr float SKID_CAP = 0.25f;
constexpr float SKID_START = 0.0625f;
constexpr int SKID_WHEELS = 4;   // the wheel records whose skids are summed
constexpr float TYRE_STOP = 0.0625f;
constexpr float ROTOR_UP = 1.5f;               // the rotor hub, where the blades are drawn
constexpr float ROTOR_TOP_SPEED = 2000.0f;
constexpr float ROTOR_PITCH_FLOOR = 0.5f;

float SquaredDistance(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

Vec3 Offset(const Vec3& p, const Mat3& axes, int row, float amount)
{
    return Vec3{p.x + axes.m[3 * row] * amount, p.y + axes.m[3 * row + 1] * amount, p.z + axes.m[3 * row + 2] * amount};
}

void ReleaseVoice(int32_t* voice)
{
    if (*voice != -1)
        StopVoice(*voice);
    *voice = -1;
}

void StopSlot(EngineSlot* s)
{
    ReleaseVoice(&s->engineVoice);
    ReleaseVoice(&s->tyreVoice);
}

void SteerVoice(int voice, const Vec3& position, const Vec3& velocity)
{
    mixerVoices[voice].position = position;
    mixerVoices[voice].velocity = velocity;
}

bool HasSlot(int vehicle)
{
    for (int k = 0; k < engineSlotCount; k++)
        if (engineSlots[k].vehicle == vehicle)
            return true;
    return false;
}

void GatherCandidates(const Vec3& listener)
{
    for (int v = 0; v < MAX_VEHICLES; v++) {
        const Vehicle* vehicle = &vehicles[v];
        // A wagon has no engine loop of its own.
        if (!vehicle->inUse || vehicle->type == VEHICLE_HELICOPTER || vehicle->type == VEHICLE_WAGON ||
            vehicle->engineRevs <= 0 || HasSlot(v))
            continue;
        const float d = SquaredDistance(renderState.vehicles[v].position, listener);
        if (engineSlotCount < ENGINE_SLOT_COUNT) {
            engineSlots[engineSlotCount++] = EngineSlot{v, -1, -1, 0, 0};
            continue;
        }
        // The slotted vehicle nearest among those farther than the candidate.
        int replace = -1;
        float best = ENGINE_RANGE_SQUARED;
        for (int k = 0; k < ENGINE_SLOT_COUNT; k++) {
            const float dk = SquaredDistance(renderState.vehicles[engineSlots[k].vehicle].position, listener);
            if (dk > d && dk < best) {
                best = dk;
                replace = k;
            }
        }
        if (replace < 0)
            continue;
        StopSlot(&engineSlots[replace]);
        engineSlots[replace] = EngineSlot{v, -1, -1, 0, 0};
    }
}

void UpdateSlot(EngineSlot* s, const Vec3& listener)
{
    const Vehicle* vehicle = &vehicles[s->vehicle];
    const TickVehicle* pose = &renderState.vehicles[s->vehicle];
    if (!vehicle->inUse || SquaredDistance(pose->position, listener) >= ENGINE_RANGE_SQUARED ||
        vehicle->engineRevs < 1) {
        StopSlot(s);
        return;
    }
    const bool train = vehicle->type == VEHICLE_TRAIN;
    const Vec3 enginePoint = Offset(Offset(pose->position, pose->rotation, 2, -ENGINE_BACK), pose->rotation, 1, -ENGINE_DOWN);
    if (s->engineVoice == -1) {
        if (train)
            s->engineVoice = ZDPlaySound(gameSounds.trainTone, &enginePoint, TRAIN_VOLUME, 1.0f, 1);
        else
            s->engineVoice = ZDPlaySound(gameSounds.carEngine, &enginePoint, CAR_VOLUME, 1.0f, 1);
    }
    if (s->engineVoice != -1) {
        SteerVoice(s->engineVoice, enginePoint, vehicle->velocity);
        float pitch, gain;
        EngineLoopPitchAndGain(vehicle->engineRevs, train, &pitch, &gain);
        s->engineGain += (OcclusionFactor(&enginePoint, &listener) * gain * ENGINE_MIX - s->engineGain) * SMOOTHING;
        mixerVoices[s->engineVoice].sources[0].volumeTarget = s->engineGain;
        mixerVoices[s->engineVoice].sources[0].pitchTarget = pitch;
    }
    const Vec3 tyrePoint = Offset(Offset(pose->position, pose->rotation, 2, TYRE_FORWARD), pose->rotation, 1, -TYRE_DOWN);
    float skid = 0;
    // The first four wheel records, whatever the wheel count: a client's
    // copy of a vehicle has the skids from the snapshots but no wheel count.
    for (int w = 0; w < SKID_WHEELS; w++)
        skid += vehicle->wheels[w].skid;
    if (skid > SKID_CAP)
        skid = SKID_CAP;
    if (!train && s->tyreVoice == -1 && skid > SKID_START) {
        s->tyreVoice = ZDPlaySound(gameSounds.tyreLoop, &tyrePoint, skid, 1.0f, 1);
        s->tyreGain = skid;
    }
    if (s->tyreVoice != -1) {
        SteerVoice(s->tyreVoice, tyrePoint, vehicle->velocity);
        s->tyreGain += (OcclusionFactor(&tyrePoint, &listener) * skid - s->tyreGain) * SMOOTHING;
        mixerVoices[s->tyreVoice].sources[0].volumeTarget = s->tyreGain;
        if (s->tyreGain < TYRE_STOP)
            ReleaseVoice(&s->tyreVoice);
    }
}

// A voice the scene started for a vehicle's own field.
int StartVehicleVoice(int vehicle, int slot, const Vec3& at, float volume, float pitch)
{
    const int voice = ZDPlaySound(slot, &at, volume, pitch, 1);
    if (voice != -1)
        vehicleVoiceOwner[voice] = vehicle;
    return voice;
}

// Stops the vehicle's own voice when the scene started it for this vehicle;
// a cleared record's 0 (or any other word) names no voice of its own, and
// stopping that voice would silence another sound.
void ReleaseVehicleVoice(Vehicle* vehicle)
{
    const int voice = vehicle->engineVoice;
    const int v = (int)(vehicle - vehicles);
    if (voice >= 0 && voice < MIXER_VOICE_COUNT && vehicleVoiceOwner[voice] == v) {
        StopVoice(voice);
        vehicleVoiceOwner[voice] = -1;
    }
    vehicle->engineVoice = -1;
}

// Voices the scene started for a vehicle whose record no longer names them
// (the record was cleared or taken by a new vehicle before a frame saw it
// go) would loop on forever: they are stopped here. A voice the mixer has
// finished (a stop from elsewhere, leaving a game) is no longer the
// vehicle's, so the scene starts a new one when it still wants the sound.
void DropLostVehicleVoices()
{
    for (int voice = 0; voice < MIXER_VOICE_COUNT; voice++) {
        const int owner = vehicleVoiceOwner[voice];
        if (owner < 0)
            continue;
        const bool claimed = owner < MAX_VEHICLES && vehicles[owner].engineVoice == voice;
        if (!mixerVoices[voice].active) {
            if (claimed)
                vehicles[owner].engineVoice = -1;
            vehicleVoiceOwner[voice] = -1;
        } else if (!claimed) {
            StopVoice(voice);
            vehicleVoiceOwner[voice] = -1;
        }
    }
}

// A helicopter's own rotor loop: it plays while the rotor turns within
// engine range and is released when the helicopter goes, the rotor stops
// or the listener moves out of range.
void UpdateVehicleVoice(int v, const Vec3& listener)
{
    Vehicle* vehicle = &vehicles[v];
    if (!vehicle->inUse)
        return;
    // A word the scene did not put there names no voice of this vehicle.
    const int32_t own = vehicle->engineVoice;
    if (own != -1 && (own < 0 || own >= MIXER_VOICE_COUNT || vehicleVoiceOwner[own] != v))
        vehicle->engineVoice = -1;
    if (vehicle->type != VEHICLE_HELICOPTER) {
        if (vehicle->engineVoice != -1)
            ReleaseVehicleVoice(vehicle);
        return;
    }
    const TickVehicle* pose = &renderState.vehicles[v];
    if (vehicle->engineRevs <= 0 || SquaredDistance(pose->position, listener) >= ENGINE_RANGE_SQUARED) {
        if (vehicle->engineVoice != -1)
            ReleaseVehicleVoice(vehicle);
        return;
    }
    const Vec3 hub = Offset(pose->position, pose->rotation, 1, ROTOR_UP);
    float pitch, gain;
    RotorPitchAndGain(vehicle->engineRevs, &pitch, &gain);
    const float target = OcclusionFactor(&hub, &listener) * gain * ENGINE_MIX;
    if (vehicle->engineVoice == -1) {
        vehicle->engineVoice = StartVehicleVoice(v, gameSounds.helicopter, hub, target, pitch);
        if (vehicle->engineVoice == -1)
            return;
    }
    VoiceSource* source = &mixerVoices[vehicle->engineVoice].sources[0];
    SteerVoice(vehicle->engineVoice, hub, vehicle->velocity);
    source->volumeTarget += (target - source->volumeTarget) * SMOOTHING;
    source->pitchTarget = pitch;
}

}  // namespace

void RotorPitchAndGain(int32_t speed, float* pitch, float* gain)
{
    float g = (float)speed / ROTOR_TOP_SPEED;
    g = g < 0 ? 0 : g > 1 ? 1 : g;
    *gain = g;
    *pitch = ROTOR_PITCH_FLOOR + (1.0f - ROTOR_PITCH_FLOOR) * g;
}

float SceneMasterGain(int volume, int game, int32_t state, int32_t timer)
{
    float s = 1.0f;
    if (game && state == ROUND_STATE_RUNNING) {
        s = (float)timer / FADE_TICKS;
        if (s < 0)
            s = 0;
        if (s > 1)
            s = 1;
    }
    const float v = (float)volume * s;
    return v * v * 0.0001f;
}

void EngineLoopPitchAndGain(int32_t revs, int train, float* pitch, float* gain)
{
    const float r = (float)revs;
    float p = r < 100.0f ? 0.298828125f : r / 2048.0f + 0.25f;
    float g;
    if (train) {
        g = r / 128.0f;
        if (g < 0.25f)
            g = 0;
        if (g > 1.0f)
            g = 1.0f;
        p = (p > 0.5f ? p : 0.5f) * 0.5f;
    } else {
        g = r / 64.0f < 0.5f ? r / 64.0f : 0.5f;
    }
    *pitch = p;
    *gain = g;
}

void UpdateAudioScene(const Vec3* position, const Mat3* basis, const Vec3* velocity)
{
    AudioLockGuard guard;
    masterGain = SceneMasterGain(soundVolume, inGame, roundState, roundTimer);
    Listener* L = &listeners[activeListener];
    L->position = *position;
    L->axes = *basis;
    L->velocity = *velocity;

    DropLostVehicleVoices();
    for (int v = 0; v < MAX_VEHICLES; v++)
        if (vehicles[v].engineVoice != -1 && (!vehicles[v].inUse || !inGame))
            ReleaseVehicleVoice(&vehicles[v]);

    const bool playing = inGame && roundState != ROUND_STATE_OVER;
    if (playing) {
        GatherCandidates(*position);
        for (int k = 0; k < engineSlotCount; k++)
            UpdateSlot(&engineSlots[k], *position);
        for (int v = 0; v < MAX_VEHICLES; v++)
            UpdateVehicleVoice(v, *position);
    } else {
        for (int k = 0; k < engineSlotCount; k++)
            StopSlot(&engineSlots[k]);
        for (int v = 0; v < MAX_VEHICLES; v++)
            if (vehicles[v].engineVoice != -1)
                ReleaseVehicleVoice(&vehicles[v]);
    }
    for (int k = 0; k < engineSlotCount;) {
        if (engineSlots[k].engineVoice == -1 && engineSlots[k].tyreVoice == -1)
            engineSlots[k] = engineSlots[--engineSlotCount];
        else
            k++;
    }
    UpdateTalkerStreams(velocity);
}

void ResetSoundScene()
{
    std::memset(engineSlots, 0, sizeof engineSlots);
    engineSlotCount = 0;
    for (int32_t& owner : vehicleVoiceOwner)
        owner = -1;
}
