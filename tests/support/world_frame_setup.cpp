/*
 * Sets the renderer's globals for a test frame: sizes first, then framebuffers and shaders, then
 * camera and sun, with the pre-pass textures filled from memory instead of drawn.
 */
#include "support/world_frame_setup.h"

#include <vector>

#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "sim/game_tick.h"

void StartRenderer(int width, int height)
{
    renderWidth = width;
    renderHeight = height;
    virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
    virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;
    CreateFramebuffers();
    SetupShaderPrograms();
}

void StartWorldFrame(int width, int height, Vec3 eye)
{
    StartRenderer(width, height);
    worldCameraPosition = eye;
    worldCameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    worldCameraTangent = 1.0f;
    sunAngle = 0.0f;
}

void ClearWorldFramePrePass(int width, int height)
{
    // Four bytes a texel, so 64 x 32 takes 8192; the cast comes first so that the product is
    // computed in size_t.
    const std::vector<uint8_t> white((size_t)width * height * 4, 255);
    glBindTexture(GL_TEXTURE_2D, zdTextures[distanceTexture].glName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    const std::vector<uint8_t> black((size_t)width * height * 4, 0);
    glBindTexture(GL_TEXTURE_2D, zdTextures[reflectionTexture].glName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Each glGetError call returns and clears one flag, hence the loop; errors from the uploads
    // above are dropped too.
    while (glGetError() != GL_NO_ERROR) {
    }
}
