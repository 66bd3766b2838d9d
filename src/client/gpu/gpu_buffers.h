// The table of GL buffer name pairs (an array buffer and an element buffer)
// that the game's meshes are uploaded into. A pair id, handed out in order
// from one counter, selects a pair.
#pragma once

#include <cstdint>

constexpr int MAX_GPU_BUFFER_PAIRS = 8192;

struct GpuBufferPair
{
    uint32_t arrayBuffer;    // GL buffer name
    uint32_t elementBuffer;  // GL buffer name
};

extern GpuBufferPair gpuBufferPairs[MAX_GPU_BUFFER_PAIRS];
extern int32_t gpuBufferPairCount;

// Hands out the next pair id with two fresh GL buffer names (GL context
// current); -1 when the table is full.
int CreateGpuBufferPair();

// Deletes the pair's GL buffers and leaves its names 0, which nothing
// uploads into or draws from: for a pair whose storage the driver could not
// make.
void ForgetGpuBufferPair(int pair);

// Forgets every pair (the GL names are not deleted; tests and a lost context).
void ResetGpuBufferPairs();
