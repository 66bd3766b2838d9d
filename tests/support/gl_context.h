#pragma once

// A real OpenGL 3.3 core context for tests: a hidden SDL window, the GL
// functions loaded through the program's own loader, a bound vertex array
// object, and an off-screen framebuffer (RGBA8 colour, 24/8 depth-stencil)
// whose pixels the tests read back. Run GL tests under Xvfb:
//     xvfb-run -a -s "-screen 0 1280x720x24" build/tests/test_draw
//
// The context is opened once per process and kept until it ends; each
// OpenTestGL call re-binds the framebuffer (resized when asked) and clears it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct TestPixel {
    uint8_t r, g, b, a;
};

// Opens the context on first use, makes the framebuffer width x height,
// binds it, sets the viewport over it and clears it to transparent black.
// Returns false (with the reason in TestGLError()) when no GL 3.3 core
// context can be made.
bool OpenTestGL(int width = 1024, int height = 576);

// Why the last OpenTestGL failed.
const std::string& TestGLError();

// The SDL window that owns the context (for tests that need one).
struct SDL_Window* TestGLWindow();

int TestFramebufferWidth();
int TestFramebufferHeight();
unsigned TestFramebufferName();

// Binds the test framebuffer again (after code that bound another one).
void BindTestFramebuffer();

// Clears the framebuffer's colour (and depth/stencil) to the given colour.
void ClearTestFramebuffer(float r, float g, float b, float a);

// One pixel; y counts from the TOP row, as the 2D virtual screen does.
TestPixel ReadTestPixel(int x, int y);

// The whole framebuffer as RGBA bytes, rows from the top.
std::vector<uint8_t> ReadTestPixels();

// Number of pixels inside (x0..x1-1, y0..y1-1) (top-down rows) that equal the
// colour within tolerance per channel.
int CountTestPixels(int x0, int y0, int x1, int y1, TestPixel colour, int tolerance = 2);

// The same comparing only r, g and b (alpha is whatever blending left).
int CountTestPixelsRgb(int x0, int y0, int x1, int y1, TestPixel colour, int tolerance = 2);

// Bounding box (top-down rows, inclusive) of the pixels whose alpha or colour
// differs from the clear colour (0,0,0,0). Returns false when none do.
bool TestDrawnBounds(int* x0, int* y0, int* x1, int* y1);

// Writes the framebuffer as a binary PPM (for looking at a failed test).
bool SaveTestFramebuffer(const std::string& path);

// Fixture: every test starts with the context open and the framebuffer bound
// and cleared; the test fails at once when GL is unavailable.
class GLTestBase : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(OpenTestGL(FramebufferWidth(), FramebufferHeight())) << TestGLError(); }
    virtual int FramebufferWidth() const { return 1024; }
    virtual int FramebufferHeight() const { return 576; }
};
