// Carrying items: a human's slots, containers and the placing of carried
// items on their holders.
#pragma once

// Removes every entry of the item from that slot list of the human (the last
// entry fills the gap) and clears its holder; an item that leaves a worn slot
// (its Item.slot above 1) goes, with its body, 0.25 below the chest along the
// chest's second axis. Item.slot keeps its value.
void TakeItemFromHuman(int item, int human, int slot);
// Removes the item from the container's child list (the last child moves into
// its place, keeping its own Item.slot) and clears its parent.
void TakeItemFromContainer(int item, int container);
// Appends the item to the slot list when it holds fewer than 8 entries (1),
// else 0; no slot rule, no field of the item.
int AppendToHumanSlot(int item, int human, int slot);
// Puts item a into slot `slot` of a human (b = -1, human not -1), takes it
// out of wherever it is (b = -1, human = -1), or puts item b into the
// container item a. 1 done, 0 refused (nothing changes).
int PutItem(int a, int b, int human, int slot);
// Places every carried item at its holder's hand or body.
void PlaceCarriedItems();
// Whether an item in this slot of a human is worn on the body (slot 2 on)
// rather than held in a hand (slots 0 and 1).
bool IsWornSlot(int slot);
