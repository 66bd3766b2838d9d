// The collision folder's start-up state.
#pragma once

// Clears the collision tables (the moving hulls, the hull builder) to the
// start-up state.
// traceHit is left as it is: no query reads a field it did not write.
void ResetCollisionState();
