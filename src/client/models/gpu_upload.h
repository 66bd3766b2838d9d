// The one seam between the model code and GL buffer uploads.
//
// Builders and readers produce arrays on the CPU and hand them to
// UploadBufferData; by default that binds the buffer, fills it with
// glBufferData and unbinds it. Tests without a GL context install a recorder
// in gpuBufferUploadHook and look at what would have been uploaded. A buffer
// name of 0 (its pair was never created, as in a test without a context) is
// not uploaded.
#pragma once

#include <cstdint>

using GpuBufferUploadFunction = void (*)(uint32_t target, uint32_t buffer, int64_t bytes, const void* data);

// When set, receives every upload in place of GL.
extern GpuBufferUploadFunction gpuBufferUploadHook;

// Fills GL buffer `buffer` bound to `target` (GL_ARRAY_BUFFER or
// GL_ELEMENT_ARRAY_BUFFER) with `bytes` bytes, GL_STATIC_DRAW. 0 when the
// driver could not make the storage (the caller draws nothing from it).
int UploadBufferData(uint32_t target, uint32_t buffer, int64_t bytes, const void* data);

// Uploads a model's corner vertices and adjacency list into buffer pair
// `pair` of gpuBufferPairs (nothing for a pair outside the table); a pair
// whose storage the driver could not make is forgotten (ForgetGpuBufferPair).
void UploadModelBuffers(int pair, const float* vertices, int64_t vertexBytes, const int32_t* adjacency,
                        int64_t adjacencyBytes);
