#include "app/status_note.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/camera.h"
#include "draw/front_end.h"
#include "foundation/debug_console.h"
#include "humans/human.h"
#include "foundation/vec3_ops.h"
#include "items/item.h"
#include "records/vehicle.h"
#include "rules/game_spawn.h"
#include "sim/player.h"

namespace {

// The frames drawn since the start, for the status line.
uint32_t framesDrawn = 0;

// The heading of a basis's forward axis (its third row points backwards),
// in the body's convention: forward on the ground is (sin h, 0, -cos h).
float ForwardHeading(const Mat3& basis)
{
    return std::atan2(-basis.m[6], basis.m[8]);
}

// The item type in a hand slot, -1 for an empty hand.
int HandType(const Human& h, int slot)
{
    const HumanSlot& s = h.slots[slot];
    if (s.count <= 0)
        return -1;
    const int item = s.items[0];
    return item >= 0 && item < MAX_ITEMS && items[item].inUse ? items[item].type : -1;
}

} // namespace

void FormatLocalStatusNote(char* out, size_t size)
{
    if (size == 0)
        return;
    out[0] = 0;
    if (inGame != 1 || localPlayer < 0 || localPlayer >= MAX_PLAYERS)
        return;
    const int hi = players[localPlayer].humanIndex;
    if (hi < 0 || hi >= MAX_HUMANS || !humans[hi].inUse)
        return;
    const Human& h = humans[hi];
    // The view is the head's forward axis (its third row points backwards),
    // as heading and pitch in the body's convention: forward on the ground
    // is (sin heading, 0, -cos heading).
    const float* m = h.bones[BONE_HEAD].rotation.m;
    const float fx = -m[6], fy = -m[7], fz = -m[8];
    const float viewYaw = ForwardHeading(h.bones[BONE_HEAD].rotation);
    const float viewPitch = std::atan2(fy, std::sqrt(fx * fx + fz * fz));
    // The drawn view's heading, which can lead the head: the camera follows
    // the aim at once, the head turns within its reach of the body.
    const float cameraYaw = ForwardHeading(cameraBasis);
    const int length = std::snprintf(
        out, size, "local human at %.3f %.3f %.3f facing %.4f view %.4f %.4f vehicle %d seat %d hands %d %d camera %.4f",
        h.position.x, h.position.y, h.position.z, h.yaw, viewYaw, viewPitch, h.vehicleIndex,
        h.vehicleIndex >= 0 ? h.seat : -1, HandType(h, 0), HandType(h, 1), cameraYaw);
    // The practice car, wherever it has been moved: its driver's seat and
    // the way out of its driver's door, across the ground.
    const int car = practiceVehicle;
    if (length < 0 || (size_t)length >= size || car < 0 || car >= MAX_VEHICLES || !vehicles[car].inUse)
        return;
    const Vehicle& v = vehicles[car];
    const Vec3 seat = VecAdd(v.position, VecFromFrame(v.rotation, v.seats[0]));
    const Vec3 right = Mat3Row(v.rotation, 0);
    const float across = std::sqrt(right.x * right.x + right.z * right.z);
    // (+ 0 writes a zero without its sign.)
    const float lx = across > 0.0f ? -right.x / across + 0.0f : 0.0f;
    const float lz = across > 0.0f ? -right.z / across + 0.0f : 0.0f;
    std::snprintf(out + length, size - (size_t)length, " practice car %d seat at %.3f %.3f %.3f door %.3f %.3f", car,
                  seat.x, seat.y, seat.z, lx, lz);
}

void FormatStatusNote(char* out, size_t size, uint32_t frames)
{
    if (size == 0)
        return;
    const int length = std::snprintf(out, size, "frames %lu drawn", (unsigned long)frames);
    if (length < 0 || (size_t)length + 3 >= size)
        return;
    // The local player's note goes after " | ", which is taken back when
    // there is none.
    std::memcpy(out + length, " | ", 3);
    FormatLocalStatusNote(out + length + 3, size - (size_t)length - 3);
    if (out[length + 3] == 0)
        out[length] = 0;
}

void UpdateLocalStatusNote()
{
    framesDrawn++;
    char note[DEBUG_NOTE_SIZE];
    FormatStatusNote(note, sizeof note, framesDrawn);
    vl_debug_set_status_note(note);
}
