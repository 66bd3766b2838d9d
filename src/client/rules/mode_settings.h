// The game modes' settings, read by the modes and by a death's release.
#pragma once

#include <cstdint>
#include "records/mode_settings.h"


// Settings back to their defaults (10, 5, 0, 128, 200, 0) and no info text.
void ResetModeSettings();
