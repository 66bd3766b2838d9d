// Stand-ins for the renderer until it lands. The world frame clears the
// scene target to black; the other functions do nothing. Each body is
// deleted when the real function of the same name is written (a second
// definition would not link); this file goes with the last of them.
#include <cstdint>
#include <cstdlib>
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "render/level_textures.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"

void RenderWorldFrame()
{
    // No world is drawn yet: leave a plain black scene, not the last menu.
    if (glFunctions.p_glBindFramebuffer == nullptr)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}
