// The one reset of the controls folder.
#pragma once

// The camera views, the editor, the mouse words, the chat line and the
// player menu back to the start-up state.
void ResetControlsState();
