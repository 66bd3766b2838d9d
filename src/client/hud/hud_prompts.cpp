#include "hud/hud_prompts.h"

#include <cstring>

PromptLine promptLines[PROMPT_LINE_COUNT];

void ResetPromptLines()
{
    std::memset(promptLines, 0, sizeof promptLines);
}
