// Gun firing: the per-tick logic of every gun item.
#pragma once

// Ticks of trigger hold before a shot may leave.
constexpr int MAGNUM_TRIGGER_TICKS = 6;
constexpr int GUN_TRIGGER_TICKS = 2;

// Counts the cooldown down; for a gun held during a running round turns bit
// 0 of Item.useInput into shots (automatic, or one per press for the 9mm
// and the Magnum), chambers cartridges from the first child, makes the
// bullet, posts the shot and kicks the gun's body back.
void FireGun(int item);
