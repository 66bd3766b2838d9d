// The HUD's prompt layer: centred lines that show for a number of steps
// (the game tick counts them down) and their drawing.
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

// Draws the player's live prompt lines.
void DrawHudPrompts(int player);

// Clears every prompt line (start-up state).
void ResetPromptLines();
