// Per-type item logic: what items do by themselves each tick on the hosting
// program because of their type and their holder's use buttons.
#pragma once

#include <cstdint>

constexpr int WALKIE_CHANNEL_COUNT = 128;
constexpr int WALKIE_CHANNEL_CAPACITY = 256;
// A loose item lives at most this long (the physics step takes one more per
// tick, so it is gone 9000 ticks after it was dropped).
constexpr int32_t LOOSE_ITEM_LIFETIME = 18000;
constexpr int32_t GRENADE_FUSE = 240;
constexpr int32_t BANDAGE_TICKS = 256;
constexpr int32_t BURGER_EAT_LOCK = 300;

struct WalkieChannel
{
    int32_t count;
    int32_t items[WALKIE_CHANNEL_CAPACITY];
};

// The walkie-talkies of each channel, rebuilt every tick.
extern WalkieChannel walkieChannels[WALKIE_CHANNEL_COUNT];

// Puts an item worn in a slot above the hands on its wearer's chest.
void PlaceWornItem(int item, int human);
// The lifetime rule of one item for this tick (see the loose-item rules).
void KeepItemLifetime(int item);

// The lifetime countdown on its own: every item in use whose lifetime is
// below the permanent value loses one tick, and one left with less than 1
// is deleted. The physics step does the same countdown in its own pass.
void ExpireItems();

// Empties the channel lists.
void ResetItemLogic();
