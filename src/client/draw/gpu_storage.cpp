// GPU storage that could not be made.
#include "draw/gpu_storage.h"

#include "draw/gl.h"
#include "foundation/debug_console.h"
#include "foundation/invariant.h"

// Drains the GL error flags after a storage request and turns an out-of-memory flag into a 0
// result, logged once per kind until the checks are reset. A countdown shared with the test
// functions can force that result without a driver error. The names below are indexed by kind, in
// the enum's order.
static const char* const GPU_STORAGE_NAMES[GPU_STORAGE_KIND_COUNT] = {
    "terrain buffers", "model buffers", "geometry pool", "textures", "batch buffers", "render targets",
    "stream buffers", "texture arrays", "land mask",
};

static int gpuStorageLogged[GPU_STORAGE_KIND_COUNT];
// Checks left before the one that is made to fail; -1 for none.
static int gpuStorageFailAfter = -1;

int GpuStorageMade(int kind)
{
    VL_ASSERT_INDEX(kind, GPU_STORAGE_KIND_COUNT);
    int outOfMemory = 0;
    // Each glGetError call returns and clears one flag, so one call could miss the out-of-memory
    // flag behind another error; the bound keeps the loop finite.
    for (int i = 0; i < GPU_STORAGE_ERROR_FLAGS; i++) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        if (error == GL_OUT_OF_MEMORY)
            outOfMemory = 1;
    }
    if (gpuStorageFailAfter == 0)
        outOfMemory = 1;
    // With 2 stored, two checks bring it to 1 and 0; the third fails and leaves -1, which disarms
    // it.
    if (gpuStorageFailAfter >= 0)
        gpuStorageFailAfter--;
    if (!outOfMemory)
        return 1;
    if (!gpuStorageLogged[kind]) {
        gpuStorageLogged[kind] = 1;
        vl_debug_log("render: out of GPU memory for the %s; what could not be made is not drawn",
                     GPU_STORAGE_NAMES[kind]);
    }
    return 0;
}

void BlankBoundTexture(unsigned target, int levels)
{
    for (int l = 0; l < levels; l++) {
        if (target == GL_TEXTURE_2D_ARRAY)
            glTexImage3D(target, l, GL_RGBA, 0, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        else
            glTexImage2D(target, l, GL_RGBA, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    // An empty level allocates nothing: the flags it may set say nothing.
    for (int i = 0; i < GPU_STORAGE_ERROR_FLAGS && glGetError() != GL_NO_ERROR; i++) {
    }
}

int TextureArrayLevels(int size)
{
    int levels = 1;
    // Size 256 halves eight times, giving 9 levels; size 1 gives 1.
    for (; size > 1; size >>= 1)
        levels++;
    return levels;
}

void FailNextGpuStorage()
{
    gpuStorageFailAfter = 0;
}

void FailGpuStorageAfter(int checks)
{
    gpuStorageFailAfter = checks;
}

void ResetGpuStorageChecks()
{
    for (int& logged : gpuStorageLogged)
        logged = 0;
    gpuStorageFailAfter = -1;
}
