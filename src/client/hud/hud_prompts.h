// The HUD's prompt layer: the notice lines (a ring of 32 that the game tick
// ages), the phone prompts, the body meter, movement and speech modes, the
// money lines, the vehicle gauges and the crosshair; it also calls the hands
// panel, the minimap and the health silhouette.
#pragma once

#include <cstdint>

constexpr int HUD_NOTICE_COUNT = 32;
constexpr int HUD_NOTICE_TEXT_SIZE = 516;

struct HudNotice
{
    int32_t ticksLeft;                  // drawn while above 0; the game tick lowers it
    char text[HUD_NOTICE_TEXT_SIZE];    // NUL-terminated
};

extern HudNotice hudNotices[HUD_NOTICE_COUNT];
extern int32_t hudNoticeIndex;          // the write index, 0..31

// Draws the prompt layer for the player (the local one); -1 draws nothing.
void DrawHudPrompts(int player);

// Clears the notices and the write index (start-up and every game start).
void ResetPromptLines();
