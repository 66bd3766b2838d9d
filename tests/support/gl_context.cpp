/*
 * Opens one hidden-window GL context per process and gives tests an off-screen framebuffer to draw
 * into and read back. OpenTestGL must come first: it opens the context, sizes the framebuffer and
 * resets the state the other functions build on. The readers flip GL's bottom-up rows so that
 * callers count y from the top, and the counting, bounds and saving functions all work on the copy
 * that ReadTestPixels returns. The GL names and the size are file-wide variables, so there is one
 * test framebuffer at a time.
 */
#include "support/gl_context.h"

#include "draw/gl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
GLuint vertexArray = 0;
GLuint framebuffer = 0;
GLuint colourBuffer = 0;
GLuint depthBuffer = 0;
int fbWidth = 0;
int fbHeight = 0;
bool failedForGood = false;
std::string lastError;

bool OpenContext()
{
    if (context)
        return true;
    if (failedForGood)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        lastError = std::string("SDL video: ") + SDL_GetError() + " (run under xvfb-run)";
        failedForGood = true;
        return false;
    }
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both calls.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    // The window's 64 x 64 size does not limit the tests, because they draw into the framebuffer
    // object and not into the window.
    window = SDL_CreateWindow("velmora-test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        lastError = std::string("window: ") + SDL_GetError();
        failedForGood = true;
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        lastError = std::string("GL 3.3 core context: ") + SDL_GetError();
        failedForGood = true;
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    // The functions are loaded only after the context is made current, since a lookup may depend
    // on the current context.
    if (!LoadGLFunctions()) {
        lastError = std::string("GL loader: missing ") + glMissingFunction;
        failedForGood = true;
        return false;
    }
    if (!GLVersionAtLeast33()) {
        char text[64];
        std::snprintf(text, sizeof(text), "GL %d.%d is below 3.3", glMajorVersion, glMinorVersion);
        lastError = text;
        failedForGood = true;
        return false;
    }
    // A core context draws nothing without a bound vertex array object.
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    return true;
}

void MakeFramebuffer(int width, int height)
{
    // A framebuffer of the same size is kept with its old contents and is not bound here;
    // OpenTestGL does the binding and clearing in both cases.
    if (framebuffer && width == fbWidth && height == fbHeight)
        return;
    // Storage of another size means new objects, so the old three are deleted first; on the first
    // call there are none.
    if (framebuffer) {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colourBuffer);
        glDeleteRenderbuffers(1, &depthBuffer);
    }
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colourBuffer);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    // One packed 24/8 renderbuffer serves as both the depth and the stencil attachment.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    fbWidth = width;
    fbHeight = height;
}

}  // namespace

bool OpenTestGL(int width, int height)
{
    if (!OpenContext())
        return false;
    // Checked after the context is open, so a bad size leaves the context and the earlier
    // framebuffer usable by the next call.
    if (width < 1 || height < 1) {
        lastError = "bad framebuffer size";
        return false;
    }
    MakeFramebuffer(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        lastError = "test framebuffer incomplete";
        return false;
    }
    glBindVertexArray(vertexArray);
    // glClear obeys the scissor rectangle, so a scissor test left on by an earlier test would
    // leave old pixels outside it. It has to be off before the clear below.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    ClearTestFramebuffer(0, 0, 0, 0);
    return true;
}

const std::string& TestGLError() { return lastError; }
SDL_Window* TestGLWindow() { return window; }
int TestFramebufferWidth() { return fbWidth; }
int TestFramebufferHeight() { return fbHeight; }
unsigned TestFramebufferName() { return framebuffer; }

void BindTestFramebuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, fbWidth, fbHeight);
}

void ClearTestFramebuffer(float r, float g, float b, float a)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClearColor(r, g, b, a);
    // glClear skips the depth buffer while depth writes are masked, so they are turned on first.
    // They stay on afterwards, and the framebuffer stays bound.
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

TestPixel ReadTestPixel(int x, int y)
{
    TestPixel p = {0, 0, 0, 0};
    // A position outside the framebuffer reads as transparent black, the same value as a cleared
    // pixel.
    if (x < 0 || y < 0 || x >= fbWidth || y >= fbHeight)
        return p;
    uint8_t bytes[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom: with a height of 576, y = 0 reads GL row 575 and y = 575
    // reads row 0.
    glReadPixels(x, fbHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    p.r = bytes[0];
    p.g = bytes[1];
    p.b = bytes[2];
    p.a = bytes[3];
    return p;
}

std::vector<uint8_t> ReadTestPixels()
{
    std::vector<uint8_t> bottomUp((size_t)fbWidth * fbHeight * 4);
    std::vector<uint8_t> topDown(bottomUp.size());
    // Before the first framebuffer is made the size is 0 x 0, and the empty result is returned
    // without a GL call.
    if (bottomUp.empty())
        return topDown;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, fbWidth, fbHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // Whole rows are copied in reverse order: with a height of 576, row 0 of the result comes from
    // row 575 of what GL returned.
    const size_t row = (size_t)fbWidth * 4;
    for (int y = 0; y < fbHeight; y++)
        std::copy_n(bottomUp.data() + (size_t)(fbHeight - 1 - y) * row, row, topDown.data() + (size_t)y * row);
    return topDown;
}

// The larger value comes first in the subtraction, so the difference is never negative. With
// tolerance 2, 250 matches 252 but not 253.
static bool Near(uint8_t a, uint8_t b, int tolerance) { return a > b ? a - b <= tolerance : b - a <= tolerance; }

// Reads the whole framebuffer back on each call, then counts within the rectangle. The part
// outside the framebuffer is cut off, and an empty or reversed rectangle gives 0.
static int CountMatching(int x0, int y0, int x1, int y1, TestPixel colour, int tolerance, bool withAlpha)
{
    const std::vector<uint8_t> px = ReadTestPixels();
    int count = 0;
    for (int y = y0 < 0 ? 0 : y0; y < y1 && y < fbHeight; y++) {
        for (int x = x0 < 0 ? 0 : x0; x < x1 && x < fbWidth; x++) {
            // Four bytes per pixel, rows from the top: at width 1024, pixel (3, 2) starts at byte
            // (2 * 1024 + 3) * 4 = 8204.
            const uint8_t* p = &px[((size_t)y * fbWidth + x) * 4];
            if (Near(p[0], colour.r, tolerance) && Near(p[1], colour.g, tolerance) &&
                Near(p[2], colour.b, tolerance) && (!withAlpha || Near(p[3], colour.a, tolerance)))
                count++;
        }
    }
    return count;
}

int CountTestPixels(int x0, int y0, int x1, int y1, TestPixel colour, int tolerance)
{
    return CountMatching(x0, y0, x1, y1, colour, tolerance, true);
}

int CountTestPixelsRgb(int x0, int y0, int x1, int y1, TestPixel colour, int tolerance)
{
    return CountMatching(x0, y0, x1, y1, colour, tolerance, false);
}

// The corners are inclusive, while CountTestPixels takes an exclusive end, so add 1 to x1 and y1
// before passing them on. A single drawn pixel at (5, 7) gives 5, 7, 5, 7.
bool TestDrawnBounds(int* x0, int* y0, int* x1, int* y1)
{
    const std::vector<uint8_t> px = ReadTestPixels();
    // The bounds start inside out, so the first drawn pixel sets all four.
    int minX = fbWidth, minY = fbHeight, maxX = -1, maxY = -1;
    for (int y = 0; y < fbHeight; y++) {
        for (int x = 0; x < fbWidth; x++) {
            const uint8_t* p = &px[((size_t)y * fbWidth + x) * 4];
            if (p[0] | p[1] | p[2] | p[3]) {
                if (x < minX) minX = x;
                if (x > maxX) maxX = x;
                if (y < minY) minY = y;
                if (y > maxY) maxY = y;
            }
        }
    }
    // maxX still at -1 means nothing was drawn, and the caller's variables are left untouched.
    if (maxX < 0)
        return false;
    *x0 = minX;
    *y0 = minY;
    *x1 = maxX;
    *y1 = maxY;
    return true;
}

bool SaveTestFramebuffer(const std::string& path)
{
    const std::vector<uint8_t> px = ReadTestPixels();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", fbWidth, fbHeight);
    // PPM holds three bytes per pixel, so the fourth, alpha, is skipped.
    for (size_t i = 0; i < px.size(); i += 4)
        std::fwrite(&px[i], 1, 3, f);
    std::fclose(f);
    return true;
}
