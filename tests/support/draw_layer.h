#pragma once

// The drawing layer started for a test as the program starts it, on a
// 1024 x 576 window, drawable and render target (one pixel per unit of the
// virtual screen): the layer's tables reset, ZDInit(0), the sizes set.
// Binding the test framebuffer and beginning 2D drawing are the caller's.
void StartTestDrawLayer();
