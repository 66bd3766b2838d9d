// The one reset of the rules folder.
#pragma once

// The round lengths, the mute list and the speech range back to the start-up
// state.
void ResetRulesState();
