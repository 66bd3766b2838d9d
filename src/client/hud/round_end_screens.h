// The full-screen pages of a round: the Eliminator introduction and win
// page, and the money standings of the Round and Versus modes, each with a
// mute switch per listed player.
#pragma once

#include <cstdint>

// The Eliminator page: the story and player list while the round waits,
// the winners and rosters when it is over. Returns 0.
int DrawEliminatorIntro();
// The Round (and every non-team mode's) money page. Returns 0.
int DrawRoundEndScreen();
// The Versus money page. Returns 0.
int DrawVersusEndScreen();

// The share price text of a corporation's column ("$120(+20%)", "$18(Split)").
void FormatSharePrice(char* out, int size, int32_t priceTenths, int32_t roundStartPrice, int roundOver);
// A listed player's worth: cash, plus the shares at the corporation's price for members of 0..5.
int32_t PlayerWorth(int player);
// The voice icon of a listed player: muted, talking or speaker.
int PlayerVoiceIcon(int player);
