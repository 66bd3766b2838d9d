// The one reset of the render folder.
#pragma once

// The render targets forgotten and the geometry pools freed (start-up state).
void ResetRenderState();
