// A player at the keyboard and mouse, scripted for the tests that play a
// game through the local player's own controls: the mouse the local input
// step reads, and the steering a player does to walk up to a place.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/input_state.h"
#include "foundation/math.h"
#include "foundation/scancodes.h"
#include "humans/human.h"

namespace scripted_player {

// The mouse as the local input step reads it: motion is taken by the read.
struct ScriptedMouse
{
    int dx = 0;
    int dy = 0;
    uint32_t buttons = 0;
};
inline ScriptedMouse mouse;

inline uint32_t ReadScriptedMouse(int* dx, int* dy)
{
    *dx = mouse.dx;
    *dy = mouse.dy;
    mouse.dx = 0;
    mouse.dy = 0;
    return mouse.buttons;
}

// What a player does at the screen to walk up to a place: turn the view
// onto it with the mouse and hold W until he stands within stopAt of it.
// One frame.
inline void SteerTowards(int human, const Vec3& target, float stopAt, bool* walking)
{
    constexpr float PIXELS_PER_RADIAN = 512.0f;
    constexpr float GAIN = 0.3f;
    constexpr float MAX_PIXELS = 30.0f;
    const HumanBone& head = humans[human].bones[BONE_HEAD];
    const float fx = -head.rotation.m[6], fy = -head.rotation.m[7], fz = -head.rotation.m[8];
    const float dx = target.x - head.position.x, dy = target.y - head.position.y, dz = target.z - head.position.z;
    float yawError = std::atan2(dx, -dz) - std::atan2(fx, -fz);
    if (yawError > 3.14159265f)
        yawError -= 6.28318531f;
    if (yawError < -3.14159265f)
        yawError += 6.28318531f;
    const float pitchError =
        std::atan2(dy, std::sqrt(dx * dx + dz * dz)) - std::atan2(fy, std::sqrt(fx * fx + fz * fz));
    mouse.dx = (int)std::fmax(-MAX_PIXELS, std::fmin(MAX_PIXELS, yawError * PIXELS_PER_RADIAN * GAIN));
    mouse.dy = (int)std::fmax(-MAX_PIXELS, std::fmin(MAX_PIXELS, -pitchError * PIXELS_PER_RADIAN * GAIN));
    const Vec3 at = humans[human].position;
    const float away = std::sqrt((target.x - at.x) * (target.x - at.x) + (target.z - at.z) * (target.z - at.z));
    const bool walk = away > stopAt && std::fabs(yawError) < 0.3f;
    if (walk != *walking) {
        AppendKeyEvent(walk ? 0 : 1, SCANCODE_W, 'w', 0);
        *walking = walk;
    }
}

} // namespace scripted_player
