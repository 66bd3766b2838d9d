#include "controls/world_editor.h"

int32_t editorEnabled;

void ResetWorldEditor()
{
    editorEnabled = 0;
}
