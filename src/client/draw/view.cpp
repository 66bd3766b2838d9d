// Viewports, the 16:9 letterbox and the shared view matrices.

#include "draw/view.h"

#include "draw/font.h"
#include "draw/gl.h"

#include <cstring>

// Maps rectangles given on a virtual 2D screen to GL viewports and scissor boxes, and maintains
// one shared set of view matrices. The pure functions compute from their arguments alone; the
// setters feed them the global sizes and store the results in viewMatrices. A viewport call sets
// the projection and resets view and model, ZDSetCamera resets the model, and ZDSetModelTransform
// replaces it, so the order is viewport, camera, model, scale. The sizes start at zero and must be
// set first, because the mapping divides by the virtual ones.
float virtualScreenWidth;
float virtualScreenHeight;
// Three target sizes: window pixels scale the ortho and perspective viewports and the scissor,
// drawable pixels the full 2D viewport, and render pixels the scene viewport.
int32_t windowWidth;
int32_t windowHeight;
int32_t drawableWidth;
int32_t drawableHeight;
int32_t renderWidth;
int32_t renderHeight;
LetterboxRect letterboxRect;
// Non-zero gives ZDSetSceneViewport the reversed projection; ZDSetViewportPerspective ignores it.
int32_t reverseDepth;
ViewMatrices viewMatrices;

static void SetIdentity(Mat4* m)
{
    std::memset(m, 0, sizeof(*m));
    m->m[0] = 1.0f;
    m->m[5] = 1.0f;
    m->m[10] = 1.0f;
    m->m[15] = 1.0f;
}

// ---------------------------------------------------------------------------
// Pure computations
// ---------------------------------------------------------------------------

LetterboxRect ZDLetterboxFor(int32_t width, int32_t height)
{
    LetterboxRect r;
    // Tries the full height first and falls back to the full width. 2560 x 1080 gives w = 1920, h
    // = 1080, x = 320; 1920 x 1200 gives 2133, cut to 1920, then h = 1080 and y = 60.
    int32_t w = (height * 16) / 9;
    if (w >= width)
        w = width;
    const int32_t h = (w * 9 + 8) / 16;   // the 16:9 height to the nearest pixel
    r.width = w;
    r.height = h;
    r.x = w < width ? (width - w) / 2 : 0;
    r.y = h < height ? (height - h) / 2 : 0;
    return r;
}

// Virtual y runs down from the top while GL counts from the bottom, so y is measured from the
// lower edge. With a 1024 x 512 virtual screen on a 2048 x 1024 target, y = 100 and h = 50 leave
// 362 units below, giving p.y = 724 and p.h = 100. Casts truncate toward zero.
PixelRect ZDMapVirtualRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t targetWidth,
                           int32_t targetHeight, float virtualWidth, float virtualHeight)
{
    const float rw = 1.0f / virtualWidth;
    const float rh = 1.0f / virtualHeight;
    PixelRect p;
    p.x = (int32_t)((float)(x * targetWidth) * rw);
    p.w = (int32_t)((float)(w * targetWidth) * rw);
    p.h = (int32_t)((float)(h * targetHeight) * rh);
    // Distance from the rectangle's lower edge to the bottom of the screen.
    const int32_t fromBottom = (int32_t)(virtualHeight - (float)(y + h));
    p.y = (int32_t)((float)(targetHeight * fromBottom) * rh);
    return p;
}

// Unlike the integer version, fractions survive until the final casts, including in the distance
// from the bottom.
PixelRect ZDMapVirtualRectF(float x, float y, float w, float h, int32_t targetWidth,
                            int32_t targetHeight, float virtualWidth, float virtualHeight)
{
    const float rw = 1.0f / virtualWidth;
    const float rh = 1.0f / virtualHeight;
    const float tw = (float)targetWidth;
    const float th = (float)targetHeight;
    PixelRect p;
    p.x = (int32_t)(tw * x * rw);
    p.w = (int32_t)(rw * (tw * w));
    p.h = (int32_t)(rh * (th * h));
    p.y = (int32_t)((virtualHeight - (y + h)) * th * rh);
    return p;
}

void ZDMakePerspectiveMatrix(Mat4* out, float nearZ, float farZ, float tangent, int32_t w, int32_t h,
                             int reversed)
{
    const float n = nearZ;
    const float t = tangent;
    const float a = (float)h / (float)w;
    std::memset(out, 0, sizeof(*out));
    // This reduces to 1 / t, so tangent belongs to half the horizontal angle; the vertical one is
    // scaled by h / w. At 16:9 with t = 1, m[5] is about 1.78.
    out->m[0] = n / (n * t);
    out->m[5] = n / (a * t * n);
    out->m[11] = -1.0f;
    if (reversed) {
        // Depth after the divide is n / distance: 1 at the near plane, toward
        // 0 at infinity (with GL_ZERO_TO_ONE clip control and GL_GEQUAL).
        out->m[14] = n;
    } else {
        // Maps the near plane to -1 and the far plane to 1. For n = 1 and farZ = 3, m[10] = -2 and
        // m[14] = -3: distance 1 gives (2 - 3) / 1 = -1, distance 3 gives (6 - 3) / 3 = 1. The
        // reversed branch never uses farZ.
        const float u = 1.0f / (farZ - n);
        out->m[10] = -((n + farZ) * u);
        out->m[14] = -2.0f * farZ * (u * n);
    }
}

// Builds the inverse of a placement: the orientation is copied transposed, which inverts it only
// if it is a pure rotation. A null argument leaves that part as identity.
void ZDMakeCameraMatrix(Mat4* out, const Vec3* position, const Mat3* orientation)
{
    SetIdentity(out);
    if (orientation) {
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 3; col++)
                out->m[row * 4 + col] = orientation->m[col * 3 + row];
    }
    if (position) {
        Mat4 t;
        SetIdentity(&t);
        t.m[12] = -position->x;
        t.m[13] = -position->y;
        t.m[14] = -position->z;
        // The first operand applies first: the position is subtracted, then the result is rotated.
        // The output is also an operand here, so the multiply has to allow that.
        ZDMultiplyMat4(out, &t, out);
    }
}

void ZDMakeModelMatrix(Mat4* out, const Vec3* position, const Mat3* orientation)
{
    SetIdentity(out);
    if (position) {
        out->m[12] = position->x;
        out->m[13] = position->y;
        out->m[14] = position->z;
    }
    if (orientation) {
        Mat4 r;
        SetIdentity(&r);
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 3; col++)
                r.m[row * 4 + col] = orientation->m[row * 3 + col];
        // Rotation comes before translation, so the object turns about its own origin and position
        // is not rotated.
        ZDMultiplyMat4(out, &r, out);
    }
}

// ---------------------------------------------------------------------------
// State and GL
// ---------------------------------------------------------------------------

void ZDComputeLetterbox() { letterboxRect = ZDLetterboxFor(windowWidth, windowHeight); }

// modelView must be computed before mvp, which is built from it.
void ZDUpdateViewProducts()
{
    ZDMultiplyMat4(&viewMatrices.modelView, &viewMatrices.model, &viewMatrices.view);
    ZDMultiplyMat4(&viewMatrices.viewProjection, &viewMatrices.view, &viewMatrices.projection);
    ZDMultiplyMat4(&viewMatrices.mvp, &viewMatrices.modelView, &viewMatrices.projection);
}

// Every viewport call and the 2D set-up start with no camera and no model.
static void ResetViewAndModel()
{
    SetIdentity(&viewMatrices.view);
    SetIdentity(&viewMatrices.model);
    ZDUpdateViewProducts();
}

// Enough when only the model changed, since viewProjection does not depend on it.
static void UpdateModelProducts()
{
    ZDMultiplyMat4(&viewMatrices.modelView, &viewMatrices.model, &viewMatrices.view);
    ZDMultiplyMat4(&viewMatrices.mvp, &viewMatrices.modelView, &viewMatrices.projection);
}

// Leaves blending on, and depth testing, depth writes and culling off; later 3D drawing must set
// its own state, and a depth clear has no effect while the mask is off.
void ZDBegin2D()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, drawableWidth, drawableHeight);
    // Passing the height as bottom and 0 as top puts y = 0 at the upper edge.
    ZDMakeOrthoMatrix(&viewMatrices.projection, 0.0f, virtualScreenWidth, virtualScreenHeight, 0.0f,
                      -1.0f, 1.0f);
    ResetViewAndModel();
    if (currentFont >= 0 && currentFont < FONT_SLOTS && fontRecords[currentFont].loaded)
        glBindTexture(GL_TEXTURE_2D, fontRecords[currentFont].texture);
}

// The origin lies in the middle of the rectangle with y up, unlike in ZDBegin2D.
void ZDSetViewportOrtho(int32_t x, int32_t y, int32_t w, int32_t h, float halfWidth, float halfHeight,
                        float depth)
{
    const PixelRect p = ZDMapVirtualRect(x, y, w, h, windowWidth, windowHeight, virtualScreenWidth,
                                         virtualScreenHeight);
    glViewport(p.x, p.y, p.w, p.h);
    ZDMakeOrthoMatrix(&viewMatrices.projection, -halfWidth, halfWidth, -halfHeight, halfHeight, -depth,
                      depth);
    ResetViewAndModel();
}

void ZDSetViewportPerspective(int32_t x, int32_t y, int32_t w, int32_t h, float nearZ, float farZ,
                              float tangent)
{
    const PixelRect p = ZDMapVirtualRect(x, y, w, h, windowWidth, windowHeight, virtualScreenWidth,
                                         virtualScreenHeight);
    glViewport(p.x, p.y, p.w, p.h);
    ZDMakePerspectiveMatrix(&viewMatrices.projection, nearZ, farZ, tangent, w, h, 0);
    ResetViewAndModel();
}

// The scissor box follows the viewport because a viewport alone does not confine clears.
void ZDSetSceneViewport(int32_t x, int32_t y, int32_t w, int32_t h, float nearZ, float farZ,
                        float tangent)
{
    const PixelRect p = ZDMapVirtualRect(x, y, w, h, renderWidth, renderHeight, virtualScreenWidth,
                                         virtualScreenHeight);
    glViewport(p.x, p.y, p.w, p.h);
    glScissor(p.x, p.y, p.w, p.h);
    ZDMakePerspectiveMatrix(&viewMatrices.projection, nearZ, farZ, tangent, w, h, reverseDepth != 0);
    ResetViewAndModel();
}

int ZDSetCamera(const Vec3* position, const Mat3* orientation)
{
    ZDMakeCameraMatrix(&viewMatrices.view, position, orientation);
    SetIdentity(&viewMatrices.model);
    ZDUpdateViewProducts();
    return 0;
}

int ZDSetModelTransform(const Vec3* position, const Mat3* orientation)
{
    ZDMakeModelMatrix(&viewMatrices.model, position, orientation);
    UpdateModelProducts();
    return 0;
}

int ZDScaleModel(float x, float y, float z)
{
    Mat4 s;
    SetIdentity(&s);
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    // The scale applies before the model's rotation and translation, so its position stays put.
    // Repeated calls multiply up until the model is replaced.
    ZDMultiplyMat4(&viewMatrices.model, &s, &viewMatrices.model);
    UpdateModelProducts();
    return 0;
}

// Sets only the box; whether it clips depends on GL_SCISSOR_TEST.
void ZDSetScissor(float x, float y, float w, float h)
{
    const PixelRect p = ZDMapVirtualRectF(x, y, w, h, windowWidth, windowHeight, virtualScreenWidth,
                                          virtualScreenHeight);
    glScissor(p.x, p.y, p.w, p.h);
}

void ZDResetViewState()
{
    virtualScreenWidth = 0.0f;
    virtualScreenHeight = 0.0f;
    windowWidth = windowHeight = 0;
    drawableWidth = drawableHeight = 0;
    renderWidth = renderHeight = 0;
    std::memset(&letterboxRect, 0, sizeof(letterboxRect));
    reverseDepth = 0;
    // The matrices become all zeros, not identity, so a viewport call or ZDBegin2D must come
    // before drawing with them.
    std::memset(&viewMatrices, 0, sizeof(viewMatrices));
}
