// The hands between the hand actions: items that got out of reach or that a
// fainting human lets go, the pick-up request of the mouse button, the rope,
// the carried computer, a disk put into a computer, the use bits of a held
// item, swapping hands and keeping carried items awake.
#pragma once

// Once per tick for every living human, before its hand actions.
void UpdateHumanHands(int human);
