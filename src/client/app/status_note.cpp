#include "app/status_note.h"

#include <cmath>
#include <cstdio>

#include "draw/front_end.h"
#include "foundation/debug_console.h"
#include "humans/human.h"
#include "items/item.h"
#include "sim/player.h"

namespace {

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
    const float viewYaw = std::atan2(fx, -fz);
    const float viewPitch = std::atan2(fy, std::sqrt(fx * fx + fz * fz));
    std::snprintf(out, size, "local human at %.3f %.3f %.3f facing %.4f view %.4f %.4f vehicle %d seat %d hands %d %d",
                  h.position.x, h.position.y, h.position.z, h.yaw, viewYaw, viewPitch, h.vehicleIndex,
                  h.vehicleIndex >= 0 ? h.seat : -1, HandType(h, 0), HandType(h, 1));
}

void UpdateLocalStatusNote()
{
    char note[DEBUG_NOTE_SIZE];
    FormatLocalStatusNote(note, sizeof note);
    vl_debug_set_status_note(note);
}
