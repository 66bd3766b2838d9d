// The HUD's centred prompt lines, counted down by the game tick. The record
// is the HUD's; it is declared here until the HUD lands.
#pragma once

#include <cstdint>

constexpr int PROMPT_LINE_COUNT = 32;
constexpr int PROMPT_LINE_TEXT_SIZE = 128;

struct PromptLine
{
    int32_t life;                      // steps left; drawn while above 0
    char text[PROMPT_LINE_TEXT_SIZE];
};

extern PromptLine promptLines[PROMPT_LINE_COUNT];

void ResetPromptLines();
