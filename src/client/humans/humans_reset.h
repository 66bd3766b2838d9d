// The one reset of the humans folder.
#pragma once

// The human table, its change counters and the bone templates back to the
// start-up state (the templates are empty until the skeleton set-up fills
// them).
void ResetHumansState();
