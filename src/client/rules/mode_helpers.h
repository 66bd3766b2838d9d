// Small pieces the game modes share: turned orientations, bodies and the
// uniform of a team player, and the alive tests of players.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr float MODE_PI = 3.14159265358979f;
constexpr float MODE_HALF_PI = 1.57079632679490f;

// The identity orientation.
Mat3 ModeIdentity();
// The identity turned by angle about its vertical axis (row 1).
Mat3 TurnedAboutUp(float angle);
// m turned further by angle about its own vertical axis.
void TurnAboutUp(Mat3* m, float angle);
// The player is in use and has a human record in use.
bool PlayerHasHuman(int player);
// The player has a human whose health is above 0.
bool PlayerAlive(int player);
// The pelvis position of the player's human; (0, 0, 0) without one.
Vec3 PlayerPelvis(int player);
// Puts on the team uniform: uniform on; a look of 2 or less becomes `look`;
// the uniform colour; the human (when there is one) takes the words.
void WearUniform(int player, int32_t look, int32_t colour);
// Copies the player's uniform words onto his human and bumps its counter.
void CopyUniformToHuman(int player);
// Creates the player's human at the place facing `facing` (the rotation the
// caller made), sets Player.humanIndex, the yaw, menu 0 and posts the player
// information. Returns the human, -1 when none was made.
int SpawnPlayerHuman(int player, const Vec3& position, const Mat3& rotation, float facing);
// Human, non-bot players in use, and whether each of them is ready.
struct ReadyCount
{
    int players;
    bool allReady;
};
ReadyCount CountReadyHumans();
// The end of a finished game: the over state's timer counts down and the
// game is reset when it runs out.
void CountDownToReset();
// Keeps the inventories of the human (non-bot) players for the next game and
// resets the game.
void SaveInventoriesAndReset();
