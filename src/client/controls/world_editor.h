// The world editor.
#pragma once

#include <cstdint>

extern int32_t editorEnabled;         // the world editor is on: the camera uses view 2

// The editor off (start-up state).
void ResetWorldEditor();
