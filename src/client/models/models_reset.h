// The one reset of the models folder.
#pragma once

// The key names and the screen texture slots back to the start-up state.
void ResetModelsState();
