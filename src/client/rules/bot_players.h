// Computer-controlled players.
#pragma once

// The bound of a bot's on-foot aim yaw relative to its body: seven eighths of
// a half turn, as stored in single precision.
constexpr float BOT_AIM_YAW_LIMIT = 2.7488935f;

// Chooses a computer-controlled player's inputs for this step.
void ControlBotPlayer(int player);
