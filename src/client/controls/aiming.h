// The on-foot control handler: walking axes, aim and look angles, mouse
// swing, movement mode with its zoom, and the control bits.
#pragma once

// The aim yaw offset and pending yaw stay within this (seven eighths of pi),
constexpr float AIM_YAW_LIMIT = 2.7488935f;
// the aim pitch and pending pitch within this.
constexpr float AIM_PITCH_LIMIT = 1.5707964f;
// Zoom of the movement modes run, walk and aim.
constexpr float MOVE_MODE_ZOOM[3] = {0.0f, 0.0625f, 0.5f};

// One frame of the on-foot controls of the player (control mode 1).
void ControlAiming(int player);
