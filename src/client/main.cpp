// Process entry of the game client: the diagnostics console runs from the
// first line to the last, around the whole start-up, game and shut-down.
#include "app/app_main.h"
#include "foundation/debug_console.h"
#include "foundation/frame_heap.h"

int main(int argc, char** argv)
{
    KeepFrameHeap();
    // The status lines start once SDL is up (AppMain).
    vl_debug_watchdog_later = 1;
    vl_debug_console_start();
    vl_debug_stage(STARTUP_STAGE_TEXT);
    int result = AppMain(argc, argv);
    vl_debug_console_stop((uint32_t)result);
    return result;
}
