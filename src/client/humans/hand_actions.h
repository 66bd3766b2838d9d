// The hand-action queue: a ring of 8 requests per human, worked on one at a
// time, some finishing at once and some after a number of ticks.
#pragma once

// HandAction.kind values.
constexpr int HAND_ACTION_RELEASE = 0;
constexpr int HAND_ACTION_COMBINE = 1;
constexpr int HAND_ACTION_WORN_SLOT = 2;
constexpr int HAND_ACTION_PICK_UP = 3;
constexpr int HAND_ACTION_TAKE_COMPUTER = 4;
// Worn slots a worn-slot request may name (worn slot 2 + k).
constexpr int HAND_ACTION_WORN_SLOTS = 5;

// Queues a request. Refused (0, nothing written) when the ring already holds
// its seven waiting requests (an eighth would make it read as empty and lose
// them all), for an unknown kind, or for a hand or worn slot the kind does
// not take (requests come from clients' commands). 1 when queued.
int PushHandAction(int human, int kind, int hand, int param);

// Works on the head request once (every tick while the human lives).
void ProcessHandActions(int human);

// 1 when a combine (mode 1) or a worn-slot swap with worn slot 2 + k
// (mode 2) can be done with the hand, else 0.
int CanDoHandAction(int human, int mode, int hand, int k);

// The nearest item lying free (no holder, no container) less than 0.5 from
// the human's view segment (1.5 straight ahead of the head), -1 none.
int NearestFreeItemInView(int human);

// Takes an item out of its container or its holder's slot (nothing when it
// is in neither); raises its change counter on the host.
void RemoveItemFromPlace(int item);
