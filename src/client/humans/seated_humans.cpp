// Seated humans on a program that does not simulate (a joined client or a
// replay): each seated human is put back on his seat every tick, his upper
// body carried rigidly with the pelvis and his legs laid forward.
#include "humans/seated_humans.h"

#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "records/vehicle.h"
#include "sim/player.h"

namespace {

constexpr int32_t CONTROL_LEAVE = 0x800;
constexpr int32_t LEAN_OUT_TICKS = 30;
constexpr double LEAN_OUT_PER_TICK = 0.033333335;
constexpr float SEAT_RISE = 0.25f;
constexpr float THIGH_TURN = -1.5707964f;

// The seat of a seated human, or null. The vehicle, seat and player words
// come from received state: anything outside the tables, or a vehicle no
// longer in use, counts as not seated rather than indexing past them.
const Vec3* SeatOf(const Human& h)
{
    const int v = h.vehicleIndex;
    if ((unsigned)v >= (unsigned)MAX_VEHICLES || !vehicles[v].inUse)
        return nullptr;
    const Vehicle& vehicle = vehicles[v];
    if (h.seat < 0 || h.seat >= vehicle.seatCount || h.seat >= VEHICLE_MAX_SEATS)
        return nullptr;
    return &vehicle.seats[h.seat];
}

} // namespace

void PlaceSeatedHumans()
{
    for (int i = 0; i < MAX_HUMANS; i++) {
        Human* h = &humans[i];
        if (!h->inUse)
            continue;
        const Vec3* seat = SeatOf(*h);
        if (seat == nullptr) {
            h->position = h->bones[BONE_PELVIS].position;
            continue;
        }
        const Vehicle& vehicle = vehicles[h->vehicleIndex];

        if ((unsigned)h->playerIndex < (unsigned)MAX_PLAYERS) {
            if (players[h->playerIndex].controlFlags & CONTROL_LEAVE) {
                if (h->exitCounter < LEAN_OUT_TICKS)
                    h->exitCounter += 1;
            } else {
                h->exitCounter = 0;
            }
        }

        Vec3 offsets[BONE_RIGHT_HAND + 1];
        for (int k = BONE_WAIST; k <= BONE_RIGHT_HAND; k++)
            offsets[k] = VecSub(h->bones[k].position, h->bones[BONE_PELVIS].position);

        const Mat3& r = vehicle.rotation;
        const Vec3 raised{seat->x, seat->y + SEAT_RISE, seat->z};
        Vec3 p = VecAdd(vehicle.position, VecFromFrame(r, raised));
        if (h->exitCounter > 0) {
            const float f = (float)((double)((float)h->exitCounter * seat->x) * LEAN_OUT_PER_TICK);
            p = VecAdd(p, VecScale(Mat3Row(r, 0), f));
        }
        h->position = p;
        h->bones[BONE_PELVIS].position = p;
        h->bones[BONE_PELVIS].rotation = r;
        for (int k = BONE_WAIST; k <= BONE_RIGHT_HAND; k++)
            h->bones[k].position = VecAdd(p, offsets[k]);

        for (int k = BONE_LEFT_THIGH; k <= BONE_RIGHT_FOOT; k++) {
            const int parent = boneTemplates[k].parent;
            HumanBone* bone = &h->bones[k];
            bone->rotation = h->bones[parent].rotation;
            if (k == BONE_LEFT_THIGH || k == BONE_RIGHT_THIGH) {
                const Vec3 axis = Mat3Row(bone->rotation, 0);
                ZDRotateAndNormalizeMat3(&bone->rotation, &axis, THIGH_TURN);
            }
            bone->position = VecAdd(h->bones[parent].position, VecFromFrame(bone->rotation, boneTemplates[k].offset));
        }
    }
}
