// The entity draw list: once per world frame, before the shadow and object
// passes, BuildEntityDrawList turns the game's objects into the frame's
// placed models (render/static_instances.h): it poses every human on the
// GPU, then queues, in this order, the humans (body, head, hair), the cars
// of computer drivers that have no drawable vehicle, the vehicles (body,
// wheels, rotor), the bullets in flight, the items in view of the world (cash stacks bill by bill),
// and the item sets and fixtures of the chunks drawn in detail; last it
// sorts the list by texture. It draws nothing itself.
//
// Humans, vehicles and items are placed from the frame's blended state
// (renderState), which trails the simulation by a fraction of a tick just
// as the camera does, so that what the camera rides with stays where it is
// drawn; a human or item without a blended state yet is placed from its
// live record, a vehicle without one is not drawn (a traffic car then comes
// from its driver record).
//
// Every index that comes from a record another machine or a file could have
// set (looks, types, slot numbers, bill counts, set entries, street names)
// is range-checked here before it selects a table entry: a bad one drops
// that one instance (or falls back to the placeholder texture), never reads
// past a table.
#pragma once

#include <cstdint>

constexpr int HUMAN_LOOK_VARIANTS = 16;          // heads and hair styles per gender
constexpr int CASH_STACK_MAX_BILLS = 10;         // 3-bit bill codes a 32-bit word holds whole
constexpr float CASH_BILL_SPACING = 0.013671875f;
constexpr float WHEEL_SHADOW_DISTANCE2 = 16384.0f;  // wheels nearer than 128 units cast shadows
constexpr int WRECK_PALETTE_COLUMN = 6;
constexpr int PHONE_ROLE_PALETTE_COLUMN = 3;
constexpr int FIXTURE_TRAFFIC_LIGHT = 1;
constexpr int FIXTURE_STREET_SIGN = 4;

// The textures the objects are drawn with, by role. A slot below 0 (not
// loaded) draws with the placeholder texture.
struct EntityTextureSlots
{
    int32_t plain;               // fixtures and items without a texture of their own
    int32_t wheel;               // wheels and rotor blades
    int32_t vehicle;             // vehicle bodies (palette texture)
    int32_t bullet;              // bullets and the .45 cartridges
    int32_t trafficLights[3];    // stop, changing, go
    int32_t disks[6];            // the six disk items
    int32_t paper;               // newspaper and memo without a screen
    int32_t burger;
};

extern EntityTextureSlots entityTextures;
extern int32_t showOwnHead;      // debug: draw the local human's own head in first person
extern int32_t deathViewFrames;  // frames the death view still shows the own body (180 while alive)

// Rebuilds the frame's instance list from the entity tables.
void BuildEntityDrawList();

// The texture slot an item of this type is drawn with (screenSlot -1 none).
int ItemDrawTexture(int type, int screenSlot);

// Texture slots, view flags and the list back to the start-up state.
void ResetEntityDrawList();
