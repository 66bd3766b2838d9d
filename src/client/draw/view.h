#pragma once

// Viewports, the 16:9 letterbox and the shared matrices on the 1024x576
// virtual screen (origin top left, y down).
//
// Matrices are row-vector Mat4s (translation in elements 12-14), uploaded to
// GL untransposed. The products always are
//     modelView = model * view
//     viewProjection = view * projection
//     mvp = modelView * projection
// Every call that sets a matrix brings its products up to date; code that
// writes projection, view or model directly calls ZDUpdateViewProducts.

#include "foundation/math.h"

#include <cstdint>

constexpr float VIRTUAL_SCREEN_WIDTH = 1024.0f;
constexpr float VIRTUAL_SCREEN_HEIGHT = 576.0f;

struct ViewMatrices {
    Mat4 projection;
    Mat4 view;
    Mat4 model;
    Mat4 modelView;
    Mat4 viewProjection;
    Mat4 mvp;
};

// Width, height, x offset, y offset in window pixels.
struct LetterboxRect {
    int32_t width;
    int32_t height;
    int32_t x;
    int32_t y;
};

// A rectangle in pixels, GL origin (bottom left).
struct PixelRect {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

extern float virtualScreenWidth;
extern float virtualScreenHeight;
extern int32_t windowWidth;
extern int32_t windowHeight;
extern int32_t drawableWidth;
extern int32_t drawableHeight;
extern int32_t renderWidth;
extern int32_t renderHeight;
extern LetterboxRect letterboxRect;
extern int32_t reverseDepth;
extern ViewMatrices viewMatrices;

// ---- Pure computations (no GL) ---------------------------------------------

// The largest 16:9 rectangle centred in a window of the given size.
LetterboxRect ZDLetterboxFor(int32_t width, int32_t height);

// A virtual rectangle (integers, y from the top) mapped onto a target of
// targetWidth x targetHeight pixels, y from the bottom as GL counts.
PixelRect ZDMapVirtualRect(int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t targetWidth, int32_t targetHeight,
                           float virtualWidth, float virtualHeight);

// The float form used for the scissor rectangle.
PixelRect ZDMapVirtualRectF(float x, float y, float w, float h,
                            int32_t targetWidth, int32_t targetHeight,
                            float virtualWidth, float virtualHeight);

// Perspective projection for a viewport of w x h pixels (a = h / w):
// standard near/far form, or reversed depth (element 14 = near, 10 = 0).
void ZDMakePerspectiveMatrix(Mat4* out, float nearZ, float farZ, float tangent,
                             int32_t w, int32_t h, int reversed);

// view of a camera: a world point v goes to (v - position) * transpose(orientation).
// Either pointer may be null, which skips that part.
void ZDMakeCameraMatrix(Mat4* out, const Vec3* position, const Mat3* orientation);

// model of an object: a model point v goes to v * orientation + position.
void ZDMakeModelMatrix(Mat4* out, const Vec3* position, const Mat3* orientation);

// ---- State and GL ----------------------------------------------------------

// letterboxRect from windowWidth x windowHeight.
void ZDComputeLetterbox();

// modelView, viewProjection and mvp again from projection, view and model.
void ZDUpdateViewProducts();

// 2D state: blending, no depth, no culling, viewport over the drawable, the
// top-left orthographic projection of the virtual screen, identity view and
// model; binds the current font's texture when that font is loaded.
void ZDBegin2D();

void ZDSetViewportOrtho(int32_t x, int32_t y, int32_t w, int32_t h,
                        float halfWidth, float halfHeight, float depth);
void ZDSetViewportPerspective(int32_t x, int32_t y, int32_t w, int32_t h,
                              float nearZ, float farZ, float tangent);
// Viewport and scissor through the render size; reversed depth while
// reverseDepth is set.
void ZDSetSceneViewport(int32_t x, int32_t y, int32_t w, int32_t h,
                        float nearZ, float farZ, float tangent);
int ZDSetCamera(const Vec3* position, const Mat3* orientation);
int ZDSetModelTransform(const Vec3* position, const Mat3* orientation);
// model = diag(x, y, z, 1) * model: scales in the model's own frame.
int ZDScaleModel(float x, float y, float z);
// The same scale under the name the renderer's pick-up highlight uses.
inline int ZDTranslateModel(float x, float y, float z) { return ZDScaleModel(x, y, z); }
// GL scissor rectangle from a virtual rectangle through the window size.
void ZDSetScissor(float x, float y, float w, float h);

// Sizes and matrices back to the start-up state (all zero, reverseDepth 0).
void ZDResetViewState();
