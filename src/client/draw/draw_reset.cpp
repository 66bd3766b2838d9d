/*
 * Puts the folder's shared state back through three independent resets.
 */
#include "draw/draw_reset.h"

#include "draw/batch.h"
#include "draw/front_end.h"
#include "draw/gui.h"

void ResetDrawState()
{
    ZDResetDrawLayer();
    ZDResetGui();
    ResetFrontEndState();
}
