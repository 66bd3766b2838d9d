// The GL buffer pair table.
#include "gpu/gpu_buffers.h"

#include <cstring>

#include "draw/gl.h"

GpuBufferPair gpuBufferPairs[MAX_GPU_BUFFER_PAIRS];
int32_t gpuBufferPairCount;

int CreateGpuBufferPair()
{
    // Deleting a pair never lowers the counter, so a forgotten id is not handed out again before
    // ResetGpuBufferPairs; 8192 creations fill the table.
    if (gpuBufferPairCount >= MAX_GPU_BUFFER_PAIRS)
        return -1;
    GpuBufferPair* pair = &gpuBufferPairs[gpuBufferPairCount];
    glGenBuffers(1, &pair->arrayBuffer);
    glGenBuffers(1, &pair->elementBuffer);
    return gpuBufferPairCount++;
}

void ForgetGpuBufferPair(int pair)
{
    if (pair < 0 || pair >= gpuBufferPairCount)
        return;
    GpuBufferPair* p = &gpuBufferPairs[pair];
    if (p->arrayBuffer != 0)
        glDeleteBuffers(1, &p->arrayBuffer);
    if (p->elementBuffer != 0)
        glDeleteBuffers(1, &p->elementBuffer);
    // Zeroed names make a second call for the same id skip both deletes.
    p->arrayBuffer = 0;
    p->elementBuffer = 0;
}

void ResetGpuBufferPairs()
{
    std::memset(gpuBufferPairs, 0, sizeof(gpuBufferPairs));
    gpuBufferPairCount = 0;
}
