// The one reset of the draw folder.
#pragma once

// The drawing layer's tables (batch, view, textures, atlases, fonts), the GUI
// and the front end's state back to the start-up state. The GL function
// table is kept: it belongs to the context, which outlives any reset.
void ResetDrawState();
