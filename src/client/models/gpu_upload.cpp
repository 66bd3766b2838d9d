// GL buffer uploads of the model code, behind one replaceable function.
#include "models/gpu_upload.h"

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "gpu/gpu_buffers.h"

// Sends a model's vertex and index arrays to GL one buffer at a time, or to the hook when one is
// set, which then sees even uploads for buffer name 0.
GpuBufferUploadFunction gpuBufferUploadHook;

int UploadBufferData(uint32_t target, uint32_t buffer, int64_t bytes, const void* data)
{
    if (gpuBufferUploadHook != nullptr) {
        gpuBufferUploadHook(target, buffer, bytes, data);
        return 1;
    }
    // Counts as success, so UploadModelBuffers does not forget a pair that has no GL names.
    if (buffer == 0)
        return 1;
    glBindBuffer(target, buffer);
    glBufferData(target, (GLsizeiptr)bytes, data, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return GpuStorageMade(GPU_STORAGE_MODELS);
}

void UploadModelBuffers(int pair, const float* vertices, int64_t vertexBytes, const int32_t* adjacency,
                        int64_t adjacencyBytes)
{
    if (pair < 0 || pair >= MAX_GPU_BUFFER_PAIRS)
        return;
    // The || stops at the first failure, so the element buffer is not filled once the vertex
    // upload has failed.
    if (!UploadBufferData(GL_ARRAY_BUFFER, gpuBufferPairs[pair].arrayBuffer, vertexBytes, vertices) ||
        !UploadBufferData(GL_ELEMENT_ARRAY_BUFFER, gpuBufferPairs[pair].elementBuffer, adjacencyBytes, adjacency))
        ForgetGpuBufferPair(pair);
}
