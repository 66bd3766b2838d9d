// Carrying items: a human's slots, containers and the placing of carried
// items on their holders.
#pragma once

// Takes the item out of the human's slot: removes it from the slot list and
// lowers the slot's count by 1, clears its holder.
void TakeItemFromHuman(int item, int human, int slot);
// Takes the item out of its container's child list (the last child moves
// into its place) and clears its parent.
void TakeItemFromContainer(int item, int container);
// Puts item a into slot `slot` of a human (b = -1, human not -1), takes it
// out of wherever it is (b = -1, human = -1), or puts item b into the
// container item a. 1 done, 0 refused (nothing changes).
int PutItem(int a, int b, int human, int slot);
// Places every carried item at its holder's hand or body.
void PlaceCarriedItems();
