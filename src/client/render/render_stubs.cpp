// Stand-ins for the renderer until it lands. The render-target stand-in
// makes one real scene target (colour texture plus depth-stencil) so the
// front end has somewhere to draw; the world frame clears it to black; the
// solid texture is made for real (the fallback of a city texture must not
// sample an undefined texture); the other functions do nothing. Each body is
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

void CreateFramebuffers()
{
    if (glFunctions.p_glGenFramebuffers == nullptr)
        return;  // no GL context
    int32_t w = renderWidth > 0 ? renderWidth : 1;
    int32_t h = renderHeight > 0 ? renderHeight : 1;
    Framebuffer* fb = &framebuffers[sceneFramebuffer];
    if (fb->framebuffer == 0)
        glGenFramebuffers(1, &fb->framebuffer);
    if (fb->depthStencil == 0)
        glGenRenderbuffers(1, &fb->depthStencil);
    ZDTexture* colour = &zdTextures[outputTexture];
    if (colour->glName == 0)
        glGenTextures(1, &colour->glName);
    glBindTexture(GL_TEXTURE_2D, colour->glName);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    colour->width = w;
    colour->height = h;
    glBindRenderbuffer(GL_RENDERBUFFER, fb->depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fb->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour->glName, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fb->depthStencil);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void SetupShaderPrograms() {}

void RenderWorldFrame()
{
    // No world is drawn yet: leave a plain black scene, not the last menu.
    if (glFunctions.p_glBindFramebuffer == nullptr)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}


void CreateSolidTexture(int slot, int wrapS, int wrapT, int magFilter, int minFilter, int red, int green, int blue,
                        int alpha)
{
    if (slot < 0 || slot >= ZD_TEXTURE_COUNT)
        return;
    uint32_t* texel = (uint32_t*)std::malloc(sizeof(uint32_t));
    if (!texel)
        return;
    *texel = (uint32_t)(red & 0xFF) | (uint32_t)(green & 0xFF) << 8 | (uint32_t)(blue & 0xFF) << 16 |
             (uint32_t)(alpha & 0xFF) << 24;
    ZDTexture* t = &zdTextures[slot];
    for (int level = 0; level < ZD_TEXTURE_MAX_LEVELS; level++)
    {
        std::free(t->pixels[level]);
        t->pixels[level] = nullptr;
    }
    t->width = 1;
    t->height = 1;
    t->mipLevels = 1;
    t->format = GL_RGBA;
    t->internalFormat = GL_RGBA;
    t->wrapS = wrapS;
    t->wrapT = wrapT;
    t->magFilter = magFilter;
    t->minFilter = minFilter;
    t->pixels[0] = texel;
    ZDUploadLibraryTexture(slot, 0, 1);
}



