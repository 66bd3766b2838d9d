/*
 * Raises two glibc malloc thresholds so that freed heap memory stays mapped for reuse.
 */
#include "foundation/frame_heap.h"

#include <malloc.h>

void KeepFrameHeap()
{
    mallopt(M_TRIM_THRESHOLD, FRAME_HEAP_TRIM_THRESHOLD);
    mallopt(M_MMAP_THRESHOLD, FRAME_HEAP_MAP_THRESHOLD);
}
