// The main HUD of a running game: the mode's clocks and banners, the panel
// beside the large map (roles, World card, Round mission briefings), the
// World status line, the round-end pages and the chat feed.
#pragma once

#include <cstdint>

constexpr int HUD_LINE_BUFFER_SIZE = 256;
constexpr int BRIEFING_MAX_KIND = 9;

// Draws the main HUD for the local player; returns 0. Leaves font 2 selected.
int DrawMainHud();
// Whether the main HUD covers the view with a full-screen round page for the
// player (the team choice, the round's end, or H held): the money standings
// or the Eliminator page.
bool RoundEndPageShown(int player);

// The clock digits of a tick count: minutes, tens of seconds, seconds, tenths.
void TickClockDigits(int32_t ticks, int32_t digits[4]);
// The World hour of day as shown (1..12).
int32_t WorldClockHour(int32_t worldClock);

// The rows of a mission briefing written into rows (each up to
// HUD_LINE_BUFFER_SIZE bytes); returns the row count (header included).
int BuildBriefingRows(int corporation, int mission, char rows[][HUD_LINE_BUFFER_SIZE], int maxRows);
