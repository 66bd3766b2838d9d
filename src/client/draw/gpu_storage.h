#pragma once

// GPU storage that could not be made. After each call that asks the driver
// for storage (glBufferData, glTexImage*, a glBufferSubData into storage
// the driver may make only then) the caller asks GpuStorageMade whether the
// driver ran out of memory; a buffer or texture it could not make is then
// never drawn from. glGetError waits for the driver on some systems, so it
// is asked only here, never on a draw.

// What the storage was for: each kind is said in the log once per process,
// so a failing upload at every frame does not flood it.
enum GpuStorageKind {
    GPU_STORAGE_TERRAIN,
    GPU_STORAGE_MODELS,
    GPU_STORAGE_GEOMETRY_POOL,
    GPU_STORAGE_TEXTURES,
    GPU_STORAGE_BATCHES,
    GPU_STORAGE_RENDER_TARGETS,
    GPU_STORAGE_STREAMS,
    GPU_STORAGE_TEXTURE_ARRAYS,
    GPU_STORAGE_LAND_MASK,
    GPU_STORAGE_KIND_COUNT
};

// Errors a driver can hold at once (one flag per kind of error).
constexpr int GPU_STORAGE_ERROR_FLAGS = 8;

// 1 when the storage just asked for was made; 0 when the driver reported
// GL_OUT_OF_MEMORY (logged once per kind). Reads and clears the context's
// error flags.
int GpuStorageMade(int kind);

// Makes the texture bound to target empty (every level of levels 0 x 0, and
// 0 layers for GL_TEXTURE_2D_ARRAY): an incomplete texture, which samples
// as black and holds no storage.
void BlankBoundTexture(unsigned target, int levels);

// The mipmap levels of a square texture of side `size` down to 1 x 1.
int TextureArrayLevels(int size);

// Test seam: the next GpuStorageMade reports GL_OUT_OF_MEMORY.
void FailNextGpuStorage();
// Test seam: the GpuStorageMade after `checks` more of them reports
// GL_OUT_OF_MEMORY (0: the next one).
void FailGpuStorageAfter(int checks);

// Back to the start-up state: nothing logged, no failure pending.
void ResetGpuStorageChecks();
