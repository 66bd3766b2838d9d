// The one reset of the rules folder.
#pragma once

// The round clock, the corporations, the map choice, the mute list and the
// speech range back to the start-up state.
void ResetRulesState();
