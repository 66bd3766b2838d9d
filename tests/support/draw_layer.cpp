/*
 * Rebuilds the drawing layer from a clean reset, then sets its size globals for a fixed test
 * window.
 */
#include "support/draw_layer.h"

#include "draw/batch.h"
#include "draw/view.h"

void StartTestDrawLayer()
{
    ZDResetDrawLayer();
    ZDInit(0);
    windowWidth = drawableWidth = renderWidth = 1024;
    windowHeight = drawableHeight = renderHeight = 576;
    virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
    virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;
}
