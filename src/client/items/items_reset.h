// The one reset of the items folder.
#pragma once

// The item and item-type tables, the particles and the message feed back to
// the start-up state.
void ResetItemsState();
