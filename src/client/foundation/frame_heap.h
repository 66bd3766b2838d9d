#pragma once

// The heap keeps what it grew to. A software GL driver takes and frees
// megabytes of scene memory for every batch of triangles it bins; with
// glibc's default thresholds the heap's top went back to the kernel at each
// free and the next batch faulted it in again zeroed, page by page, a fifth
// of a frame. The thresholds are those scripts/run and the tests give the
// environment, set by the program's entry as well so that a program started
// any other way draws its frames alike; the frame benchmark sets them in its
// set-up. Called once, before the heap grows.
constexpr int FRAME_HEAP_TRIM_THRESHOLD = 512 << 20;
constexpr int FRAME_HEAP_MAP_THRESHOLD = 32 << 20;

void KeepFrameHeap();
